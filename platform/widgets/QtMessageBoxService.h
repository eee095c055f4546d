// The message-box service of the program: Qt message boxes with the buttons,
// icon and default button of the Windows-style type flags. Boxes asked for by
// other threads are shown on the main thread while the asking thread waits.
#pragma once
#include <functional>

#include "platform/win/Messages.h"

class QWidget;

class QtMessageBoxService final : public win::MessageBoxService {
public:
    // Maps an owner handle to the widget the box is centred on (nullptr: none).
    using OwnerResolver = std::function<QWidget*(HWND)>;

    // Created on the main thread, after the QApplication.
    QtMessageBoxService();
    // Uninstalls itself when it is the current service.
    ~QtMessageBoxService() override;

    void SetOwnerResolver(OwnerResolver resolver);

    // The answer (IDOK, IDYES, ...); 0 when the box could not be shown
    // because the service closed while another thread was asking.
    int Show(HWND owner, WStringView text, WStringView caption, UINT type) override;

private:
    int ShowOnMainThread(HWND owner, WStringView text, WStringView caption, UINT type);

    OwnerResolver resolver_;
    win::FunctionTarget target_;
};
