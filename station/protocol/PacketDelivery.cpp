/*
 * Filters one received datagram and hands it on. Deliver checks header and address, drops a
 * back-to-back repeat and stamps the socket's sender into the datagram. It then tries the owner's
 * direct handler before falling back to a synchronous window message. OwnerSlot runs each handler
 * call under its mutex, and Detach relies on that mutex to wait out a running call.
 */
#include "station/protocol/PacketDelivery.h"

#include "platform/base/Bytes.h"
#include "platform/win/Messages.h"

namespace classroom {

void OwnerSlot::Set(DirectHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

bool OwnerSlot::Call(const ClassPacket& packet, const std::atomic<bool>& detached) {
    std::lock_guard lock(mutex_);
    if (detached.load() || !handler_) return false;
    handler_(packet);
    return true;
}

void OwnerSlot::WaitIdle() { std::lock_guard lock(mutex_); }

PacketDelivery::PacketDelivery(HWND notifyWindow, std::uint32_t ownAddress, const DeliveryModes& modes,
                               std::shared_ptr<OwnerSlot> owner)
    : notify_(notifyWindow), ownAddress_(ownAddress), modes_(modes), owner_(std::move(owner)) {}

bool PacketDelivery::Deliver(std::span<std::uint8_t> datagram, std::uint32_t sender, const Event* cancel) {
    auto header = ParsePacketHeader(datagram);
    if (!header || !IsAddressedTo(*header, ownAddress_)) return false;
    {
        // Copies of one packet arrive back to back: drop a repeat of the last
        // accepted (sender, sequence).
        std::lock_guard lock(filterMutex_);
        // Only the last accepted pair is remembered, so a repeat is dropped only when no other
        // packet came in between. lastType_ likewise reflects accepted packets only.
        if (sender == lastSender_.load() && header->sequence == lastSequence_.load()) return false;
        lastSender_ = sender;
        lastSequence_ = header->sequence;
        lastType_ = header->type;
    }
    // The sender overwrites the slot inside the datagram itself, which is why Deliver takes a
    // writable span.
    StoreU32(datagram.data() + header->senderSlot, sender);

    ClassPacket packet;
    packet.type = header->type;
    packet.sender = sender;
    packet.sequence = header->sequence;
    packet.body = datagram.subspan(header->bodyOffset);

    // A Direct mode with no owner, an empty handler or a detached side falls through to the
    // message path below.
    if (modes_[static_cast<std::size_t>(packet.type)] == DeliveryMode::Direct && owner_ &&
        owner_->Call(packet, detached_))
        return true;
    // A detached side or a set cancel event returns false here, before any message is sent.
    if (detached_.load() || (cancel && cancel->IsSet())) return false;
    auto result = win::SendMessageEx(notify_, WM_LM_PACKET, static_cast<WPARAM>(packet.type),
                                     PacketToLParam(&packet), nullptr, cancel);
    return result == win::SendResult::Handled;
}

void PacketDelivery::Detach() {
    detached_ = true;
    // Taking the owner's mutex once waits out a call already running; any later Call sees
    // detached_ under that mutex and returns false.
    if (owner_) owner_->WaitIdle();
}

}  // namespace classroom
