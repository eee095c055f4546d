/*
 * Adapts the platform UDP socket into the receivers' multicast socket. Open parses the group and
 * opens a receiver joined to it; ReceiveFrom and WaitReadable poll that socket.
 */
#include "filters/common/CastRecvSocket.h"

#include "platform/net/OwnAddress.h"

bool CCastRecvSocket::Open(HWND /*ignored*/, const char* group, UINT port, int bigRcvBuf) {
    // Closing first means a failed reopen leaves the object closed instead of still on the old
    // group.
    Close();
    // A port above 65535 is refused, because the cast below would cut it to 16 bits.
    if (!group || port > 65535) return false;
    auto groupAddress = net::ParseAddress(group);
    if (!groupAddress) return false;
    socket_ = net::OpenGroupReceiver(*groupAddress, static_cast<std::uint16_t>(port), 0, bigRcvBuf ? 65536 : 0);
    if (!socket_.Valid()) return false;
    port_ = port;
    return true;
}

void CCastRecvSocket::Close() { socket_.Close(); }

bool CCastRecvSocket::SetNonBlocking(bool /*on*/) { return socket_.Valid(); }

long CCastRecvSocket::ReceiveFrom(std::span<std::uint8_t> buffer, sockaddr_in* from, socklen_t* fromLength) {
    net::Endpoint sender;
    auto n = socket_.TryReceive(buffer, &sender);
    // An empty result covers both nothing queued and an error; callers see -1 either way.
    if (!n) return -1;
    if (from) *from = net::ToSockaddr(sender);
    if (fromLength) *fromLength = sizeof(sockaddr_in);
    return static_cast<long>(*n);
}

bool CCastRecvSocket::WaitReadable(std::chrono::milliseconds timeout) const {
    return socket_.WaitReadable(nullptr, timeout) == FdWait::Ready;
}
