// A stack of folder buttons; the selected folder opens below its button and
// shows a list of items (icon and label; small-icon or large-icon view) or a
// child window. Folders and items can be renamed in place and removed, items
// reordered by dragging; each change is offered to the owner first.
//
// Notifications: SendMessage(owner, WM_SIDEBAR_NOTIFY, code, lParam) on the
// main thread:
//   1 item clicked        lParam = item index             result ignored
//   2 item label edited   lParam = SideBarNotifyInfo*     nonzero accepts
//   3 folder name edited  lParam = SideBarNotifyInfo*     nonzero accepts
//   4 item dropped        lParam = SideBarNotifyInfo*     nonzero accepts
//   5 folder selected     lParam = folder index           result ignored
// Mouse presses run as state machines (no nested loops); the folder-change
// animation and the item animation run on timers, never blocking the GUI
// thread. Main (GUI) thread only.
#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/Text.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/win/Messages.h"
#include "ui/widgets/ImageList.h"

class CIconMenu;
#include "ui/widgets/SideBarEdit.h"

constexpr UINT WM_SIDEBAR_NOTIFY = WM_USER + 1;

struct SideBarNotifyInfo {
    int nIndex = 0;
    const char16_t* pszText = nullptr;
    int nFolder = 0;
    int nItem = 0;
};

class CSideBarCtrl : public QWidget {
public:
    // Flags.
    static constexpr DWORD kSmallIconView = 0x1;
    static constexpr DWORD kEditFolders = 0x4;
    static constexpr DWORD kEditItems = 0x8;
    static constexpr DWORD kRemoveFolders = 0x10;
    static constexpr DWORD kRemoveItems = 0x20;
    static constexpr DWORD kDragItems = 0x80;
    static constexpr DWORD kAnimateFolders = 0x100;
    static constexpr DWORD kSelectHighlight = 0x200;
    static constexpr DWORD kDefaultFlags = 0x3FC;
    // Notification codes.
    enum Notify { kItemClicked = 1, kItemRenamed = 2, kFolderRenamed = 3, kItemDropped = 4, kFolderSelected = 5 };
    // Context menu commands.
    enum Command { kCmdSmallIcon = 50000, kCmdLargeIcon = 50001, kCmdRemove = 50002, kCmdRename = 50003, kCmdNone = 50004 };
    // Hit kinds.
    enum Hit { kHitNone = -1, kHitFolder = 0, kHitItem = 1, kHitUpArrow = 2, kHitDownArrow = 3 };
    static constexpr int kFolderHeight = 22;
    static constexpr int kScrollArrowSize = 16;  // the system's scroll-bar width

    CSideBarCtrl();
    ~CSideBarCtrl() override;

    // Creates the window as a child of parent with the flags.
    bool Create(QWidget* parent, const CRect& rect, UINT id, DWORD flags = kDefaultFlags);
    void SetOwner(HWND owner) { owner_ = owner; }
    HWND Owner() const { return owner_; }

    // ---- folders
    int AddFolder(WStringView name, DWORD data);
    int AddFolderBar(WStringView name, QWidget* child, DWORD data);
    void RemoveFolder(int index);
    void SetFolderText(int index, WStringView text);
    WString GetFolderText(int index) const;
    void SetSelFolder(int index);
    int GetFolderCount() const { return static_cast<int>(folders_.size()); }
    int GetSelFolder() const { return selFolder_; }
    DWORD GetFolderData(int index = -1) const;
    QWidget* GetFolderChild(int index = -1) const;
    // kind 1 small, 2 large; the previous list (null for another kind).
    CImageList* SetFolderImageList(int folder, CImageList* list, int kind);

    // ---- items (of the selected folder unless a folder is given)
    int InsertItem(int folder, int index, WStringView text, int image, DWORD data);
    void RemoveItem(int index);
    void RemoveFolderItems();
    void SetItemText(int index, WStringView text);
    WString GetItemText(int index) const;
    void SetItemData(int index, DWORD data);
    DWORD GetItemData(int index) const;
    void SetItemImage(int index, int image);
    int GetItemImage(int index) const;
    int GetItemCount() const;
    bool IsValidItem(int index) const { return index >= 0 && index < GetItemCount(); }
    int GetSelItem() const { return selItem_; }

    // ---- view and behaviour
    CImageList* SetImageList(CImageList* list, int kind);
    CImageList* GetImageList(int kind) const;
    bool IsSmallIconView() const { return (flags_ & kSmallIconView) != 0; }
    void SetSmallIconView(bool small);
    DWORD GetFlags() const { return flags_; }
    void ModifyFlags(DWORD remove, DWORD add, bool redraw = false);
    void SetAnimationTickCount(int ms);
    int GetAnimationTickCount() const { return animPeriod_; }
    int AnimationPhase() const { return animPhase_; }
    void SetFolderAnimationDelay(int ms) { folderDelay_ = ms; }
    int FolderAnimationDelay() const { return folderDelay_; }
    bool IsAnimatingFolders() const { return folderAnim_.has_value(); }
    void ResetDefaults();

