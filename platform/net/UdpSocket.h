// An RAII UDP socket for multicast and unicast datagrams. The descriptor is
// close-on-exec and non-blocking: sends never wait (a full send queue is
// reported, the caller drops and counts), receives wait on the socket and a
// stop event together. Addresses are IPv4 in network order (Endpoint).
// One thread at a time per socket, except that Close must not race a wait.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/base/Event.h"
#include "platform/base/UniqueFd.h"
#include "platform/net/Endpoint.h"

namespace net {

enum class SendResult { Sent, Full, Failed };

struct Received {
    FdWait status = FdWait::Error;  // Ready: a datagram is in the buffer
    std::size_t length = 0;         // bytes stored (a longer datagram is cut)
    Endpoint from;
};

class UdpSocket {
public:
    UdpSocket() = default;  // closed
    // A new unbound socket; Valid() is false when the system refuses one.
    static UdpSocket Open();

    bool Valid() const { return fd_.Valid(); }
    int Fd() const { return fd_.Get(); }
    void Close() { fd_.Reset(); }
    // Hands the descriptor to the caller, who closes it.
    int Release() { return fd_.Release(); }

    bool SetReuseAddress(bool on);
    // Binds address:port (0.0.0.0 and port 0 mean any).
    bool Bind(std::uint16_t port, std::uint32_t address = 0);
    std::uint16_t LocalPort() const;

    // Receiving side. With IP_MULTICAST_ALL off the socket hears only the
    // groups it joined itself, not every group some socket of the host
    // joined on its port. iface 0 joins on the interface of the route to
    // the group.
    bool SetMulticastAll(bool on);
    bool Join(std::uint32_t group, std::uint32_t iface = 0);
    bool Leave(std::uint32_t group, std::uint32_t iface = 0);
    bool SetReceiveBuffer(int bytes);

    // Sending side.
    bool SetMulticastTtl(int ttl);
    // Whether this host's own sockets hear what this socket sends.
    bool SetMulticastLoop(bool on);
    // The interface (by its address) multicast datagrams leave from.
    bool SetMulticastInterface(std::uint32_t iface);
    bool SetSendBuffer(int bytes);

    // Hands one datagram to the kernel without waiting: Full when the send
    // queue has no room (the datagram is dropped), Failed on any other error.
    SendResult SendTo(std::span<const std::uint8_t> datagram, Endpoint to);
    // The same, but a full send queue is waited for until there is room, stop
    // (may be null) is set or roomWait passes; then Full.
    SendResult SendTo(std::span<const std::uint8_t> datagram, Endpoint to, const Event* stop,
                      std::optional<Milliseconds> roomWait);

    // Reads one queued datagram without waiting; nothing when none is queued.
    std::optional<std::size_t> TryReceive(std::span<std::uint8_t> buffer, Endpoint* from = nullptr);
    // Waits until a datagram is queued, stop is set or the time-out passes,
    // then reads it. Stopped wins over a queued datagram.
    Received Receive(std::span<std::uint8_t> buffer, const Event& stop,
                     std::optional<Milliseconds> timeout = kInfinite);
    // Waits until a datagram is queued (stop may be null).
    FdWait WaitReadable(const Event* stop, std::optional<Milliseconds> timeout) const;

private:
    explicit UdpSocket(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

// A receiver of one group: address reuse (the station's receivers share
// ports), bound to port on every address, IP_MULTICAST_ALL off, the group
// joined on iface (0: the route's interface), and receiveBuffer bytes of
// socket buffer when non-zero. Invalid when any step fails.
UdpSocket OpenGroupReceiver(std::uint32_t group, std::uint16_t port, std::uint32_t iface = 0,
                            int receiveBuffer = 0);
// A multicast sender bound to an ephemeral port with address reuse, TTL and
// loopback set, and sendBuffer bytes of socket buffer when non-zero.
UdpSocket OpenMulticastSender(int ttl, bool loopback, int sendBuffer = 0);

}  // namespace net
