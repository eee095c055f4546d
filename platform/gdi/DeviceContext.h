// A device context in the manner of the system's drawing code, over QPainter
// on an image: the retained image of a window (CClientDC, CPaintDC) or the
// bitmap selected into a memory DC (CreateCompatibleDC + SelectObject).
// All drawing is true colour; palettes are accepted and change nothing.
// Coordinates are pixels of the target image; drawing outside it is clipped.
#pragma once
#include <QImage>
#include <QRect>
#include <QRegion>

#include "platform/base/Text.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Palette.h"

class RetainedSurface;

class CDC {
public:
    // A DC with no target yet (a memory DC before a bitmap is selected).
    CDC();
    // A DC that draws into image (not owned; must outlive the DC).
    explicit CDC(QImage* image);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Memory DC: draws into whatever bitmap is selected next. Always TRUE.
    BOOL CreateCompatibleDC(CDC* other);
    BOOL DeleteDC();

    // The image drawn into; null when the DC has none.
    QImage* Target() const;
    CSize GetTargetSize() const;

    // Selection: each returns the object that was selected before (may be null).
    CBitmap* SelectObject(CBitmap* bitmap);
    CFont* SelectObject(CFont* font);
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* GetCurrentFont() const { return font_; }
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    UINT RealizePalette();
    // HORZRES/VERTRES: target size; BITSPIXEL: 32; RASTERCAPS: no RC_PALETTE.
    int GetDeviceCaps(int index) const;

    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return textColour_; }
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return bkColour_; }
    int SetBkMode(int mode);
    int GetBkMode() const { return bkMode_; }
    int SetStretchBltMode(int mode);

    // Clipping: a region in target coordinates, or none (null) for all.
    int SelectClipRgn(const CRgn* region);
    int SelectClipRgn(const QRegion& region);

    // Blits from the target of src. rop: SRCCOPY, SRCPAINT, SRCAND,
    // SRCINVERT, NOTSRCCOPY, DSTINVERT, BLACKNESS, WHITENESS.
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
    // Scaled blit, nearest pixel.
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, DWORD rop);
    // Scaled blit in which every source pixel of colour key is left out.
    BOOL TransparentBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth,
                        int srcHeight, COLORREF key);
    // Draws the src rectangle of image scaled into dest (nearest pixel).
    BOOL DrawImage(const QRect& dest, const QImage& image, const QRect& src, DWORD rop = SRCCOPY);
    // Same with every pixel of colour key left out.
    BOOL DrawImageTransparent(const QRect& dest, const QImage& image, const QRect& src, COLORREF key);

    void FillSolidRect(const RECT& rect, COLORREF colour);
    void FillSolidRect(int x, int y, int width, int height, COLORREF colour);
    // Fills with the selected brush (or black when none).
    void FillRect(const RECT& rect, const CBrush* brush);
    void FrameRect(const RECT& rect, const CBrush* brush);

    // Text in the selected font and text colour; with OPAQUE background mode
    // the text's cell is filled with the background colour first.
    BOOL TextOut(int x, int y, WStringView text);
    // DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM, DT_SINGLELINE, DT_WORDBREAK,
    // DT_NOCLIP, DT_CALCRECT (measures into rect, draws nothing), DT_END_ELLIPSIS.
    // Returns the height of the text drawn.
    int DrawText(WStringView text, RECT* rect, UINT format);
    CSize GetTextExtent(WStringView text) const;

    // Lines with the selected pen (1 pixel black when none), like the system:
    // LineTo draws from the current position up to, not including, the end.
    CPoint MoveTo(int x, int y);
    CPoint GetCurrentPosition() const { return position_; }
    BOOL LineTo(int x, int y);
    // Outline with the pen, inside filled with the brush (none: not filled).
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Polygon(const POINT* points, int count);
    BOOL Polyline(const POINT* points, int count);

    COLORREF GetPixel(int x, int y) const;  // 0xFFFFFFFF outside the target
    COLORREF SetPixel(int x, int y, COLORREF colour);

protected:
    // Called with the bounds of every change; a client DC collects them.
    virtual void Touched(const QRect& area);

private:
    class Painter;
    QImage* explicitTarget_ = nullptr;
    CBitmap* bitmap_ = nullptr;
    CFont* font_ = nullptr;
    CPen* pen_ = nullptr;
    CBrush* brush_ = nullptr;
    CPalette* palette_ = nullptr;
    COLORREF textColour_ = RGB(0, 0, 0);
    COLORREF bkColour_ = RGB(255, 255, 255);
    int bkMode_ = OPAQUE;
    int stretchMode_ = BLACKONWHITE;
    bool hasClip_ = false;
    QRegion clip_;
    CPoint position_;
};

// Draws at once into a window's retained image; the window shows what was
// drawn on its next paint (asked for when the DC goes).
class CClientDC : public CDC {
public:
    explicit CClientDC(RetainedSurface& surface);
    ~CClientDC() override;

protected:
    void Touched(const QRect& area) override;

private:
    RetainedSurface& surface_;
    QRect dirty_;
};

// Draws into a window's retained image during its paint (no repaint asked).
class CPaintDC : public CDC {
public:
    explicit CPaintDC(RetainedSurface& surface);
};
