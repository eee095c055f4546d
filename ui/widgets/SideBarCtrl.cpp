/*
 * Implements a side bar of stacked folder buttons: the folders up to the selected one sit at the
 * top, the rest at the bottom, and the selected folder's inside area between them shows either its
 * child widget or its items as large or small icons, with scroll arrows. All geometry is
 * recomputed on each call from folders_, selFolder_, firstItem_ and the view flag. Four
 * Windows-style timers, delivered through a win::FunctionTarget to OnTimer, drive hover reset,
 * arrow auto-repeat, the selected-item animation and the folder slide. A press is recorded in
 * press_, tracked by mouseMoveEvent and resolved by EndPress, while WM_SIDEBAR_NOTIFY messages to
 * owner_ report clicks, and a nonzero reply approves drops and renames. The context menu switches
 * views and starts removal or renaming through CSideBarEdit, which reports back to OnEditEnd.
 */
#include "ui/widgets/SideBarCtrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "platform/base/Module.h"
#include "platform/base/PathNoCase.h"
#include "platform/ini/Profile.h"
#include "platform/widgets/QtText.h"
#include "ui/widgets/Draw3d.h"
#include "ui/widgets/IconMenu.h"
#include "ui/widgets/SideBarEdit.h"
#include "ui/widgets/SysColors.h"

using draw3d::Fill;
using draw3d::Ltrb;

namespace {

// The ids are shared with the win::SetTimer and KillTimer calls and are dispatched in OnTimer's
// switch.
enum TimerId : UINT_PTR { kTimerHover = 1, kTimerArrow = 2, kTimerItemAnim = 3, kTimerFolderAnim = 4 };
constexpr UINT kHoverPeriod = 100;
constexpr UINT kArrowPeriod = 300;

QFont GuiFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

// Inclusive-exclusive rectangle helpers on QRect.
int R(const QRect& r) { return r.left() + r.width(); }
// These give the edge one past the last pixel: top 5 with height 10 gives B = 15, where bottom()
// would be 14.
int B(const QRect& r) { return r.top() + r.height(); }

}  // namespace

