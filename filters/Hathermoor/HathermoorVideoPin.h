// CHathermoorVideoPin: output pin "Video" of the multicast source. Delivers
// each video datagram's payload as one frame, from the first key frame on.
#pragma once
#include "filters/Hathermoor/HathermoorPin.h"

class CHathermoorVideoPin : public CHathermoorPin {
public:
    static constexpr long kBufferCount = 1;
    static constexpr long kBufferSize = 65536;

    CHathermoorVideoPin(HRESULT* phr, CHathermoor* filter);

    // Positions 0 and 1 both give the block's type.
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT FillBuffer(IMediaSample* sample) override;

private:
    using CSourceStream::GetMediaType;
    // Set by the first datagram with the sync flag, never cleared (streaming thread only).
    bool m_bSyncSeen = false;
};
