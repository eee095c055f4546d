// Socket options for class-room multicast. Addresses are IPv4 in network
// byte order; every function returns false when the option is refused.
#pragma once
#include <cstdint>

namespace net {

// With IP_MULTICAST_ALL off a socket hears only the groups it joined itself,
// not every group some socket of the host joined on its port.
bool SetMulticastAll(int fd, bool all);
// Joins or leaves group on the interface that has the address iface (the
// own address, see GetLocalIPAddress).
bool JoinGroup(int fd, std::uint32_t group, std::uint32_t iface);
bool LeaveGroup(int fd, std::uint32_t group, std::uint32_t iface);
// The interface multicast datagrams are sent from.
bool SetMulticastInterface(int fd, std::uint32_t iface);
bool SetMulticastTtl(int fd, int ttl);
// Whether this host's own sockets hear what this socket sends.
bool SetMulticastLoop(int fd, bool loop);
bool SetReuseAddress(int fd, bool reuse);
bool SetBufferSizes(int fd, int receiveBytes, int sendBytes);

// A UDP socket (close-on-exec) bound to port on every address, with address
// reuse so several stations' sockets share a port; -1 on failure.
int OpenMulticastReceiver(std::uint16_t port);
// Opens a receiver, turns IP_MULTICAST_ALL off and joins group on iface.
int OpenGroupReceiver(std::uint32_t group, std::uint16_t port, std::uint32_t iface);

}  // namespace net
