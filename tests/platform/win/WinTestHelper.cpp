// Test helper run as a separate process: opens its mailbox, exports one
// window and prints "handle <process handle> id <id of DLLTOQUORVEL>".
// Every message that window gets is printed as "got <msg> <wParam> <lParam>";
// a message WM_USER + 2 is answered with WM_USER + 3 (7, 8) posted to the
// process handle in its wParam. The helper ends when standard input ends.
#include <QCoreApplication>
#include <cstdio>
#include <thread>

#include "platform/win/Messages.h"
#include "platform/win/ProcessWindows.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr UINT kEnd = WM_USER + 9;
    win::ProcessMailbox mailbox;
    if (!mailbox.Open()) return 1;
    win::FunctionTarget window([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == kEnd) {
            QCoreApplication::quit();
            return 0;
        }
        std::printf("got %u %llu %lld\n", msg, static_cast<unsigned long long>(w), static_cast<long long>(l));
        std::fflush(stdout);
        if (msg == WM_USER + 2) win::PostMessage(static_cast<HWND>(w), WM_USER + 3, 7, 8);
        return 0;
    });
    const HWND handle = win::ExportWindow(window.Hwnd());
    std::printf("handle %llu id %u\n", static_cast<unsigned long long>(handle),
                win::RegisterWindowMessage(u"DLLTOQUORVEL"));
    std::fflush(stdout);
    const HWND local = window.Hwnd();
    std::thread input([local] {
        while (std::getchar() != EOF) {
        }
        win::PostMessage(local, kEnd, 0, 0);
    });
    const int status = app.exec();
    input.join();
    mailbox.Close();
    return status;
}
