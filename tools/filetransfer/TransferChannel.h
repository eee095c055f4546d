// The distribution's multicast channel: group "236.2.7.N", the teacher sends
// on port 2074 and hears on 2073, a student the other way round; time-to-live
// 3, loopback off. Both packet types are handed straight to the owner on the
// receive thread, so the transfer needs no window.
#pragma once
#include <cstdint>
#include <string>

#include "station/protocol/CMultiCastSocket.h"

namespace ft {

inline constexpr std::uint16_t kTeacherSendPort = 2074;
inline constexpr std::uint16_t kStudentSendPort = 2073;

std::string TransferGroup(int classroom);

class TransferChannel {
public:
    // Opens both sides; false (nothing open) when either fails.
    bool Open(int classroom, bool teacher, classroom::DirectHandler handler);
    void Close();
    // Sends a built packet (one thread at a time).
    void Send(const classroom::OutPacket& packet);
    // This host's address as the receiving side found it (class-room form).
    std::uint32_t OwnAddress() const { return receiver_.OwnAddress(); }
    std::uint64_t SentSequence() const { return sender_.Sequence(); }

private:
    class DirectSocket : public CMultiCastSocket {
    protected:
        classroom::DeliveryModes Modes() const override;
    };
    DirectSocket sender_;
    DirectSocket receiver_;
};

}  // namespace ft
