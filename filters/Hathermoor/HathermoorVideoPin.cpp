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
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return E_POINTER;
    const long size = sample->GetSize();

    const std::size_t received = ReceiveDatagram();
    if (received == 0) return S_CAST_NODATA;
    const CastDelivery d = DeliverVideoDatagram(Received(received),
                                                std::span<std::uint8_t>(data, static_cast<std::size_t>(size > 0 ? size : 0)),
                                                m_bSyncSeen);
    ClearReceived(received);
    if (!d.deliver) return S_CAST_NODATA;
    sample->SetActualDataLength(static_cast<long>(d.length));
    sample->SetSyncPoint(d.sync);
    sample->SetPreroll(d.preroll);
    sample->SetDiscontinuity(d.discontinuity);
    return S_OK;
}
