/*
 * Writes small test skins to disk and records what the panel reports back. A skin folder is three
 * 8-bit palette bitmaps written byte by byte, plus a seven-control description whose slider cursor
 * rectangles point at the knobs drawn into the pressed bitmap. Two rewriters turn one of these
 * bitmaps into a longer-header form and a run-length form by patching fields in the standard BMP
 * header. The receiver's callback stores each skin notification as a code and a copied control
 * name, in arrival order.
 */
#include "SkinTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace skintest {

// Palette index 0 is black, 1 is the given colour and 2 is kThumb, and the whole image is filled
// with 1. Each thumb rectangle is painted 0, with a knob inset by 4 pixels at the sides and 2 at
// top and bottom painted 2. For example, QRect(0, 140, 18, 18) gets a knob from (4, 142) to (13,
// 155).
void WriteSolidBmp(const std::string& path, int width, int height, QRgb colour, const std::vector<QRect>& thumbs) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 0), colour, kThumb});
    image.fill(1);
    for (const QRect& r : thumbs) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) image.setPixel(x, y, 0);
        const QRect knob = r.adjusted(4, 2, -4, -2);
        for (int y = knob.top(); y <= knob.bottom(); ++y)
            for (int x = knob.left(); x <= knob.right(); ++x) image.setPixel(x, y, 2);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Hand-written 8-bit file: 14 + 40 + 256 * 4 header bytes, rows bottom-up.
    const int row = (width + 3) / 4 * 4;
    std::string out;
    auto u16 = [&out](unsigned v) { out.push_back(char(v & 0xFF)); out.push_back(char((v >> 8) & 0xFF)); };
    auto u32 = [&u16](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
    const unsigned offset = 14 + 40 + 1024;
    // The file header holds the total size, a zero reserved field and the pixel offset, 14 + 40 +
    // 1024 = 1078.
    u16(0x4D42); u32(offset + unsigned(row * height)); u32(0); u32(offset);
    // The positive height makes the rows bottom-up. There is one plane, 8 bits per pixel,
    // compression 0 and the padded image size.
    u32(40); u32(unsigned(width)); u32(unsigned(height)); u16(1); u16(8); u32(0); u32(unsigned(row * height));
    // The resolution fields are zero, all 256 palette entries are declared used, and the
    // important-colour count is zero.
    u32(0); u32(0); u32(256); u32(0);
    for (int i = 0; i < 256; ++i) {
        // The palette is padded to 256 entries with black, and each entry is stored as blue,
        // green, red and a zero byte.
        QRgb c = i < image.colorCount() ? image.color(i) : 0;
        out.push_back(char(qBlue(c))); out.push_back(char(qGreen(c))); out.push_back(char(qRed(c))); out.push_back(0);
    }
    for (int y = height - 1; y >= 0; --y) {
        // Only the first width bytes of each scan line are copied, and zero padding is then added
        // to reach the row size.
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), static_cast<std::size_t>(width));
        out.append(static_cast<std::size_t>(row - width), '\0');
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
}

// The description has seven sections, Control_0 to Control_6. ControlNums comes from the caller,
// so a test can make the count disagree with the sections that exist.
std::string EngineSkinIni(int controlNums) {
    return "[Main]\r\n"
           "ControlNums=" + std::to_string(controlNums) + "\r\n"
           "MainBitmap=0 0 0 400 160\r\n"
           "[Bitmap]\r\n"
           "BitmapNums=3\r\n"
           "Bitmap0=main.bmp\r\n"
           "Bitmap1=normal.bmp\r\n"
           "Bitmap2=Down.BMP\r\n"
           "[Control_0]\r\n"
           "Tooltip=First button\r\n"
           "ControlName=Btn\r\nControlType=Button\r\nWindowRect=10 10 40 30\r\n"
           "NormalBmp=1 10 10 40 30\r\nLButtonDownBmp=2 10 10 40 30\r\n"
           "[Control_1]\r\n"
           "Tooltip=Second button\r\n"
           "ControlName=Btn2\r\nControlType=BUTTON\r\nWindowRect=45 10 0 0\r\n"
           "NormalBmp=1 45 10 75 30\r\nLButtonDownBmp=2 45 10 75 30\r\n"
           "[Control_2]\r\n"
           "Tooltip=Third button\r\n"
           "ControlName=Btn3\r\nControlType=button\r\nWindowRect=80 10 110 30\r\n"
           "NormalBmp=1 80 10 110 30\r\nLButtonDownBmp=2 80 10 110 30\r\n"
           "[Control_3]\r\n"
           "ControlName=Sw\r\nControlType=Switch\r\nWindowRect=120 10 150 30\r\n"
           "NormalBmpOff=1 120 10 150 30\r\nLButtonDownBmpOff=2 120 10 150 30\r\n"
           "NormalBmpOn=2 120 10 150 30\r\nLButtonDownBmpOn=1 120 10 150 30\r\n"
           "[Control_4]\r\n"
           "ControlName=Disp\r\nControlType=Display\r\nWindowRect=10 40 60 80\r\nNormalBmp=0 10 40 60 80\r\n"
           "[Control_5]\r\n"
           "ControlName=Bar\r\nControlType=Slider\r\nSliderFace=horizontal\r\nWindowRect=50 100 0 0\r\n"
           "NormalBmp=1 50 100 348 118\r\nCursorBmp=2 0 140 18 158\r\n"
           "[Control_6]\r\n"
           "ControlName=VBar\r\nControlType=SLIDER\r\nSliderFace=Vertical\r\nWindowRect=370 10 0 0\r\n"
           "NormalBmp=1 370 10 388 110\r\nCursorBmp=2 20 140 38 150\r\n";
}

