/*
 * Reads .bmp bytes into a CDIB, checking every header field against the file size and fixed limits
 * before allocating anything. It then keeps the header, up to 256 colours, three colour masks and
 * the pixel rows as plain bottom-up bytes. Read is the single entry point from bytes, and Load
 * feeds it a whole file. Run-length data is expanded by DecodeRle and top-down rows are flipped,
 * so the other methods can treat bits_ as bottom-up rows of BytesPerLine bytes. Drawing converts
 * the bits through bmp::PixelsToImage, while CopyBits, CopyFromBitmap and GetPixelAddress work on
 * raw bytes with top-down coordinates.
 */
#include "ui/bitmap/DIB.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/base/Bytes.h"
#include "platform/base/DebugLog.h"
#include "platform/base/PathNoCase.h"
#include "ui/bitmap/DibPixels.h"

namespace {

// Channel name for the DebugLog messages written by Refuse and GetPixelAddress.
constexpr const char* kTrace = "dib";
// Limits beyond which a header is taken for a damaged one.
constexpr std::int64_t kMaxDimension = 1 << 16;
// Caps row bytes x height in Read, whatever the dimensions are.
constexpr std::int64_t kMaxPixelBytes = std::int64_t{256} << 20;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;  // 256 MiB as a 32-bit picture
// Load refuses files above this size before reading them.
constexpr std::int64_t kMaxFileBytes = std::int64_t{512} << 20;
// A run of 255 pixels takes two bytes (one in RLE4 holds two pixels a byte).
constexpr std::int64_t kRlePixelsPerByte = 256;
// Bytes a small picture may lack whatever its file holds.
constexpr std::int64_t kMissingSlack = std::int64_t{64} << 10;

// Logs the reason and returns FALSE, so each check in Read can refuse in one statement.
BOOL Refuse(const char* why) {
    DebugLog(kTrace, why);
    return FALSE;
}

// Colour count of a header: 2, 16, biClrUsed (0: 256) for 1, 4, 8 bits.
std::int64_t ColorCount(const BITMAPINFOHEADER& h) {
    // Depths 16, 24 and 32 get 0, so Read reads no colour table for them even when biClrUsed is
    // set. An 8-bit count above 256 is refused later by Read.
    switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return h.biClrUsed != 0 ? static_cast<std::int64_t>(h.biClrUsed) : 256;
    default: return 0;
    }
}

// Decodes run-length pixels (RLE8 or RLE4) into plain bottom-up rows of
// rowBytes each; everything the runs leave out stays 0. Stops at the end of
// the bitmap, at the end of the input, or when the runs leave the bitmap.
void DecodeRle(std::span<const std::uint8_t> in, bool rle4, int width, int height, std::size_t rowBytes,
               std::vector<std::uint8_t>& out) {
    // pos walks the input two bytes at a time; x and y are the current pixel, and deltas may move
    // them past the bitmap edges.
    std::size_t pos = 0;
    int x = 0, y = 0;  // y = 0 is the bottom row (first in the block)
    auto put = [&](int value) {
        // Pixels outside the bitmap are dropped here, so runs and deltas that overshoot cannot
        // write past out. In RLE4 an even x sets the high nibble of byte x / 2 and an odd x the
        // low one, keeping the other nibble.
        if (x < 0 || x >= width || y < 0 || y >= height) return;
        std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * rowBytes;
        if (rle4) {
            std::uint8_t& b = row[x / 2];
            b = (x % 2 == 0) ? static_cast<std::uint8_t>((b & 0x0F) | (value << 4))
                             : static_cast<std::uint8_t>((b & 0xF0) | (value & 0x0F));
        } else {
            row[x] = static_cast<std::uint8_t>(value);
        }
    };
    // Each command needs two bytes, so a lone trailing byte is ignored. A y moved to height or
    // beyond ends decoding.
    while (pos + 2 <= in.size() && y < height) {
        const int count = in[pos], value = in[pos + 1];
        pos += 2;
        if (count > 0) {
            // Encoded run: count copies of value, clipped at the row end, with the rest of the run
            // dropped. In RLE4 the pixels alternate between value's high and low nibbles: count 5
            // with value 0x12 gives 1, 2, 1, 2, 1.
            for (int i = 0; i < count && x < width; ++i, ++x)
                put(rle4 ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            // A delta needs two offset bytes. They are unsigned, so a delta only moves right and
            // toward later rows.
            if (pos + 2 > in.size()) break;
            x += in[pos];
            y += in[pos + 1];
            pos += 2;
        } else {  // absolute run of value pixels
            // Absolute run: value literal pixels, taking value bytes in RLE8 or (value + 1) / 2
            // bytes in RLE4. A run that would read past the input stops decoding.
            const std::size_t bytes = rle4 ? (static_cast<std::size_t>(value) + 1) / 2 : value;
            if (pos + bytes > in.size()) break;
            for (int i = 0; i < value; ++i, ++x) {
                // Pixels past the row end are skipped, but i still advances, so the whole run's
                // bytes are consumed.
                if (x >= width) continue;
                const int v = rle4 ? ((i % 2 == 0) ? in[pos + i / 2] >> 4 : in[pos + i / 2] & 0x0F) : in[pos + i];
                put(v);
            }
            // Example: an RLE4 run of 5 pixels uses 3 bytes plus 1 pad byte; an RLE8 run of 4 uses
            // 4 bytes and no pad.
            pos += bytes + (bytes % 2);  // runs are padded to 16 bits
        }
    }
}

}  // namespace

