// A device-independent bitmap read from a ".bmp" file: an information
// header with up to 256 colours and the pixel rows, bottom row first as in
// the file. The skin engine composes windows from rectangles of these.
// Every rectangle a caller passes is in top-down image coordinates.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <QImage>

#include "platform/base/Text.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Palette.h"
#include "ui/bitmap/BitmapFormat.h"

class CDIB {
public:
    CDIB();
    virtual ~CDIB();
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    // Reads the file (found without regard to letter case; '\' or '/').
    // With pPalette, CreatePalette(pPalette, paletteFlags) follows a
    // successful read (its result is ignored).
    virtual BOOL Load(WStringView path, CPalette* pPalette = nullptr, BYTE paletteFlags = 0);
    BOOL Load(const std::string& path, CPalette* pPalette = nullptr, BYTE paletteFlags = 0);
    // Reads a ".bmp" file from its bytes. Refuses (FALSE, object empty) any
    // file whose headers don't fit the bytes: see the checks in DIB.cpp.
    // Bottom-up and top-down files, depths 1, 4, 8, 16, 24 and 32, BI_RGB,
    // BI_BITFIELDS (16 and 32 bits) and RLE4/RLE8 are read; top-down and
    // compressed files are stored as plain bottom-up rows.
    virtual BOOL Read(std::span<const std::uint8_t> file, CPalette* pPalette = nullptr, BYTE paletteFlags = 0);

    // Palette of NumColors() entries from the colour table (peFlags = flags).
    virtual BOOL CreatePalette(CPalette* pPalette, BYTE flags);
    // 8-bit bitmaps: every pixel and the colour table mapped onto pPalette.
    virtual BOOL MapToPalette(CPalette* pPalette);

    // The source rectangle unscaled at (x, y); a source of width and height
    // 0 means the whole bitmap.
    virtual BOOL DrawAt(CDC* pDC, int x, int y, CPalette* pPalette, const CRect& src, DWORD rop = SRCCOPY);
    // The source rectangle scaled into dest (same rule for an empty source).
    virtual BOOL DrawStretched(CDC* pDC, const CRect& dest, CPalette* pPalette, const CRect& src);
    // The source rectangle unscaled at (x, y), pure black pixels left out;
    // depths 1, 4, 8 and 24 only. A source of height 0 means the whole bitmap.
    virtual BOOL DrawTransparent(CDC* pDC, int x, int y, CPalette* pPalette, const CRect& src);

    // Copies rows x widthBytes bytes into pDest (see DIB.cpp). With skipKey
    // a source byte equal to the one at the block's bottom-left corner is
    // not copied. Blocks outside either bitmap copy nothing (FALSE).
    virtual BOOL CopyBits(CDIB* pDest, int xDest, int yDest, int widthBytes, int rows, int xSrc, int ySrc,
                          BOOL skipKey);
    // An empty 8-bit bitmap with pPalette's first 256 colours as its table.
    virtual BOOL Create(int width, int height, CPalette* pPalette);
    virtual void Free();
    // Reads the device bitmap's pixels, each mapped to its nearest index in
    // pPalette (or in the own colour table without one). 8-bit bitmaps.
    virtual BOOL CopyFromBitmap(CDC* pDC, CBitmap* pBitmap, CPalette* pPalette);
    virtual int GetWidth() const;
    virtual int GetHeight() const;

    // Colours of the table: 2, 16, biClrUsed (or 256) for 1, 4, 8 bits; else 0.
    int NumColors() const;
    static int BytesPerLine(int width, int bitCount);
    // Address of pixel (x, y) (top-down): null outside the bitmap.
    BYTE* GetPixelAddress(int x, int y);
    const BYTE* GetPixelAddress(int x, int y) const;

    bool IsEmpty() const { return bits_.empty(); }
    const BITMAPINFOHEADER& Header() const { return header_; }
    std::span<const RGBQUAD> ColorTable() const;
    std::span<RGBQUAD> ColorTable();
    std::span<const std::uint8_t> Bits() const { return bits_; }
    std::span<std::uint8_t> Bits() { return bits_; }

    // The bitmap (or a rectangle of it, top-down) as a 32-bit image.
    QImage ToImage() const;
    QImage ToImage(const CRect& src) const;

private:
    BITMAPINFOHEADER header_{};
    RGBQUAD colors_[kMaxColorEntries]{};
    DWORD masks_[3]{};  // red, green, blue masks of 16- and 32-bit pixels
    std::vector<std::uint8_t> bits_;
};
