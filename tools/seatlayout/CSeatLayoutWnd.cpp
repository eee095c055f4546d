/*
 * Shows the seat layout's items as one folder of a CSideBarCtrl inside a frameless tool window
 * that slides beside its owner. A hidden message target stands in for the window handle: it is
 * registered as the data's view, receives kViewRefresh, kViewToggleSlide and kViewResetBar, the
 * side bar's notifications and the slide timer. A click on an item, or on the Monitor button,
 * posts WM_LM_SEATLAYOUT to the data's notify window with the item index and its student id.
 */
#include "tools/seatlayout/CSeatLayoutWnd.h"

#include <QPainter>

#include "platform/widgets/QtText.h"
#include "station/common/Translation.h"
#include "station/protocol/WindowMessages.h"
#include "tools/seatlayout/CSeatLayoutDlg.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/SideBarCtrl.h"
#include "ui/widgets/SysColors.h"

namespace {

// Same colour as the strip's fill, so the unpainted background is masked out in the image lists.
constexpr COLORREF kMask = RGB(0, 128, 128);

// The pictures of the bar: 0 the whole class, 1 a desk, 2 a student.
QImage IconStrip(int size) {
    // Each picture fills one size-by-size cell. For size 32 the strip is 96 by 33, one row taller
    // than the cells.
    QImage strip(size * 3, size + (size == 32 ? 1 : 0), QImage::Format_RGB32);
    strip.fill(QColor(0, 128, 128));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int u = size / 8;
    auto person = [&](int x, int y, int s, QColor c) {
        p.setPen(Qt::black);
        p.setBrush(c);
        p.drawEllipse(x + s / 3, y, s / 3, s / 3);
        p.drawRect(x + s / 4, y + s / 3 + 1, s / 2, s / 2);
    };
    person(0, u, size * 5 / 8, QColor(255, 200, 0));
    person(size * 3 / 8, u * 2, size * 5 / 8, QColor(0, 160, 255));
    p.setPen(Qt::black);
    p.setBrush(QColor(160, 110, 60));
    p.drawRect(size + u, size / 2, size - 2 * u - 1, size / 4);
    person(2 * size + u, u, size - 2 * u, QColor(0, 200, 80));
    return strip;
}

}  // namespace

CSeatLayoutWnd::CSeatLayoutWnd(CSeatLayoutDlg& data)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), data_(data) {
    // The target is created first, so the data gets a valid handle to post rebuilds to.
    target_ = std::make_unique<win::FunctionTarget>(
        [this](UINT msg, WPARAM w, LPARAM l) { return WindowProc(msg, w, l); });
    data_.SetViewWnd(target_->Hwnd());
}

CSeatLayoutWnd::~CSeatLayoutWnd() {
    // The view is cleared only if it is still this window's handle, so a view registered later
    // stays in place.
    if (data_.ViewWnd() == target_->Hwnd()) data_.SetViewWnd(0);
    target_.reset();
}

void CSeatLayoutWnd::Create(QWidget* owner) {
    owner_ = owner;
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(ToQString(GetLangString(u"Seat Layout")));
    resize(kWidth, kHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(GetSysColor(COLOR_BTNFACE)));
    setPalette(pal);
    setAutoFillBackground(true);

    // The four hidden push-like check buttons.
    const std::pair<ButtonId, const char16_t*> buttons[] = {
        {kMonitor, u"Monitor"}, {kTutorship, u"Tutorship"}, {kGroupDiscuss, u"Group Discuss"}, {kMeeting, u"Meeting"}};
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto* button = new CImageButton(this, true);
        button->setText(ToQString(GetLangString(buttons[i].second)));
        // copy(32, 0, 16, 16) takes the third cell of the 16-pixel strip, the student picture.
        button->SetIcon(QPixmap::fromImage(IconStrip(16).copy(32, 0, 16, 16)));
        // The buttons sit side by side under the bar, 28 pixels apart. Button 3 starts at x 84.
        button->setGeometry(static_cast<int>(i) * 28, kHeight - 25, 28, 25);
        button->hide();
        buttons_[i] = button;
    }
    // Only the Monitor button is connected to a handler.
    connect(buttons_[0], &QAbstractButton::clicked, this, [this] { OnMonitor(buttons_[0]->GetCheck() != 0); });

    bar_ = new CSideBarCtrl();
    bar_->Create(this, CRect(0, 0, kWidth, kHeight - 25), kBarId, kBarFlags);
    bar_->SetOwner(target_->Hwnd());
    large_.Add(IconStrip(32), kMask);
    small_.Add(IconStrip(16), kMask);
    bar_->SetImageList(&large_, 2);
    bar_->SetImageList(&small_, 1);
    bar_->SetFolderAnimationDelay(20);
    bar_->SetAnimationTickCount(200);
    bar_->AddFolder(GetLangString(u"OnLine"), 0);
    bar_->SetSelFolder(0);
    Refresh();
    move(0, 0);
}

// The index is the id minus kMonitor. buttons_.at throws for an id outside the four.
CImageButton& CSeatLayoutWnd::Button(ButtonId id) { return *buttons_.at(static_cast<std::size_t>(id - kMonitor)); }

