// The receiving side's filter and delivery of one datagram: tag, length,
// address and duplicate checks, then hand-over to the notify window by a
// synchronous message or to the owner by a direct call. One object per open
// receiving side, shared by the socket and its receive thread, so that a
// receive thread left to finish on its own never touches a closed socket.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "platform/base/Event.h"
#include "platform/base/WinTypes.h"
#include "station/protocol/ClassPacket.h"

namespace classroom {

// How an accepted packet of one type reaches its handler.
enum class DeliveryMode {
    Message,  // WM_LM_PACKET by synchronous send to the notify window
    Direct,   // the owner's handler on the receive thread (Message without an owner)
};
using DeliveryModes = std::array<DeliveryMode, kPacketTypeCount>;

// The owner's handler of direct deliveries; runs on the receive thread and
// does its own locking.
using DirectHandler = std::function<void(const ClassPacket&)>;

// The owner of direct deliveries, shared between a socket and the delivery
// objects of its receiving sides.
class OwnerSlot {
public:
    void Set(DirectHandler handler);
    // Calls the handler unless detached or empty; false when it did not.
    bool Call(const ClassPacket& packet, const std::atomic<bool>& detached);
    // Returns once no call is running (waits for one in progress).
    void WaitIdle();

private:
    // Held during a call; recursive so that a handler may close its own socket.
    std::recursive_mutex mutex_;
    DirectHandler handler_;
};

class PacketDelivery {
public:
    PacketDelivery(HWND notifyWindow, std::uint32_t ownAddress, const DeliveryModes& modes,
                   std::shared_ptr<OwnerSlot> owner);

    // Examines the datagram (received from sender) and delivers it when it
    // passes the filters; writes the sender's address into the sender slot.
    // cancel, when set, abandons a pending synchronous send. True when the
    // packet was handed to a handler.
    bool Deliver(std::span<std::uint8_t> datagram, std::uint32_t sender, const Event* cancel = nullptr);

    // No owner call starts after this returns, and none is running.
    void Detach();

    std::uint32_t OwnAddress() const { return ownAddress_; }
    int LastType() const { return lastType_.load(); }
    std::uint32_t LastSender() const { return lastSender_.load(); }
    std::uint64_t LastSequence() const { return lastSequence_.load(); }

private:
    HWND notify_;
    std::uint32_t ownAddress_;
    DeliveryModes modes_;
    std::shared_ptr<OwnerSlot> owner_;
    std::atomic<bool> detached_{false};
    std::mutex filterMutex_;
    std::atomic<int> lastType_{-1};
    std::atomic<std::uint32_t> lastSender_{0};
    std::atomic<std::uint64_t> lastSequence_{0};
};

}  // namespace classroom
