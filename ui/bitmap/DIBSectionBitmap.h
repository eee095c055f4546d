// A bitmap with its own information block, colour table and logical
// palette, loaded from a bitmap resource or a ".bmp" file and saved as a
// ".bmp" file (the default-skin writer, the skin preview).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <QImage>

#include "platform/base/Text.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Palette.h"
#include "ui/bitmap/BitmapFormat.h"

class CDIBSectionBitmap {
public:
    CDIBSectionBitmap();
    virtual ~CDIBSectionBitmap();
    CDIBSectionBitmap(const CDIBSectionBitmap&) = delete;
    CDIBSectionBitmap& operator=(const CDIBSectionBitmap&) = delete;

    // Empties the bitmap (the palette stays as it was).
    void Free();

    // Reads a ".bmp" file (found without regard to letter case): a plain
    // 40-byte-header file as it stands, and every other file CDIB reads
    // (larger headers, top-down, run-length and bit-field pixels) as CDIB
    // decodes it. FALSE leaves the object empty.
    BOOL Load(WStringView path);
    BOOL Load(const std::string& path);
    // The program's bitmap resource of that id or name (BitmapResources.h).
    BOOL LoadFromResource(UINT id);
    BOOL LoadFromResource(WStringView name);
    // From a device bitmap: 1-bit, 8-bit indexed, 24- or 32-bit image. With
    // no palette the bitmap gets the halftone palette.
    BOOL CreateFromBitmap(const QImage& bitmap, CPalette* pPalette);
    // From an information block and its pixel bytes (biSizeImage bytes, or
    // row size x height when 0; fewer bytes than that fail).
    BOOL CreateFromInfo(const BITMAPINFO* info, std::span<const std::uint8_t> pixels);

    // Writes the ".bmp" file: 14-byte header, information header, colour
    // table, pixels bottom row first. FALSE when the file can't be written.
    BOOL Save(WStringView path) const;
    BOOL Save(const std::string& path) const;
    // The file's bytes as Save writes them.
    std::vector<std::uint8_t> FileBytes() const;

    // Draws the whole bitmap scaled into (at, size). Returns the number of
    // rows drawn, 0 when empty.
    int Draw(CDC* pDC, CPoint at, CSize size, BOOL forceBackground);

    BOOL SetPalette(CPalette* pPalette);
    BOOL SetLogPalette(const LOGPALETTE* pLogPalette);
    BOOL SetColorTable(UINT count, const RGBQUAD* colors);

    bool IsEmpty() const { return bits_.empty(); }
    CSize GetSize() const { return {info_.bmiHeader.biWidth, info_.bmiHeader.biHeight}; }
    int GetBitCount() const { return info_.bmiHeader.biBitCount; }
    BYTE* GetBits() { return bits_.empty() ? nullptr : bits_.data(); }
    std::span<const std::uint8_t> Bits() const { return bits_; }
    const BITMAPINFO* GetInfo() const { return &info_; }
    int GetColorCount() const { return colorCount_; }
    CPalette* GetPalette() { return &palette_; }
    // Row size of this class: width x depth bits in whole 32-bit words.
    int RowBytes() const;

    // The bitmap as a 32-bit image (top row first).
    QImage ToImage() const;

private:
    // A bottom-up BI_RGB file with a 40-byte header, taken as it stands.
    BOOL ReadPlain(std::span<const std::uint8_t> file);
    BOOL CreatePaletteFromSection();

    BITMAPINFO info_{};
    std::vector<std::uint8_t> bits_;
    UINT colorUsage_ = DIB_RGB_COLORS;
    int colorCount_ = 0;
    CPalette palette_;
};

// The halftone palette of count entries (<= 0 or > 256 mean 256): 16 fixed
// colours, the 6x6x6 cube (red fastest), 24 greys.
void MakeHalftonePalette(LOGPALETTE& out, int count);
