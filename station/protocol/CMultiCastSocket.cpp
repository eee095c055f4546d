/*
 * Sends and receives classroom datagrams on a multicast group. The send side builds one packet at
 * a time in sendBuffer_: BeginPacket writes the tag and sequence, SetTargets may add a destination
 * list, the Put calls append the body, and SendPacket sends it. Any overflow or out-of-order step
 * sets packetInvalid_, and that packet is then silently not sent. The receive side runs
 * ReceiveLoop on its own thread over a shared Receiver, and PacketDelivery picks a direct call or
 * a window message for each type from Modes(). mutex_ guards the sockets and the remembered state;
 * the packet-building calls take no lock.
 */
#include "station/protocol/CMultiCastSocket.h"

#include <cerrno>
#include <cstring>

#include "platform/base/Bytes.h"
#include "platform/base/DebugLog.h"
#include "platform/base/Thread.h"
#include "station/protocol/SocketSupport.h"

using namespace classroom;

namespace {

// Used only when bigBuffer is set; otherwise 0 is passed.
constexpr int kSendBufferBytes = 32768;
constexpr int kReceiveBufferBytes = 65536;
// How long CloseReceiver waits for the receive thread before it abandons the thread.
constexpr Milliseconds kCloseGrace{200};
constexpr Milliseconds kRetryPause{10};
// How long a send waits for room in a full socket queue before it drops.
constexpr Milliseconds kSendRoomWait{1000};

// The channel keeps addresses as u32 whose little-endian bytes are the
// network-order octets; the socket layer keeps the raw s_addr.
std::uint32_t ToSocketAddress(std::uint32_t address) {
    // Going through a byte array instead of a cast puts the channel's byte order into memory on
    // any host; FromSocketAddress is the exact inverse.
    std::uint8_t bytes[4];
    StoreU32(bytes, address);
    std::uint32_t raw;
    std::memcpy(&raw, bytes, 4);
    return raw;
}

std::uint32_t FromSocketAddress(std::uint32_t raw) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &raw, 4);
    return LoadU32(bytes);
}

}  // namespace

// One open receiving side: socket, buffer and delivery, owned together by
// the socket object and its receive thread.
struct CMultiCastSocket::Receiver {
    // Shared by the socket object and the receive thread's lambda; buffer is reused for every
    // datagram.
    Receiver(net::UdpSocket s, std::uint32_t joined, HWND notify, std::uint32_t own, const DeliveryModes& modes,
             std::shared_ptr<OwnerSlot> owner)
        : socket(std::move(s)), group(joined), buffer(kPacketBufferSize),
          delivery(notify, own, modes, std::move(owner)) {}

    net::UdpSocket socket;
    std::uint32_t group;  // network order
    std::vector<std::uint8_t> buffer;
    PacketDelivery delivery;
};

CMultiCastSocket::CMultiCastSocket() : owner_(std::make_shared<OwnerSlot>()) {}

CMultiCastSocket::~CMultiCastSocket() { Close(); }

bool CMultiCastSocket::CreateSender(std::string_view group, std::uint16_t port, int ttl, int loopback,
                                    bool bigBuffer) {
    // Re-creating replaces any earlier sender.
    CloseSender();
    std::uint32_t groupAddress = 0;
    if (!ParseIPv4(group, groupAddress)) return false;
    net::UdpSocket s = net::OpenMulticastSender(ttl, loopback != 0, bigBuffer ? kSendBufferBytes : 0);
    if (!s.Valid()) return false;

    std::lock_guard lock(mutex_);
    sender_ = std::move(s);
    destination_ = {ToSocketAddress(groupAddress), port};
    // The sequence restarts at 1 on each CreateSender, and each BeginPacket uses up one number.
    sendSequence_ = 1;
    sendBuffer_.assign(kPacketBufferSize, 0);
    sendLength_ = 0;
    packetInvalid_ = true;  // nothing to send before BeginPacket
    return true;
}

void CMultiCastSocket::CloseSender() {
    std::lock_guard lock(mutex_);
    sender_.Close();
    sendBuffer_.clear();
    // With the buffer released, BeginPacket refuses every packet until CreateSender allocates it
    // again.
    sendBuffer_.shrink_to_fit();
    sendLength_ = 0;
    packetInvalid_ = true;
}

