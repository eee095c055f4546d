/*
 * Holds a bottom-up, uncompressed bitmap with a 40-byte header, its colour table, its rows and a
 * palette, and writes it back as a .bmp file. Each way in (Load, ReadPlain, LoadFromResource,
 * CreateFromInfo, CreateFromBitmap) first empties the object, and UsableHeader gates the headers
 * that the create calls accept. Load tries ReadPlain first and otherwise reads through CDIB, then
 * converts the result. The palette follows the colour table through CreatePaletteFromSection, or
 * is set from outside with SetPalette and SetLogPalette, which also rewrite the table. FileBytes
 * and Save lay out the headers, table and rows in file order, while ToImage and Draw convert the
 * rows for drawing.
 */
#include "ui/bitmap/DIBSectionBitmap.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/base/PathNoCase.h"
#include "ui/bitmap/BitmapResources.h"
#include "ui/bitmap/DIB.h"
#include "ui/bitmap/DibPixels.h"

namespace {

// These match the CDIB reader's limits and are applied by UsableHeader and Load.
constexpr std::int64_t kMaxDimension = 1 << 16;
constexpr std::int64_t kMaxPixelBytes = std::int64_t{256} << 20;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;  // 256 MiB as a 32-bit picture
constexpr std::int64_t kMaxFileBytes = std::int64_t{512} << 20;

// Colour count of this class: from the depth alone.
int ColorCountOf(int bitCount) {
    // Unlike CDIB, biClrUsed is ignored: every 8-bit section carries 256 table entries, and deeper
    // ones carry none.
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// Row size: width x depth bits in whole 32-bit words (0 when out of range).
std::int64_t RowOf(std::int64_t width, int bitCount) {
    return static_cast<std::int64_t>(bmp::RowBytes(width, bitCount).value_or(0));
}

// A header this class can hold: plain rows, a known depth, a sane size.
bool UsableHeader(const BITMAPINFOHEADER& h) {
    // Accepts only BI_RGB with a positive height, so the rows are bottom-up and uncompressed, with
    // size limits as in the CDIB reader.
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    if (h.biCompression != BI_RGB) return false;
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > kMaxDimension || h.biHeight > kMaxDimension ||
        std::int64_t{h.biWidth} * h.biHeight > kMaxPixels)
        return false;
    // With the width and depth checked above, RowOf cannot fail here, and row bytes x height must
    // stay within 256 MiB.
    return RowOf(h.biWidth, h.biBitCount) * h.biHeight <= kMaxPixelBytes;
}

}  // namespace

void MakeHalftonePalette(LOGPALETTE& out, int count) {
    // Out-of-range counts become 256; the result is a prefix of one fixed 256-entry list.
    if (count <= 0 || count > 256) count = 256;
    static constexpr BYTE kFixed[16][3] = {
        {0, 0, 0},     {255, 255, 255}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255}, {255, 0, 0},
        {255, 0, 255}, {255, 255, 0},   {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},
        {128, 0, 128}, {128, 128, 0},   {128, 128, 128}, {192, 192, 192}};
    std::vector<PALETTEENTRY> all;
    all.reserve(256);
    // The 16 fixed colours come first, so count 2 gives black and white and count 16 gives the
    // fixed set.
    for (const auto& c : kFixed) all.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    // Then comes the 6 x 6 x 6 cube with red varying fastest: entry 16 + r + 6g + 36b has levels n
    // * 255 / 5, that is 0, 51, 102, 153, 204 and 255.
    for (int b = 0; b < 6; ++b)
        for (int g = 0; g < 6; ++g)
            for (int r = 0; r < 6; ++r)
                all.push_back(PALETTEENTRY{static_cast<BYTE>(r * 255 / 5), static_cast<BYTE>(g * 255 / 5),
                                           static_cast<BYTE>(b * 255 / 5), 0});
    // Then come 24 greys of k * 255 / 23 (0, 11, 22, up to 255), bringing the list to 16 + 216 +
    // 24 = 256 entries.
    for (int k = 0; k < 24; ++k) {
        const BYTE v = static_cast<BYTE>(k * 255 / 23);
        all.push_back(PALETTEENTRY{v, v, v, 0});
    }
    out = LOGPALETTE{};
    out.palVersion = 0x300;
    out.palNumEntries = static_cast<WORD>(count);
    std::copy_n(all.begin(), count, out.palPalEntry);
}

// Free resets the header, table and counts to an empty section.
CDIBSectionBitmap::CDIBSectionBitmap() { Free(); }

