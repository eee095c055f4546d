#include "station/protocol/CMultiCastSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/Bytes.h"
#include "platform/base/DebugLog.h"
#include "platform/base/Thread.h"
#include "station/protocol/SocketSupport.h"

using namespace classroom;

namespace {

constexpr int kSendBufferBytes = 32768;
constexpr int kReceiveBufferBytes = 65536;
constexpr Milliseconds kCloseGrace{200};
constexpr Milliseconds kRetryPause{10};

in_addr ToInAddr(std::uint32_t address) {
    std::uint8_t bytes[4];
    StoreU32(bytes, address);
    in_addr a{};
    std::memcpy(&a.s_addr, bytes, 4);
    return a;
}

std::uint32_t FromInAddr(in_addr a) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &a.s_addr, 4);
    return LoadU32(bytes);
}

void SetIntOption(int fd, int level, int name, int value) {
    (void)setsockopt(fd, level, name, &value, sizeof value);
}

}  // namespace

// One open receiving side: socket, buffer and delivery, owned together by
// the socket object and its receive thread.
struct CMultiCastSocket::Receiver {
    Receiver(int socketFd, HWND notify, std::uint32_t own, const DeliveryModes& modes,
             std::shared_ptr<OwnerSlot> owner)
        : fd(socketFd), buffer(kPacketBufferSize), delivery(notify, own, modes, std::move(owner)) {}
    ~Receiver() {
        if (fd >= 0) ::close(fd);
    }

    int fd;
    ip_mreqn membership{};
    std::vector<std::uint8_t> buffer;
    PacketDelivery delivery;
};

CMultiCastSocket::CMultiCastSocket() : owner_(std::make_shared<OwnerSlot>()) {}

CMultiCastSocket::~CMultiCastSocket() { Close(); }

bool CMultiCastSocket::CreateSender(std::string_view group, std::uint16_t port, int ttl, int loopback,
                                    bool bigBuffer) {
    CloseSender();
    std::uint32_t groupAddress = 0;
    if (!ParseIPv4(group, groupAddress)) return false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        ::close(fd);
        return false;
    }
    SetIntOption(fd, IPPROTO_IP, IP_MULTICAST_TTL, ttl);
    SetIntOption(fd, IPPROTO_IP, IP_MULTICAST_LOOP, loopback != 0 ? 1 : 0);
    if (bigBuffer) SetIntOption(fd, SOL_SOCKET, SO_SNDBUF, kSendBufferBytes);

    std::lock_guard lock(mutex_);
    sendFd_ = fd;
    groupAddress_ = groupAddress;
    groupPort_ = htons(port);
    sendSequence_ = 1;
    sendBuffer_.assign(kPacketBufferSize, 0);
    sendLength_ = 0;
    packetInvalid_ = true;  // nothing to send before BeginPacket
    return true;
}

void CMultiCastSocket::CloseSender() {
    std::lock_guard lock(mutex_);
    if (sendFd_ >= 0) ::close(sendFd_);
    sendFd_ = -1;
    sendBuffer_.clear();
    sendBuffer_.shrink_to_fit();
    sendLength_ = 0;
    packetInvalid_ = true;
}

bool CMultiCastSocket::CreateReceiver(HWND notifyWindow, std::string_view group, std::uint16_t port,
                                      bool bigBuffer) {
    CloseReceiver();
    std::uint32_t groupAddress = 0;
    if (!ParseIPv4(group, groupAddress)) return false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return false;
    }
    // Hear only the groups this socket joined, not every group of the port.
    SetIntOption(fd, IPPROTO_IP, IP_MULTICAST_ALL, 0);
    ip_mreqn membership{};
    membership.imr_multiaddr = ToInAddr(groupAddress);
    membership.imr_address.s_addr = htonl(INADDR_ANY);
    membership.imr_ifindex = 0;  // the interface of the route to the group
    if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
        DebugLogf("net", "join %.*s failed: %s", static_cast<int>(group.size()), group.data(), std::strerror(errno));
        ::close(fd);
        return false;
    }
    if (bigBuffer) SetIntOption(fd, SOL_SOCKET, SO_RCVBUF, kReceiveBufferBytes);

    std::uint32_t own = 0;
    (void)GetLocalIPAddress(own, group);
    auto rx = std::make_shared<Receiver>(fd, notifyWindow, own, Modes(), owner_);
    rx->membership = membership;
    auto thread = std::make_unique<StoppableThread>();
    thread->Start([rx](const Event& stop) { ReceiveLoop(rx, stop); });

    std::lock_guard lock(mutex_);
    receiver_ = std::move(rx);
    thread_ = std::move(thread);
    ownAddress_ = own;
    return true;
}

