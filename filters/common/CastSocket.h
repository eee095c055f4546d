// The senders' multicast socket (CCastSocket) and the socket start-up every
// cast filter calls before it opens sockets.
#pragma once
#include <atomic>
#include <cstdint>
#include <span>

#include "platform/base/WinTypes.h"
#include "platform/net/UdpSocket.h"

// Whether IPv4 datagram sockets can be made here. POSIX sockets need no
// library start-up, so this only probes; WinsockCleanup has nothing to undo.
bool WinsockStartup();
void WinsockCleanup();

class CCastSocket {
public:
    CCastSocket() = default;
    CCastSocket(const CCastSocket&) = delete;
    CCastSocket& operator=(const CCastSocket&) = delete;

    // A UDP socket bound to an ephemeral port with address reuse, multicast
    // TTL and loop set, and a 64 KB send buffer when bigSndBuf is non-zero;
    // datagrams go to group:port. Closes any socket it held first. False (and
    // closed) when the socket cannot be made or bound, the group is no
    // dotted IPv4 address or the port is above 65535.
    bool CreateSendSocket(const char* group, UINT port, UINT ttl, int loop, int bigSndBuf);

    // Sends one datagram to the destination without ever waiting (it runs on
    // the streaming thread with the filter lock held). Nothing happens when
    // it is longer than kCastMaxDatagram or the socket is closed; a full send
    // queue drops the datagram and counts it. True when sent.
    bool Send(std::span<const std::uint8_t> datagram);
    bool Send(const unsigned char* data, int length);

    void Close();
    void CloseSendSocket() { Close(); }

    bool IsOpen() const { return socket_.Valid(); }
    int Fd() const { return socket_.Fd(); }
    // Destination group and port in network byte order.
    std::uint32_t DestinationAddress() const;
    std::uint16_t DestinationPort() const;
    // Datagrams dropped because the send queue was full, since the socket opened.
    std::uint64_t DroppedCount() const { return dropped_.load(std::memory_order_relaxed); }

private:
    net::UdpSocket socket_;
    net::Endpoint dest_;
    std::atomic<std::uint64_t> dropped_{0};
};