CSideBarCtrl::CSideBarCtrl()
    : bkColor_(GetSysColor(COLOR_BACKGROUND)),
      lineColor_(GetSysColor(COLOR_BACKGROUND)),
      textColor_(GetSysColor(COLOR_WINDOW)),
      faceColor_(GetSysColor(COLOR_BTNFACE)),
      highlightColor_(GetSysColor(COLOR_BTNHIGHLIGHT)),
      darkShadowColor_(GetSysColor(COLOR_3DDKSHADOW)) {
    // Only WM_TIMER is acted on; the timer id is passed to OnTimer.
    timers_ = std::make_unique<win::FunctionTarget>([this](UINT msg, WPARAM id, LPARAM) -> LRESULT {
        return msg == WM_TIMER ? OnTimer(id) : 0;
    });
    setMouseTracking(true);
    // paintEvent paints the folder buttons and, when no child covers it, the inside area, so Qt
    // need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

CSideBarCtrl::~CSideBarCtrl() { timers_.reset(); }

// Always returns true. The flags set here decide dragging, animation, highlighting and which
// context menu entries appear.
bool CSideBarCtrl::Create(QWidget* parent, const CRect& rect, UINT id, DWORD flags) {
    flags_ = flags;
    id_ = id;
    setParent(parent);
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    show();
    return true;
}

LRESULT CSideBarCtrl::NotifyOwner(int code, LPARAM lParam) {
    // Without an owner every notification returns 0, which EndPress and OnEditEnd read as a
    // refusal, so drops and renames never take effect.
    if (owner_ == 0) return 0;
    return win::SendMessage(owner_, WM_SIDEBAR_NOTIFY, static_cast<WPARAM>(code), lParam);
}

// ---- folders

int CSideBarCtrl::AddFolder(WStringView name, DWORD data) { return AddFolderBar(name, nullptr, data); }

int CSideBarCtrl::AddFolderBar(WStringView name, QWidget* child, DWORD data) {
    auto folder = std::make_unique<Folder>();
    folder->name = WString(name);
    folder->data = data;
    folder->child = child;
    if (child != nullptr) {
        child->setParent(this);
        child->hide();
    }
    folders_.push_back(std::move(folder));
    // The new child is shown only when the new folder is already the selected one, as happens for
    // the first folder while selFolder_ is 0.
    if (child != nullptr && GetFolderCount() - 1 == selFolder_) {
        child->setGeometry(GetInsideRect());
        child->show();
    }
    update();
    return GetFolderCount() - 1;
}

void CSideBarCtrl::RemoveFolder(int index) {
    if (index < 0 || index >= GetFolderCount()) return;
    if (QWidget* child = folders_[static_cast<std::size_t>(index)]->child) child->hide();
    folders_.erase(folders_.begin() + index);
    // Removing the selected folder or one before it selects index - 1: removing folder 1 while
    // folder 2 is selected leaves folder 0 selected.
    if (selFolder_ >= index) {
        selFolder_ = index - 1;
        if (selFolder_ < 0 && !folders_.empty()) selFolder_ = 0;
    }
    // selFolder_ stays 0 even when no folder is left; SelFolder then returns nullptr because 0 is
    // not below the count.
    if (selFolder_ < 0) selFolder_ = 0;
    update();
}

void CSideBarCtrl::SetFolderText(int index, WStringView text) {
    if (index < 0 || index >= GetFolderCount()) return;
    folders_[static_cast<std::size_t>(index)]->name = WString(text);
    update();
}

WString CSideBarCtrl::GetFolderText(int index) const {
    if (index < 0 || index >= GetFolderCount()) return {};
    return folders_[static_cast<std::size_t>(index)]->name.value_or(WString());
}

DWORD CSideBarCtrl::GetFolderData(int index) const {
    // -1 stands for the selected folder, here and in GetFolderChild.
    if (index == -1) index = selFolder_;
    if (index < 0 || index >= GetFolderCount()) return 0;
    return folders_[static_cast<std::size_t>(index)]->data;
}

QWidget* CSideBarCtrl::GetFolderChild(int index) const {
    if (folders_.empty()) return nullptr;
    if (index == -1) index = selFolder_;
    if (index < 0 || index >= GetFolderCount()) return nullptr;
    return folders_[static_cast<std::size_t>(index)]->child;
}

CImageList* CSideBarCtrl::SetFolderImageList(int folder, CImageList* list, int kind) {
    if (folder < 0 || folder >= GetFolderCount()) return nullptr;
    Folder& f = *folders_[static_cast<std::size_t>(folder)];
    CImageList* old = nullptr;
    // Kind 1 is the small-icon list and kind 2 the large one; any other kind changes nothing and
    // returns nullptr. ListFor prefers these folder lists to the widget-wide ones.
    if (kind == 1) {
        old = f.smallList;
        f.smallList = list;
    } else if (kind == 2) {
        old = f.largeList;
        f.largeList = list;
    }
    update();
    return old;
}

void CSideBarCtrl::SetSelFolder(int index) {
    if (index < 0 || index >= GetFolderCount()) return;
    if (QWidget* child = GetFolderChild(selFolder_)) child->hide();
    const int from = selFolder_;
    selFolder_ = index;
    // Scrolling, selection and hover all refer to the old folder's items, so they are reset.
    firstItem_ = 0;
    selItem_ = -1;
    hoverItem_ = -1;
    if (index != from && (flags_ & kAnimateFolders) != 0 && folderDelay_ >= 0) {
        // The moving buttons travel one button height per frame on a timer.
        folderAnim_ = FolderAnimation{from, index, 0, std::max(GetInsideRect().height(), 0)};
        win::SetTimer(timers_->Hwnd(), kTimerFolderAnim, static_cast<UINT>(std::max(folderDelay_, 10)));
    }
    if (QWidget* child = GetFolderChild(index)) {
        child->setGeometry(GetInsideRect());
        child->show();
    }
    // The owner is notified even when the folder was already selected.
    NotifyOwner(kFolderSelected, index);
    update();
}

// ---- items

CSideBarCtrl::Folder* CSideBarCtrl::SelFolder() {
    if (selFolder_ < 0 || selFolder_ >= GetFolderCount()) return nullptr;
    return folders_[static_cast<std::size_t>(selFolder_)].get();
}
const CSideBarCtrl::Folder* CSideBarCtrl::SelFolder() const {
    if (selFolder_ < 0 || selFolder_ >= GetFolderCount()) return nullptr;
    return folders_[static_cast<std::size_t>(selFolder_)].get();
}

int CSideBarCtrl::InsertItem(int folder, int index, WStringView text, int image, DWORD data) {
    // Items can be added to any folder, but the other item calls act on the selected folder only.
    if (folder < 0 || folder >= GetFolderCount()) return -1;
    auto& items = folders_[static_cast<std::size_t>(folder)]->items;
    Item item{image, WString(text), data};
    int at = index;
    // An index outside 0..size appends; the returned value is where the item actually went.
    if (index < 0 || index > static_cast<int>(items.size())) {
        items.push_back(std::move(item));
        at = static_cast<int>(items.size()) - 1;
    } else {
        items.insert(items.begin() + index, std::move(item));
    }
    update();
    return at;
}

int CSideBarCtrl::GetItemCount() const {
    const Folder* f = SelFolder();
    return f != nullptr ? static_cast<int>(f->items.size()) : 0;
}

void CSideBarCtrl::RemoveItem(int index) {
    if (!IsValidItem(index)) return;
    SelFolder()->items.erase(SelFolder()->items.begin() + index);
    // The selection follows its item: removing item 1 while item 3 is selected leaves item 2
    // selected.
    if (selItem_ == index) selItem_ = -1;
    if (selItem_ > index) --selItem_;
    update();
}

void CSideBarCtrl::RemoveFolderItems() {
    if (Folder* f = SelFolder()) f->items.clear();
    selItem_ = -1;
    hoverItem_ = -1;
    firstItem_ = 0;
    update();
}

void CSideBarCtrl::SetItemText(int index, WStringView text) {
    if (!IsValidItem(index)) return;
    SelFolder()->items[static_cast<std::size_t>(index)].label = WString(text);
    update();
}

WString CSideBarCtrl::GetItemText(int index) const {
    if (!IsValidItem(index)) return {};
    return SelFolder()->items[static_cast<std::size_t>(index)].label.value_or(WString());
}

void CSideBarCtrl::SetItemData(int index, DWORD data) {
    if (IsValidItem(index)) SelFolder()->items[static_cast<std::size_t>(index)].data = data;
}

DWORD CSideBarCtrl::GetItemData(int index) const {
    return IsValidItem(index) ? SelFolder()->items[static_cast<std::size_t>(index)].data : 0;
}

void CSideBarCtrl::SetItemImage(int index, int image) {
    if (!IsValidItem(index)) return;
    SelFolder()->items[static_cast<std::size_t>(index)].image = image;
    update();
}

int CSideBarCtrl::GetItemImage(int index) const {
    // An invalid index gives 0 here, which is also a valid image index.
    return IsValidItem(index) ? SelFolder()->items[static_cast<std::size_t>(index)].image : 0;
}

// ---- view

CImageList* CSideBarCtrl::SetImageList(CImageList* list, int kind) {
    CImageList* old = nullptr;
    // Kind 1 is small and kind 2 large, as in SetFolderImageList. The old list is returned and not
    // deleted.
    if (kind == 1) {
        old = smallList_;
        smallList_ = list;
    } else if (kind == 2) {
        old = largeList_;
        largeList_ = list;
    }
    update();
    return old;
}

CImageList* CSideBarCtrl::GetImageList(int kind) const {
    return kind == 1 ? smallList_ : (kind == 2 ? largeList_ : nullptr);
}

void CSideBarCtrl::SetSmallIconView(bool small) {
    // The scroll position is reset even when the view does not change.
    firstItem_ = 0;
    if (small == IsSmallIconView()) return;
    if (small) {
        flags_ |= kSmallIconView;
    } else {
        flags_ &= ~kSmallIconView;
    }
    update(GetInsideRect());
}

void CSideBarCtrl::ModifyFlags(DWORD remove, DWORD add, bool /*redraw*/) {
    // The third argument is not read; a repaint is always scheduled.
    flags_ = (flags_ & ~remove) | add;
    update();
}

void CSideBarCtrl::SetAnimationTickCount(int ms) {
    // A positive period starts timer 3. animPeriod_ > 0 also switches on the selected icon's shift
    // in DrawItem and suppresses its hover frame.
    if (ms > 0) {
        win::SetTimer(timers_->Hwnd(), kTimerItemAnim, static_cast<UINT>(ms));
    } else {
        win::KillTimer(timers_->Hwnd(), kTimerItemAnim);
    }
    animPeriod_ = ms;
}

void CSideBarCtrl::ResetDefaults() {
    hoverFolder_ = -1;
    hoverItem_ = -1;
    firstItem_ = 0;
    smallLabelGap_ = 4;
    largeLabelGap_ = 3;
    smallSpacing_ = 10;
    largeSpacing_ = 8;
    upPressed_ = downPressed_ = false;
    dragMark_ = -1;
    folderDelay_ = 10;
    selItem_ = -1;
    animPhase_ = 0;
    animPeriod_ = 0;  // timer 3 keeps running
    update();
}

// ---- geometry

QRect CSideBarCtrl::GetFolderRect(int index) const {
    const int n = GetFolderCount();
    if (index < 0 || index >= n) return {};
    const int h = kFolderHeight, s = selFolder_;
    // Folders 0..selected are stacked from the top, starting one pixel above it; the rest are
    // stacked up from the bottom. With 3 folders, folder 0 selected, widget height H and button
    // height h, folder 1 spans H - 2h..H - h and folder 2 spans H - h..H.
    if (index <= s) return Ltrb(0, index * h - 1, width(), (index + 1) * h - 1);
    return Ltrb(0, height() - (n - index) * h, width(), height() - (n - index - 1) * h);
}

QRect CSideBarCtrl::GetInsideRect() const {
    const int n = GetFolderCount();
    if (n == 0) return rect();
    const int s = selFolder_;
    // The inside area runs from the bottom of the selected button to the top of the first bottom
    // button; with no folders it is the whole widget.
    return Ltrb(0, (s + 1) * kFolderHeight - 1, width(), height() - (n - s - 1) * kFolderHeight);
}

CImageList* CSideBarCtrl::ListFor(const Folder& f) const {
    if (IsSmallIconView()) return f.smallList != nullptr ? f.smallList : smallList_;
    return f.largeList != nullptr ? f.largeList : largeList_;
}

QSize CSideBarCtrl::IconSize(const Item& item) const {
    const Folder* f = SelFolder();
    // An item with a negative image, or with no list for the current view, takes no icon space.
    if (f == nullptr || item.image < 0) return {0, 0};
    const CImageList* list = ListFor(*f);
    return list != nullptr ? list->ImageSize() : QSize(0, 0);
}

QSize CSideBarCtrl::LabelSize(const Item& item) const {
    const QString label = ToQString(item.label.value_or(WString()));
    const QFontMetrics fm(GuiFont());
    if (IsSmallIconView()) return {fm.horizontalAdvance(label), fm.height()};
    const QRect area = GetInsideRect();
    // In large view labels wrap to the inside width; the 10000-pixel height only keeps the
    // bounding rectangle from cutting the text.
    return fm.boundingRect(QRect(0, 0, area.width(), 10000), Qt::TextWordWrap | Qt::AlignHCenter, label).size();
}

QSize CSideBarCtrl::ItemSize(int index) const {
    // The index must be valid in the selected folder, since the item is read without a check.
    const Item& item = SelFolder()->items[static_cast<std::size_t>(index)];
    const QSize icon = IconSize(item), label = LabelSize(item);
    if (IsSmallIconView()) return {icon.width() + label.width() + smallLabelGap_, std::max(icon.height(), label.height())};
    // In large view the icon, gap and label are stacked, and largeSpacing_ is added below them.
    return {std::max(icon.width(), label.width()), icon.height() + label.height() + largeLabelGap_ + largeSpacing_};
}

QRect CSideBarCtrl::GetItemRect(int index) const {
    if (!IsValidItem(index)) return {};
    const QRect area = GetInsideRect();
    const int spacing = IsSmallIconView() ? smallSpacing_ : largeSpacing_;
    auto yOf = [&](int k) {
        int y = area.top();
        // An item's top is the area top plus the heights and spacings of all items before it. In
        // small view with 16-pixel items and spacing 10, item 2 is at top + 52.
        for (int j = 0; j < k && j < GetItemCount(); ++j) y += ItemSize(j).height() + spacing;
        return y;
    };
    const int y = yOf(index);
    // Subtracting the offset of firstItem_ scrolls the list: with firstItem_ 1 in the example
    // above the offset is 26, so item 2 moves to top + 26 before the margins are added.
    const int offset = yOf(firstItem_) - area.top();
    const QSize size = ItemSize(index);
    QRect r = Ltrb(area.left(), y, area.left() + size.width(), y + size.height());
    r.translate(leftMargin_, topMargin_ - offset);
    if (!IsSmallIconView()) {
        // A large-view item spans the whole inside width. Since ItemSize already includes
        // largeSpacing_ and yOf adds it again, large-view items are spaced by twice that value.
        r.setLeft(area.left());
        r.setRight(area.right());
    }
    return r;
}

QRect CSideBarCtrl::GetIconRect(int index) const {
    if (!IsValidItem(index)) return {};
    const QRect item = GetItemRect(index);
    const QSize icon = IconSize(SelFolder()->items[static_cast<std::size_t>(index)]);
    if (IsSmallIconView()) return QRect(QPoint(item.left() + 2, item.top()), icon);
    const QRect area = GetInsideRect();
    // In large view the icon is centred in the inside area, and its rectangle is one pixel taller
    // than the icon.
    const int left = area.left() + (area.width() - icon.width()) / 2;
    return Ltrb(left, item.top(), left + icon.width(), item.top() + icon.height() + 1);
}

QRect CSideBarCtrl::GetLabelRect(int index) const {
    if (!IsValidItem(index)) return {};
    const QRect item = GetItemRect(index);
    const Item& it = SelFolder()->items[static_cast<std::size_t>(index)];
    // In small view the label rectangle starts 7 pixels into the inside area and takes the size of
    // the whole item.
    if (IsSmallIconView()) return QRect(QPoint(GetInsideRect().left() + 7, item.top()), ItemSize(index));
    const QSize label = LabelSize(it), icon = IconSize(it);
    const QRect area = GetInsideRect();
    return QRect(QPoint(area.left() + (area.width() - label.width()) / 2, item.top() + icon.height() + largeLabelGap_), label);
}

int CSideBarCtrl::LastFullyVisible() const {
    const QRect area = GetInsideRect();
    // If even the first shown item reaches past the area's bottom, firstItem_ - 1 is returned.
    int last = firstItem_ - 1;
    for (int i = firstItem_; i < GetItemCount(); ++i) {
        if (B(GetItemRect(i)) > B(area)) break;
        last = i;
    }
    return last;
}

// The arrows belong to item lists only; a folder with a child widget never shows them.
bool CSideBarCtrl::UpArrowShown() const { return SelFolder() != nullptr && SelFolder()->child == nullptr && firstItem_ > 0; }
bool CSideBarCtrl::DownArrowShown() const {
    return SelFolder() != nullptr && SelFolder()->child == nullptr && LastFullyVisible() < GetItemCount() - 1;
}
QRect CSideBarCtrl::UpArrowRect() const {
    const QRect area = GetInsideRect();
    // The up arrow sits 10 pixels in from the right and 5 below the top; the down arrow sits 30
    // pixels above the bottom.
    return QRect(R(area) - 10 - kScrollArrowSize, area.top() + 5, kScrollArrowSize, kScrollArrowSize);
}
QRect CSideBarCtrl::DownArrowRect() const {
    const QRect area = GetInsideRect();
    return QRect(R(area) - 10 - kScrollArrowSize, B(area) - 30 - kScrollArrowSize, kScrollArrowSize, kScrollArrowSize);
}

std::pair<int, int> CSideBarCtrl::HitTest(QPoint p) const {
    // The arrows are tested first because they lie over the items. Folder buttons come next, and
    // an arrow hit always carries index 0.
    if (UpArrowShown() && UpArrowRect().contains(p)) return {kHitUpArrow, 0};
    if (DownArrowShown() && DownArrowRect().contains(p)) return {kHitDownArrow, 0};
    for (int i = 0; i < GetFolderCount(); ++i) {
        if (GetFolderRect(i).contains(p)) return {kHitFolder, i};
    }
    const QRect area = GetInsideRect();
    if (SelFolder() == nullptr || SelFolder()->child != nullptr || !area.contains(p)) return {kHitNone, -1};
    for (int i = firstItem_; i < GetItemCount(); ++i) {
        const QRect item = GetItemRect(i);
        if (item.top() > B(area)) break;
        if (IsSmallIconView()) {
            if (item.contains(p)) return {kHitItem, i};
        } else if (GetIconRect(i).contains(p) || GetLabelRect(i).contains(p)) {
            return {kHitItem, i};
        }
    }
    return {kHitNone, -1};
}

// ---- painting

void CSideBarCtrl::DrawFolder(QPainter& p, QRect r, int index, bool pressed, int yOffset) {
    // yOffset shifts the button during the folder slide; the top line is drawn first and the frame
    // below it.
    r.translate(0, yOffset);
    draw3d::Line(p, r.left() + (pressed ? 1 : 0), r.top(), R(r), r.top(), lineColor_);
    r.setTop(r.top() + 1);
    if (!pressed) {
        draw3d::Rect3d(p, r, highlightColor_, lineColor_);
        r.adjust(1, 1, -1, -1);
    } else {
        // A pressed button gets two sunken frames and so loses one more pixel of face on each side
        // than a raised one.
        draw3d::Rect3d(p, r, darkShadowColor_, highlightColor_);
        r.adjust(1, 1, -1, -1);
        draw3d::Rect3d(p, r, lineColor_, faceColor_);
        r.adjust(1, 1, -1, -1);
    }
    Fill(p, r, faceColor_);
    p.setFont(GuiFont());
    p.setPen(ToQColor(GetSysColor(COLOR_BTNTEXT)));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, ToQString(GetFolderText(index)));
}