void CMultiCastSocket::CloseReceiver() {
    std::shared_ptr<Receiver> rx;
    std::unique_ptr<StoppableThread> thread;
    {
        std::lock_guard lock(mutex_);
        rx = std::move(receiver_);
        thread = std::move(thread_);
        copyBuffers_ = 0;
        if (rx) {
            lastType_ = rx->delivery.LastType();
            lastSender_ = rx->delivery.LastSender();
            lastSequence_ = rx->delivery.LastSequence();
        }
    }
    if (!rx) return;
    // The stop event wakes the poll and cancels a delivery not yet handled;
    // after Detach no owner call runs.
    if (thread) thread->RequestStop();
    rx->delivery.Detach();
    if (thread && !thread->Join(kCloseGrace)) {
        // Still inside a delivery the main thread is handling: let it finish
        // on its own (it owns rx) and leave the group now.
        (void)::setsockopt(rx->fd, IPPROTO_IP, IP_DROP_MEMBERSHIP, &rx->membership, sizeof rx->membership);
        thread->Abandon();
        DebugLog("net", "receive thread left to finish on its own");
    }
}

void CMultiCastSocket::Close() {
    CloseSender();
    CloseReceiver();
}

void CMultiCastSocket::EnableCopyBuffer(int type) {
    if (type < 0 || type >= kPacketTypeCount) return;
    std::lock_guard lock(mutex_);
    copyBuffers_ |= 1u << type;
}

bool CMultiCastSocket::HasCopyBuffer(int type) const {
    if (type < 0 || type >= kPacketTypeCount) return false;
    std::lock_guard lock(mutex_);
    return (copyBuffers_ >> type) & 1u;
}

void CMultiCastSocket::SetOwner(DirectHandler handler) { owner_->Set(std::move(handler)); }

void CMultiCastSocket::BeginPacket(int type) {
    if (sendBuffer_.size() != kPacketBufferSize || type < 0 || type >= kPacketTypeCount) {
        packetInvalid_ = true;
        sendLength_ = 0;
        return;
    }
    std::fill(sendBuffer_.begin(), sendBuffer_.end(), std::uint8_t{0});
    auto tag = PacketTag(type);
    std::copy(tag.begin(), tag.end(), sendBuffer_.begin());
    StoreU64(sendBuffer_.data() + 8, sendSequence_++);
    // destination count 0 and sender slot 0 are already zero
    sendLength_ = kHeaderSize;
    packetInvalid_ = false;
}

void CMultiCastSocket::SetTargets(std::span<const std::uint32_t> targets) {
    if (targets.empty() || packetInvalid_) return;
    // Only right after BeginPacket: later the body would be overwritten.
    if (sendLength_ != kHeaderSize || targets.size() > kMaxTargets) {
        packetInvalid_ = true;
        return;
    }
    sendLength_ = 16;
    PutUInt(static_cast<std::uint32_t>(targets.size()));
    for (std::uint32_t a : targets) PutUInt(a);
    PutUInt(0);
}

void CMultiCastSocket::PutHeaderPair(std::uint32_t a, std::uint32_t b) {
    PutUInt(a);
    PutUInt(b);
}

void CMultiCastSocket::PutInt(std::int32_t v) { PutUInt(static_cast<std::uint32_t>(v)); }

