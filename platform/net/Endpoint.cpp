/*
 * Converts between Endpoint values, sockaddr_in and "address:port" text. The address is copied
 * into s_addr without byte swapping, so it is kept in network order, while the port is converted
 * with htons and ntohs and kept in host order.
 */
#include "platform/net/Endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>

#include "platform/net/OwnAddress.h"

namespace net {

sockaddr_in ToSockaddr(Endpoint endpoint) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = endpoint.address;
    a.sin_port = htons(endpoint.port);
    return a;
}

Endpoint FromSockaddr(const sockaddr_in& address) { return {address.sin_addr.s_addr, ntohs(address.sin_port)}; }

// The address ends at the last colon. The port must be nonempty, made only of decimal digits with
// nothing after them, and at most 65535, so ":70000", ":+80" and a trailing ":" all fail.
std::optional<Endpoint> ParseEndpoint(std::string_view text) {
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto address = ParseAddress(text.substr(0, colon));
    std::string_view portText = text.substr(colon + 1);
    unsigned port = 0;
    auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (!address || portText.empty() || error != std::errc{} || end != portText.data() + portText.size() ||
        port > 65535)
        return std::nullopt;
    return Endpoint{*address, static_cast<std::uint16_t>(port)};
}

std::string EndpointText(Endpoint endpoint) { return AddressText(endpoint.address) + ":" + std::to_string(endpoint.port); }

}  // namespace net
