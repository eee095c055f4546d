// An owner-drawn push button with an image beside its caption: flat until
// the mouse is over it (when flat), a tool tip, a check-box mode, six
// colours, an optional pop-up menu or address opened on a click. The
// dialogs of the teaching tools use it for swatch, icon and check buttons.
//
// Setters answer 0 on success or the error code the operation names;
// repaint = TRUE redraws at once. All calls on the main (GUI) thread.
#pragma once
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <array>
#include <memory>

#include "platform/base/WinTypes.h"
#include "platform/gdi/GdiTypes.h"

class QMenu;

class CImageButton : public QPushButton {
public:
    enum ColorIndex : BYTE { kBkHover = 0, kFgHover = 1, kBkNormal = 2, kFgNormal = 3, kBkFocus = 4, kFgFocus = 5 };
    enum Align : BYTE { kAlignLeft = 0, kAlignTop = 1, kAlignRight = 2 };

    // checkBox: the button behaves as a check box (the style a dialog gave it).
    explicit CImageButton(QWidget* parent = nullptr, bool checkBox = false);
    ~CImageButton() override;

    // Hover image (shown while hovered or pressed) and normal image; a null
    // normal image shows the hover image in every state. 1 when the hover
    // image is null (nothing kept).
    DWORD SetIcon(const QPixmap& hover, const QPixmap& normal = {});
    // Images drawn through a mask: pixels of the transparent colour are left out.
    DWORD SetBitmaps(const QImage& hover, COLORREF transparentHover, const QImage& normal = {},
                     COLORREF transparentNormal = 0);
    DWORD SetStyleFlag(BOOL flat, BOOL repaint = TRUE);
    BOOL GetStyleFlag() const { return flat_; }
    DWORD SetCheck(int check, BOOL repaint = TRUE);
    int GetCheck() const { return check_; }
    bool IsCheckBox() const { return checkBox_; }
    // Index above 5 returns 3 and changes nothing.
    DWORD SetColor(BYTE index, COLORREF colour, BOOL repaint = TRUE);
    DWORD GetColor(BYTE index, COLORREF* out) const;
    DWORD SetDefaultColors(BOOL repaint = TRUE);
    void SetTooltipText(const QString& text, BOOL activate = TRUE);
    void ActivateTooltip(BOOL activate);
    // Above 2 returns 4.
    DWORD SetAlign(BYTE align, BOOL repaint = TRUE);
    DWORD SetDrawBorder(BOOL draw, BOOL repaint = TRUE);
    DWORD SetFlatFocus(BOOL flatFocus, BOOL repaint = TRUE);
    void SetAlwaysTrack(BOOL always) { alwaysTrack_ = always; }
    // Up to 260 characters, opened through the desktop on a click.
    DWORD SetURL(const QString& url);
    // The button pops this menu up on a click (owned; null removes it).
    DWORD SetMenu(QMenu* menu, BOOL repaint = TRUE);
    // The dialog's default button.
    void SetDefault(bool isDefault);
    void SetTransparent(BOOL repaint = TRUE);

    bool IsHovered() const { return hover_; }
    // Ends hover (mouse left, focus lost, deactivation).
    void CancelHover();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A double click acts as a second press.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    // The two own drawing steps: background and flat border.
    virtual void OnDrawBackground(QPainter& p, const QRect& r);
    virtual void OnDrawBorder(QPainter& p, const QRect& r);

private:
    void OnClicked();
    void TrackHover(bool under);
    void Repaint(BOOL repaint);

    BOOL flat_ = TRUE;
    BOOL hover_ = FALSE;
    BOOL transparent_ = FALSE;
    BOOL pressed_ = FALSE;
    BOOL default_ = FALSE;
    bool checkBox_ = false;
    BYTE align_ = kAlignLeft;
    BOOL drawBorder_ = TRUE;
    BOOL flatFocus_ = FALSE;
    std::array<COLORREF, 6> colors_{};
    std::unique_ptr<QMenu> menu_;
    BOOL menuShown_ = FALSE;
    BOOL alwaysTrack_ = FALSE;
    int check_ = 0;
    QString url_;
    QString tooltip_;
    QPixmap iconHover_, iconNormal_;
    QPixmap background_;  // the parent's picture under the button (transparent mode)
};

// The older image button: four colours, capture-based hover, no menu, URL,
// bitmaps or check-box mode. Nothing in the program creates one.
class CImageButtonOld : public QPushButton {
public:
    explicit CImageButtonOld(QWidget* parent = nullptr);
    static const char* GetVersionC() { return "2.6"; }
    static short GetVersionI() { return 26; }
    enum ColorIndex : BYTE { kBkHover = 0, kFgHover = 1, kBkNormal = 2, kFgNormal = 3 };
    void SetIcon(const QPixmap& hover, const QPixmap& normal = {});
    void SetFlat(BOOL flat) { flat_ = flat; update(); }
    void SetAlign(int align);
    void SetActiveBgColor(COLORREF c, BOOL repaint = TRUE);
    void SetActiveFgColor(COLORREF c, BOOL repaint = TRUE);
    void SetInactiveBgColor(COLORREF c, BOOL repaint = TRUE);
    void SetInactiveFgColor(COLORREF c, BOOL repaint = TRUE);
    COLORREF GetActiveBgColor() const { return colors_[kBkHover]; }
    COLORREF GetActiveFgColor() const { return colors_[kFgHover]; }
    COLORREF GetInactiveBgColor() const { return colors_[kBkNormal]; }
    COLORREF GetInactiveFgColor() const { return colors_[kFgNormal]; }
    bool IsHovered() const { return hover_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    BOOL flat_ = TRUE;
    bool hover_ = false;
    int align_ = 0;
    std::array<COLORREF, 4> colors_{};
    QPixmap iconHover_, iconNormal_;
};
