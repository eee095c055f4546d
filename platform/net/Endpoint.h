// An IPv4 address and port. The address stays in network byte order (as in
// sockaddr_in), the port is in host order.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr_in;

namespace net {

struct Endpoint {
    std::uint32_t address = 0;  // network order
    std::uint16_t port = 0;     // host order
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

sockaddr_in ToSockaddr(Endpoint endpoint);
Endpoint FromSockaddr(const sockaddr_in& address);

// "a.b.c.d:port"; nothing when either part is malformed.
std::optional<Endpoint> ParseEndpoint(std::string_view text);
std::string EndpointText(Endpoint endpoint);

}  // namespace net