void CSeatLayoutWnd::Refresh() {
    if (bar_ == nullptr) return;
    bar_->RemoveFolderItems();
    bar_->ResetDefaults();
    const auto items = data_.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Item 0 uses picture 0 and every student uses picture 2. The item data is the student id,
        // 0 for "ALL".
        bar_->InsertItem(0, -1, items[i].name, i == 0 ? 0 : 2, items[i].id);
    }
    const WString title = data_.Title();
    if (!title.empty()) bar_->SetFolderText(0, title);
    // When IsOut reports the panel out, the bar is hidden and shown again.
    if (IsOut()) {
        bar_->hide();
        bar_->show();
    }
}

void CSeatLayoutWnd::ResetBar() {
    if (bar_ == nullptr) return;
    bar_->ResetDefaults();
    // With no last choice, the next Monitor tick posts item 0.
    lastChosen_ = -1;
}

void CSeatLayoutWnd::Post(int index) {
    if (bar_ == nullptr || !bar_->IsValidItem(index)) return;
    // wParam is the item index and lParam is the id stored by Refresh. An invalid index posts
    // nothing.
    win::PostMessage(data_.NotifyWnd(), WM_LM_SEATLAYOUT, static_cast<WPARAM>(index),
                     static_cast<LPARAM>(bar_->GetItemData(index)));
}

void CSeatLayoutWnd::ChooseItem(int index) {
    if (bar_ == nullptr || !bar_->IsValidItem(index)) return;
    lastChosen_ = index;
    Post(index);
}

void CSeatLayoutWnd::OnMonitor(bool ticked) {
    if (ticked) {
        for (std::size_t i = 1; i < buttons_.size(); ++i) buttons_[i]->SetCheck(0);
        // Ticking Monitor unticks the other three buttons and resends the last clicked item, or
        // "ALL" if there is none. Unticking always sends "ALL".
        Post(lastChosen_ >= 0 ? lastChosen_ : 0);
    } else {
        Post(0);
    }
}

LRESULT CSeatLayoutWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIDEBAR_NOTIFY:
        if (wParam == CSideBarCtrl::kItemClicked) {
            ChooseItem(static_cast<int>(lParam));
            return 0;
        }
        // Notification codes 2, 3, 4 and 6 are answered with 1; every other code gets 0.
        return (wParam == 2 || wParam == 3 || wParam == 4 || wParam == 6) ? 1 : 0;
    case WM_SEATLAYOUT_VIEW:
        if (wParam == CSeatLayoutDlg::kViewRefresh) Refresh();
        if (wParam == CSeatLayoutDlg::kViewToggleSlide) ToggleSlide();
        if (wParam == CSeatLayoutDlg::kViewResetBar) ResetBar();
        return 0;
    case WM_TIMER:
        if (wParam == kSlideTimer) OnSlideTick();
        return 0;
    default:
        return 0;
    }
}

QRect CSeatLayoutWnd::OwnerRect() const {
    // An owner widget takes precedence; without one, the rectangle stored in the data is used.
    if (owner_) return owner_->frameGeometry();
    const CRect r = data_.SlideRect();
    return QRect(r.left, r.top, r.Width(), r.Height());
}

void CSeatLayoutWnd::ToggleSlide() {
    // Each toggle restarts the slide from step 1 in the new direction. The first tick comes after
    // 100 ms.
    step_ = 1;
    hidden_ = !hidden_;
    sliding_ = true;
    if (const WString title = data_.Title(); !title.empty() && bar_ != nullptr) bar_->SetFolderText(0, title);
    win::SetTimer(target_->Hwnd(), kSlideTimer, 100);
}

// One step of the slide: 4 pixels, every 10 ms, 28 steps.
void CSeatLayoutWnd::OnSlideTick() {
    const QRect owner = OwnerRect();
    const int L = owner.left(), T = owner.top();
    // Each tick kills the timer first and rearms it only while the panel still has distance to
    // move.
    win::KillTimer(target_->Hwnd(), kSlideTimer);
    const int W = kWidth, H = kHeight;
    const int d = (W / 25) * step_;
    const bool out = !hidden_;
    if (d <= W) {
        int x = 0;
        if (out) {
            // Near the left edge (L < W) the panel slides out to the right of L, otherwise to the
            // left. With L = 0 the out positions are d, and the in positions are W - d back toward
            // 0.
            x = L < W ? L + d : L - d;
        } else {
            x = L < W ? L + W - d : L + d - W;
        }
        setGeometry(x, T, W, H);
        if (out && !isVisible()) show();
        ++step_;
        win::SetTimer(target_->Hwnd(), kSlideTimer, 10);
    }
    // step_ has already been advanced here. A slide in hides the panel once the next offset
    // reaches W, and a slide out stops once it passes W.
    if (!out && (W / 25) * step_ >= W) {
        hide();
        win::KillTimer(target_->Hwnd(), kSlideTimer);
        sliding_ = false;
    } else if (out && (W / 25) * step_ > W) {
        win::KillTimer(target_->Hwnd(), kSlideTimer);
        sliding_ = false;
    }
}
