// CHathermoorAudioPin: output pin "Audio" of the multicast source. Delivers
// each audio datagram's payload as one sample while the process-wide
// receiving switch is on, hiding up to three lost pieces by repetition.
#pragma once
#include <cstdint>

#include "filters/Hathermoor/HathermoorPin.h"

class CHathermoorAudioPin : public CHathermoorPin {
public:
    static constexpr long kBufferCount = 40;
    static constexpr long kBufferSize = 16384;

    CHathermoorAudioPin(HRESULT* phr, CHathermoor* filter);

    using CSourceStream::GetMediaType;
    HRESULT GetMediaType(CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT FillBuffer(IMediaSample* sample) override;

private:
    // Sequence number of the last datagram this pin accepted (streaming thread only).
    std::uint32_t m_nLastSequence = 0;
};
