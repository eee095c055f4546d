/*
 * The video output pin offers the type from its media type block, accepts only video types, asks
 * the allocator for one 64 KB buffer, and fills each sample from one datagram through
 * DeliverVideoDatagram, which is given the pin's sync flag so frames are delivered from the first
 * key frame on.
 */
#include "filters/Hathermoor/HathermoorVideoPin.h"

#include "filters/Hathermoor/Hathermoor.h"
#include "filters/Hathermoor/HathermoorDelivery.h"
#include "filters/common/CastDatagram.h"
#include "platform/dshow/MediaGuids.h"

CHathermoorVideoPin::CHathermoorVideoPin(HRESULT* phr, CHathermoor* filter)
    : CHathermoorPin("Hathermoor video pin", phr, filter, u"Video") {}

HRESULT CHathermoorVideoPin::GetMediaType(int position, CMediaType* pmt) {
    if (position < 0) return E_INVALIDARG;
    if (position > 1) return VFW_S_NO_MORE_ITEMS;
    return BlockMediaType(pmt);
}

HRESULT CHathermoorVideoPin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    return *pmt->Type() == MEDIATYPE_Video ? S_OK : E_INVALIDARG;
}

HRESULT CHathermoorVideoPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    return RequestBuffers(allocator, props, kBufferCount, kBufferSize);
}

HRESULT CHathermoorVideoPin::FillBuffer(IMediaSample* sample) {
    // Receiving is always true for this pin, so every call takes a datagram; m_bSyncSeen is handed
    // over on each call, so its state carries across samples.
    return FillFromDatagram(sample, true, [this](auto datagram, auto out) {
        return DeliverVideoDatagram(datagram, out, m_bSyncSeen);
    });
}
