/*
 * Checks the wave reader's promises on one input. The bytes go into an anonymous memory file that
 * CWaveFile opens by path. Its data is then read in changing piece sizes, and every seek origin is
 * tried with edge offsets. After closing, the file must still match the input.
 */
#include "WaveFuzzBody.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "media/wave/CWaveFile.h"

namespace wavefuzz {

namespace {

// Holds the input in a memfd so a path-based reader can open it through /proc/self/fd; the
// descriptor is closed when the object goes.
class MemFile {
public:
    explicit MemFile(std::span<const std::uint8_t> data) : fd_(::memfd_create("wavefuzz", MFD_CLOEXEC)) {
        // Empty input skips the write and leaves a valid empty file; a short or failed write
        // closes the descriptor and marks the file as failed.
        if (fd_ >= 0 && !data.empty() && ::write(fd_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~MemFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    WString Path() const { return FromUtf8("/proc/self/fd/" + std::to_string(fd_)); }
    std::vector<std::uint8_t> Contents() const {
        // The size comes from seeking to the end, and pread reads from offset 0 without depending
        // on that file offset; a short read returns an empty vector.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)));
        if (!out.empty() && ::pread(fd_, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) out.clear();
        return out;
    }

private:
    int fd_;
};

}  // namespace

bool RunOne(std::span<const std::uint8_t> data) {
    MemFile file(data);
    // Being unable to create the memory file is not the reader's fault, so it counts as a pass.
    if (!file.Ok()) return true;
    const WString path = file.Path();
    CWaveFile wav;
    // A failed Open is allowed, but only if it leaves the reader closed.
    if (!wav.Open(path.c_str())) return !wav.IsOpen();

    const long long size = static_cast<long long>(data.size());
    const int start = wav.DataStart();
    const int length = wav.DataLength();
    // The reported data must begin at byte 12 or later, have a nonnegative length and end within
    // the input; the sum is done in long long so it cannot overflow int.
    if (start < 12 || length < 0 || start + static_cast<long long>(length) > size) return false;

    std::vector<std::uint8_t> buf(4099);
    long long total = 0;
    // Piece sizes run 1, 4, 13, 40, 121, 364, 1093, 3280, 1643 and onward, always within 1..4099,
    // so the buffer fits every piece.
    for (int piece = 1;; piece = piece * 3 % 4099 + 1) {
        const int n = wav.Read(buf.data(), piece);
        if (n < 0 || n > piece) return false;
        if (n == 0) break;
        total += n;
        // Checked after each piece, so a reader running past the reported length fails at once
        // rather than at the end.
        if (total > length) return false;
    }
    if (total != length) return false;

    // For every origin, each offset, including the extremes, must land at or after the data start
    // and agree with Position; the 16-byte read after each seek must not fail.
    const int offsets[] = {0, 1, -1, length, length + 1, -length, 0x7FFFFFFF, -0x7FFFFFFF};
    for (int origin = 0; origin < 3; ++origin) {
        for (int offset : offsets) {
            const int pos = wav.Seek(offset, origin);
            if (pos < start || pos != wav.Position()) return false;
            if (wav.Read(buf.data(), 16) < 0) return false;
        }
    }
    if (!wav.Close()) return false;
    const auto after = file.Contents();
    return std::equal(after.begin(), after.end(), data.begin(), data.end());
}

}  // namespace wavefuzz