void CSideBarCtrl::DrawItem(QPainter& p, int index) {
    const Folder* f = SelFolder();
    const CImageList* list = ListFor(*f);
    // Without an image list for the current view the item is not drawn at all, label included.
    if (list == nullptr) return;
    const Item& item = f->items[static_cast<std::size_t>(index)];
    const QRect r = GetItemRect(index);
    const QSize icon = IconSize(item);
    QPoint shift(0, 0);
    // While the animation runs, the selected icon is shifted at phases 0 and 2, one pixel down and
    // to the left or right, giving a small jiggle.
    if (index == selItem_ && animPeriod_ > 0) {
        if (animPhase_ == 0) shift = QPoint(-1, 1);
        if (animPhase_ == 2) shift = QPoint(1, 1);
    }
    p.setFont(GuiFont());
    p.setPen(ToQColor(textColor_));
    const QString label = ToQString(item.label.value_or(WString()));
    if (IsSmallIconView()) {
        list->Draw(p, item.image, QPoint(r.left() + 2, r.top() + (r.height() - icon.height()) / 2) + shift);
        p.drawText(QPoint(r.left() + icon.width() + smallLabelGap_, r.top() + QFontMetrics(GuiFont()).ascent()), label);
    } else {
        const QRect area = GetInsideRect();
        list->Draw(p, item.image, QPoint(area.left() + (area.width() - icon.width()) / 2, r.top()) + shift);
        p.drawText(Ltrb(area.left(), r.top() + icon.height() + largeLabelGap_, R(area), B(r)),
                   Qt::AlignHCenter | Qt::TextWordWrap, label);
    }
    const QRect frame = GetIconRect(index).adjusted(-1, -1, 1, 1);
    // The select-highlight flag gives the selected icon a sunken frame. Otherwise the hovered icon
    // gets a raised frame, or a sunken one while pressed, except when it is the animated selected
    // item.
    if ((flags_ & kSelectHighlight) != 0 && index == selItem_) {
        draw3d::Rect3d(p, frame, darkShadowColor_, faceColor_);
    } else if (index == hoverItem_ && !(index == selItem_ && animPeriod_ > 0)) {
        const bool pressed = hoverPressed_;
        draw3d::Rect3d(p, frame, pressed ? darkShadowColor_ : faceColor_, pressed ? faceColor_ : darkShadowColor_);
    }
}

