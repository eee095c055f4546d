/*
 * Holds the Zandrel filter's registration data for video pins and its own process-wide video
 * channel, separate from the audio sender's. The type check admits video of four FOURCCs only.
 * Transform fills the cast header and sends each frame as a single piece, timed by media time.
 * m_bWaitSync lives on the streaming thread; from a preroll frame onward it stops sending until a
 * sync point arrives.
 */
#include "filters/Zandrel/Zandrel.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/dshow/MediaGuids.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Video, &GUID_NULL}};

const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, u"Output", 1, sudPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, u"Input", 1, sudPinTypes},
};

// Matched exactly, so case counts: 'div4' and 'DIV3' are accepted, but 'DIV4' and 'div3' are not.
constexpr std::uint32_t kAcceptedFourCCs[] = {MakeFourCC('M', 'P', '4', '2'), MakeFourCC('M', 'P', '4', '3'),
                                              MakeFourCC('d', 'i', 'v', '4'), MakeFourCC('D', 'I', 'V', '3')};

std::atomic<int> g_nVideoChannel{kCastDefaultChannel};

}  // namespace

const AMOVIESETUP_FILTER g_ZandrelSetup = {&CLSID_Zandrel, u"Zandrel", MERIT_DO_NOT_USE, std::size(sudPins), sudPins};

CZandrel::CZandrel(IUnknown* outer, HRESULT* phr)
    : COldCastSender("Zandrel", outer, CLSID_Zandrel, phr, OldCastStream::VideoData, OldCastStream::VideoType,
                     CAST_MAGIC_VIDEO, g_nVideoChannel) {}

CUnknown* CZandrel::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) CZandrel(outer, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

int CZandrel::Channel() { return g_nVideoChannel; }

HRESULT CZandrel::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IZandrel) return GetInterface(static_cast<IZandrel*>(this), ppv);
    return COldCastSender::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CZandrel::CheckInputType(const CMediaType* mtIn) {
    if (!mtIn || *mtIn->Type() != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
    std::uint32_t fourcc = 0;
    // A subtype from which no FOURCC can be read is refused.
    if (!IsFourCCSubtype(*mtIn->Subtype(), &fourcc)) return VFW_E_TYPE_NOT_ACCEPTED;
    return std::ranges::find(kAcceptedFourCCs, fourcc) != std::end(kAcceptedFourCCs) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CZandrel::Transform(IMediaSample* sample) {
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    const long size = sample->GetSize();
    const auto length = static_cast<std::size_t>(std::clamp(sample->GetActualDataLength(), 0L, std::max(size, 0L)));
    // A frame without media times is sent with start and stop 0.
    LONGLONG start = 0, stop = 0;
    // These are media times, not the stream times that GetTime gives.
    if (FAILED(sample->GetMediaTime(&start, &stop))) start = stop = 0;

    // Order matters: a frame that is both preroll and sync point clears the wait and is sent.
    // Frames before any preroll are sent too, because the flag starts false.
    if (sample->IsPreroll() == S_OK) m_bWaitSync = true;
    if (sample->IsSyncPoint() == S_OK) m_bWaitSync = false;
    // A frame too long for one datagram is skipped.
    if (m_bWaitSync || length > kCastMaxDatagram - CastPacketHeader::kSize) return S_OK;

    CAutoLock lock(&m_csCast);
    FillHeader(sample, start, stop);
    // The whole frame goes out as one piece; an empty frame sends an empty piece.
    SendPiece(std::span<const std::uint8_t>(data, length));
    return S_OK;
}

HRESULT CZandrel::Initial(UINT, char*) { return TouchLock(); }

HRESULT CZandrel::SetChannel(int channel) { return SetModuleChannel(g_nVideoChannel, channel); }
