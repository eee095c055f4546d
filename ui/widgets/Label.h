// A static text with its own colours and font that can flash its text or
// its background (every 500 ms) and can act as a link: with the link flag a
// left click opens its text through the desktop. Setters return the label
// so that calls can be chained.
#pragma once
#include <QLabel>
#include <memory>

#include "platform/gdi/GdiTypes.h"
#include "platform/win/Messages.h"

class CLabel : public QLabel {
public:
    enum FlashKind { kFlashNone = 0, kFlashText = 1, kFlashBackground = 2 };
    static constexpr UINT kFlashPeriodMs = 500;

    explicit CLabel(QWidget* parent = nullptr);
    ~CLabel() override;

    CLabel& SetText(const QString& text);
    CLabel& SetTextColor(COLORREF colour);  // redraws at once
    CLabel& SetBkColor(COLORREF colour);    // no redraw of its own
    CLabel& SetFontBold(bool bold);
    CLabel& SetFontUnderline(bool on);
    CLabel& SetFontItalic(bool on);
    CLabel& SetFontSize(int points);
    CLabel& SetFontName(const QString& face);
    CLabel& SetSunken(bool on);
    CLabel& SetBorder(bool on);
    CLabel& SetLink(bool on);
    CLabel& SetLinkCursor(const QCursor* cursor);
    CLabel& FlashText(bool on);
    CLabel& FlashBackground(bool on);

    COLORREF GetTextColor() const { return textColor_; }
    COLORREF GetBkColor() const { return bkColor_; }
    const LOGFONT& GetLogFont() const { return logFont_; }
    bool IsFlashing() const { return flashing_; }
    int FlashKindNow() const { return flashKind_; }
    // The background in use now (the flash colour in the dark phase).
    COLORREF CurrentBackground() const;
    // Opens a text through the desktop; tests replace it.
    static void SetOpener(std::function<void(const QString&)> opener);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void RebuildFont();
    void OnTimer();
    void StopFlash();

    COLORREF textColor_;
    COLORREF bkColor_;
    COLORREF flashColor_;
    LOGFONT logFont_;
    QString savedText_;
    bool phase_ = false;
    bool flashing_ = false;
    bool link_ = true;
    bool notify_ = false;  // clicks reach the label (set by SetLink)
    int flashKind_ = kFlashNone;
    std::unique_ptr<win::FunctionTarget> timer_;
};
