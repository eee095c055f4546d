/*
 * Finds this host's IPv4 address and name, and converts addresses to and from dotted text.
 * GetLocalIPAddress tries three sources in order. First is the source address the kernel's routing
 * picks for the group (RouteSource). Next is the first up, non-loopback interface address from
 * getifaddrs, and last is 127.0.0.1. Every address returned is in network byte order.
 */
#include "OwnAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>

#include "platform/base/UniqueFd.h"

namespace net {

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;  // host order

bool IsLoopback(std::uint32_t networkOrder) { return (ntohl(networkOrder) >> 24) == 127; }

// Source address the kernel picks for datagrams to group:port.
std::optional<std::uint32_t> RouteSource(std::uint32_t group, std::uint16_t port) {
    UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd) return std::nullopt;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = group;
    std::optional<std::uint32_t> source;
    // Connecting a datagram socket only looks up the route; nothing is sent.
    if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        sockaddr_in local{};
        socklen_t len = sizeof local;
        // A zero source address means the route gave no local address, so it is treated as not
        // found.
        if (getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_addr.s_addr != 0)
            source = local.sin_addr.s_addr;
    }
    return source;
}

}  // namespace

std::optional<std::uint32_t> FirstInterfaceAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::optional<std::uint32_t> found;
    // The loop stops at the first match, and freeifaddrs runs after it whether or not anything was
    // found.
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        std::uint32_t address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        if (address != 0 && !IsLoopback(address)) found = address;
    }
    freeifaddrs(list);
    return found;
}

std::uint32_t GetLocalIPAddress(std::string_view group, std::uint16_t port) {
    if (auto g = ParseAddress(group)) {
        if (auto source = RouteSource(*g, port)) return *source;
    }
    if (auto first = FirstInterfaceAddress()) return *first;
    // kLoopback is in host order, so htonl makes it match the network-order results above.
    return htonl(kLoopback);
}

std::string ComputerName() {
    char name[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the buffer size keeps the zeroed last byte as a terminator, even
    // when the name is cut short.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

WString ComputerNameW() { return FromUtf8(ComputerName()); }

std::string AddressText(std::uint32_t networkOrder) {
    in_addr a{};
    a.s_addr = networkOrder;
    char text[INET_ADDRSTRLEN] = {};
    // If inet_ntop fails, the zeroed buffer gives an empty string.
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::optional<std::uint32_t> ParseAddress(std::string_view dotted) {
    // The text is copied because inet_pton needs a NUL-terminated string, and a string_view need
    // not be one.
    std::string text(dotted);
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
    return a.s_addr;
}

}  // namespace net
