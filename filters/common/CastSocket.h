// The senders' multicast socket (CCastSocket) and the socket start-up every
// cast filter calls before it opens sockets.
#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <span>

#include "platform/base/WinTypes.h"

// Whether IPv4 datagram sockets can be made here. POSIX sockets need no
// library start-up, so this only probes; WinsockCleanup has nothing to undo.
bool WinsockStartup();
void WinsockCleanup();

class CCastSocket {
public:
    CCastSocket() = default;
    ~CCastSocket() { Close(); }
    CCastSocket(const CCastSocket&) = delete;
    CCastSocket& operator=(const CCastSocket&) = delete;

    // A UDP socket bound to an ephemeral port with address reuse, multicast
    // TTL and loop set, and a 64 KB send buffer when bigSndBuf is non-zero;
    // datagrams go to group:port. Closes any socket it held first. False (and
    // closed) when the socket cannot be made or bound, the group is no
    // dotted IPv4 address or the port is above 65535.
    bool CreateSendSocket(const char* group, UINT port, UINT ttl, int loop, int bigSndBuf);

    // Sends one datagram to the destination. Nothing happens when it is
    // longer than kCastMaxDatagram or the socket is closed; send errors are
    // ignored (the streaming thread is never stopped by the network). A full
    // send queue is waited for a few milliseconds at most. True when sent.
    bool Send(std::span<const std::uint8_t> datagram);
    bool Send(const unsigned char* data, int length);

    void Close();
    void CloseSendSocket() { Close(); }

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // Destination group and port in network byte order.
    std::uint32_t DestinationAddress() const { return dest_.sin_addr.s_addr; }
    std::uint16_t DestinationPort() const { return dest_.sin_port; }

private:
    int fd_ = -1;
    sockaddr_in dest_{};
};