CDIBSectionBitmap::~CDIBSectionBitmap() {
    Free();
    // Free leaves palette_ alone, so only the destructor deletes it.
    palette_.DeleteObject();
}

void CDIBSectionBitmap::Free() {
    bits_.clear();
    bits_.shrink_to_fit();
    info_ = BITMAPINFO{};
    colorUsage_ = DIB_RGB_COLORS;
    colorCount_ = 0;
}

int CDIBSectionBitmap::RowBytes() const {
    // Returns 0 when empty, since the cleared header has width 0.
    return static_cast<int>(RowOf(info_.bmiHeader.biWidth, info_.bmiHeader.biBitCount));
}

BOOL CDIBSectionBitmap::Load(WStringView path) { return Load(ToUtf8(path)); }

BOOL CDIBSectionBitmap::Load(const std::string& path) {
    // Emptied first, so a failure leaves no section.
    Free();
    std::ifstream file(pathcase::Resolve(path), std::ios::binary);
    if (!file) return FALSE;
    file.seekg(0, std::ios::end);
    const std::streamoff length = file.tellg();
    if (length < 0 || length > kMaxFileBytes) return FALSE;
    file.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (!bytes.empty() && !file.read(reinterpret_cast<char*>(bytes.data()), length)) return FALSE;
    // A 40-byte, bottom-up, uncompressed file is taken directly.
    if (ReadPlain(bytes)) return TRUE;
    // Every other form the skin engine reads (larger headers, top-down rows,
    // run-length and bit-field pixels), held as plain rows.
    CDIB dib;
    if (!dib.Read(bytes)) return FALSE;
    const BITMAPINFOHEADER& h = dib.Header();
    // After CDIB::Read, run-length files are already BI_RGB and top-down ones are bottom-up, so
    // only bit-field pixels reach this branch. They pass through ToImage and CreateFromBitmap.
    if (h.biCompression != BI_RGB) return CreateFromBitmap(dib.ToImage(), nullptr);
    BITMAPINFO info{};
    info.bmiHeader = h;
    // The header is rewritten as the 40-byte kind this class stores and saves. biClrUsed is
    // cleared because an 8-bit section holds 256 entries, and those past CDIB's table stay zero.
    info.bmiHeader.biSize = kInfoHeaderSize;
    info.bmiHeader.biClrUsed = 0;
    info.bmiHeader.biClrImportant = 0;
    const std::span<const RGBQUAD> table = dib.ColorTable();
    std::copy(table.begin(), table.end(), info.bmiColors);
    const std::size_t pixelBytes = static_cast<std::size_t>(RowOf(h.biWidth, h.biBitCount)) *
                                   static_cast<std::size_t>(h.biHeight);
    info.bmiHeader.biSizeImage = static_cast<DWORD>(pixelBytes);
    // CDIB's bits may include trailing file bytes beyond the rows, so only the rows are passed on.
    if (dib.Bits().size() < pixelBytes) return FALSE;
    return CreateFromInfo(&info, dib.Bits().first(pixelBytes));
}

BOOL CDIBSectionBitmap::ReadPlain(std::span<const std::uint8_t> all) {
    const std::optional<BITMAPFILEHEADER> fh = bmp::ParseFileHeader(all);
    if (!fh || fh->bfType != kBitmapFileType) return FALSE;
    const std::optional<BITMAPINFOHEADER> ih = bmp::ParseInfoHeader(all.subspan(kFileHeaderSize));
    // Only the plain 40-byte header is handled here; anything else goes to CDIB.
    if (!ih || ih->biSize != kInfoHeaderSize) return FALSE;
    BITMAPINFO info{};
    info.bmiHeader = *ih;
    if (!UsableHeader(info.bmiHeader)) return FALSE;

    const int count = ColorCountOf(info.bmiHeader.biBitCount);
    const std::size_t tableAt = kFileHeaderSize + kInfoHeaderSize;
    // The table is read right after the header at byte 54, regardless of bfOffBits, so an 8-bit
    // file must hold all 256 entries (1024 bytes) to pass.
    if (tableAt + 4 * static_cast<std::size_t>(count) > all.size()) return FALSE;
    for (int i = 0; i < count; ++i)
        info.bmiColors[i] = bmp::ParseColor(std::span<const std::uint8_t, 4>(all.data() + tableAt + 4 * i, 4));

    const std::size_t pixelBytes =
        static_cast<std::size_t>(RowOf(info.bmiHeader.biWidth, info.bmiHeader.biBitCount)) *
        static_cast<std::size_t>(info.bmiHeader.biHeight);
    // The checks run in this order so that all.size() - bfOffBits cannot wrap. Unlike CDIB, no
    // missing rows are tolerated.
    if (fh->bfOffBits < tableAt || fh->bfOffBits > all.size() || all.size() - fh->bfOffBits < pixelBytes) return FALSE;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(pixelBytes);
    return CreateFromInfo(&info, all.subspan(fh->bfOffBits, pixelBytes));
}

