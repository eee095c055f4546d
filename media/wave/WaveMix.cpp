/*
 * Mixes two PCM WAV files of one format, block by block, into a new file with the first file's
 * format. Both inputs are read in step in 64 KB blocks. Each block is cut to the whole frames of
 * the shorter read, and the first buffer is overwritten in place by the weighted sum and written
 * out. The loop ends with the first file's data, or earlier when the second file runs short.
 */
#include "media/wave/WaveMix.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/wave/CWaveFile.h"

namespace {

constexpr int kMinDataBytes = 100;
constexpr int kBlock = 65536;

bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample && a.nBlockAlign == b.nBlockAlign;
}

bool Mixable(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nBlockAlign > 0 &&
           f.nChannels > 0;
}

void Mix8(std::uint8_t* a, const std::uint8_t* b, int n) {
    // 8-bit PCM is unsigned, so the raw bytes are weighted directly: two midpoints of 128 give
    // trunc(126.72) = 126.
    for (int i = 0; i < n; ++i) a[i] = static_cast<std::uint8_t>(a[i] * 0.44 + b[i] * 0.55);
}

void Mix16(std::uint8_t* a, const std::uint8_t* b, int n) {
    // i + 1 < n stops before a lone trailing byte, and memcpy reads and writes each sample without
    // needing 2-byte alignment in the byte buffer.
    for (int i = 0; i + 1 < n; i += 2) {
        std::int16_t x, y;
        std::memcpy(&x, a + i, 2);
        std::memcpy(&y, b + i, 2);
        const auto v = static_cast<std::int16_t>(x * 0.44 + y * 0.55);
        std::memcpy(a + i, &v, 2);
    }
}

}  // namespace

bool MixWaveFiles(const char16_t* first, const char16_t* second, const char16_t* output) {
    CWaveFile a, b, out;
    if (!first || !second || !output || !a.Open(first) || !b.Open(second)) return false;
    const WAVEFORMATEX fa = a.Format();
    const WAVEFORMATEX fb = b.Format();
    if (a.DataLength() < kMinDataBytes || b.DataLength() < kMinDataBytes) return false;
    if (!Mixable(fa) || !SameFormat(fa, fb)) return false;
    WAVEFORMATEX wfx = fa;
    // Plain PCM carries no extra format bytes, so the output header claims none.
    wfx.cbSize = 0;
    if (!out.Create(output, wfx)) return false;

    std::vector<std::uint8_t> x(kBlock), y(kBlock);
    a.Seek(0, 0);
    b.Seek(0, 0);
    out.Seek(0, 0);
    const int align = fa.nBlockAlign;
    bool ok = true;
    while (a.Position() - a.DataStart() < a.DataLength()) {
        const int na = a.Read(x.data(), kBlock);
        const int nb = b.Read(y.data(), kBlock);
        if (na < 0 || nb < 0) {
            ok = false;
            break;
        }
        // Example: 16-bit stereo (align 4) with reads of 65536 and 1002 bytes gives 1000 bytes to
        // mix.
        const int n = std::min(na, nb) / align * align;  // whole frames only
        if (n <= 0) break;  // the second file (or a trailing part frame) ended
        if (fa.wBitsPerSample == 8) Mix8(x.data(), y.data(), n);
        else Mix16(x.data(), y.data(), n);
        if (out.Write(x.data(), n) != n) {
            ok = false;
            break;
        }
        // A block shorter than the first read means the second file is used up, so the rest of the
        // first file is not written.
        if (n < na) break;  // the second file ended inside this block
    }
    return out.Close() && ok;
}