void CMultiCastSocket::PutUInt(std::uint32_t v) {
    std::uint8_t bytes[4];
    StoreU32(bytes, v);
    PutBytes(bytes);
}

void CMultiCastSocket::PutByte(std::uint8_t v) { PutBytes(std::span(&v, 1)); }

void CMultiCastSocket::PutBytes(std::span<const std::uint8_t> bytes) {
    if (packetInvalid_) return;
    if (bytes.size() > sendBuffer_.size() - sendLength_) {
        packetInvalid_ = true;
        return;
    }
    std::copy(bytes.begin(), bytes.end(), sendBuffer_.begin() + static_cast<std::ptrdiff_t>(sendLength_));
    sendLength_ += bytes.size();
}

void CMultiCastSocket::SendPacket(int copies) {
    if (packetInvalid_) return;
    for (int i = 0; i < copies; ++i) Send(PacketBytes());
}

bool CMultiCastSocket::Send(std::span<const std::uint8_t> datagram) {
    if (datagram.size() > kMaxDatagram) return false;
    std::lock_guard lock(mutex_);
    if (sendFd_ < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = ToInAddr(groupAddress_);
    to.sin_port = groupPort_;
    ssize_t n = ::sendto(sendFd_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return n == static_cast<ssize_t>(datagram.size());
}

void CMultiCastSocket::Send(const OutPacket& packet) {
    BeginPacket(packet.type);
    SetTargets(packet.targets);
    PutBytes(packet.body);
    SendPacket(packet.copies);
}

std::span<const std::uint8_t> CMultiCastSocket::PacketBytes() const {
    if (packetInvalid_) return {};
    return std::span(sendBuffer_).first(sendLength_);
}

bool CMultiCastSocket::Deliver(std::span<std::uint8_t> datagram, std::uint32_t sender) {
    std::shared_ptr<Receiver> rx;
    {
        std::lock_guard lock(mutex_);
        rx = receiver_;
    }
    return rx && rx->delivery.Deliver(datagram, sender);
}

bool CMultiCastSocket::IsSenderOpen() const {
    std::lock_guard lock(mutex_);
    return sendFd_ >= 0;
}

bool CMultiCastSocket::IsReceiverOpen() const {
    std::lock_guard lock(mutex_);
    return receiver_ != nullptr;
}

std::uint32_t CMultiCastSocket::OwnAddress() const {
    std::lock_guard lock(mutex_);
    return ownAddress_;
}

std::uint64_t CMultiCastSocket::Sequence() const {
    std::lock_guard lock(mutex_);
    if (sendFd_ >= 0) return sendSequence_;
    return receiver_ ? receiver_->delivery.LastSequence() : lastSequence_;
}

int CMultiCastSocket::LastType() const {
    std::lock_guard lock(mutex_);
    return receiver_ ? receiver_->delivery.LastType() : lastType_;
}

std::uint32_t CMultiCastSocket::LastSender() const {
    std::lock_guard lock(mutex_);
    return receiver_ ? receiver_->delivery.LastSender() : lastSender_;
}

DeliveryModes CMultiCastSocket::Modes() const {
    DeliveryModes modes;
    modes.fill(DeliveryMode::Message);
    return modes;
}

// Waits for a datagram or the stop event; every accepted datagram is
// delivered before the next one is read.
void CMultiCastSocket::ReceiveLoop(const std::shared_ptr<Receiver>& rx, const Event& stop) {
    while (!stop.IsSet()) {
        FdWait wait = WaitFdOrStop(rx->fd, POLLIN, stop);
        if (wait == FdWait::Stopped) break;
        if (wait != FdWait::Ready) {
            (void)stop.Wait(kRetryPause);
            continue;
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n = ::recvfrom(rx->fd, rx->buffer.data(), rx->buffer.size(), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) (void)stop.Wait(kRetryPause);
            continue;
        }
        if (n == 0 || stop.IsSet()) continue;
        rx->delivery.Deliver(std::span(rx->buffer).first(static_cast<std::size_t>(n)), FromInAddr(from.sin_addr),
                             &stop);
    }
}
