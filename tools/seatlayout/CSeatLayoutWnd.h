// The seat layout's window: a 112 x 600 panel that slides out beside the
// main window and back, holding the side bar with the folder "OnLine" whose
// items are "ALL" and the online students sorted by name (each item keeps
// its student's id). A click on an item posts WM_LM_SEATLAYOUT (item index,
// student id; 0 for "ALL") to the data's notify window. The panel follows
// the data: every rebuild of the shown names refreshes the bar.
// Main (GUI) thread only.
#pragma once
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "platform/win/Messages.h"
#include "ui/widgets/ImageList.h"

class CSeatLayoutDlg;
class CSideBarCtrl;
class CImageButton;

class CSeatLayoutWnd : public QWidget {
public:
    static constexpr int kWidth = 112;
    static constexpr int kHeight = 600;
    static constexpr int kBarId = 10100;
    static constexpr DWORD kBarFlags = 0x340;
    static constexpr UINT_PTR kSlideTimer = 1;
    enum ButtonId { kMonitor = 1141, kTutorship = 1142, kGroupDiscuss = 1143, kMeeting = 1144 };

    // The window registers itself as the data's view; the data outlives it.
    explicit CSeatLayoutWnd(CSeatLayoutDlg& data);
    ~CSeatLayoutWnd() override;

    // Builds the panel (hidden). owner: the window beside which it slides
    // (its rectangle is read on every step; without one the data's slide
    // rectangle is used).
    void Create(QWidget* owner);

    void ToggleSlide();
    void ResetBar();
    // Out: slid out (or sliding out); in: hidden (or sliding in).
    bool IsOut() const { return !hidden_; }
    bool IsSliding() const { return sliding_; }
    // Rebuilds the items from the data.
    void Refresh();
    // What a click on item index does: posts the choice; nothing for an index
    // that names no item.
    void ChooseItem(int index);
    // The hidden "Monitor" check button changed.
    void OnMonitor(bool ticked);

    CSideBarCtrl& Bar() { return *bar_; }
    CImageButton& Button(ButtonId id);
    HWND Hwnd() const { return target_->Hwnd(); }

private:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnSlideTick();
    QRect OwnerRect() const;
    void Post(int index);

    CSeatLayoutDlg& data_;
    std::unique_ptr<win::FunctionTarget> target_;
    CSideBarCtrl* bar_ = nullptr;
    std::array<CImageButton*, 4> buttons_{};
    CImageList large_{32, 32};
    CImageList small_{16, 16};
    QPointer<QWidget> owner_;
    bool hidden_ = true;
    bool sliding_ = false;
    int step_ = 1;
    int lastChosen_ = -1;
};
