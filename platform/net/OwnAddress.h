// The station's own IPv4 address and name. The own address is the source
// address of the route to the multicast group that carries the caller's
// traffic (the interface it leaves from), not the address of the host name,
// which is often 127.0.1.1. Which group decides is the caller's choice.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Text.h"

namespace net {

// The own IPv4 address in network byte order: the source address of the
// route to group:port; without such a route (or for a malformed group) the
// first IPv4 address of an interface that is up and not loopback; else
// 127.0.0.1.
std::uint32_t GetLocalIPAddress(std::string_view group, std::uint16_t port);

// The first IPv4 address of an up, non-loopback interface, network order.
std::optional<std::uint32_t> FirstInterfaceAddress();

// The computer's name (gethostname).
std::string ComputerName();
WString ComputerNameW();

// Dotted text of an address in network order, and back (nothing when the
// text is not a dotted IPv4 address).
std::string AddressText(std::uint32_t networkOrder);
std::optional<std::uint32_t> ParseAddress(std::string_view dotted);

}  // namespace net