void CSideBarCtrl::DrawItems(QPainter& p, const QRect& area) {
    p.save();
    QRegion clip(area);
    // Cutting the arrow rectangles out of the clip keeps items from painting over the arrows drawn
    // before them.
    if (UpArrowShown()) clip -= UpArrowRect();
    if (DownArrowShown()) clip -= DownArrowRect();
    p.setClipRegion(clip);
    for (int i = firstItem_; i < GetItemCount(); ++i) {
        // Items are laid out top to bottom, so the first one starting below the area ends the
        // loop.
        if (GetItemRect(i).top() > B(area)) break;
        DrawItem(p, i);
    }
    p.restore();
}

QRect CSideBarCtrl::DragMarkRect(int position, int* kind) const {
    const QRect area = GetInsideRect().adjusted(2, 0, -2, 0);
    const int count = GetItemCount();
    int y = 0;
    // position is the index the dragged item would be placed before; count means after the last
    // item.
    if (position < count) {
        y = GetItemRect(position).top() - 4;
    } else if (count > 0) {
        y = B(GetItemRect(count - 1)) + 6;
    } else {
        y = area.top() + 4;
    }
    // Kind 0 is the mark above the first item, kind 1 a mark between items, and kind 2 the mark
    // after the last item or in an empty list.
    if (position == 0) {
        *kind = 0;
        return Ltrb(area.left(), y + 2, R(area), y + 8);
    }
    if (position < count) {
        *kind = 1;
        // Small-view rows are tighter, so the mark between items is moved 8 pixels down there.
        const int down = IsSmallIconView() ? 8 : 0;
        return Ltrb(area.left(), y - 9 + down, R(area), y + 1 + down);
    }
    *kind = 2;
    return Ltrb(area.left(), y, R(area), y + 6);
}