BOOL CDIBSectionBitmap::LoadFromResource(UINT id) {
    Free();
    const std::optional<QImage> image = LoadBitmapResource(id);
    // The registered maker's image is converted like any other image, with the halftone palette.
    return image ? CreateFromBitmap(*image, nullptr) : FALSE;
}

BOOL CDIBSectionBitmap::LoadFromResource(WStringView name) {
    Free();
    const std::optional<QImage> image = LoadBitmapResource(name);
    return image ? CreateFromBitmap(*image, nullptr) : FALSE;
}

BOOL CDIBSectionBitmap::CreateFromInfo(const BITMAPINFO* info, std::span<const std::uint8_t> pixels) {
    Free();
    if (info == nullptr || !UsableHeader(info->bmiHeader)) return FALSE;
    const int count = ColorCountOf(info->bmiHeader.biBitCount);
    const std::size_t size = static_cast<std::size_t>(RowOf(info->bmiHeader.biWidth, info->bmiHeader.biBitCount)) *
                             static_cast<std::size_t>(info->bmiHeader.biHeight);
    // The section holds exactly its rows; the pixels given must cover them
    // (or as many bytes as the header claims, when that is less).
    const std::size_t wanted = info->bmiHeader.biSizeImage != 0 ? std::min<std::size_t>(info->bmiHeader.biSizeImage, size) : size;
    if (pixels.size() < wanted) return FALSE;

    info_.bmiHeader = info->bmiHeader;
    info_.bmiHeader.biSizeImage = static_cast<DWORD>(size);  // Save writes exactly the section's rows
    // Only the entries the depth carries are copied: 2, 16 or 256, and none for deeper pixels.
    std::copy_n(info->bmiColors, count, info_.bmiColors);
    colorCount_ = count;
    colorUsage_ = DIB_RGB_COLORS;
    bits_.assign(size, 0);
    std::copy_n(pixels.begin(), wanted, bits_.begin());
    // If the palette cannot be made, the whole creation is undone.
    if (!CreatePaletteFromSection()) {
        Free();
        return FALSE;
    }
    return TRUE;
}

