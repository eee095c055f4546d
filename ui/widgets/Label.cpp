/*
 * Implements a QLabel that paints its own background colour and keeps its font as a LOGFONT,
 * rebuilding the QFont after each font setter. Flashing runs on Windows-style timer id 1,
 * delivered through a win::FunctionTarget to OnTimer, which flips phase_. In the text flash phase_
 * blanks and restores the text; in the background flash it selects the colour that paintEvent
 * fills. A left click on a label marked as a link hands its text to a process-wide opener function
 * that can be replaced.
 */
#include "ui/widgets/Label.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "ui/widgets/LogFont.h"
#include "ui/widgets/SysColors.h"

namespace {
std::function<void(const QString&)>& Opener() {
    // The default opener lets QUrl::fromUserInput guess a URL or local path from plain text.
    static std::function<void(const QString&)> opener = [](const QString& text) {
        QDesktopServices::openUrl(QUrl::fromUserInput(text));
    };
    return opener;
}
}  // namespace

void CLabel::SetOpener(std::function<void(const QString&)> opener) {
    // The static is set on the first call, before any replacement is stored, so it always holds
    // the default opener. Passing an empty function restores it.
    static const auto original = Opener();
    Opener() = opener ? std::move(opener) : original;
}

CLabel::CLabel(QWidget* parent)
    : QLabel(parent),
      textColor_(GetSysColor(COLOR_WINDOWTEXT)),
      bkColor_(GetSysColor(COLOR_BTNFACE)),
      flashColor_(GetSysColor(COLOR_BTNFACE)),
      logFont_(LogFontFromFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont))) {
    // Only timer id 1 is routed to OnTimer; every message returns 0.
    timer_ = std::make_unique<win::FunctionTarget>([this](UINT msg, WPARAM id, LPARAM) -> LRESULT {
        if (msg == WM_TIMER && id == 1) OnTimer();
        return 0;
    });
    QPalette pal = palette();
    // QLabel draws its text with the palette's WindowText role, so the text colour is set there
    // rather than at paint time.
    pal.setColor(QPalette::WindowText, ToQColor(textColor_));
    setPalette(pal);
    RebuildFont();
}

// Dropping the timer target first means no further timer message can call OnTimer while the label
// is being torn down.
CLabel::~CLabel() { timer_.reset(); }

CLabel& CLabel::SetText(const QString& text) {
    setText(text);
    return *this;
}

CLabel& CLabel::SetTextColor(COLORREF colour) {
    textColor_ = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ToQColor(textColor_));
    setPalette(pal);
    repaint();
    return *this;
}

CLabel& CLabel::SetBkColor(COLORREF colour) {
    // paintEvent reads bkColor_ through CurrentBackground, so the new colour appears at the next
    // repaint.
    bkColor_ = colour;
    return *this;
}

void CLabel::RebuildFont() {
    setFont(FontFromLogFont(logFont_));
    repaint();
}

CLabel& CLabel::SetFontBold(bool bold) {
    logFont_.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    RebuildFont();
    return *this;
}
CLabel& CLabel::SetFontUnderline(bool on) {
    logFont_.lfUnderline = on ? 1 : 0;
    RebuildFont();
    return *this;
}
CLabel& CLabel::SetFontItalic(bool on) {
    logFont_.lfItalic = on ? 1 : 0;
    RebuildFont();
    return *this;
}
CLabel& CLabel::SetFontSize(int points) {
    // The value becomes a pixel height: 12 gives lfHeight -12, which FontFromLogFont turns into a
    // 12-pixel font.
    logFont_.lfHeight = -points;
    RebuildFont();
    return *this;
}
CLabel& CLabel::SetFontName(const QString& face) {
    const QString f = face.left(LF_FACESIZE - 1);
    // Clearing the whole array first, and copying at most LF_FACESIZE - 1 units, leaves at least
    // one terminating zero after the name.
    std::fill(std::begin(logFont_.lfFaceName), std::end(logFont_.lfFaceName), u'\0');
    for (qsizetype i = 0; i < f.size(); ++i) logFont_.lfFaceName[i] = f.at(i).unicode();
    RebuildFont();
    return *this;
}
CLabel& CLabel::SetSunken(bool on) {
    setFrameShadow(on ? QFrame::Sunken : QFrame::Plain);
    // When turned off, a Box border set by SetBorder is kept; any other shape becomes NoFrame.
    setFrameShape(on ? QFrame::Panel : (frameShape() == QFrame::Box ? QFrame::Box : QFrame::NoFrame));
    return *this;
}
CLabel& CLabel::SetBorder(bool on) {
    setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
    return *this;
}
CLabel& CLabel::SetLink(bool on) {
    link_ = on;
    // mousePressEvent checks notify_, so this flag is what turns clicks into calls to the opener.
    notify_ = on;
    return *this;
}
CLabel& CLabel::SetLinkCursor(const QCursor* cursor) {
    if (cursor != nullptr) {
        setCursor(*cursor);
    } else {
        unsetCursor();
    }
    return *this;
}

void CLabel::StopFlash() {
    if (!flashing_) return;
    win::KillTimer(timer_->Hwnd(), 1);
    // A text flash can stop while the text is blanked, so the saved text is put back.
    if (flashKind_ == kFlashText) setText(savedText_);
    flashing_ = false;
    flashKind_ = kFlashNone;
    phase_ = false;
    update();
}

CLabel& CLabel::FlashText(bool on) {
    // Stopping first restores any text an earlier flash had blanked, so savedText_ captures the
    // real text.
    StopFlash();
    if (on) {
        savedText_ = text();
        phase_ = false;
        flashing_ = true;
        flashKind_ = kFlashText;
        win::SetTimer(timer_->Hwnd(), 1, kFlashPeriodMs);
    }
    return *this;
}

CLabel& CLabel::FlashBackground(bool on) {
    StopFlash();
    if (on) {
        phase_ = false;
        flashing_ = true;
        flashKind_ = kFlashBackground;
        win::SetTimer(timer_->Hwnd(), 1, kFlashPeriodMs);
    }
    return *this;
}

void CLabel::OnTimer() {
    const bool was = phase_;
    phase_ = !phase_;
    if (flashKind_ == kFlashText) {
        // With phase_ starting false, the first tick blanks the text, the second restores it, and
        // so on every 500 ms.
        setText(was ? savedText_ : QString());
    } else if (flashKind_ == kFlashBackground) {
        repaint();
    }
}

COLORREF CLabel::CurrentBackground() const {
    return (flashing_ && flashKind_ == kFlashBackground && phase_) ? flashColor_ : bkColor_;
}

void CLabel::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        // This painter is closed by the inner scope before QLabel::paintEvent opens its own
        // painter on the same widget.
        p.fillRect(rect(), ToQColor(CurrentBackground()));
    }
    QLabel::paintEvent(event);
}

void CLabel::mousePressEvent(QMouseEvent* event) {
    // The opener is called before the base handler, with the label's current text.
    if (notify_ && event->button() == Qt::LeftButton) Opener()(text());
    QLabel::mousePressEvent(event);
}
