/*
 * Implements UdpSocket over a non-blocking descriptor, setting every option through
 * SetSocketOption. That function refuses a negative descriptor, so setters on a closed socket
 * return false. Sends never block on their own; the overload with a stop event waits for room once
 * and then retries once. Receive combines WaitSocket and TryReceive against one deadline.
 * OpenGroupReceiver and OpenMulticastSender chain the setters in order and return an invalid
 * socket when a required step fails.
 */
#include "platform/net/UdpSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/net/SocketOption.h"
#include "platform/net/SocketWait.h"

namespace net {

namespace {

bool Membership(int fd, int option, std::uint32_t group, std::uint32_t iface) {
    // ip_mreqn with interface index 0 lets the kernel choose the interface by imr_address, or by
    // the route when that address is 0 too.
    ip_mreqn request{};
    request.imr_multiaddr.s_addr = group;
    request.imr_address.s_addr = iface;
    request.imr_ifindex = 0;
    return SetSocketOption(fd, IPPROTO_IP, option, request);
}

}  // namespace

UdpSocket UdpSocket::Open() { return UdpSocket(UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))); }

bool UdpSocket::SetReuseAddress(bool on) { return SetSocketOption(Fd(), SOL_SOCKET, SO_REUSEADDR, int{on ? 1 : 0}); }

bool UdpSocket::Bind(std::uint16_t port, std::uint32_t address) {
    sockaddr_in a = ToSockaddr({address, port});
    return Valid() && ::bind(Fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

std::uint16_t UdpSocket::LocalPort() const {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (!Valid() || ::getsockname(Fd(), reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return FromSockaddr(a).port;
}

bool UdpSocket::SetMulticastAll(bool on) { return SetSocketOption(Fd(), IPPROTO_IP, IP_MULTICAST_ALL, int{on ? 1 : 0}); }

bool UdpSocket::Join(std::uint32_t group, std::uint32_t iface) {
    return Membership(Fd(), IP_ADD_MEMBERSHIP, group, iface);
}

bool UdpSocket::Leave(std::uint32_t group, std::uint32_t iface) {
    return Membership(Fd(), IP_DROP_MEMBERSHIP, group, iface);
}

bool UdpSocket::SetReceiveBuffer(int bytes) { return SetSocketOption(Fd(), SOL_SOCKET, SO_RCVBUF, bytes); }

bool UdpSocket::SetMulticastTtl(int ttl) { return SetSocketOption(Fd(), IPPROTO_IP, IP_MULTICAST_TTL, ttl); }

bool UdpSocket::SetMulticastLoop(bool on) {
    return SetSocketOption(Fd(), IPPROTO_IP, IP_MULTICAST_LOOP, static_cast<unsigned char>(on ? 1 : 0));
}

bool UdpSocket::SetMulticastInterface(std::uint32_t iface) {
    in_addr a{};
    a.s_addr = iface;
    return SetSocketOption(Fd(), IPPROTO_IP, IP_MULTICAST_IF, a);
}

bool UdpSocket::SetSendBuffer(int bytes) { return SetSocketOption(Fd(), SOL_SOCKET, SO_SNDBUF, bytes); }

SendResult UdpSocket::SendTo(std::span<const std::uint8_t> datagram, Endpoint to) {
    if (!Valid()) return SendResult::Failed;
    sockaddr_in a = ToSockaddr(to);
    for (;;) {
        ssize_t n = ::sendto(Fd(), datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&a), sizeof a);
        // A datagram is sent whole or not at all, so a short count is reported as Failed.
        if (n == static_cast<ssize_t>(datagram.size())) return SendResult::Sent;
        if (n >= 0) return SendResult::Failed;
        if (errno == EINTR) continue;
        // ENOBUFS is treated like EAGAIN and reported as Full, so a busy queue is not mistaken for
        // a broken socket.
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) ? SendResult::Full : SendResult::Failed;
    }
}

SendResult UdpSocket::SendTo(std::span<const std::uint8_t> datagram, Endpoint to, const Event* stop,
                             std::optional<Milliseconds> roomWait) {
    SendResult result = SendTo(datagram, to);
    if (result != SendResult::Full) return result;
    // There is only one wait. If the retry finds the queue full again, the second SendTo returns
    // Full.
    if (WaitSocket(Fd(), POLLOUT, stop, roomWait) != FdWait::Ready) return SendResult::Full;
    return SendTo(datagram, to);
}

std::optional<std::size_t> UdpSocket::TryReceive(std::span<std::uint8_t> buffer, Endpoint* from) {
    if (!Valid()) return std::nullopt;
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    for (;;) {
        // A datagram longer than the buffer is cut to fit, and n is the number of bytes stored.
        ssize_t n = ::recvfrom(Fd(), buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender),
                               &length);
        if (n < 0 && errno == EINTR) continue;
        // On failure, errno still holds recvfrom's error, which Receive inspects.
        if (n < 0) return std::nullopt;
        if (from) *from = FromSockaddr(sender);
        return static_cast<std::size_t>(n);
    }
}

Received UdpSocket::Receive(std::span<std::uint8_t> buffer, const Event& stop, std::optional<Milliseconds> timeout) {
    Received result;
    if (!Valid()) return result;
    // The deadline is fixed once. Each pass waits only for the time left, ending with a
    // zero-length poll.
    auto deadline = timeout ? std::optional(std::chrono::steady_clock::now() + *timeout) : std::nullopt;
    for (;;) {
        std::optional<Milliseconds> left;
        if (deadline) {
            left = std::chrono::duration_cast<Milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left->count() < 0) left = Milliseconds(0);
        }
        result.status = WaitSocket(Fd(), POLLIN, &stop, left);
        if (result.status != FdWait::Ready) return result;
        // Another reader may have taken the datagram: wait again.
        if (auto n = TryReceive(buffer, &result.from)) {
            result.length = *n;
            return result;
        }
        // Only an empty queue loops back to wait; any other receive error ends the call with
        // Error.
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            result.status = FdWait::Error;
            return result;
        }
    }
}

FdWait UdpSocket::WaitReadable(const Event* stop, std::optional<Milliseconds> timeout) const {
    if (!Valid()) return FdWait::Error;
    return WaitSocket(Fd(), POLLIN, stop, timeout);
}

UdpSocket OpenGroupReceiver(std::uint32_t group, std::uint16_t port, std::uint32_t iface, int receiveBuffer) {
    UdpSocket s = UdpSocket::Open();
    // Reuse is set before Bind so the station's receivers can share the port, and the group is
    // joined only after Bind succeeds.
    if (!s.SetReuseAddress(true) || !s.Bind(port) || !s.SetMulticastAll(false) || !s.Join(group, iface))
        return {};
    // A refused buffer size is ignored, and the socket keeps its default buffer.
    if (receiveBuffer > 0) (void)s.SetReceiveBuffer(receiveBuffer);
    return s;
}

UdpSocket OpenMulticastSender(int ttl, bool loopback, int sendBuffer) {
    UdpSocket s = UdpSocket::Open();
    // Bind(0) takes an ephemeral port. No multicast interface is set here, so the outgoing
    // interface stays the kernel's choice unless the caller sets one.
    if (!s.SetReuseAddress(true) || !s.Bind(0) || !s.SetMulticastTtl(ttl) || !s.SetMulticastLoop(loopback))
        return {};
    if (sendBuffer > 0) (void)s.SetSendBuffer(sendBuffer);
    return s;
}

}  // namespace net