BOOL CDIBSectionBitmap::CreateFromBitmap(const QImage& bitmap, CPalette* pPalette) {
    Free();
    if (bitmap.isNull()) return FALSE;
    int depth = 32;
    QImage source = bitmap;
    // The depth follows the image format; formats not listed here become 32-bit pixels.
    switch (bitmap.format()) {
    case QImage::Format_Mono:
        depth = 1;
        break;
    case QImage::Format_MonoLSB:
        depth = 1;
        // Converted so each byte holds the leftmost pixel in its high bit.
        source = bitmap.convertToFormat(QImage::Format_Mono);
        break;
    case QImage::Format_Indexed8:
        depth = 8;
        break;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
        depth = 24;
        // Three-byte images are read as 32-bit pixels and written back below as 3 bytes each.
        source = bitmap.convertToFormat(QImage::Format_RGB32);
        break;
    default:
        depth = 32;
        source = bitmap.convertToFormat(QImage::Format_RGB32);
        break;
    }
    BITMAPINFO info{};
    BITMAPINFOHEADER& h = info.bmiHeader;
    h.biSize = kInfoHeaderSize;
    h.biWidth = source.width();
    h.biHeight = source.height();
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(depth);
    h.biCompression = BI_RGB;
    // This also refuses an image with no size and any image beyond the size limits.
    if (!UsableHeader(h)) return FALSE;
    const std::size_t row = static_cast<std::size_t>(RowOf(h.biWidth, depth));
    h.biSizeImage = static_cast<DWORD>(row * static_cast<std::size_t>(h.biHeight));
    const int count = ColorCountOf(depth);
    // Only indexed and mono images have a table; for the rest the entries stay zero.
    const QList<QRgb> table = source.colorTable();
    for (int i = 0; i < count && i < table.size(); ++i)
        info.bmiColors[i] = RGBQUAD{static_cast<BYTE>(qBlue(table[i])), static_cast<BYTE>(qGreen(table[i])),
                                    static_cast<BYTE>(qRed(table[i])), 0};

    // The rows, bottom row first.
    std::vector<std::uint8_t> bits(h.biSizeImage, 0);
    for (int y = 0; y < h.biHeight; ++y) {
        const std::uint8_t* in = source.constScanLine(y);
        // Image row y goes to memory row height - 1 - y.
        std::uint8_t* out = bits.data() + static_cast<std::size_t>(h.biHeight - 1 - y) * row;
        if (depth == 1) {
            // Copies (width + 7) / 8 bytes: width 10 copies 2, and the padding up to 4 bytes stays
            // 0.
            std::memcpy(out, in, (static_cast<std::size_t>(h.biWidth) + 7) / 8);
        } else if (depth == 8) {
            std::memcpy(out, in, static_cast<std::size_t>(h.biWidth));
        } else {
            const auto* px = reinterpret_cast<const QRgb*>(in);
            // Pixels are written blue, green, red, with a zero fourth byte at 32 bits.
            const int step = depth / 8;
            for (int x = 0; x < h.biWidth; ++x) {
                std::uint8_t* o = out + static_cast<std::size_t>(x) * step;
                o[0] = static_cast<std::uint8_t>(qBlue(px[x]));
                o[1] = static_cast<std::uint8_t>(qGreen(px[x]));
                o[2] = static_cast<std::uint8_t>(qRed(px[x]));
                if (step == 4) o[3] = 0;
            }
        }
    }
    info_ = info;
    colorCount_ = count;
    bits_ = std::move(bits);

    // The palette: the one given, else the halftone palette of as many
    // entries as the colour table (256 without one). The colour table stays
    // the bitmap's own.
    palette_.DeleteObject();
    LOGPALETTE log;
    // A given palette is used when it has 1 to 256 entries. Otherwise the first count entries of
    // the halftone list are used, or 256 when count is 0, so a 1-bit image gets black and white.
    if (pPalette && pPalette->HasObject() && pPalette->GetEntryCount() >= 1 && pPalette->GetEntryCount() <= 256) {
        log.palNumEntries = static_cast<WORD>(pPalette->GetEntryCount());
        pPalette->GetPaletteEntries(0, log.palNumEntries, log.palPalEntry);
    } else {
        MakeHalftonePalette(log, count);
    }
    // The palette's result is not checked; the section is kept either way.
    palette_.CreatePalette(&log);
    return TRUE;
}

