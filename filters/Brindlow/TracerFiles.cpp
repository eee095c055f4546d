/*
 * Builds the tracer's diagnostic file contents and writes them out. Paths become native paths,
 * byte blocks are appended to a file or replace it, and sample info lines, frame rate texts and
 * single-frame BMP files are formatted from stream data. Failures come back as false or an empty
 * optional.
 */
#include "filters/Brindlow/TracerFiles.h"

#include <cstdio>
#include <fstream>

#include "platform/base/Bytes.h"
#include "platform/base/Text.h"
#include "platform/dshow/MediaFormats.h"
#include "platform/dshow/MediaGuids.h"
#include "station/common/NativePath.h"

// A null path is treated as an empty text before conversion.
std::string TracerNativePath(const char* path) { return ToNativePath(FromUtf8(path ? path : "")); }

namespace {

// Binary mode writes the bytes unchanged; the result is false when the file cannot be opened or
// the write fails.
bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes, std::ios::openmode mode) {
    std::ofstream out(path, std::ios::binary | mode);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

bool AppendToFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    return WriteFile(path, bytes, std::ios::app);
}

bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    return WriteFile(path, bytes, std::ios::trunc);
}

std::string SampleInfoLine(int index, long length, REFERENCE_TIME start, REFERENCE_TIME stop, REFERENCE_TIME lastEnd) {
    char line[160];
    // Times are cut to their low 32 bits and printed signed; with lastEnd 400000 and start 400000
    // the line ends with a plain newline, any other start adds the marker.
    std::snprintf(line, sizeof line, "Index: %10d  Length: %10d  Start: %10d  End: %10d%s", index, static_cast<int>(length),
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(start)),
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(stop)),
                  start != lastEnd ? " ***Attention***\n" : "\n");
    return line;
}

std::optional<std::string> FrameRateText(int samples, std::int64_t elapsedMs) {
    // Guards the division; 250 samples over 10000 ms give 25.000.
    if (elapsedMs <= 0) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "Actual sample rate is : %.3f",
                  static_cast<double>(samples) * 1000.0 / static_cast<double>(elapsedMs));
    return text;
}

std::optional<std::vector<std::uint8_t>> BitmapFile(const AM_MEDIA_TYPE& type, std::span<const std::uint8_t> sample) {
    if (type.formattype != FORMAT_VideoInfo || !type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) return std::nullopt;
    ByteReader r(std::span<const std::uint8_t>(type.pbFormat, type.cbFormat));
    const VIDEOINFOHEADER vih = ReadVideoInfoHeader(r);
    if (!r.Ok()) return std::nullopt;
    BITMAPINFOHEADER bih = vih.bmiHeader;
    std::size_t image = bih.biSizeImage ? bih.biSizeImage : DibImageSize(bih);
    // Never reads past the sample: a header size of 1,000,000 with a 900,000-byte sample writes
    // 900,000 bytes, and biSizeImage is rewritten to match.
    image = std::min(image, sample.size());
    bih.biSizeImage = static_cast<DWORD>(image);
    ByteWriter w;
    w.Bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("BM"), 2));
    // File size and pixel offset both count the 14-byte file header plus the 40-byte info header,
    // 54 bytes.
    w.U32(static_cast<std::uint32_t>(image + 54));
    w.U16(0);
    w.U16(0);
    w.U32(54);
    WriteBitmapInfoHeader(w, bih);
    w.Bytes(sample.first(image));
    return w.Data();
}