void WriteEngineSkin(const std::string& folder, const std::string& extraSections, int controlNums) {
    WriteSolidBmp(folder + "/main.bmp", 400, 160, kBackground);
    WriteSolidBmp(folder + "/normal.bmp", 400, 160, kNormal);
    // The two thumbs sit exactly where the two sliders' CursorBmp rectangles point: 0 140 18 158
    // and 20 140 38 150. Extra sections are written after the description.
    WriteSolidBmp(folder + "/down.bmp", 400, 160, kPressed, {QRect(0, 140, 18, 18), QRect(20, 140, 18, 10)});
    std::ofstream(folder + "/skin.ini", std::ios::binary | std::ios::trunc) << EngineSkinIni(controlNums)
                                                                             << extraSections;
}

Receiver::Receiver()
    : target_([this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
          // Other messages are ignored. For a skin notification, LPARAM is read as a
          // null-terminated UTF-16 name and copied, so the record outlives the sender's buffer.
          // The optional onEvent hook runs after the event is stored.
          if (msg != WM_SKIN_NOTIFY) return 0;
          WString name(reinterpret_cast<const char16_t*>(l));
          events_.emplace_back(w, name);
          if (onEvent) onEvent(w, name);
          return 0;
      }) {}

// Returns only the codes, in the order the events arrived.
std::vector<WPARAM> Receiver::Codes() const {
    std::vector<WPARAM> codes;
    for (const auto& e : events_) codes.push_back(e.first);
    return codes;
}

// Uses LX_BUILD_DIR when it is set and the current directory otherwise, creates the artifacts
// folder there, and returns its path without a trailing slash.
std::string ArtifactsFolder() {
    const char* build = std::getenv("LX_BUILD_DIR");
    std::string folder = std::string(build != nullptr ? build : ".") + "/artifacts";
    std::filesystem::create_directories(folder);
    return folder;
}

namespace {

// Reads a little-endian 32-bit value. The top byte is widened to 32 bits before its 24-bit shift,
// so the shift does not land in an int's sign bit.
std::uint32_t U32At(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
// Writes v in little-endian order. The caller must make sure the four bytes at `at` already exist.
void PutU32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

// Inserts 84 zero bytes after the 54 header bytes, so the 40-byte info header becomes a 124-byte
// one whose extra fields are all zero. The pixel offset grows by 84, for example from 1078 to
// 1162, and the file size is set again.
std::string WithV5Header(const std::string& bmp8) {
    std::string out = bmp8.substr(0, 54) + std::string(84, '\0') + bmp8.substr(54);
    PutU32(out, 14, 124);
    PutU32(out, 10, U32At(bmp8, 10) + 84);
    PutU32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

// Each row, in file order, becomes runs of up to 255 equal bytes, each written as a count followed
// by the value. A row ends with 0 0 and the bitmap with 0 1, and padding bytes are never read. For
// example, a 400-byte row of 1s becomes 255 1, 145 1, 0 0.
std::string AsRle8(const std::string& bmp8) {
    const std::size_t offset = U32At(bmp8, 10);
    const int width = static_cast<int>(U32At(bmp8, 18));
    const int height = static_cast<int>(U32At(bmp8, 22));
    const std::size_t row = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    std::string pixels;
    for (int y = 0; y < height; ++y) {
        const char* line = bmp8.data() + offset + static_cast<std::size_t>(y) * row;
        for (int x = 0; x < width;) {
            int run = 1;
            while (x + run < width && run < 255 && line[x + run] == line[x]) ++run;
            pixels += static_cast<char>(run);
            pixels += line[x];
            x += run;
        }
        pixels += std::string("\0\0", 2);  // end of line
    }
    pixels += std::string("\0\1", 2);  // end of bitmap
    std::string out = bmp8.substr(0, offset) + pixels;
    // Only the compression, image size and file size fields change, and the header and palette
    // before the offset are kept as they were.
    PutU32(out, 30, 1);  // BI_RLE8
    PutU32(out, 34, static_cast<std::uint32_t>(pixels.size()));
    PutU32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

}  // namespace skintest
