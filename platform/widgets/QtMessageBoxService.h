// The message-box service of the program: Qt message boxes with the buttons,
// icon and default button of the Windows-style type flags. Boxes asked for by
// other threads are shown on the main thread while the asking thread waits.
// Without a visible screen (the offscreen or minimal platform, or no screen)
// nobody could answer a box: its caption and text go to standard error and it
// takes its default answer at once.
#pragma once
#include <functional>

#include "platform/win/Messages.h"

class QWidget;

class QtMessageBoxService final : public win::MessageBoxService {
public:
    // Maps an owner handle to the widget the box is centred on (nullptr: none).
    using OwnerResolver = std::function<QWidget*(HWND)>;

    enum class Screen {
        Detect,   // from the Qt platform in use
        Visible,  // always show boxes (tests that click them)
        None,     // never show: standard error and the default answer
    };

    // Created on the main thread, after the QApplication.
    explicit QtMessageBoxService(Screen screen = Screen::Detect);
    // Uninstalls itself when it is the current service.
    ~QtMessageBoxService() override;

    void SetOwnerResolver(OwnerResolver resolver);

    // The answer (IDOK, IDYES, ...); 0 when the box could not be shown
    // because the service closed while another thread was asking.
    int Show(HWND owner, WStringView text, WStringView caption, UINT type) override;

    // True when boxes are shown on a screen.
    bool ShowsBoxes() const { return visible_; }

private:
    int ShowOnMainThread(HWND owner, WStringView text, WStringView caption, UINT type);
    int AnswerWithoutScreen(WStringView text, WStringView caption, UINT type);

    bool visible_;
    OwnerResolver resolver_;
    win::FunctionTarget target_;
};
