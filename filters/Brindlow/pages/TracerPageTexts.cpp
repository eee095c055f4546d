/*
 * Turns DirectShow media types into the strings the tracer's pages show. Known GUIDs map to their
 * names through a fixed table. Format blocks are read with ByteReader according to their format
 * type, and only after a size check, so a short block falls back to a plain line. Video headers of
 * both forms share one decoder and one line builder. The hex dump, the output-list entry and the
 * merit parser stand apart.
 */
#include "filters/Brindlow/pages/TracerPageTexts.h"

#include <cstdio>
#include <cstring>

#include "platform/base/Bytes.h"
#include "platform/dshow/MediaFormats.h"
#include "platform/dshow/MediaGuids.h"

namespace tracerpages {

namespace {

// {05589F84-C356-11CE-BF01-00AA0055595A}
constexpr GUID kFormatDvInfo = MakeGuid(0x05589F84, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);

// Pairs a GUID's address with its printed name; lookups compare the values the addresses point at.
struct NamedGuid {
    const GUID* guid;
    const char* name;
};
const NamedGuid kNames[] = {
    {&MEDIATYPE_Video, "MEDIATYPE_Video"},
    {&MEDIATYPE_Audio, "MEDIATYPE_Audio"},
    {&MEDIATYPE_Text, "MEDIATYPE_Text"},
    {&MEDIATYPE_Midi, "MEDIATYPE_Midi"},
    {&MEDIATYPE_Stream, "MEDIATYPE_Stream"},
    {&MEDIATYPE_Interleaved, "MEDIATYPE_Interleaved"},
    {&MEDIASUBTYPE_PCM, "MEDIASUBTYPE_PCM"},
    {&MEDIASUBTYPE_IEEE_FLOAT, "MEDIASUBTYPE_IEEE_FLOAT"},
    {&MEDIASUBTYPE_MPEG1AudioPayload, "MEDIASUBTYPE_MPEG1AudioPayload"},
    {&MEDIASUBTYPE_MP3, "MEDIASUBTYPE_MP3"},
    {&MEDIASUBTYPE_WMAudioV2, "MEDIASUBTYPE_WMAudioV2"},
    {&MEDIASUBTYPE_RGB1, "MEDIASUBTYPE_RGB1"},
    {&MEDIASUBTYPE_RGB4, "MEDIASUBTYPE_RGB4"},
    {&MEDIASUBTYPE_RGB8, "MEDIASUBTYPE_RGB8"},
    {&MEDIASUBTYPE_RGB565, "MEDIASUBTYPE_RGB565"},
    {&MEDIASUBTYPE_RGB555, "MEDIASUBTYPE_RGB555"},
    {&MEDIASUBTYPE_RGB24, "MEDIASUBTYPE_RGB24"},
    {&MEDIASUBTYPE_RGB32, "MEDIASUBTYPE_RGB32"},
    {&MEDIASUBTYPE_YUY2, "MEDIASUBTYPE_YUY2"},
    {&MEDIASUBTYPE_UYVY, "MEDIASUBTYPE_UYVY"},
    {&MEDIASUBTYPE_YV12, "MEDIASUBTYPE_YV12"},
    {&MEDIASUBTYPE_I420, "MEDIASUBTYPE_I420"},
    {&MEDIASUBTYPE_MJPG, "MEDIASUBTYPE_MJPG"},
    {&MEDIASUBTYPE_MP42, "MEDIASUBTYPE_MP42"},
    {&MEDIASUBTYPE_MP43, "MEDIASUBTYPE_MP43"},
    {&MEDIASUBTYPE_DIV3, "MEDIASUBTYPE_DIV3"},
    {&MEDIASUBTYPE_WMV2, "MEDIASUBTYPE_WMV2"},
    {&MEDIASUBTYPE_Avi, "MEDIASUBTYPE_Avi"},
    {&MEDIASUBTYPE_WAVE, "MEDIASUBTYPE_WAVE"},
    {&MEDIASUBTYPE_Asf, "MEDIASUBTYPE_Asf"},
    {&FORMAT_None, "FORMAT_None"},
    {&FORMAT_VideoInfo, "FORMAT_VideoInfo"},
    {&FORMAT_WaveFormatEx, "FORMAT_WaveFormatEx"},
    {&FORMAT_MPEGVideo, "FORMAT_MPEGVideo"},
    {&FORMAT_VideoInfo2, "FORMAT_VideoInfo2"},
    {&FORMAT_MPEG2Video, "FORMAT_MPEG2Video"},
    {&kFormatDvInfo, "FORMAT_DvInfo"},
    {&GUID_NULL, "GUID_NULL"},
};

// Formats into a fixed 256-byte buffer, so snprintf cuts any result longer than 255 characters.
std::string Printf(const char* format, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The minimum block size ReadVideo requires for the second header form; the MPEG-2 fields are read
// at offsets from here on.
constexpr std::size_t kVih2Size = 112;

struct Video {
    std::int32_t width, height;
    std::uint32_t bitRate;
    std::int64_t timePerFrame;
    std::uint16_t planes, bitCount;
    std::uint32_t compression, clrUsed, clrImportant;
    std::uint32_t interlace = 0, copyProtect = 0;
};

// The header of either form; null when the block is too short.
std::optional<Video> ReadVideo(std::span<const std::uint8_t> f, bool second) {
    if (f.size() < (second ? kVih2Size : sizeof(VIDEOINFOHEADER))) return std::nullopt;
    ByteReader r(f);
    Video v{};
    // Skips the source and target rectangles (32 bytes), reads the bit rate, skips four bytes,
    // then reads the frame time at offset 40.
    r.Skip(32);
    v.bitRate = r.U32();
    r.Skip(4);
    v.timePerFrame = r.I64();
    // The second form carries two extra words and 16 further bytes, so its bitmap header starts 24
    // bytes later.
    if (second) {
        v.interlace = r.U32();
        v.copyProtect = r.U32();
        r.Skip(16);
    }
    r.Skip(4);  // biSize
    v.width = r.I32();
    v.height = r.I32();
    v.planes = r.U16();
    v.bitCount = r.U16();
    v.compression = r.U32();
    r.Skip(12);
    v.clrUsed = r.U32();
    v.clrImportant = r.U32();
    return v;
}

void VideoLines(const Video& v, std::uint32_t cbFormat, bool second, std::vector<std::string>& out) {
    static const char* kCompression[] = {"BI_RGB", "BI_RLE8", "BI_RLE4", "BI_BITFIELDS", "BI_JPEG", "BI_PNG"};
    out.push_back(Printf("ImageSize: %d X %d      Format size: %d", v.width, v.height, static_cast<int>(cbFormat)));
    // Frame time is in 100-nanosecond units: 333,333 gives 10,000,000 / 333,333 ≈ 30.00, and a
    // zero or negative time shows 0.00.
    const double rate = v.timePerFrame > 0 ? 10'000'000.0 / static_cast<double>(v.timePerFrame) : 0.0;
    out.push_back(Printf("FrameRate: %2.2f          BitsPerSec: %10d", rate, static_cast<int>(v.bitRate)));
    out.push_back(Printf("BitCount: %d       ColorUsed: %d       ColorImportant: %d", v.bitCount,
                         static_cast<int>(v.clrUsed), static_cast<int>(v.clrImportant)));
    // Only compression codes 0 to 5 have names; any other value prints Unknown.
    out.push_back(Printf("Compression: %s         Planes: %d", v.compression < 6 ? kCompression[v.compression] : "Unknown",
                         v.planes));
    if (second) {
        std::string line = Printf("%d:%s         %d:", static_cast<int>(v.copyProtect),
                                  v.copyProtect == 1 ? "CopyRestricted!" : "CopyNotRestricted!", static_cast<int>(v.interlace));
        // Bit 0 marks an interlaced stream. Bit 1 then picks one field per sample over two, and
        // bit 2 picks Field1First. Interlace 5 ends the line with "FieldsPerSample: 2
        // Field1First (PAL)".
        if (v.interlace & 0x1)
            line += std::string(v.interlace & 0x2 ? "FieldsPerSample: 1" : "FieldsPerSample: 2") +
                    (v.interlace & 0x4 ? "   Field1First (PAL)" : "   Field2First (NTSC)");
        else
            line += "Non-Interlaced stream.";
        out.push_back(line);
    }
}

// Reads one 32-bit value at a byte offset; callers first check that at + 4 fits in the block.
std::uint32_t U32At(std::span<const std::uint8_t> f, std::size_t at) {
    ByteReader r(f.subspan(at, 4));
    return r.U32();
}

}  // namespace

std::string GuidName(const GUID& guid) {
    for (const NamedGuid& n : kNames)
        if (*n.guid == guid) return n.name;
    return "Unknown GUID Name";
}

std::string GuidText(const GUID& g) {
    return GuidName(g) + Printf(" {%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                                g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

std::vector<std::string> FormatTextLines(const AM_MEDIA_TYPE& type) {
    const std::span<const std::uint8_t> f = FormatBytes(type);
    std::vector<std::string> out;
    const GUID& ft = type.formattype;
    // Needs 16 bytes for the six fixed fields. The extra-size word is read only from a block of 18
    // bytes or more, and is shown as 0 otherwise. Only tag 1 has a name.
    if (ft == FORMAT_WaveFormatEx && f.size() >= 16) {
        ByteReader r(f);
        const int tag = r.U16(), channels = r.U16();
        const std::uint32_t rate = r.U32(), bytesPerSec = r.U32();
        const int align = r.U16(), bits = r.U16();
        const int extra = f.size() >= 18 ? r.U16() : 0;
        out.push_back((tag == 1 ? std::string("FormatTag: WAVE_FORMAT_PCM") : Printf("FormatTag: Unknown (%d)", tag)) +
                      Printf("      Format size: %d", static_cast<int>(type.cbFormat)));
        out.push_back(Printf("Frequency:%8d (Hz)      Channels: %d    BitsPerSample: %d", static_cast<int>(rate), channels, bits));
        out.push_back(Printf("BytesPerSec: %8d     BlockAlign: %d     ExtraInfoSize: %d", static_cast<int>(bytesPerSec), align, extra));
    } else if ((ft == FORMAT_VideoInfo || ft == FORMAT_VideoInfo2) && ReadVideo(f, ft == FORMAT_VideoInfo2)) {
        VideoLines(*ReadVideo(f, ft == FORMAT_VideoInfo2), type.cbFormat, ft == FORMAT_VideoInfo2, out);
    } else if (ft == FORMAT_MPEG2Video && f.size() >= kVih2Size + 20) {
        VideoLines(*ReadVideo(f, true), type.cbFormat, true, out);
        out.push_back(Printf("StartTimeCode: %10d     SequenceHeaderLength: %d", static_cast<int>(U32At(f, kVih2Size)),
                             static_cast<int>(U32At(f, kVih2Size + 4))));
        out.push_back(Printf("Profile: %d     Level: %d     Preferences: %d", static_cast<int>(U32At(f, kVih2Size + 8)),
                             static_cast<int>(U32At(f, kVih2Size + 12)), static_cast<int>(U32At(f, kVih2Size + 16))));
    } else if (ft == FORMAT_MPEGVideo && f.size() >= sizeof(VIDEOINFOHEADER) + 8) {
        VideoLines(*ReadVideo(f, false), type.cbFormat, false, out);
        // The start time code and sequence header length are read at the fixed offsets 88 and 92.
        out.push_back(Printf("StartTimeCode: %10d     SequenceHeaderLength: %d", static_cast<int>(U32At(f, 88)),
                             static_cast<int>(U32At(f, 92))));
    } else if (ft == kFormatDvInfo && f.size() >= 24) {
        const auto v = [&](int i) { return static_cast<int>(U32At(f, static_cast<std::size_t>(i) * 4)); };
        out.push_back(Printf("TheFirstAudioBlock ( DVAAuxSrc: %10d      DVAAuxCtl: %10d )", v(0), v(1)));
        out.push_back(Printf("TheSecondAudioBlock ( DVAAuxSrc1: %10d      DVAAuxCtl1: %10d )", v(2), v(3)));
        out.push_back(Printf("TheVideoDataSource ( DVVAuxSrc: %10d      DVVAuxCtl: %10d )", v(4), v(5)));
    } else {
        out.push_back("Unknown format type");
    }
    return out;
}

std::vector<std::string> FormatHexLines(std::span<const std::uint8_t> format) {
    std::vector<std::string> out;
    // Walks the block in steps of 8. A 20-byte block gives lines at 0x0000, 0x0008 and 0x0010, and
    // the last line has four hex pairs and no characters.
    for (std::size_t at = 0; at < format.size(); at += 8) {
        const std::size_t n = std::min<std::size_t>(8, format.size() - at);
        std::string hex, chars;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t b = format[at + i];
            hex += Printf(" %02x", b);
            chars += b >= 0x20 && b <= 0x7F ? static_cast<char>(b) : '.';
        }
        if (n < 8) chars.clear();
        out.push_back(Printf("0x%04x        %s          %s", static_cast<unsigned>(at), hex.c_str(), chars.c_str()));
    }
    return out;
}

std::string OutputTypeText(const AM_MEDIA_TYPE& type) {
    const std::span<const std::uint8_t> f = FormatBytes(type);
    std::string format;
    if ((type.formattype == FORMAT_VideoInfo || type.formattype == FORMAT_MPEGVideo) && f.size() >= sizeof(VIDEOINFOHEADER)) {
        const Video v = *ReadVideo(f, false);
        // Five bytes hold four characters plus the terminator. A code other than 0 or 3 is taken
        // low byte first, and %4.4s prints at most four characters, stopping early at a zero byte.
        char code[5] = {};
        if (v.compression == 0) std::strcpy(code, "RGB");
        else if (v.compression == 3) std::strcpy(code, "BITF");
        else for (int i = 0; i < 4; ++i) code[i] = static_cast<char>(v.compression >> (8 * i));
        format = Printf("%4.4s %dx%d, %d bits", code, v.width, v.height, v.bitCount);
    } else if (type.formattype == FORMAT_WaveFormatEx && f.size() >= 16) {
        ByteReader r(f);
        r.Skip(2);
        const int channels = r.U16();
        const std::uint32_t rate = r.U32();
        r.Skip(6);
        const int bits = r.U16();
        // The label is the format type's name, so a 44100 Hz, 16-bit, two-channel block reads
        // "FORMAT_WaveFormatEx: 44.100 KHz 16 bit stereo". Any channel count other than 1 prints
        // stereo.
        format = Printf("%s: %.3f KHz %d bit %s ", GuidName(type.formattype).c_str(), rate / 1000.0, bits,
                        channels == 1 ? "mono" : "stereo");
    } else {
        format = GuidName(type.formattype);
    }
    std::string text = "Major Type:" + GuidName(type.majortype) + " - Sub Type:" + GuidName(type.subtype) + " - Format:" + format;
    if (text.size() > 200) text.resize(200);
    return text;
}

std::optional<int> MeritFromText(std::string_view text) {
    // The first two characters are skipped unchecked, and digits are read until the first non-hex
    // character. So 0x00600000 gives 6291456, 0x12zz5678 gives 18, and a text with no leading
    // digit gives 0.
    if (text.size() != 10) return std::nullopt;
    unsigned value = 0;
    for (char c : text.substr(2)) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;  // "%X" stops at the first character that is no digit
        value = value * 16 + static_cast<unsigned>(d);
    }
    return static_cast<int>(value);
}

}  // namespace tracerpages
