#include "filters/common/CastRecvSocket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

bool CCastRecvSocket::Open(HWND /*ignored*/, const char* group, UINT port, int bigRcvBuf) {
    Close();
    if (!group || port > 65535) return false;
    ip_mreq membership{};
    if (::inet_pton(AF_INET, group, &membership.imr_multiaddr) != 1) return false;
    membership.imr_interface.s_addr = htonl(INADDR_ANY);

    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd_ < 0) return false;
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int zero = 0;
    ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
        Close();
        return false;
    }
    if (bigRcvBuf) {
        int size = 65536;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    port_ = port;
    open_ = true;
    return true;
}

void CCastRecvSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    open_ = false;
}

bool CCastRecvSocket::SetNonBlocking(bool on) {
    if (fd_ < 0) return false;
    int value = on ? 1 : 0;
    return ::ioctl(fd_, FIONBIO, &value) == 0;
}

long CCastRecvSocket::ReceiveFrom(std::span<std::uint8_t> buffer, sockaddr_in* from, socklen_t* fromLength) {
    if (fd_ < 0) return -1;
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (n < 0) return -1;
    if (from) *from = sender;
    if (fromLength) *fromLength = senderLength;
    return static_cast<long>(n);
}

bool CCastRecvSocket::WaitReadable(std::chrono::milliseconds timeout) const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & POLLIN);
}