CDIB::CDIB() = default;
// Inside the destructor this call runs CDIB::Free, even for a derived object.
CDIB::~CDIB() { Free(); }

// Clears every field, so IsEmpty is true and the dimensions read 0. Read and Create start here, so
// a refused input leaves the object empty.
void CDIB::Free() {
    header_ = BITMAPINFOHEADER{};
    std::fill(std::begin(colors_), std::end(colors_), RGBQUAD{});
    std::fill(std::begin(masks_), std::end(masks_), 0u);
    bits_.clear();
    bits_.shrink_to_fit();
}

// Returns the header's count capped at 256, so the span over colors_ stays inside the array.
int CDIB::NumColors() const { return static_cast<int>(std::min<std::int64_t>(ColorCount(header_), 256)); }

// Returns 0 when bmp::RowBytes refuses the width or depth, or when the row exceeds int. Example:
// width 3 at 24 bits is 9 bytes, padded to 12.
int CDIB::BytesPerLine(int width, int bitCount) {
    const std::optional<std::size_t> row = bmp::RowBytes(width, bitCount);
    return row && *row <= static_cast<std::size_t>(std::numeric_limits<int>::max()) ? static_cast<int>(*row) : 0;
}

std::span<const RGBQUAD> CDIB::ColorTable() const { return std::span<const RGBQUAD>(colors_, NumColors()); }
std::span<RGBQUAD> CDIB::ColorTable() { return std::span<RGBQUAD>(colors_, NumColors()); }

int CDIB::GetWidth() const { return IsEmpty() ? 0 : header_.biWidth; }
int CDIB::GetHeight() const { return IsEmpty() ? 0 : header_.biHeight; }

const BYTE* CDIB::GetPixelAddress(int x, int y) const {
    const int row = BytesPerLine(header_.biWidth, header_.biBitCount);
    // x counts bytes into the row, so it names pixel x only in 8-bit bitmaps. It must lie below
    // both the width and the row size.
    if (IsEmpty() || x < 0 || y < 0 || x >= header_.biWidth || x >= row || y >= header_.biHeight) {
        DebugLog(kTrace, "Attempt to get out of range pixel address");
        return nullptr;
    }
    // Top-down y maps to memory row height - y - 1: with height 10, y 0 is the last row in bits_.
    return bits_.data() + static_cast<std::size_t>(header_.biHeight - y - 1) * row + x;
}

BYTE* CDIB::GetPixelAddress(int x, int y) {
    // Reuses the const lookup. Casting the constness away is sound because this object is
    // non-const.
    return const_cast<BYTE*>(static_cast<const CDIB*>(this)->GetPixelAddress(x, y));
}

BOOL CDIB::Load(const std::string& path, CPalette* pPalette, BYTE paletteFlags) {
    // The path's letters are matched without regard to case before the file is opened.
    const std::string native = pathcase::Resolve(path);
    std::ifstream file(native, std::ios::binary);
    if (!file) return FALSE;
    file.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which is refused along with oversized files; the cap keeps the
    // whole-file buffer bounded.
    const std::streamoff length = file.tellg();
    if (length < 0 || length > kMaxFileBytes) return Refuse("File too large for a bitmap");
    file.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    // An empty file skips the read and is then refused by Read for lacking a file header.
    if (!bytes.empty() && !file.read(reinterpret_cast<char*>(bytes.data()), length)) return FALSE;
    return Read(bytes, pPalette, paletteFlags);
}

