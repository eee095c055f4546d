/*
 * Audio output pin. FillBuffer hands the shared receive path a delivery step that repeats payloads
 * to cover gaps in the sequence.
 */
#include "filters/Hathermoor/HathermoorAudioPin.h"

#include "filters/Hathermoor/Hathermoor.h"
#include "filters/Hathermoor/HathermoorDelivery.h"
#include "filters/common/CastDatagram.h"

CHathermoorAudioPin::CHathermoorAudioPin(HRESULT* phr, CHathermoor* filter)
    : CHathermoorPin("Hathermoor audio pin", phr, filter, u"Audio") {}

HRESULT CHathermoorAudioPin::GetMediaType(CMediaType* pmt) { return BlockMediaType(pmt); }

HRESULT CHathermoorAudioPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    // Asks for 40 buffers of 16384 bytes; buffers that come out smaller make the connection fail.
    return RequestBuffers(allocator, props, kBufferCount, kBufferSize);
}

HRESULT CHathermoorAudioPin::FillBuffer(IMediaSample* sample) {
    // m_nLastSequence starts at 0, so the first datagram's gap is its own sequence number.
    // Example: last 7 and new 10 give three copies if three payloads stay below the sample size.
    return FillFromDatagram(sample, CHathermoor::IsReceiving(), [this](auto datagram, auto out) {
        return DeliverAudioDatagram(datagram, out, m_nLastSequence);
    });
}