BOOL CDIBSectionBitmap::CreatePaletteFromSection() {
    palette_.DeleteObject();
    if (IsEmpty()) return FALSE;
    LOGPALETTE log;
    // Sections deeper than 8 bits have no table and get the full halftone palette.
    if (colorCount_ == 0) {
        MakeHalftonePalette(log, 256);
    } else {
        log.palNumEntries = static_cast<WORD>(colorCount_);
        for (int i = 0; i < colorCount_; ++i) {
            const RGBQUAD& c = info_.bmiColors[i];
            // Table entries are blue-green-red, while palette entries are red-green-blue.
            log.palPalEntry[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
        }
    }
    return palette_.CreatePalette(&log);
}

BOOL CDIBSectionBitmap::SetPalette(CPalette* pPalette) {
    // The old palette is deleted before the checks, so a refused palette leaves none.
    palette_.DeleteObject();
    if (pPalette == nullptr || !pPalette->HasObject()) return FALSE;
    const int n = pPalette->GetEntryCount();
    if (n == 0 || n > 256) return FALSE;
    LOGPALETTE log;
    log.palNumEntries = static_cast<WORD>(n);
    pPalette->GetPaletteEntries(0, static_cast<UINT>(n), log.palPalEntry);
    return SetLogPalette(&log);
}

BOOL CDIBSectionBitmap::SetLogPalette(const LOGPALETTE* pLogPalette) {
    // An invalid list restores the palette from the colour table and reports failure.
    if (pLogPalette == nullptr || pLogPalette->palNumEntries < 1 || pLogPalette->palNumEntries > 256) {
        CreatePaletteFromSection();
        return FALSE;
    }
    palette_.DeleteObject();
    if (!palette_.CreatePalette(pLogPalette)) {
        CreatePaletteFromSection();
        return FALSE;
    }
    // Sections without a table only change their palette.
    if (colorCount_ == 0) return TRUE;
    RGBQUAD table[kMaxColorEntries];
    // Entries are converted to blue-green-red. SetColorTable copies at most colorCount_ of them,
    // so a 16-entry palette on an 8-bit section replaces the first 16 table entries and keeps the
    // rest.
    for (int i = 0; i < pLogPalette->palNumEntries; ++i) {
        const PALETTEENTRY& e = pLogPalette->palPalEntry[i];
        table[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
    return SetColorTable(pLogPalette->palNumEntries, table);
}

BOOL CDIBSectionBitmap::SetColorTable(UINT count, const RGBQUAD* colors) {
    // Works only on sections with a table, taking at most colorCount_ entries.
    if (IsEmpty() || colors == nullptr || count == 0 || count > 256 || colorCount_ == 0) return FALSE;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(colorCount_));
    std::copy_n(colors, n, info_.bmiColors);
    return n >= 1 ? TRUE : FALSE;
}

std::vector<std::uint8_t> CDIBSectionBitmap::FileBytes() const {
    if (IsEmpty()) return {};
    const std::size_t m = static_cast<std::size_t>(colorCount_);
    // Example: an 8-bit section puts its pixels at 54 + 1024 = 1078, and a 24-bit one at 54.
    const std::size_t offset = kFileHeaderSize + kInfoHeaderSize + 4 * m;
    // biSizeImage is the rows' size, as set by CreateFromInfo and CreateFromBitmap.
    const std::size_t image = info_.bmiHeader.biSizeImage;
    std::vector<std::uint8_t> out(offset + image, 0);
    BITMAPFILEHEADER fh;
    fh.bfType = kBitmapFileType;
    fh.bfSize = static_cast<DWORD>(offset + image);
    fh.bfOffBits = static_cast<DWORD>(offset);
    const std::span<std::uint8_t> bytes(out);
    bmp::WriteFileHeader(bytes.first<kFileHeaderSize>(), fh);
    bmp::WriteInfoHeader(bytes.subspan<kFileHeaderSize, kInfoHeaderSize>(), info_.bmiHeader);
    for (std::size_t i = 0; i < m; ++i)
        bmp::WriteColor(std::span<std::uint8_t, 4>(out.data() + kFileHeaderSize + kInfoHeaderSize + 4 * i, 4),
                        info_.bmiColors[i]);
    // The copy is bounded by both sizes, and any shortfall stays zero.
    std::copy_n(bits_.begin(), std::min(image, bits_.size()), out.begin() + static_cast<std::ptrdiff_t>(offset));
    return out;
}

BOOL CDIBSectionBitmap::Save(WStringView path) const { return Save(ToUtf8(path)); }

BOOL CDIBSectionBitmap::Save(const std::string& path) const {
    if (path.empty() || IsEmpty()) return FALSE;
    const std::vector<std::uint8_t> bytes = FileBytes();
    // The path is resolved without regard to case, and an existing file is truncated.
    std::ofstream file(pathcase::Resolve(path), std::ios::binary | std::ios::trunc);
    if (!file) return FALSE;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the state check makes a failed flush count as a failure.
    file.close();
    return file ? TRUE : FALSE;
}

QImage CDIBSectionBitmap::ToImage() const {
    if (IsEmpty()) return QImage();
    static constexpr DWORD kMasks16[3] = {0x7C00, 0x03E0, 0x001F};
    static constexpr DWORD kMasks32[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    // Sections are BI_RGB only, so the default masks apply: 5-5-5 for 16 bits and 8-8-8 otherwise.
    const DWORD* masks = info_.bmiHeader.biBitCount == 16 ? kMasks16 : kMasks32;
    return bmp::PixelsToImage(info_.bmiHeader, info_.bmiColors, std::span<const DWORD, 3>(masks, 3), bits_,
                              CRect(0, 0, info_.bmiHeader.biWidth, info_.bmiHeader.biHeight));
}

int CDIBSectionBitmap::Draw(CDC* pDC, CPoint at, CSize size, BOOL) {
    if (pDC == nullptr || IsEmpty()) return 0;
    const QImage image = ToImage();
    // The image is scaled into size, and the last argument is unused. Success returns the bitmap
    // height and failure returns 0.
    if (!pDC->DrawImage(QRect(at.x, at.y, size.cx, size.cy), image, image.rect(), SRCCOPY)) return 0;
    return info_.bmiHeader.biHeight;
}
