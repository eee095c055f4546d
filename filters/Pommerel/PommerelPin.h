// CPommerelPin: an output pin of the channel-numbered source, "Audio" or
// "Video". It learns its media type from the first type packet on the
// channel's type group, waiting at most kTypeWait for it and never with the
// filter lock held; then it reads the data group like the group-and-port
// source's pins.
#pragma once
#include <array>
#include <chrono>
#include <mutex>

#include "filters/Hathermoor/HathermoorPin.h"
#include "filters/common/CastMediaTypePacket.h"

class CPommerelPin : public CHathermoorPin {
public:
    enum class Kind { Audio, Video };
    // The senders announce every second; a wait covers three announcements.
    static constexpr auto kTypeWait = std::chrono::milliseconds(3000);

    // Joins the channel's data and type groups of kind at once.
    CPommerelPin(HRESULT* phr, CSource* filter, Kind kind, int channel);
    ~CPommerelPin() override;

    // Learns the type first (bounded, without the filter lock), then connects.
    HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* pmt) override;

    // Audio: position 0 only; video: positions 0 and 1, the same type.
    // Waits for the type as Connect does: VFW_E_TIMEOUT when none came.
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT FillBuffer(IMediaSample* sample) override;

    // S_OK once the type is known; VFW_E_TIMEOUT when no type packet came
    // within kTypeWait; E_FAIL when the pin has no type socket.
    HRESULT LearnType();

private:
    using CSourceStream::GetMediaType;

    const Kind m_kind;
    CCastRecvSocket m_typeSocket;  // closed once the type is known
    std::mutex m_typeWait;         // one waiter at a time; never held under the filter lock's waiters
    mutable std::mutex m_typeData;  // m_type and m_bTypeKnown; held only briefly
    CMediaType m_type;
    bool m_bTypeKnown = false;
    std::array<std::uint8_t, kCastMediaTypePacketSize> m_typeBuffer{};
    bool m_bSyncSeen = false;  // video: a key frame came (streaming thread only)
};
