#include "filters/common/CastSocket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "filters/common/CastPacketHeader.h"

namespace {

// How long Send waits for room in a full send queue before it drops the datagram.
constexpr int kSendWaitMs = 20;

}  // namespace

bool WinsockStartup() {
    int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    ::close(probe);
    return true;
}

void WinsockCleanup() {}

bool CCastSocket::CreateSendSocket(const char* group, UINT port, UINT ttl, int loop, int bigSndBuf) {
    Close();
    if (!group || port > 65535) return false;
    in_addr groupAddress{};
    if (::inet_pton(AF_INET, group, &groupAddress) != 1) return false;

    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        Close();
        return false;
    }
    const int ttlValue = static_cast<int>(ttl);
    ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttlValue, sizeof ttlValue);
    const int loopValue = loop ? 1 : 0;
    ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &loopValue, sizeof loopValue);
    if (bigSndBuf) {
        int size = 65536;
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    dest_ = {};
    dest_.sin_family = AF_INET;
    dest_.sin_addr = groupAddress;
    dest_.sin_port = htons(static_cast<std::uint16_t>(port));
    return true;
}

bool CCastSocket::Send(std::span<const std::uint8_t> datagram) {
    if (datagram.size() > kCastMaxDatagram || fd_ < 0) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ssize_t sent = ::sendto(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&dest_), sizeof dest_);
        if (sent >= 0) return true;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, kSendWaitMs) <= 0) return false;
    }
    return false;
}

bool CCastSocket::Send(const unsigned char* data, int length) {
    if (!data || length < 0) return false;
    return Send(std::span<const std::uint8_t>(data, static_cast<std::size_t>(length)));
}

void CCastSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
