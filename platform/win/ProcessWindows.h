// Window handles that other processes of the same user can post to.
//
// A message target's own handle (MessageTarget::Hwnd) is valid only in its
// process. ExportWindow gives it a process handle: a number that fits a
// settings file's "%d" and names the process (its id) and one of its
// exported windows. win::PostMessage takes either kind; a message to a
// process handle of another process travels as one datagram to that
// process's mailbox, a private socket in the user's runtime folder
// ($XDG_RUNTIME_DIR/lexaria/win-<pid>.sock, folder mode 0700, so only this
// user's processes reach it). Only the message id and the two values cross;
// an lParam that points into this process means nothing in another.
//
// Threads: every function may be called from any thread. The mailbox's
// receive thread posts what arrives to the main thread's queue, in order of
// arrival; a message to a window that is no longer exported is dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/WinTypes.h"

namespace win {

// Process handles: bit 30 set, the process id in bits 4 to 29, the export
// slot in bits 0 to 3. Local handles never reach bit 30.
constexpr HWND kProcessHandleBit = 0x40000000;
constexpr std::size_t kMaxExportedWindows = 16;

bool IsProcessHandle(HWND hwnd);
// The process id a process handle names (0 for any other handle).
int ProcessOfHandle(HWND hwnd);

// The process handle of a live local target, made on the first call (the
// same handle for every later one); 0 when the target is gone or every
// slot is taken.
HWND ExportWindow(HWND local);
// Ends the export; messages to the process handle are dropped from then on.
void UnexportWindow(HWND local);
// The local handle a process handle of this process stands for; 0 when it
// names another process or a slot that is not exported.
HWND LocalWindowOf(HWND processHandle);

// Posts to a process handle of another process; false when that process
// has no open mailbox (it ended, or never opened one).
bool PostToProcess(HWND processHandle, UINT msg, WPARAM wParam, LPARAM lParam);

// Posts the message to every exported window of every process of this user
// with an open mailbox, this process's own included. Returns the number of
// processes it reached (this one counts when it has an exported window).
int BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam);

// The mailbox of this process: the socket other processes send to, and the
// thread that hands what arrives to the main thread. One per process (a
// second Open fails while one is open); closing it (or destroying it) stops
// the thread, removes the socket and makes the process unreachable.
class ProcessMailbox {
public:
    ProcessMailbox();
    ~ProcessMailbox();
    ProcessMailbox(const ProcessMailbox&) = delete;
    ProcessMailbox& operator=(const ProcessMailbox&) = delete;

    bool Open();
    void Close();
    bool IsOpen() const;
    // The socket's path (empty while closed).
    std::string Path() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The mailbox socket of a process (empty without a runtime folder).
std::string MailboxPath(int pid);

}  // namespace win
