// The receivers' multicast socket: joins one group on one port, shares the
// port with the station's other receivers, and hears only the groups it
// joined itself (IP_MULTICAST_ALL off).
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <span>

#include "platform/base/WinTypes.h"

class CCastRecvSocket {
public:
    CCastRecvSocket() = default;
    ~CCastRecvSocket() { Close(); }
    CCastRecvSocket(const CCastRecvSocket&) = delete;
    CCastRecvSocket& operator=(const CCastRecvSocket&) = delete;

    // Binds INADDR_ANY:port with address reuse, joins group on the default
    // interface and, when bigRcvBuf is non-zero, asks for a 64 KB receive
    // buffer. The window argument is not used. Closes any socket it held
    // first; false (and closed) when the socket, the bind or the join fails.
    bool Open(HWND ignored, const char* group, UINT port, int bigRcvBuf);
    void Close();

    // FIONBIO: reads return at once when nothing is queued.
    bool SetNonBlocking(bool on);
    // Reads one datagram into buffer: its length, or -1 on an error
    // (nothing queued on a non-blocking socket included) or when closed.
    long ReceiveFrom(std::span<std::uint8_t> buffer, sockaddr_in* from = nullptr, socklen_t* fromLength = nullptr);
    // Waits until a datagram is queued or the time-out passes.
    bool WaitReadable(std::chrono::milliseconds timeout) const;

    bool IsOpen() const { return open_; }
    UINT Port() const { return port_; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    UINT port_ = 0;
    bool open_ = false;
};
