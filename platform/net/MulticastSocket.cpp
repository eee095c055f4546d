/*
 * Sets IPv4 multicast and socket-level options on raw descriptors the caller owns, each as one
 * setsockopt call through SetOption, and opens receivers with them. OpenGroupReceiver builds on
 * OpenMulticastReceiver: it binds a reusable UDP socket to the port, then turns IP_MULTICAST_ALL
 * off and joins the group. A failed step closes the descriptor, so the caller gets either a ready
 * socket or -1.
 */
#include "MulticastSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

namespace {

template <typename T>
bool SetOption(int fd, int level, int name, const T& value) {
    // The option length is the size of the argument's type, so each caller passes the type the
    // option expects: int for most options, in_addr for IP_MULTICAST_IF and unsigned char for
    // IP_MULTICAST_LOOP.
    return setsockopt(fd, level, name, &value, sizeof value) == 0;
}

bool Membership(int fd, int option, std::uint32_t group, std::uint32_t iface) {
    // ip_mreq names the interface by its address, not by its index.
    ip_mreq request{};
    request.imr_multiaddr.s_addr = group;
    request.imr_interface.s_addr = iface;
    return SetOption(fd, IPPROTO_IP, option, request);
}

}  // namespace

bool SetMulticastAll(int fd, bool all) { return SetOption(fd, IPPROTO_IP, IP_MULTICAST_ALL, int{all ? 1 : 0}); }

bool JoinGroup(int fd, std::uint32_t group, std::uint32_t iface) {
    return Membership(fd, IP_ADD_MEMBERSHIP, group, iface);
}

bool LeaveGroup(int fd, std::uint32_t group, std::uint32_t iface) {
    return Membership(fd, IP_DROP_MEMBERSHIP, group, iface);
}

bool SetMulticastInterface(int fd, std::uint32_t iface) {
    in_addr a{};
    a.s_addr = iface;
    return SetOption(fd, IPPROTO_IP, IP_MULTICAST_IF, a);
}

bool SetMulticastTtl(int fd, int ttl) { return SetOption(fd, IPPROTO_IP, IP_MULTICAST_TTL, ttl); }

bool SetMulticastLoop(int fd, bool loop) {
    return SetOption(fd, IPPROTO_IP, IP_MULTICAST_LOOP, static_cast<unsigned char>(loop ? 1 : 0));
}

bool SetReuseAddress(int fd, bool reuse) { return SetOption(fd, SOL_SOCKET, SO_REUSEADDR, int{reuse ? 1 : 0}); }

bool SetBufferSizes(int fd, int receiveBytes, int sendBytes) {
    // The && stops early: when the receive size is refused, the send size is never set.
    return SetOption(fd, SOL_SOCKET, SO_RCVBUF, receiveBytes) && SetOption(fd, SOL_SOCKET, SO_SNDBUF, sendBytes);
}

int OpenMulticastReceiver(std::uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // Reuse is set before bind so that other sockets that also set it can bind the same port.
    if (!SetReuseAddress(fd, true) || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int OpenGroupReceiver(std::uint32_t group, std::uint16_t port, std::uint32_t iface) {
    int fd = OpenMulticastReceiver(port);
    if (fd < 0) return -1;
    if (!SetMulticastAll(fd, false) || !JoinGroup(fd, group, iface)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace net
