/*
 * Opens the senders' multicast socket and sends whole datagrams to the group fixed at creation,
 * counting those refused by a full send queue. WinsockStartup only reports whether a socket can be
 * opened.
 */
#include "filters/common/CastSocket.h"

#include <netinet/in.h>

#include "filters/common/CastPacketHeader.h"
#include "platform/net/OwnAddress.h"

bool WinsockStartup() { return net::UdpSocket::Open().Valid(); }

void WinsockCleanup() {}

bool CCastSocket::CreateSendSocket(const char* group, UINT port, UINT ttl, int loop, int bigSndBuf) {
    Close();
    if (!group || port > 65535) return false;
    auto groupAddress = net::ParseAddress(group);
    if (!groupAddress) return false;
    // A zero bigSndBuf passes 0 as the buffer size.
    socket_ = net::OpenMulticastSender(static_cast<int>(ttl), loop != 0, bigSndBuf ? 65536 : 0);
    if (!socket_.Valid()) return false;
    dest_ = {*groupAddress, static_cast<std::uint16_t>(port)};
    // The counter restarts with each socket, so DroppedCount covers only the current one.
    dropped_ = 0;
    return true;
}

bool CCastSocket::Send(std::span<const std::uint8_t> datagram) {
    // A 64513-byte datagram is refused here and not counted as dropped.
    if (datagram.size() > kCastMaxDatagram || !socket_.Valid()) return false;
    net::SendResult result = socket_.SendTo(datagram, dest_);
    // Only a full queue is counted; any other failure just returns false.
    if (result == net::SendResult::Full) dropped_.fetch_add(1, std::memory_order_relaxed);
    return result == net::SendResult::Sent;
}

bool CCastSocket::Send(const unsigned char* data, int length) {
    // A negative length is refused before the span is built, since it would turn into a huge size.
    if (!data || length < 0) return false;
    return Send(std::span<const std::uint8_t>(data, static_cast<std::size_t>(length)));
}

void CCastSocket::Close() { socket_.Close(); }

std::uint32_t CCastSocket::DestinationAddress() const { return dest_.address; }

// dest_ keeps the port in host order; 2361 (0x0939) is returned as 0x3909 on a little-endian host.
std::uint16_t CCastSocket::DestinationPort() const { return htons(dest_.port); }
