#include "filters/Hathermoor/HathermoorAudioPin.h"

#include "filters/Hathermoor/Hathermoor.h"
#include "filters/Hathermoor/HathermoorDelivery.h"
#include "filters/common/CastDatagram.h"

CHathermoorAudioPin::CHathermoorAudioPin(HRESULT* phr, CHathermoor* filter)
    : CHathermoorPin("Hathermoor audio pin", phr, filter, u"Audio") {}

HRESULT CHathermoorAudioPin::GetMediaType(CMediaType* pmt) { return BlockMediaType(pmt); }

HRESULT CHathermoorAudioPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    return RequestBuffers(allocator, props, kBufferCount, kBufferSize);
}

HRESULT CHathermoorAudioPin::FillBuffer(IMediaSample* sample) {
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return E_POINTER;
    const long size = sample->GetSize();
    if (!CHathermoor::IsReceiving()) return S_CAST_NODATA;

    const std::size_t received = ReceiveDatagram();
    if (received == 0) return S_CAST_NODATA;
    const CastDelivery d = DeliverAudioDatagram(Received(received),
                                                std::span<std::uint8_t>(data, static_cast<std::size_t>(size > 0 ? size : 0)),
                                                m_nLastSequence);
    ClearReceived(received);
    if (!d.deliver) return S_CAST_NODATA;
    sample->SetActualDataLength(static_cast<long>(d.length));
    sample->SetSyncPoint(d.sync);
    sample->SetPreroll(d.preroll);
    sample->SetDiscontinuity(d.discontinuity);
    return S_OK;
}
