#include "station/protocol/SocketSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/base/Bytes.h"

bool InitWinsock() {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

void CleanupWinsock() {}

bool GetLocalComputerName(WString& name) {
    char host[256] = {};
    WString result;
    if (::gethostname(host, sizeof host - 1) == 0) result = FromUtf8(host);
    if (result.size() > 255) result.resize(255);
    name = result.empty() ? WString(u"Anonymous") : result;
    return true;
}

bool GetLocalIPAddress(std::uint32_t& address) { return GetLocalIPAddress(address, kDefaultRouteGroup); }

bool GetLocalIPAddress(std::uint32_t& address, std::string_view group) {
    std::uint32_t groupAddress = 0;
    if (!ParseIPv4(group, groupAddress)) return false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Connecting a datagram socket only looks up the route; nothing is sent.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    std::uint8_t bytes[4];
    StoreU32(bytes, groupAddress);
    std::memcpy(&to.sin_addr.s_addr, bytes, 4);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
              ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
              local.sin_addr.s_addr != htonl(INADDR_ANY);
    ::close(fd);
    if (!ok) return false;
    std::memcpy(bytes, &local.sin_addr.s_addr, 4);
    address = LoadU32(bytes);
    return true;
}

bool ParseIPv4(std::string_view text, std::uint32_t& address) {
    if (text.size() > 15) return false;
    char buffer[16] = {};
    std::memcpy(buffer, text.data(), text.size());
    in_addr a{};
    if (::inet_pton(AF_INET, buffer, &a) != 1) return false;
    std::uint8_t bytes[4];
    std::memcpy(bytes, &a.s_addr, 4);
    address = LoadU32(bytes);
    return true;
}

std::string FormatIPv4(std::uint32_t address) {
    std::uint8_t bytes[4];
    StoreU32(bytes, address);
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    std::memcpy(&a.s_addr, bytes, 4);
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}