BOOL CDIB::Load(WStringView path, CPalette* pPalette, BYTE paletteFlags) {
    return Load(ToUtf8(path), pPalette, paletteFlags);
}

BOOL CDIB::Read(std::span<const std::uint8_t> file, CPalette* pPalette, BYTE paletteFlags) {
    // Emptied first, so each refusal below leaves the object empty.
    Free();
    const std::optional<BITMAPFILEHEADER> fh = bmp::ParseFileHeader(file);
    if (!fh) return Refuse("Failed to read file header");
    if (fh->bfType != kBitmapFileType) return Refuse("Not a bitmap file");
    // ParseFileHeader has already ensured at least 14 bytes, so this subspan is in range.
    const std::optional<BITMAPINFOHEADER> ih = bmp::ParseInfoHeader(file.subspan(kFileHeaderSize));
    if (!ih) return Refuse("Failed to read BITMAPINFOHEADER");
    BITMAPINFOHEADER h = *ih;

    // Every header field against the file before anything is read from it.
    const std::int64_t fileSize = static_cast<std::int64_t>(file.size());
    // biSize may describe a larger header, but it must be at least 40 bytes and lie inside the
    // file. The sum is taken in 64 bits, so a huge DWORD cannot wrap.
    if (h.biSize < kInfoHeaderSize || static_cast<std::int64_t>(kFileHeaderSize) + h.biSize > fileSize)
        return Refuse("Unsupported BITMAPINFOHEADER size");
    const std::int64_t width = h.biWidth;
    // A negative height marks top-down rows. Negating in 64 bits copes with the most negative
    // LONG, which the dimension limit then refuses.
    const std::int64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    const bool topDown = h.biHeight < 0;
    // Each side is at most 65536, so the product fits easily in 64 bits.
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension || width * height > kMaxPixels)
        return Refuse("Bitmap size out of range");
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return Refuse("Unsupported bit depth");
    }
    // RLE8 needs 8-bit pixels, RLE4 4-bit pixels and bit fields 16 or 32 bits; any other
    // compression value is refused.
    const bool rle8 = h.biCompression == BI_RLE8, rle4 = h.biCompression == BI_RLE4;
    if (rle8 && h.biBitCount != 8) return Refuse("RLE8 needs 8 bits per pixel");
    if (rle4 && h.biBitCount != 4) return Refuse("RLE4 needs 4 bits per pixel");
    if ((rle8 || rle4) && topDown) return Refuse("Run-length bitmaps are bottom-up");
    if (h.biCompression == BI_BITFIELDS && h.biBitCount != 16 && h.biBitCount != 32)
        return Refuse("Bit fields need 16 or 32 bits per pixel");
    if (h.biCompression != BI_RGB && !rle8 && !rle4 && h.biCompression != BI_BITFIELDS)
        return Refuse("Unsupported compression");

    const std::int64_t colours = ColorCount(h);
    // Only an 8-bit header can ask for more than 256, through biClrUsed.
    if (colours > static_cast<std::int64_t>(kMaxColorEntries)) return Refuse("Too many colours");
    // The colour table (or the colour masks) follows the information header.
    const std::int64_t tableAt = static_cast<std::int64_t>(kFileHeaderSize) + h.biSize;
    DWORD masks[3] = {0, 0, 0};
    if (h.biCompression == BI_BITFIELDS) {
        // Masks inside a larger header, or the three words after a 40-byte one.
        const std::int64_t masksAt = h.biSize >= 52 ? static_cast<std::int64_t>(kFileHeaderSize + kInfoHeaderSize) : tableAt;
        if (masksAt + 12 > fileSize) return Refuse("Failed to read colour masks");
        for (int i = 0; i < 3; ++i) masks[i] = LoadU32(file.data() + masksAt + 4 * i);
        if (masks[0] == 0 && masks[1] == 0 && masks[2] == 0) return Refuse("Empty colour masks");
    } else if (h.biBitCount == 16) {
        // Without bit fields, 16-bit pixels get 5-5-5 masks and 32-bit pixels 8-8-8 masks; other
        // depths keep zero masks.
        masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
    } else if (h.biBitCount == 32) {
        masks[0] = 0x00FF0000; masks[1] = 0x0000FF00; masks[2] = 0x000000FF;
    }
    // Each colour entry is 4 bytes. Depths above 8 have 0 colours and pass this check.
    if (tableAt + 4 * colours > fileSize) return Refuse("Failed to read color table");
    // The pixel offset may not point into the headers or past the file, so stored below is never
    // negative.
    if (static_cast<std::int64_t>(fh->bfOffBits) < tableAt || static_cast<std::int64_t>(fh->bfOffBits) > fileSize)
        return Refuse("Pixel offset outside the file");

    // A refused row size comes back as 0 and is refused just below.
    const std::int64_t row = static_cast<std::int64_t>(bmp::RowBytes(width, h.biBitCount).value_or(0));
    const std::int64_t needed = row * height;
    if (row <= 0 || needed > kMaxPixelBytes) return Refuse("Bitmap too large");
    // What the header may make us allocate is bounded by what the file can
    // hold: of plain rows at most half (or one row, or a small picture's
    // worth) may be missing (read as 0); run-length pixels come at most
    // kRlePixelsPerByte to a byte.
    const std::int64_t stored = fileSize - static_cast<std::int64_t>(fh->bfOffBits);
    if (rle8 || rle4) {
        // Example: 1000 stored bytes allow up to 256000 pixels. A picture of at most 65536 pixels
        // passes with any amount of data.
        if (width * height > std::max(stored * kRlePixelsPerByte, kMissingSlack))
            return Refuse("Bitmap larger than its run-length data");
    } else if (needed - stored > std::max({stored, row, kMissingSlack})) {
        return Refuse("Bitmap larger than its file");
    }

    // Pixel bytes: everything from the pixel offset to the end of the file
    // (trailing bytes included), at least a full image; what the file lacks is 0.
    const std::span<const std::uint8_t> pixels = file.subspan(fh->bfOffBits);
    std::vector<std::uint8_t> bits;
    if (rle8 || rle4) {
        // The decoded image is exactly needed bytes, zero where the runs leave gaps. The header is
        // then marked BI_RGB with that size, so later users see plain rows.
        bits.assign(static_cast<std::size_t>(needed), 0);
        DecodeRle(pixels, rle4, static_cast<int>(width), static_cast<int>(height), static_cast<std::size_t>(row), bits);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(needed);
    } else {
        // The buffer holds every byte after the pixel offset and at least a full image; missing
        // bytes stay 0.
        bits.assign(std::max<std::size_t>(pixels.size(), static_cast<std::size_t>(needed)), 0);
        std::copy(pixels.begin(), pixels.end(), bits.begin());
        if (topDown) {
            // Stored bottom row first, as every other bitmap here.
            std::vector<std::uint8_t> swap(static_cast<std::size_t>(row));
            // Rows are swapped in pairs from both ends. An odd height leaves the middle row in
            // place, and bytes past height rows are untouched.
            for (std::int64_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
                auto a = bits.begin() + top * row, b = bits.begin() + bottom * row;
                std::copy(a, a + row, swap.begin());
                std::copy(b, b + row, a);
                std::copy(swap.begin(), swap.end(), b);
            }
        }
    }
    // Heights are stored as positive from here on, since the rows are now bottom-up.
    h.biHeight = static_cast<LONG>(height);

    // State is committed only now, after every check. The colour entries read below were
    // bounds-checked at the table check above.
    header_ = h;
    for (std::int64_t i = 0; i < colours; ++i) {
        const std::size_t at = static_cast<std::size_t>(tableAt + 4 * i);
        colors_[i] = bmp::ParseColor(std::span<const std::uint8_t, 4>(file.data() + at, 4));
    }
    // Masks are kept for depths 16 and 32, and are zero for other depths, for PixelsToImage to
    // split those pixels.
    std::copy(std::begin(masks), std::end(masks), masks_);
    bits_ = std::move(bits);
    // The palette's result does not affect Read's result.
    if (pPalette) CreatePalette(pPalette, paletteFlags);
    return TRUE;
}

