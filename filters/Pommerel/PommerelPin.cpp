/*
 * Builds the channel source's output pins. The constructor joins the channel's data group and
 * opens a socket on its type group. LearnType blocks for the first valid type packet and stores
 * it, and GetMediaType, CheckMediaType and Connect rely on that stored type. FillBuffer passes
 * data datagrams to the shared delivery helpers.
 */
#include "filters/Pommerel/PommerelPin.h"

#include "filters/Hathermoor/HathermoorDelivery.h"
#include "filters/common/CastAddress.h"
#include "filters/common/CastDatagram.h"
#include "platform/dshow/MediaGuids.h"

namespace {

// Audio asks for many 64 KiB buffers, video for a single one.
constexpr long kAudioBuffers = 100;
constexpr long kVideoBuffers = 1;
constexpr long kBufferSize = 65536;

}  // namespace

CPommerelPin::CPommerelPin(HRESULT* phr, CSource* filter, Kind kind, int channel)
    : CHathermoorPin(kind == Kind::Audio ? "Pommerel audio pin" : "Pommerel video pin", phr, filter,
                     kind == Kind::Audio ? u"Audio" : u"Video"),
      m_kind(kind) {
    const bool audio = kind == Kind::Audio;
    const CastEndpoint data = OldCastEndpoint(audio ? OldCastStream::AudioData : OldCastStream::VideoData, channel);
    const CastEndpoint type = OldCastEndpoint(audio ? OldCastStream::AudioType : OldCastStream::VideoType, channel);
    JoinGroup(data.group.c_str(), data.port);
    // LearnType returns E_FAIL whenever this socket is not open.
    m_typeSocket.Open(0, type.group.c_str(), type.port, 0);
}

CPommerelPin::~CPommerelPin() { EndStreamingThread(); }

HRESULT CPommerelPin::LearnType() {
    {
        std::lock_guard data(m_typeData);
        // Fast path: once the type is known, the call returns without queuing behind a waiter.
        if (m_bTypeKnown) return S_OK;
    }
    // m_typeWait lets one thread at a time wait on the socket; the others block here and re-check
    // the flag afterwards.
    std::lock_guard waiting(m_typeWait);
    {
        std::lock_guard data(m_typeData);
        if (m_bTypeKnown) return S_OK;  // learned by the waiter before us
    }
    if (!m_typeSocket.IsOpen()) return E_FAIL;
    const auto deadline = std::chrono::steady_clock::now() + kTypeWait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) return VFW_E_TIMEOUT;
        // A wait that ends without data loops back and recomputes the time left, so only the
        // deadline or a valid packet ends the loop.
        if (!m_typeSocket.WaitReadable(left)) continue;
        const long n = m_typeSocket.ReceiveFrom(m_typeBuffer);
        if (n <= 0) continue;
        // Foreign and malformed datagrams on the group are skipped.
        auto type = ReadCastMediaTypePacket(std::span<const std::uint8_t>(m_typeBuffer.data(), static_cast<std::size_t>(n)));
        if (!type) continue;
        {
            std::lock_guard data(m_typeData);
            m_type = *type;
            m_bTypeKnown = true;
        }
        // Later calls return at the flag checks, so the type socket is no longer needed.
        m_typeSocket.Close();
        return S_OK;
    }
}

HRESULT CPommerelPin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* pmt) {
    // The base connects under the filter lock: the wait happens before it.
    const HRESULT hr = LearnType();
    if (FAILED(hr)) return hr;
    return CHathermoorPin::Connect(receivePin, pmt);
}

HRESULT CPommerelPin::GetMediaType(int position, CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    if (position > (m_kind == Kind::Video ? 1 : 0)) return VFW_S_NO_MORE_ITEMS;
    const HRESULT hr = LearnType();
    if (FAILED(hr)) return hr;
    std::lock_guard data(m_typeData);
    return pmt->Set(m_type);
}

HRESULT CPommerelPin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    // Video accepts any video major type; audio must match the learned type exactly and is refused
    // before a type is known.
    if (m_kind == Kind::Video) return *pmt->Type() == MEDIATYPE_Video ? S_OK : E_INVALIDARG;
    std::lock_guard data(m_typeData);
    return m_bTypeKnown && *pmt == m_type ? S_OK : E_INVALIDARG;
}

HRESULT CPommerelPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    return RequestBuffers(allocator, props, m_kind == Kind::Audio ? kAudioBuffers : kVideoBuffers, kBufferSize);
}

HRESULT CPommerelPin::FillBuffer(IMediaSample* sample) {
    if (m_kind == Kind::Video) {
        return FillFromDatagram(sample, true, [this](auto datagram, auto out) {
            return DeliverVideoDatagram(datagram, out, m_bSyncSeen);
        });
    }
    return FillFromDatagram(sample, true, [](auto datagram, auto out) {
        return DeliverCastPayload(datagram, out, CAST_MAGIC_AUDIO);
    });
}
