/*
 * Reads and writes RIFF WAVE files through positioned reads and writes on one descriptor, with
 * every offset kept in int. Open parses the chunk list to find the format and the data range.
 * Create writes a fixed header with zero sizes and marks the object dirty. Read and Write move
 * m_nPos and track the furthest write. Close patches the data and RIFF sizes when the object is
 * dirty and writable. CopyTo closes the file so its sizes are on disk, copies it, then reopens it.
 */
#include "media/wave/CWaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "media/wave/PcmPreset.h"

namespace {

// At most 10 transient failures are allowed over one whole transfer, whether or not they come in a
// row.
constexpr int kAttempts = 10;

bool IsId(const std::uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

std::uint32_t U32At(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One transfer with the retries of a transient failure (interrupted or busy):
// up to 10 attempts, 2 ms apart. Returns the bytes moved or -1.
template <typename Op>
long long Transfer(Op op, std::size_t n) {
    std::size_t done = 0;
    int failures = 0;
    while (done < n) {
        const ssize_t r = op(done, n - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
            continue;
        }
        if (r == 0) break;  // end of file
        // Any other errno ends the transfer at once. Bytes already moved are still reported, and
        // -1 comes back only when none moved.
        if ((errno != EINTR && errno != EAGAIN) || ++failures >= kAttempts) return done ? static_cast<long long>(done) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return static_cast<long long>(done);
}

}  // namespace

// True only when all n bytes were read; a short file counts as failure.
bool CWaveFile::ReadAt(std::int64_t offset, void* dst, std::size_t n) {
    auto* out = static_cast<std::uint8_t*>(dst);
    return Transfer([&](std::size_t done, std::size_t rest) { return ::pread(m_fd.Get(), out + done, rest, offset + done); },
                    n) == static_cast<long long>(n);
}

bool CWaveFile::WriteAt(std::int64_t offset, const void* src, std::size_t n) {
    const auto* in = static_cast<const std::uint8_t*>(src);
    return Transfer([&](std::size_t done, std::size_t rest) { return ::pwrite(m_fd.Get(), in + done, rest, offset + done); },
                    n) == static_cast<long long>(n);
}

// Data written past the end known at open, for example while recording, counts as data.
int CWaveFile::DataEnd() const { return std::max(m_nEnd, m_nHigh); }

int CWaveFile::DataLength() const { return IsOpen() ? DataEnd() - m_nDataStart : 0; }

// RIFF 'WAVE', then the chunks in order: "fmt " (16 bytes or more) before
// "data". Every size is checked against the file's length.
bool CWaveFile::ParseHeader(std::int64_t fileLength) {
    std::uint8_t head[12];
    if (fileLength < 12 || !ReadAt(0, head, sizeof head)) return false;
    if (!IsId(head, "RIFF") || !IsId(head + 8, "WAVE")) return false;
    // The RIFF end is clamped to the file length, so a declared size past the file cannot extend
    // it.
    m_nRiffEnd = static_cast<int>(std::min<std::int64_t>(8 + std::int64_t(U32At(head + 4)), fileLength));

    bool haveFormat = false;
    std::int64_t offset = 12;
    // Chunk walk: each chunk is an 8-byte id and size followed by its body, padded to an even
    // length. Chunks other than fmt and data are skipped.
    while (offset + 8 <= fileLength) {
        std::uint8_t chunk[8];
        if (!ReadAt(offset, chunk, sizeof chunk)) return false;
        const std::int64_t size = U32At(chunk + 4);
        const std::int64_t body = offset + 8;
        if (IsId(chunk, "fmt ")) {
            // The size check is made before reading, so a truncated fmt chunk is refused rather
            // than read short.
            if (size < 16 || body + size > fileLength) return false;
            std::array<std::uint8_t, kWaveFormatExSize> bytes{};
            const std::size_t keep = static_cast<std::size_t>(std::min<std::int64_t>(size, kWaveFormatExSize));
            if (!ReadAt(body, bytes.data(), keep)) return false;
            auto wfx = WaveFormatFromBlock(std::span<const std::uint8_t>(bytes.data(), keep));
            if (!wfx) return false;
            m_wfx = *wfx;
            haveFormat = true;
        } else if (IsId(chunk, "data")) {
            // A data chunk before any fmt chunk rejects the file. Parsing stops at the first data
            // chunk, so later chunks are never looked at.
            if (!haveFormat) return false;
            m_nDataStart = static_cast<int>(body);
            const std::int64_t declaredEnd = body + size;
            // Example: a header declaring size 0 at body 58 in a 10058-byte file gives an end of
            // 10058.
            m_nEnd = static_cast<int>(size == 0 || declaredEnd > fileLength ? fileLength : declaredEnd);
            return true;
        }
        offset = body + size + (size & 1);
    }
    // Reaching the end of the file without a data chunk fails.
    return false;
}

bool CWaveFile::OpenExisting(const WString& path) {
    const std::string native = ToUtf8(path);
    m_bReadOnly = false;
    m_fd.Reset(::open(native.c_str(), O_RDWR | O_CLOEXEC));
    // Only permission or read-only-filesystem errors fall back to read-only opening; any other
    // error fails.
    if (!m_fd && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        m_fd.Reset(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
        m_bReadOnly = true;
    }
    if (!m_fd) return false;
    struct stat st {};
    // The size limit is checked before parsing, so every offset ParseHeader stores fits in int.
    if (::fstat(m_fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxOffset || !ParseHeader(st.st_size)) {
        m_fd.Reset();
        m_wfx = {};
        return false;
    }
    m_szPath = path;
    m_nPos = m_nDataStart;
    // m_nHigh starts at the data start, so DataEnd begins equal to m_nEnd.
    m_nHigh = m_nDataStart;
    m_bDirty = false;
    return true;
}

bool CWaveFile::Open(const char16_t* path) {
    // The path is chosen before Close runs. An empty choice returns false with the current file
    // still open.
    const WString wanted = (path && *path) ? WString(path) : m_szPath;
    if (wanted.empty()) return false;
    Close();
    return OpenExisting(wanted);
}

bool CWaveFile::Create(const char16_t* path, const WAVEFORMATEX& wfx) {
    // The current file is closed even when the path is empty and the call then fails.
    Close();
    if (!path || !*path) return false;
    m_fd.Reset(::open(ToUtf8(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!m_fd) return false;

    ByteWriter w(kHeaderSize);
    // The RIFF and data sizes are written as 0 here and patched by Close.
    w.Bytes({reinterpret_cast<const std::uint8_t*>("RIFF"), 4}).U32(0);
    w.Bytes({reinterpret_cast<const std::uint8_t*>("WAVE"), 4});
    w.Bytes({reinterpret_cast<const std::uint8_t*>("fmt "), 4}).U32(kWaveFormatExSize);
    WriteWaveFormat(w, wfx);
    w.Bytes({reinterpret_cast<const std::uint8_t*>("fact"), 4}).U32(4).U32(0);
    w.Bytes({reinterpret_cast<const std::uint8_t*>("data"), 4}).U32(0);
    // 12 + 26 + 12 + 8 bytes must come to kHeaderSize. On failure the truncated file stays on
    // disk.
    if (w.Size() != kHeaderSize || !WriteAt(0, w.Data().data(), w.Size())) {
        m_fd.Reset();
        return false;
    }
    m_wfx = wfx;
    m_szPath = path;
    m_bReadOnly = false;
    m_nDataStart = m_nEnd = m_nPos = m_nHigh = kHeaderSize;
    // 0 so that Close measures the RIFF end from the data alone.
    m_nRiffEnd = 0;
    // Dirty from the start, so even an empty recording gets its sizes written.
    m_bDirty = true;
    return true;
}

bool CWaveFile::Create(const char16_t* path, int pcmPreset) {
    const auto wfx = PcmPresetFormat(pcmPreset);
    if (!wfx) {
        // An unknown preset also closes the current file, matching the other overload.
        Close();
        return false;
    }
    return Create(path, *wfx);
}

bool CWaveFile::Close() {
    if (!IsOpen()) return false;
    bool ok = true;
    if (m_bDirty && !m_bReadOnly) {
        // Example: a created file with 1001 bytes written ends at 1059. The odd size adds a pad
        // byte at 1059, giving a RIFF end of 1060; the data size is written as 1001 and the RIFF
        // size as 1052.
        const std::int64_t end = std::max(m_nPos, m_nEnd);
        const std::int64_t dataSize = end - m_nDataStart;
        std::int64_t riffEnd = end;
        if (dataSize & 1) {
            const std::uint8_t pad = 0;
            // Writing ok last in each step means every size write is tried even after an earlier
            // one fails.
            ok = WriteAt(end, &pad, 1) && ok;
            riffEnd += 1;
        }
        // Any chunks found after the data at open stay inside the RIFF size.
        riffEnd = std::max<std::int64_t>(riffEnd, m_nRiffEnd);
        std::uint8_t size[4];
        PutU32(size, static_cast<std::uint32_t>(dataSize));
        ok = WriteAt(m_nDataStart - 4, size, 4) && ok;
        PutU32(size, static_cast<std::uint32_t>(riffEnd - 8));
        ok = WriteAt(4, size, 4) && ok;
    }
    if (!m_fd.Close()) ok = false;
    m_bDirty = false;
    return ok;
}

int CWaveFile::Seek(int offset, int origin) {
    if (!IsOpen()) return -1;
    std::int64_t pos;
    switch (origin) {
    // Computed in 64 bits so a large offset cannot overflow int before the clamp.
    case 0: pos = std::int64_t(m_nDataStart) + offset; break;
    case 1: pos = std::int64_t(m_nPos) + offset; break;
    // The offset is subtracted, so a positive value moves back from the end.
    case 2: pos = std::int64_t(m_nEnd) - offset; break;
    default: return -1;
    }
    // Example: Seek(-10, 0) on a file with data at 58 lands at 58.
    m_nPos = static_cast<int>(std::clamp<std::int64_t>(pos, m_nDataStart, kMaxOffset));
    return m_nPos;
}

int CWaveFile::Read(void* destination, int length) {
    if (!IsOpen()) return 0;
    if (!destination || length < 0) return -1;
    // A position at or past the data end gives 0. A short read returns its count, and -1 comes
    // back only when nothing was read.
    const int n = std::clamp(DataEnd() - m_nPos, 0, length);
    if (n == 0) return 0;
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::int64_t at = m_nPos;
    const long long got =
        Transfer([&](std::size_t done, std::size_t rest) { return ::pread(m_fd.Get(), out + done, rest, at + done); },
                 static_cast<std::size_t>(n));
    if (got < 0) return -1;
    m_nPos += static_cast<int>(got);
    return static_cast<int>(got);
}

int CWaveFile::Write(const void* source, int length) {
    if (!IsOpen()) return 0;
    if (!source || length < 0 || m_bReadOnly) return -1;
    // The limit is checked before the zero-length case, so even an empty write past the limit
    // fails.
    if (std::int64_t(m_nPos) + length > kMaxOffset) return -1;
    if (length == 0) return 0;
    const auto* in = static_cast<const std::uint8_t*>(source);
    const std::int64_t at = m_nPos;
    const long long put =
        Transfer([&](std::size_t done, std::size_t rest) { return ::pwrite(m_fd.Get(), in + done, rest, at + done); },
                 static_cast<std::size_t>(length));
    if (put < 0) return -1;
    m_nPos += static_cast<int>(put);
    // A write after a Seek past the data end leaves a gap; the furthest offset still covers it.
    m_nHigh = std::max(m_nHigh, m_nPos);
    m_bDirty = true;
    return static_cast<int>(put);
}

bool CWaveFile::CopyTo(const char16_t* path) {
    if (!IsOpen() || !path || !*path) return false;
    const WString self = m_szPath;
    const int pos = m_nPos;
    const bool wasDirty = m_bDirty;
    // Closing writes the sizes, so the copy gets a complete header.
    Close();

    bool ok = false;
    if (const UniqueFd src(::open(ToUtf8(self).c_str(), O_RDONLY | O_CLOEXEC)); src) {
        UniqueFd dst(::open(ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (dst) {
            ok = true;
            std::vector<std::uint8_t> block(65536);
            for (;;) {
                const ssize_t n = ::read(src.Get(), block.data(), block.size());
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) { ok = false; break; }
                if (n == 0) break;
                // A short write counts as failure of the copy.
                if (::write(dst.Get(), block.data(), static_cast<std::size_t>(n)) != n) { ok = false; break; }
            }
            if (!dst.Close()) ok = false;
        }
    }
    // Go on with the recording where it left off, whatever became of the copy.
    if (OpenExisting(self)) {
        // The header is parsed again on reopen. The dirty flag is restored so the next Close
        // rewrites the sizes.
        m_nPos = std::max(pos, m_nDataStart);
        m_bDirty = wasDirty;
    } else {
        ok = false;
    }
    return ok;
}