void CSideBarCtrl::DrawDragMark(QPainter& p) {
    if (dragMark_ < 0) return;
    int kind = 0;
    const QRect r = DragMarkRect(dragMark_, &kind);
    const QColor black(0, 0, 0);
    const int y = r.top();
    p.fillRect(r.left(), y, r.width(), 1, black);
    // The mark is a one-pixel line with small triangles at both ends. They point down for kind 0,
    // up for kind 2 and both ways for kind 1.
    const bool below = kind == 0 || kind == 1;
    const bool above = kind == 1 || kind == 2;
    const int widths[] = {7, 5, 3, 1};
    for (int i = 0; i < 4; ++i) {
        const int w = widths[i];
        if (below) {
            // (w + 1) / 2 turns the widths 7, 5, 3 and 1 into rows 4, 3, 2 and 1 pixels long, so
            // each triangle narrows away from the line.
            p.fillRect(r.left(), y + 1 + i, (w + 1) / 2, 1, black);
            if (i < 3) p.fillRect(R(r) - (w + 1) / 2, y + 1 + i, (w + 1) / 2, 1, black);
        }
        if (above) {
            p.fillRect(r.left(), y - 1 - i, (w + 1) / 2, 1, black);
            p.fillRect(R(r) - (w + 1) / 2, y - 1 - i, (w + 1) / 2, 1, black);
        }
    }
}

void CSideBarCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area = GetInsideRect();
    const Folder* sel = SelFolder();
    // With a child widget the inside area is left to the child and only the buttons are painted
    // here.
    if (sel == nullptr || sel->child == nullptr) Fill(p, area, bkColor_);
    if (sel == nullptr) return;
    if (sel->child == nullptr) {
        if (UpArrowShown()) {
            Fill(p, UpArrowRect(), faceColor_);
            draw3d::Edge(p, UpArrowRect(), !upPressed_);
            p.setPen(Qt::black);
            const QPoint c = UpArrowRect().center();
            // The up triangle grows downward from 2 pixels above the centre in rows 1, 3, 5 and 7
            // pixels wide; the down triangle mirrors it.
            for (int i = 0; i < 4; ++i) p.fillRect(c.x() - i, c.y() - 2 + i, 2 * i + 1, 1, Qt::black);
        }
        if (DownArrowShown()) {
            Fill(p, DownArrowRect(), faceColor_);
            draw3d::Edge(p, DownArrowRect(), !downPressed_);
            const QPoint c = DownArrowRect().center();
            for (int i = 0; i < 4; ++i) p.fillRect(c.x() - i, c.y() + 1 - i, 2 * i + 1, 1, Qt::black);
        }
        DrawItems(p, area);
    }
    // The buttons are painted after the items, so items running past the inside area are covered
    // by them.
    for (int i = 0; i < GetFolderCount(); ++i) {
        int offset = 0;
        if (folderAnim_) {
            const auto& a = *folderAnim_;
            const int remaining = std::max(a.distance - a.travelled, 0);
            // Moving to a higher folder, the buttons from+1..to have jumped to the top and are
            // drawn the remaining distance lower, so they appear to slide up. The reverse move
            // draws to+1..from higher by the remaining distance.
            if (a.to > a.from && i > a.from && i <= a.to) offset = remaining;
            if (a.to < a.from && i > a.to && i <= a.from) offset = -remaining;
        }
        const bool pressed = press_.kind == kHitFolder && press_.index == i && press_.drawnPressed;
        DrawFolder(p, GetFolderRect(i), i, pressed, offset);
        if (i == hoverFolder_ && !pressed) {
            const QRect r = GetFolderRect(i).translated(0, offset);
            // A hovered button that is not pressed gets a dark line along its bottom and right
            // edges.
            draw3d::Line(p, r.left(), B(r) - 1, R(r), B(r) - 1, darkShadowColor_);
            draw3d::Line(p, R(r) - 1, r.top(), R(r) - 1, B(r), darkShadowColor_);
        }
    }
    // The drag mark is painted last, so it stays visible over items and buttons.
    DrawDragMark(p);
}

// ---- timers

LRESULT CSideBarCtrl::OnTimer(UINT_PTR id) {
    switch (id) {
    case kTimerHover:
        // The hover is cleared only once the cursor is outside the widget and no press is running;
        // the timer then stops until a new hover starts it.
        if (!rect().contains(mapFromGlobal(QCursor::pos())) && press_.kind == kHitNone) {
            hoverFolder_ = hoverItem_ = -1;
            win::KillTimer(timers_->Hwnd(), kTimerHover);
            update();
        }
        break;
    case kTimerArrow: {
        const bool up = press_.kind == kHitUpArrow;
        const QRect arrow = up ? UpArrowRect() : DownArrowRect();
        // While the arrow is held, each 300 ms tick scrolls one item if the cursor, or the last
        // position seen, is on the arrow.
        if (arrow.contains(mapFromGlobal(QCursor::pos())) || arrow.contains(lastPos_)) Scroll(up ? -1 : 1);
        // Reaching either end of the list stops the repeat and ends the press, as if the button
        // had been released.
        const bool atEnd = up ? firstItem_ == 0 : LastFullyVisible() >= GetItemCount() - 1;
        if (atEnd) {
            win::KillTimer(timers_->Hwnd(), kTimerArrow);
            upPressed_ = downPressed_ = false;
            press_ = {};
        }
        update();
        break;
    }
    case kTimerItemAnim:
        // The phase cycles through -1..10, twelve ticks per cycle, and only the area around the
        // selected icon is repainted.
        animPhase_ = animPhase_ >= 11 ? -1 : animPhase_ + 1;
        if (animPhase_ == 11) animPhase_ = -1;
        if (selItem_ >= 0 && selItem_ >= firstItem_) update(GetIconRect(selItem_).adjusted(-2, -2, 3, 3));
        break;
    case kTimerFolderAnim:
        if (folderAnim_) {
            folderAnim_->travelled += kFolderHeight;
            if (folderAnim_->travelled >= folderAnim_->distance) {
                folderAnim_.reset();
                win::KillTimer(timers_->Hwnd(), kTimerFolderAnim);
            }
        } else {
            // A tick arriving after the slide was reset only stops the timer.
            win::KillTimer(timers_->Hwnd(), kTimerFolderAnim);
        }
        update();
        break;
    default:
        break;
    }
    return 0;
}

void CSideBarCtrl::Scroll(int delta) {
    // Scrolling moves one item at a time and stops at the first item or once the last item is
    // fully visible.
    if (delta < 0 && firstItem_ > 0) --firstItem_;
    if (delta > 0 && LastFullyVisible() < GetItemCount() - 1) ++firstItem_;
    update(GetInsideRect());
}

// ---- mouse

int CSideBarCtrl::DropPositionAt(QPoint p) const {
    const auto [kind, index] = HitTest(p);
    if (kind == kHitItem) return index;
    const QRect area = GetInsideRect();
    const int count = GetItemCount();
    // Below the last item, but still inside the area, the drop position is count, meaning after
    // the last item; anywhere else gives -1.
    if (count > 0 && area.contains(p) && p.y() >= B(GetItemRect(count - 1)) && p.y() < B(area)) return count;
    return -1;
}

void CSideBarCtrl::mousePressEvent(QMouseEvent* event) {
    lastPos_ = event->position().toPoint();
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press is ignored while another widget holds the mouse grab.
    if (QWidget::mouseGrabber() != nullptr && QWidget::mouseGrabber() != this) return;
    if (!hasFocus()) setFocus();
    const auto [kind, index] = HitTest(lastPos_);
    dragMarkKind_ = 0;
    press_ = {kind, index, true, false};
    if (kind == kHitItem) {
        hoverItem_ = index;
        hoverPressed_ = true;
    } else if (kind == kHitUpArrow || kind == kHitDownArrow) {
        (kind == kHitUpArrow ? upPressed_ : downPressed_) = true;
        win::SetTimer(timers_->Hwnd(), kTimerArrow, kArrowPeriod);
    } else if (kind == kHitNone) {
        // A press on nothing is forgotten, so the move and release handlers treat it as no press.
        press_ = {};
    }
    update();
}

