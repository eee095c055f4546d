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
#include "platform/net/UdpSocket.h"

class CCastRecvSocket {
public:
    CCastRecvSocket() = default;
    CCastRecvSocket(const CCastRecvSocket&) = delete;
    CCastRecvSocket& operator=(const CCastRecvSocket&) = delete;

    // Binds INADDR_ANY:port with address reuse, joins group on the default
    // interface and, when bigRcvBuf is non-zero, asks for a 64 KB receive
    // buffer. The window argument is not used. Closes any socket it held
    // first; false (and closed) when the socket, the bind or the join fails.
    bool Open(HWND ignored, const char* group, UINT port, int bigRcvBuf);
    void Close();

    // Reads never wait (the socket layer's sockets are non-blocking); kept
    // for callers that ask. False when closed.
    bool SetNonBlocking(bool on);
    // Reads one queued datagram into buffer: its length, or -1 when nothing
    // is queued, on an error or when closed.
    long ReceiveFrom(std::span<std::uint8_t> buffer, sockaddr_in* from = nullptr, socklen_t* fromLength = nullptr);
    // Waits until a datagram is queued or the time-out passes.
    bool WaitReadable(std::chrono::milliseconds timeout) const;

    bool IsOpen() const { return socket_.Valid(); }
    UINT Port() const { return port_; }
    int Fd() const { return socket_.Fd(); }

private:
    net::UdpSocket socket_;
    UINT port_ = 0;
};