    // ---- geometry (client coordinates)
    QRect GetFolderRect(int index) const;
    QRect GetInsideRect() const;  // the item area
    QRect GetItemRect(int index) const;
    QRect GetIconRect(int index) const;
    QRect GetLabelRect(int index) const;
    int FirstVisibleItem() const { return firstItem_; }
    bool UpArrowShown() const;
    bool DownArrowShown() const;
    QRect UpArrowRect() const;
    QRect DownArrowRect() const;
    // (kind, index): kHitFolder, kHitItem, kHitUpArrow, kHitDownArrow or kHitNone.
    std::pair<int, int> HitTest(QPoint p) const;
    int DragMark() const { return dragMark_; }
    bool IsDragging() const { return press_.dragging; }
    int HoverItem() const { return hoverItem_; }
    int HoverFolder() const { return hoverFolder_; }

    // ---- context menu and rename
    // The menu a right click at the hit shows (entries enabled as the
    // control's update handlers say); the caller runs it.
    std::unique_ptr<CIconMenu> BuildContextMenu(int hitKind, int hitIndex);
    void OnCommand(int command);
    // Starts the rename editor on the folder (kind 3) or item (kind 2).
    void StartRename(int kind, int index);
    CSideBarEdit* RenameEditor() const { return editor_; }
    // The editor ended with a non-empty text (its WM_USER+1 to the control).
    void OnEditEnd(int kind, int index, const QString& text);
    // The view entries' texts in the current language of Language.ini.
    static WString TranslateViewEntry(WStringView english);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Item {
        int image = -1;
        std::optional<WString> label;
        DWORD data = 0;
    };
    struct Folder {
        std::optional<WString> name;
        DWORD data = 0;
        CImageList* largeList = nullptr;
        CImageList* smallList = nullptr;
        std::vector<Item> items;
        QPointer<QWidget> child;
    };
    struct Press {
        int kind = kHitNone;
        int index = -1;
        bool drawnPressed = false;
        bool dragging = false;
    };
    struct FolderAnimation {
        int from = 0;
        int to = 0;
        int travelled = 0;
        int distance = 0;
    };

    LRESULT OnTimer(UINT_PTR id);
    LRESULT NotifyOwner(int code, LPARAM lParam);
    Folder* SelFolder();
    const Folder* SelFolder() const;
    CImageList* ListFor(const Folder& f) const;
    QSize ItemSize(int index) const;
    QSize IconSize(const Item& item) const;
    QSize LabelSize(const Item& item) const;
    int LastFullyVisible() const;
    int DropPositionAt(QPoint p) const;
    QRect DragMarkRect(int position, int* kind) const;
    void DrawFolder(QPainter& p, QRect r, int index, bool pressed, int yOffset = 0);
    void DrawItems(QPainter& p, const QRect& area);
    void DrawItem(QPainter& p, int index);
    void DrawDragMark(QPainter& p);
    void Scroll(int delta);
    void EndPress(QPoint p);
    void MoveItem(int from, int to);

    COLORREF bkColor_, lineColor_, textColor_, faceColor_, highlightColor_, darkShadowColor_;
    int smallLabelGap_ = 4, largeLabelGap_ = 3, smallSpacing_ = 10, largeSpacing_ = 8;
    int leftMargin_ = 5, topMargin_ = 5;
    bool upPressed_ = false, downPressed_ = false;
    int contextKind_ = kHitNone, contextIndex_ = -1;
    int folderDelay_ = 10;
    int selItem_ = -1;
    int animPeriod_ = 0;
    int animPhase_ = 0;
    DWORD flags_ = kDefaultFlags;
    std::vector<std::unique_ptr<Folder>> folders_;
    int hoverFolder_ = -1;
    int firstItem_ = 0;
    int hoverItem_ = -1;
    bool hoverPressed_ = false;
    int dragMark_ = -1;
    int dragMarkKind_ = 0;
    int selFolder_ = 0;
    CImageList* smallList_ = nullptr;
    CImageList* largeList_ = nullptr;
    HWND owner_ = 0;
    UINT id_ = 0;
    Press press_;
    QPoint lastPos_;
    std::optional<FolderAnimation> folderAnim_;
    QPointer<CSideBarEdit> editor_;
    std::unique_ptr<win::FunctionTarget> timers_;
};