bool CMultiCastSocket::CreateReceiver(HWND notifyWindow, std::string_view group, std::uint16_t port,
                                      bool bigBuffer) {
    // Closes any earlier receiver, and joins its thread, before joining the new group.
    CloseReceiver();
    std::uint32_t groupAddress = 0;
    if (!ParseIPv4(group, groupAddress)) return false;
    const std::uint32_t joined = ToSocketAddress(groupAddress);
    net::UdpSocket s = net::OpenGroupReceiver(joined, port, 0, bigBuffer ? kReceiveBufferBytes : 0);
    if (!s.Valid()) {
        DebugLogf("net", "join %.*s failed: %s", static_cast<int>(group.size()), group.data(), std::strerror(errno));
        return false;
    }

    std::uint32_t own = 0;
    (void)GetLocalIPAddress(own);
    auto rx = std::make_shared<Receiver>(std::move(s), joined, notifyWindow, own, Modes(), owner_);
    auto thread = std::make_unique<StoppableThread>();
    // The lambda captures rx by value, so the thread keeps the Receiver alive even after this
    // object lets go of it.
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
        // Taken out under the lock, so Deliver and the getters stop seeing the receiver, and the
        // wait for the thread never holds mutex_.
        rx = std::move(receiver_);
        thread = std::move(thread_);
        copyBuffers_ = 0;
        if (rx) {
            // Saved so that LastType, LastSender and Sequence still answer after the receiver is
            // closed.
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
        (void)rx->socket.Leave(rx->group);
        // The abandoned thread still owns rx through its capture, so the socket and buffer outlive
        // it.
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
    // Refuses when there is no send buffer (before CreateSender or after CloseSender) or the type
    // is out of range; the packet stays invalid until a valid BeginPacket.
    if (sendBuffer_.size() != kPacketBufferSize || type < 0 || type >= kPacketTypeCount) {
        packetInvalid_ = true;
        sendLength_ = 0;
        return;
    }
    std::fill(sendBuffer_.begin(), sendBuffer_.end(), std::uint8_t{0});
    auto tag = PacketTag(type);
    std::copy(tag.begin(), tag.end(), sendBuffer_.begin());
    // The tag goes at the start and the 64-bit sequence at byte 8; the rest of the header stays
    // zero from the fill.
    StoreU64(sendBuffer_.data() + 8, sendSequence_++);
    // destination count 0 and sender slot 0 are already zero
    sendLength_ = kHeaderSize;
    packetInvalid_ = false;
}

void CMultiCastSocket::SetTargets(std::span<const std::uint32_t> targets) {
    // With no targets, the zeroed destination count of the header stands.
    if (targets.empty() || packetInvalid_) return;
    // Only right after BeginPacket: later the body would be overwritten.
    if (sendLength_ != kHeaderSize || targets.size() > kMaxTargets) {
        packetInvalid_ = true;
        return;
    }
    // Writes the count at byte 16, then each target, then a trailing 0; for two targets
    // sendLength_ ends at 16 + 4·4 = 32.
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
    // Comparing against the remaining room avoids overflowing sendLength_ + size; a refused write
    // invalidates the whole packet.
    if (bytes.size() > sendBuffer_.size() - sendLength_) {
        packetInvalid_ = true;
        return;
    }
    std::copy(bytes.begin(), bytes.end(), sendBuffer_.begin() + static_cast<std::ptrdiff_t>(sendLength_));
    sendLength_ += bytes.size();
}

void CMultiCastSocket::SendPacket(int copies) {
    if (packetInvalid_) return;
    // Every copy carries the same bytes and sequence, and the send results are ignored.
    for (int i = 0; i < copies; ++i) Send(PacketBytes());
}

bool CMultiCastSocket::Send(std::span<const std::uint8_t> datagram) {
    // An oversized datagram is refused before the lock is taken.
    if (datagram.size() > kMaxDatagram) return false;
    std::lock_guard lock(mutex_);
    if (!sender_.Valid()) return false;
    // Waits at most kSendRoomWait for queue room; any result other than Sent counts as a failure.
    return sender_.SendTo(datagram, destination_, nullptr, kSendRoomWait) == net::SendResult::Sent;
}

void CMultiCastSocket::Send(const OutPacket& packet) {
    // Runs the whole build in order; a failure at any step leaves nothing sent.
    BeginPacket(packet.type);
    SetTargets(packet.targets);
    PutBytes(packet.body);
    SendPacket(packet.copies);
}

std::span<const std::uint8_t> CMultiCastSocket::PacketBytes() const {
    if (packetInvalid_) return {};
    return std::span(sendBuffer_).first(sendLength_);
}

// Copies the receiver pointer under the lock, so a concurrent CloseReceiver cannot free the
// Receiver during this delivery.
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
    return sender_.Valid();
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
    if (sender_.Valid()) return sendSequence_;
    // Gives the next send sequence while a sender is open, otherwise the last received sequence,
    // live or saved at close.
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
    // In the base class every type goes by window message; subclasses change single types.
    modes.fill(DeliveryMode::Message);
    return modes;
}

// Waits for a datagram or the stop event; every accepted datagram is
// delivered before the next one is read.
void CMultiCastSocket::ReceiveLoop(const std::shared_ptr<Receiver>& rx, const Event& stop) {
    while (!stop.IsSet()) {
        net::Received got = rx->socket.Receive(rx->buffer, stop);
        // Stopped ends the loop; any other non-Ready status waits 10 ms on the stop event, so a
        // lasting error does not spin and a stop still cuts the pause short.
        if (got.status == FdWait::Stopped) break;
        if (got.status != FdWait::Ready) {
            (void)stop.Wait(kRetryPause);
            continue;
        }
        // Skips empty datagrams, and checks stop again so nothing is delivered once a stop is
        // requested.
        if (got.length == 0 || stop.IsSet()) continue;
        // The stop event is passed so that a delivery not yet handled can be cancelled.
        rx->delivery.Deliver(std::span(rx->buffer).first(got.length), FromSocketAddress(got.from.address), &stop);
    }
}