void CSideBarCtrl::mouseMoveEvent(QMouseEvent* event) {
    lastPos_ = event->position().toPoint();
    const auto [kind, index] = HitTest(lastPos_);
    if (press_.kind == kHitFolder) {
        // A folder press looks pressed only while the pointer stays on the same folder.
        press_.drawnPressed = kind == kHitFolder && index == press_.index;
        update();
        return;
    }
    if (press_.kind == kHitItem) {
        if (!press_.dragging) {
            if (kind == kHitItem) {
                hoverItem_ = press_.index;
                // Before a drag begins, the pressed item keeps its frame but looks pressed only
                // while the pointer is on it. Moving onto another item does not start a drag;
                // leaving all items does, if kDragItems is set.
                hoverPressed_ = index == press_.index;
            } else if ((flags_ & kDragItems) != 0) {
                press_.dragging = true;
                hoverItem_ = press_.index;
                hoverPressed_ = true;
            }
        }
        if (press_.dragging) {
            const int mark = DropPositionAt(lastPos_);
            if (mark != dragMark_) dragMark_ = mark;
            setCursor(mark >= 0 ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        }
        update();
        return;
    }
    if (press_.kind == kHitUpArrow || press_.kind == kHitDownArrow) {
        const bool on = kind == press_.kind;
        (press_.kind == kHitUpArrow ? upPressed_ : downPressed_) = on;
        update();
        return;
    }
    // Hover, not while a child window (the rename editor) has the focus.
    if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && focus != this && isAncestorOf(focus)) return;
    const int newFolder = kind == kHitFolder ? index : -1;
    int newItem = kind == kHitItem ? index : -1;
    // The selected item gets no hover frame when it is highlighted or animated.
    if (newItem == selItem_ && ((flags_ & kSelectHighlight) != 0 || animPeriod_ > 0)) newItem = -1;
    if (newFolder != hoverFolder_ || newItem != hoverItem_) {
        hoverFolder_ = newFolder;
        hoverItem_ = newItem;
        hoverPressed_ = false;
        // The hover timer catches the pointer leaving the widget, and clears the hover in OnTimer.
        if (hoverFolder_ >= 0 || hoverItem_ >= 0) win::SetTimer(timers_->Hwnd(), kTimerHover, kHoverPeriod);
        update();
    }
    if (kind == kHitFolder) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void CSideBarCtrl::MoveItem(int from, int to) {
    Folder* f = SelFolder();
    if (f == nullptr || !IsValidItem(from)) return;
    Item item = f->items[static_cast<std::size_t>(from)];
    f->items.erase(f->items.begin() + from);
    // to counts positions before the removal. With A B C D, moving 0 to 3 erases A, lowers to to 2
    // and gives B C A D; moving 0 to 4 gives B C D A.
    if (to > from) --to;
    to = std::clamp(to, 0, static_cast<int>(f->items.size()));
    f->items.insert(f->items.begin() + to, std::move(item));
}

void CSideBarCtrl::EndPress(QPoint pos) {
    const auto [kind, index] = HitTest(pos);
    const Press press = press_;
    // press_ is cleared before any action runs, so code reached through SetSelFolder or the owner
    // notifications sees no press in progress.
    press_ = {};
    unsetCursor();
    switch (press.kind) {
    case kHitFolder:
        // A folder is selected only when the release lands on the button that was pressed and that
        // folder is not already selected.
        if (kind == kHitFolder && index == press.index && index != selFolder_) SetSelFolder(index);
        break;
    case kHitItem:
        hoverItem_ = -1;
        hoverPressed_ = false;
        if (!press.dragging) {
            if (kind == kHitItem && index == press.index) {
                selItem_ = index;
                // Phase 0 restarts the jiggle at its first shifted frame.
                animPhase_ = 0;
                NotifyOwner(kItemClicked, index);
            }
        } else {
            const int drop = DropPositionAt(pos);
            dragMark_ = -1;
            if (drop >= 0 && drop != press.index) {
                SideBarNotifyInfo info;
                info.nFolder = selFolder_;
                info.nItem = press.index;
                // The owner receives the folder and the source item only; a nonzero reply lets the
                // item move to the drop position.
                if (NotifyOwner(kItemDropped, reinterpret_cast<LPARAM>(&info)) != 0) {
                    MoveItem(press.index, drop >= GetItemCount() ? GetItemCount() : drop);
                }
            }
        }
        break;
    case kHitUpArrow:
    case kHitDownArrow:
        win::KillTimer(timers_->Hwnd(), kTimerArrow);
        // Releasing on the pressed arrow scrolls one more item after the repeat stops.
        if (kind == press.kind) Scroll(press.kind == kHitUpArrow ? -1 : 1);
        upPressed_ = downPressed_ = false;
        break;
    default:
        break;
    }
    update();
}

void CSideBarCtrl::mouseReleaseEvent(QMouseEvent* event) {
    lastPos_ = event->position().toPoint();
    // Without a press in progress the release goes to the base handler.
    if (event->button() != Qt::LeftButton || press_.kind == kHitNone) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    EndPress(lastPos_);
}

void CSideBarCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && press_.kind != kHitNone) {
        // Esc ends a press loop without its action.
        win::KillTimer(timers_->Hwnd(), kTimerArrow);
        press_ = {};
        dragMark_ = -1;
        upPressed_ = downPressed_ = false;
        unsetCursor();
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CSideBarCtrl::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // While a press runs, the hover state is kept so the pressed look survives leaving the widget.
    if (press_.kind == kHitNone && (hoverFolder_ >= 0 || hoverItem_ >= 0)) {
        hoverFolder_ = hoverItem_ = -1;
        update();
    }
}

void CSideBarCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    upPressed_ = downPressed_ = false;
    for (auto& f : folders_) {
        // Every folder's child is resized, hidden ones included, so switching folders shows it at
        // the current size.
        if (f->child) f->child->setGeometry(GetInsideRect());
    }
}

