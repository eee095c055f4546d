// The local pipe through which a second start of the program hands a media
// or project path to the station that already runs. The running station is
// the server (one instance, private to the user); a second start is a client
// that sends one message: the path in UTF-16LE with its terminating NUL.
#pragma once
#include <cstddef>
#include <string_view>

#include "platform/base/Event.h"
#include "platform/base/Text.h"
#include "platform/ipc/LocalPipe.h"

class CPipeChannel {
public:
    static constexpr std::string_view kPipeName = "\\\\.\\pipe\\orrowingroup_DLL";
    // A path read from the pipe keeps at most this many characters.
    static constexpr std::size_t kMaxPathChars = 259;
    // How long a second start tries to reach the running station (it may
    // still be starting up); after that the path is dropped.
    static constexpr Milliseconds kHandOverTimeout{10000};

    CPipeChannel() = default;
    ~CPipeChannel() { ClosePipe(); }
    CPipeChannel(const CPipeChannel&) = delete;
    CPipeChannel& operator=(const CPipeChannel&) = delete;

    // Creates the server end; false when it cannot be created (or another
    // station of this user holds it). The flag is kept (the station passes 0).
    bool CreatePipe(int flag);
    bool IsOpen() const { return server_.IsOpen(); }
    int Flag() const { return flag_; }

    // Waits for one client and takes the path of its message (cut to
    // kMaxPathChars). False when the wait ended without a message: stop was
    // set, the pipe was closed, or it was never created.
    bool ReadPipe(WString& path, const Event& stop);

    // Client side: sends path to the running station. Taken when sent;
    // NoStation when none could be reached within the time-out; TooLong (and
    // nothing sent) for a path over kMaxPathChars, which the station would
    // cut into another path; Failed otherwise.
    enum class HandOver { Taken, NoStation, TooLong, Failed };
    static HandOver WritePipe(WStringView path, Milliseconds timeout = kHandOverTimeout);

    // Closes the server end; safe while another thread waits in ReadPipe,
    // whose wait then ends. Always true.
    bool ClosePipe();

private:
    ipc::PipeServer server_;
    int flag_ = 0;
};
