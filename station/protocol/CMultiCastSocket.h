// One UDP multicast channel of the class-room: a sending side that frames
// packets in its 65,536-byte packet buffer and sends them to one group and
// port, and a receiving side joined to one group and port whose receive
// thread filters every datagram and delivers it (PacketDelivery).
//
// Building a packet: BeginPacket(type), optionally SetTargets(list),
// PutHeaderPair(magic, 0), the body with PutInt/PutByte/PutBytes, then
// SendPacket(copies); or Send(OutPacket) for a packet built by the packet
// functions. The sending operations are used by one thread at a time.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/Event.h"
#include "platform/base/WinTypes.h"
#include "platform/net/UdpSocket.h"
#include "station/protocol/ClassPacket.h"
#include "station/protocol/OutPacket.h"
#include "station/protocol/PacketDelivery.h"

class StoppableThread;

class CMultiCastSocket {
public:
    CMultiCastSocket();
    virtual ~CMultiCastSocket();  // Close()
    CMultiCastSocket(const CMultiCastSocket&) = delete;
    CMultiCastSocket& operator=(const CMultiCastSocket&) = delete;

    // Sending side: socket with ttl and loopback, destination group:port,
    // sequence 1, a fresh packet buffer. bigBuffer: 32,768-byte socket buffer.
    bool CreateSender(std::string_view group, std::uint16_t port, int ttl, int loopback, bool bigBuffer);
    // Receiving side: joins group on port (hearing only that group), starts
    // the receive thread; packets go to notifyWindow. bigBuffer: 65,536-byte
    // socket receive buffer.
    bool CreateReceiver(HWND notifyWindow, std::string_view group, std::uint16_t port, bool bigBuffer);
    void CloseSender();
    // Stops the receive thread (a pending delivery is cancelled) and closes
    // the receiving side; returns within about 200 ms whatever the main
    // thread does. A thread that has not ended by then (its delivery is being
    // handled) finishes on its own; it owns its buffer. An owner call in
    // progress is waited for, and no owner call starts afterwards.
    void CloseReceiver();
    void Close();  // CloseSender, then CloseReceiver

    // Kept for callers that ask for posted copies; every packet type is
    // delivered synchronously, so this only records the request.
    void EnableCopyBuffer(int type);
    bool HasCopyBuffer(int type) const;

    // The owner of direct deliveries (type 11 with the subclasses); empty
    // clears it. Safe to call while the receiving side runs.
    void SetOwner(classroom::DirectHandler handler);

    // Packet building in the send buffer. Appends never go past the buffer:
    // a packet that would is marked overflowed and is not sent.
    void BeginPacket(int type);
    void SetTargets(std::span<const std::uint32_t> targets);
    void PutHeaderPair(std::uint32_t a, std::uint32_t b);
    void PutInt(std::int32_t v);
    void PutUInt(std::uint32_t v);
    void PutByte(std::uint8_t v);
    void PutBytes(std::span<const std::uint8_t> bytes);
    void SendPacket(int copies);
    // One datagram to the destination; nothing when longer than 64,512 bytes
    // or the sending side is closed. True when it was handed to the socket.
    bool Send(std::span<const std::uint8_t> datagram);
    // BeginPacket, SetTargets, the body, SendPacket(copies) of a built packet.
    void Send(const classroom::OutPacket& packet);

    // The bytes of the packet being built (tests).
    std::span<const std::uint8_t> PacketBytes() const;

    // Runs the receiving side's filter and delivery on one datagram as the
    // receive thread does (false when no receiving side is open).
    bool Deliver(std::span<std::uint8_t> datagram, std::uint32_t sender);

    bool IsSenderOpen() const;
    bool IsReceiverOpen() const;
    // This host's IPv4 address (network order) as the receiving side found it.
    std::uint32_t OwnAddress() const;
    // Sending side: the sequence the next packet gets; receiving side: the
    // sequence of the last accepted packet.
    std::uint64_t Sequence() const;
    int LastType() const;
    std::uint32_t LastSender() const;

protected:
    // Delivery mode of each type; read when the receiving side opens.
    virtual classroom::DeliveryModes Modes() const;

private:
    struct Receiver;  // one open receiving side: socket, buffer, delivery
    static void ReceiveLoop(const std::shared_ptr<Receiver>& rx, const Event& stop);

    mutable std::mutex mutex_;  // guards the sides' state, not the send buffer
    std::shared_ptr<classroom::OwnerSlot> owner_;
    std::uint32_t copyBuffers_ = 0;

    // Sending side.
    net::UdpSocket sender_;
    net::Endpoint destination_;
    std::uint64_t sendSequence_ = 0;
    std::vector<std::uint8_t> sendBuffer_;
    std::size_t sendLength_ = 0;
    bool packetInvalid_ = true;  // no packet begun, or it broke the buffer or the rules

    // Receiving side.
    std::shared_ptr<Receiver> receiver_;
    std::unique_ptr<StoppableThread> thread_;
    std::uint32_t ownAddress_ = 0;
    // What the last closed receiving side had seen.
    int lastType_ = -1;
    std::uint32_t lastSender_ = 0;
    std::uint64_t lastSequence_ = 0;
};
