// Captures what a class-room channel sends: the channel lives in test host 0,
// four plain sockets joined to the class-room groups listen in host 1. After
// an action, a marker datagram is sent through each open sender of the
// channel; everything that arrives before the markers is what the action sent
// (one socket's datagrams arrive in order).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "station/lesson/CLessonCtrl.h"

struct SentPacket {
    std::uint16_t port = 0;
    std::vector<std::uint8_t> bytes;  // one datagram
    int copies = 0;                   // identical datagrams in a row

    int Type() const;
    std::uint64_t Sequence() const;
    std::vector<std::uint32_t> Targets() const;
    std::uint32_t SenderSlot() const;
    std::vector<std::uint8_t> Body() const;  // from the magic on
    std::uint32_t BodyU32(std::size_t offset) const;
};

class WireCapture {
public:
    // Call while the calling thread is in the capturing host.
    explicit WireCapture(int classroom);
    ~WireCapture();
    WireCapture(const WireCapture&) = delete;
    WireCapture& operator=(const WireCapture&) = delete;

    bool Ok() const { return ok_; }
    // Runs action and returns what ctrl sent meanwhile, per port in order.
    std::vector<SentPacket> Run(CLessonCtrl& ctrl, const std::function<void()>& action);

private:
    bool ok_ = false;
    std::vector<int> fds_;
    std::vector<std::uint16_t> ports_;
    std::uint32_t markerCount_ = 0;
};
