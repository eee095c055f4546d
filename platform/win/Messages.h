// Window messages, timers and message boxes in place of the Win32 ones, on
// Qt's event loop. Every message target lives on the main thread (the thread
// of the QCoreApplication); messages carry id, wParam and lParam.
#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Event.h"
#include "platform/base/Text.h"
#include "platform/base/WinTypes.h"

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

namespace win {

// A receiver of messages with a window handle. Closing it (or destroying it)
// drops its posted messages, kills its timers and releases at once every
// thread blocked in a SendMessage to it. Handles are never reused within a
// run. A subclass calls Close() first in its own destructor, so that no
// message reaches it half destroyed; Close() from a thread other than the
// main one waits until the main thread has left the target's WindowProc.
class MessageTarget {
public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    HWND Hwnd() const { return hwnd_; }
    void Close();

    // Called on the main thread for every message sent, posted or timed.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

private:
    HWND hwnd_;
};

// A target that hands each message to a function (tests, small owners).
class FunctionTarget final : public MessageTarget {
public:
    using Handler = std::function<LRESULT(UINT, WPARAM, LPARAM)>;
    explicit FunctionTarget(Handler handler) : handler_(std::move(handler)) {}
    ~FunctionTarget() override { Close(); }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override { return handler_(msg, w, l); }

private:
    Handler handler_;
};

bool IsWindow(HWND hwnd);
// True on the main thread.
bool IsMainThread();

// Queues the message for the main thread; false when the target is gone.
// hwnd may be a process handle (ProcessWindows.h): one of this process is
// its local window; one of another process goes to that process's mailbox
// (false when it has none open).
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

enum class SendResult { Handled, TargetGone, Cancelled };
// On the main thread: calls the target at once. On another thread: blocks
// until the main thread has handled the message, the target closes, or
// cancel (when given) is set before handling began; once handling began it
// waits for the end, since the handler may be using the lParam buffer.
// cancel is a manual-reset event (a thread's stop event).
SendResult SendMessageEx(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result,
                         const Event* cancel = nullptr);
// SendMessageEx without cancellation; 0 when the target is gone.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Starts (or restarts) timer id of the target: WM_TIMER with wParam = id every
// ms milliseconds of Clock::Current() (at least 10). Returns id, 0 when the
// target is gone or id is 0. A late timer does not catch up missed periods.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms);
bool KillTimer(HWND hwnd, UINT_PTR id);
// Tests with a ManualClock: moves the clock forward by ms, firing every due
// timer at its own due time, in order, dispatching each WM_TIMER on the
// calling (main) thread and the messages pending after each. The clock must
// be the current one (Clock::Replace); otherwise it only moves.
void AdvanceClock(ManualClock& clock, std::uint64_t ms);

// The same id for the same name (letter case ignored) in every process of
// this user, from 0xC000 upwards: the ids are kept in a table file in the
// runtime folder (in this process only when there is none). 0 for an empty
// name, a name with a line break, or when the range is used up.
UINT RegisterWindowMessage(WStringView name);

// Dispatches the pending messages of the main thread; returns at once when
// none are pending. A quit request is kept for the outer loop.
void PumpMessages();

// Waits count times (at least once) ms milliseconds, dispatching pending
// messages after each wait.
void WaitWithMessageLoop(DWORD ms, int count);
// Waits until ev is signalled, in slices of ms, dispatching pending messages
// after each slice. With a deadline (on Clock::Current()): false when it
// passes first. Off the main thread both waits dispatch nothing.
bool WaitForObjectWithMessageLoop(const Event& ev, DWORD ms,
                                  std::optional<Milliseconds> deadline = std::nullopt);

// Message boxes.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = MB_ICONERROR;
constexpr UINT MB_ICONHAND = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The answers a box of this type offers, in button order (OK, or Yes No Cancel, ...).
std::vector<int> ButtonsOf(UINT type);
// The first button of the type: what a box answers when nobody chooses.
int FirstButton(UINT type);
// The default button of the type (MB_DEFBUTTONn when the box has it, else the first).
int DefaultButton(UINT type);

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int Show(HWND owner, WStringView text, WStringView caption, UINT type) = 0;
    // Installs the service of the process; nullptr restores the default,
    // which records nothing, shows nothing and answers the first button.
    static void Install(MessageBoxService* service);
    static MessageBoxService& Current();
};

// Shows a box through the installed service; callable from any thread.
int MessageBox(HWND owner, WStringView text, WStringView caption, UINT type);

}  // namespace win