// ---- context menu and rename

WString CSideBarCtrl::TranslateViewEntry(WStringView english) {
    const std::string file = pathcase::Resolve(ProgramFolder() + "Language.ini");
    // The language name is read from the Default key of the Language section. Each view entry is
    // then looked up under its English text in that language's section, and the English text is
    // used when either value is missing or empty.
    WString language = ini::ReadString(file, u"Language", u"Default", u"English", 128);
    if (language.empty()) language = u"English";
    WString value = ini::ReadString(file, language, english, english, 256);
    return value.empty() ? WString(english) : value;
}

std::unique_ptr<CIconMenu> CSideBarCtrl::BuildContextMenu(int hitKind, int hitIndex) {
    // The hit is kept so that OnCommand, reached after the menu closes, knows what to remove or
    // rename.
    contextKind_ = hitKind;
    contextIndex_ = hitIndex;
    auto menu = std::make_unique<CIconMenu>(this);
    menu->AppendMenu(kCmdSmallIcon, ToQString(TranslateViewEntry(u"small icon")));
    menu->AppendMenu(kCmdLargeIcon, ToQString(TranslateViewEntry(u"large icon")));
    const bool item = hitKind == kHitItem, folder = hitKind == kHitFolder;
    const DWORD removeFlag = item ? kRemoveItems : kRemoveFolders;
    const DWORD renameFlag = item ? kEditItems : kEditFolders;
    // Remove and rename entries appear only for a hit on an item or folder whose matching remove
    // or edit flag is set.
    if ((item || folder) && (flags_ & (removeFlag | renameFlag)) != 0) {
        menu->AppendSeparator();
        if (flags_ & removeFlag) menu->AppendMenu(kCmdRemove, QStringLiteral("remove item"));
        if (flags_ & renameFlag) menu->AppendMenu(kCmdRename, QStringLiteral("raname item"));
    }
    menu->LoadToolbar(128);
    menu->PrepareMenu();
    // The callback answers true for the view entry not currently in use and for remove and rename,
    // and gives no answer for any other id.
    menu->UpdateMenuUI([this](UINT id) -> std::optional<bool> {
        switch (id) {
        case kCmdSmallIcon: return !IsSmallIconView();
        case kCmdLargeIcon: return IsSmallIconView();
        case kCmdRemove:
        case kCmdRename: return true;
        default: return std::nullopt;
        }
    });
    return menu;
}

void CSideBarCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const auto [kind, index] = HitTest(event->pos());
    auto menu = BuildContextMenu(kind, index);
    // exec blocks until the menu closes; nothing is done when no entry is chosen.
    if (QAction* chosen = menu->exec(event->globalPos())) OnCommand(static_cast<int>(CIconMenu::CommandOf(chosen)));
}

void CSideBarCtrl::OnCommand(int command) {
    switch (command) {
    case kCmdSmallIcon:
        SetSmallIconView(true);
        update();
        break;
    case kCmdLargeIcon:
        SetSmallIconView(false);
        update();
        break;
    case kCmdRemove:
        // contextIndex_ refers to the selected folder's items, or to the folders, as they were
        // when the menu opened.
        if (contextKind_ == kHitItem) RemoveItem(contextIndex_);
        if (contextKind_ == kHitFolder) RemoveFolder(contextIndex_);
        break;
    case kCmdRename:
        if (contextKind_ == kHitItem) StartRename(CSideBarEdit::kKindItem, contextIndex_);
        if (contextKind_ == kHitFolder) StartRename(CSideBarEdit::kKindFolder, contextIndex_);
        break;
    default:
        break;
    }
}

void CSideBarCtrl::StartRename(int kind, int index) {
    // An editor still open is ended before a new one replaces it.
    if (editor_) editor_->End(true);
    if (kind == CSideBarEdit::kKindFolder) {
        if (index < 0 || index >= GetFolderCount()) return;
        editor_ = new CSideBarEdit(this, kind, index, ToQString(GetFolderText(index)),
                                   GetFolderRect(index).adjusted(2, 2, -2, -2), false);
    } else {
        if (!IsValidItem(index)) return;
        QRect r;
        const bool small = IsSmallIconView();
        if (small) {
            const QSize icon = IconSize(SelFolder()->items[static_cast<std::size_t>(index)]);
            // The small-view edit box is moved right past the icon and 6 pixels up, and made at
            // least one text line plus 6 pixels tall.
            r = GetLabelRect(index).translated(icon.width() + 1, -6);
            r.setHeight(std::max(r.height(), QFontMetrics(GuiFont()).height() + 6));
        } else {
            const QRect area = GetInsideRect();
            const QRect label = GetLabelRect(index);
            // The large-view edit box spans the inside area less 5 pixels on each side and reaches
            // 5 pixels below the label.
            r = Ltrb(area.left() + 5, label.top(), R(area) - 5, B(label) + 5);
        }
        editor_ = new CSideBarEdit(this, kind, index, ToQString(GetItemText(index)), r, small);
    }
    editor_->setFont(GuiFont());
}

void CSideBarCtrl::OnEditEnd(int kind, int index, const QString& text) {
    const WString value = FromQString(text);
    SideBarNotifyInfo info;
    info.nIndex = index;
    // pszText points into value, so it is valid only during the synchronous SendMessage inside
    // NotifyOwner.
    info.pszText = value.c_str();
    if (kind == CSideBarEdit::kKindItem) {
        // The new text is applied only when the owner replies nonzero.
        if (NotifyOwner(kItemRenamed, reinterpret_cast<LPARAM>(&info)) != 0) SetItemText(index, value);
    } else if (kind == CSideBarEdit::kKindFolder) {
        if (NotifyOwner(kFolderRenamed, reinterpret_cast<LPARAM>(&info)) != 0) SetFolderText(index, value);
    }
}