BOOL CDIB::CreatePalette(CPalette* pPalette, BYTE flags) {
    if (pPalette == nullptr || IsEmpty()) return FALSE;
    // The previous object is deleted before the colour count is checked, so a bitmap without a
    // colour table leaves pPalette without an object.
    pPalette->DeleteObject();
    const int n = NumColors();
    if (n == 0) return Refuse("No color table");
    LOGPALETTE log;
    // Version 0x300 with one entry per table colour; red, green and blue come from the RGBQUAD and
    // peFlags from flags.
    log.palVersion = 0x300;
    log.palNumEntries = static_cast<WORD>(n);
    for (int i = 0; i < n; ++i)
        log.palPalEntry[i] = PALETTEENTRY{colors_[i].rgbRed, colors_[i].rgbGreen, colors_[i].rgbBlue, flags};
    return pPalette->CreatePalette(&log);
}

BOOL CDIB::MapToPalette(CPalette* pPalette) {
    if (pPalette == nullptr || !pPalette->HasObject() || IsEmpty() || header_.biBitCount != 8) return FALSE;
    std::uint8_t map[256];
    // Each of the 256 possible pixel values gets the palette index nearest to its table colour.
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<std::uint8_t>(
            pPalette->GetNearestPaletteIndex(RGB(colors_[i].rgbRed, colors_[i].rgbGreen, colors_[i].rgbBlue)));
    // Only whole rows are remapped, never beyond the buffer; trailing bytes keep their values.
    const std::size_t n = std::min(bits_.size(), static_cast<std::size_t>(BytesPerLine(header_.biWidth, 8)) *
                                                     static_cast<std::size_t>(header_.biHeight));
    for (std::size_t i = 0; i < n; ++i) bits_[i] = map[bits_[i]];
    const std::span<const PALETTEENTRY> entries = pPalette->Entries();
    // The table becomes the palette's entries, zero past the palette's end. biClrUsed 256 makes
    // NumColors report the full table, so each remapped pixel shows its nearest palette colour.
    for (std::size_t i = 0; i < kMaxColorEntries; ++i) {
        const PALETTEENTRY e = i < entries.size() ? entries[i] : PALETTEENTRY{};
        colors_[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
    header_.biClrUsed = 256;
    return TRUE;
}

BOOL CDIB::Create(int width, int height, CPalette* pPalette) {
    Free();
    // Uses the same dimension limits as Read, with the product taken in 64 bits.
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension || std::int64_t{width} * height > kMaxPixels) return FALSE;
    BITMAPINFOHEADER h;
    h.biSize = kInfoHeaderSize;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    // 8-bit rows are padded to 4 bytes: width 5 gives 8.
    const std::size_t row = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    try {
        // A failed allocation leaves the object empty and returns FALSE instead of throwing.
        bits_.assign(row * static_cast<std::size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        Free();
        return FALSE;
    }
    // The header is set only after the rows exist, so IsEmpty and the header agree.
    header_ = h;
    if (pPalette) {
        const std::span<const PALETTEENTRY> entries = pPalette->Entries();
        // Entries beyond the palette's count stay zero, as Free left them.
        for (std::size_t i = 0; i < kMaxColorEntries && i < entries.size(); ++i)
            colors_[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    }
    return TRUE;
}

BOOL CDIB::CopyBits(CDIB* pDest, int xDest, int yDest, int widthBytes, int rows, int xSrc, int ySrc, BOOL skipKey) {
    // An empty block succeeds before any other check, even with no destination.
    if (widthBytes == 0 || rows == 0) return TRUE;
    if (pDest == nullptr || IsEmpty() || pDest->IsEmpty() || widthBytes < 0 || rows < 0) return FALSE;
    // Both blocks must lie inside their bitmaps, rows and bytes.
    auto inside = [](const CDIB& dib, int x, int y, int w, int n) {
        const std::int64_t row = BytesPerLine(dib.header_.biWidth, dib.header_.biBitCount);
        return x >= 0 && y >= 0 && std::int64_t{x} + w <= row && std::int64_t{y} + n <= dib.header_.biHeight;
    };
    if (!inside(*this, xSrc, ySrc, widthBytes, rows) || !inside(*pDest, xDest, yDest, widthBytes, rows)) return FALSE;
    const std::size_t srcRow = BytesPerLine(header_.biWidth, header_.biBitCount);
    const std::size_t dstRow = BytesPerLine(pDest->header_.biWidth, pDest->header_.biBitCount);
    // The block's bottom row (top-down y + rows - 1) comes first in memory.
    const std::size_t srcStart = static_cast<std::size_t>(header_.biHeight - (ySrc + rows)) * srcRow + xSrc;
    const std::size_t dstStart =
        static_cast<std::size_t>(pDest->header_.biHeight - (yDest + rows)) * dstRow + xDest;
    // The key is the block's bottom-left byte; with multi-byte pixels each byte is compared on its
    // own.
    const std::uint8_t key = bits_[srcStart];
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* s = bits_.data() + srcStart + r * srcRow;
        std::uint8_t* d = pDest->bits_.data() + dstStart + r * dstRow;
        if (!skipKey) {
            // memmove lets a source row and a destination row overlap, as when pDest is this
            // bitmap.
            std::memmove(d, s, static_cast<std::size_t>(widthBytes));
            continue;
        }
        for (int i = 0; i < widthBytes; ++i)
            if (s[i] != key) d[i] = s[i];
    }
    return TRUE;
}

BOOL CDIB::CopyFromBitmap(CDC*, CBitmap* pBitmap, CPalette* pPalette) {
    // The device context is unused; only 8-bit bitmaps with pixels take part.
    if (pBitmap == nullptr || !pBitmap->HasObject() || IsEmpty() || header_.biBitCount != 8) return FALSE;
    const QImage& image = pBitmap->Image();
    // Only the area covered by both the image and this bitmap is written; the rest keeps its
    // bytes.
    const int width = std::min(image.width(), static_cast<int>(header_.biWidth));
    const int height = std::min(image.height(), static_cast<int>(header_.biHeight));
    CPalette own;
    if (pPalette == nullptr || !pPalette->HasObject()) {
        // Without a usable palette, a local one built from this bitmap's own table serves the
        // nearest-index lookup for this call.
        CreatePalette(&own, 0);
        pPalette = &own;
    }
    for (int y = 0; y < height; ++y) {
        // Rows are fetched top-down, matching the image's rows; at 8 bits, x is a pixel index.
        BYTE* row = GetPixelAddress(0, y);
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<BYTE>(pPalette->GetNearestPaletteIndex(FromPixel(image.pixel(x, y))));
    }
    return TRUE;
}

QImage CDIB::ToImage() const { return ToImage(CRect(0, 0, GetWidth(), GetHeight())); }

QImage CDIB::ToImage(const CRect& src) const {
    if (IsEmpty()) return QImage();
    // src is in top-down coordinates; the header, table, masks and bits go to PixelsToImage
    // unchanged.
    return bmp::PixelsToImage(header_, colors_, masks_, bits_, src);
}

BOOL CDIB::DrawAt(CDC* pDC, int x, int y, CPalette*, const CRect& src, DWORD rop) {
    if (pDC == nullptr || IsEmpty()) return FALSE;
    CRect s = src;
    // The palette argument is unused. A 0 x 0 source means the whole bitmap, and any other empty
    // or inverted source is refused.
    if (s.Width() == 0 && s.Height() == 0) s = CRect(0, 0, GetWidth(), GetHeight());
    if (s.Width() <= 0 || s.Height() <= 0) return FALSE;
    // The source is cut out first, so the image drawn at (x, y) is exactly the size of s, with the
    // given raster operation.
    return pDC->DrawImage(QRect(x, y, s.Width(), s.Height()), ToImage(s), QRect(0, 0, s.Width(), s.Height()), rop);
}

BOOL CDIB::DrawStretched(CDC* pDC, const CRect& dest, CPalette*, const CRect& src) {
    if (pDC == nullptr || IsEmpty()) return FALSE;
    CRect s = src;
    if (s.Width() == 0 && s.Height() == 0) s = CRect(0, 0, GetWidth(), GetHeight());
    if (s.Width() <= 0 || s.Height() <= 0 || dest.Width() <= 0 || dest.Height() <= 0) return FALSE;
    // Any scaling comes from dest differing in size from the source; the raster operation is
    // always SRCCOPY.
    return pDC->DrawImage(ToQRect(dest), ToImage(s), QRect(0, 0, s.Width(), s.Height()), SRCCOPY);
}

BOOL CDIB::DrawTransparent(CDC* pDC, int x, int y, CPalette*, const CRect& src) {
    if (pDC == nullptr || IsEmpty()) return FALSE;
    const int depth = header_.biBitCount;
    // 16- and 32-bit bitmaps are refused.
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return FALSE;
    CRect s = src;
    // Only the height decides whether the whole bitmap is meant; a source of width 0 with a
    // nonzero height is refused below.
    if (s.Height() == 0) s = CRect(0, 0, GetWidth(), GetHeight());
    if (s.Width() <= 0 || s.Height() <= 0) return FALSE;
    // Pure black, RGB(0, 0, 0), is the transparent colour.
    return pDC->DrawImageTransparent(QRect(x, y, s.Width(), s.Height()), ToImage(s),
                                     QRect(0, 0, s.Width(), s.Height()), RGB(0, 0, 0));
}
