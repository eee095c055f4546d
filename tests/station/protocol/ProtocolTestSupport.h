// Helpers of the protocol tests: expected byte images built independently
// of the serialisers, a target that records WM_LM_PACKET deliveries, and a
// pump that runs the main thread's messages until a condition holds.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Messages.h"
#include "station/protocol/ClassPacket.h"
#include "station/protocol/PacketDelivery.h"

namespace prototest {

// A zero-filled byte image with fields placed at absolute offsets.
class Golden {
public:
    explicit Golden(std::size_t size) : bytes_(size, 0) {}
    Golden& U8(std::size_t at, std::uint8_t v) { bytes_.at(at) = v; return *this; }
    Golden& U16(std::size_t at, std::uint16_t v) { return Le(at, v, 2); }
    Golden& U32(std::size_t at, std::uint32_t v) { return Le(at, v, 4); }
    Golden& U64(std::size_t at, std::uint64_t v) { return Le(at, v, 8); }
    Golden& F32(std::size_t at, float v) { std::uint32_t u; std::memcpy(&u, &v, 4); return U32(at, u); }
    Golden& Text(std::size_t at, std::u16string_view s) {
        for (std::size_t i = 0; i < s.size(); ++i) U16(at + 2 * i, s[i]);
        return *this;
    }
    Golden& Ascii(std::size_t at, std::string_view s) {
        for (std::size_t i = 0; i < s.size(); ++i) U8(at + i, static_cast<std::uint8_t>(s[i]));
        return *this;
    }
    Golden& Fill(std::size_t at, std::size_t n, std::uint8_t v) {
        for (std::size_t i = 0; i < n; ++i) U8(at + i, v);
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    Golden& Le(std::size_t at, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

// The first offset where two images differ, for readable failures.
inline std::string FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "offset " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " + std::to_string(b[i]);
    return "equal";
}

// One delivered packet, copied out during the call.
struct Delivered {
    int type = 0;
    std::uint32_t sender = 0;
    std::uint64_t sequence = 0;
    std::vector<std::uint8_t> body;
    std::uint32_t slot = 0;  // the sender slot in the datagram (4 bytes before the body)
    bool onMainThread = false;
};

inline Delivered Copy(const classroom::ClassPacket& p) {
    Delivered d;
    d.type = p.type;
    d.sender = p.sender;
    d.sequence = p.sequence;
    d.body.assign(p.body.begin(), p.body.end());
    const std::uint8_t* slot = p.body.data() - 4;
    d.slot = slot[0] | slot[1] << 8 | slot[2] << 16 | std::uint32_t(slot[3]) << 24;
    d.onMainThread = win::IsMainThread();
    return d;
}

// Records every WM_LM_PACKET it receives, and every direct delivery given to
// Owner().
class PacketSink final : public win::MessageTarget {
public:
    ~PacketSink() override { Close(); }
    LRESULT WindowProc(UINT msg, WPARAM, LPARAM lParam) override {
        if (msg == classroom::WM_LM_PACKET) Add(Copy(classroom::PacketFromLParam(lParam)));
        if (onPacket) onPacket();
        return 0;
    }
    classroom::DirectHandler Owner() {
        return [this](const classroom::ClassPacket& p) { Add(Copy(p)); };
    }
    std::vector<Delivered> Packets() const {
        std::lock_guard lock(mutex_);
        return packets_;
    }
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return packets_.size();
    }
    std::function<void()> onPacket;  // runs on the main thread after recording

private:
    void Add(Delivered d) {
        std::lock_guard lock(mutex_);
        packets_.push_back(std::move(d));
    }
    mutable std::mutex mutex_;
    std::vector<Delivered> packets_;
};

// Pumps the main thread's messages until done() or the time-out; true when done.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        win::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Pumps for a while (to let packets that should not arrive show up).
inline void PumpFor(std::chrono::milliseconds duration) {
    PumpUntil([] { return false; }, duration);
}

}  // namespace prototest
