/*
 * Implements the video sender "Advanced Zandrel". Each frame passes downstream untouched, and
 * Transform copies it behind the header into one datagram on the data socket. A frame longer than
 * kMaxFrame is skipped. Transform and SetMulticastAddress share m_csCast.
 */
#include "filters/Grisolde/Grisolde.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "filters/common/CastAddress.h"
#include "platform/dshow/MediaGuids.h"

namespace {

// Registers one input and one output pin, each for video of any subtype.
const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Video, &GUID_NULL}};

const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, u"Output", 1, sudPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, u"Input", 1, sudPinTypes},
};

constexpr std::size_t kDatagramBuffer = 65536;
constexpr UINT kTtl = 3;
constexpr int kLoop = 1;

}  // namespace

const AMOVIESETUP_FILTER g_GrisoldeSetup = {&CLSID_Grisolde, u"Advanced Zandrel", MERIT_DO_NOT_USE,
                                            std::size(sudPins), sudPins};

// On allocation failure phr reports E_OUTOFMEMORY, Winsock is not started and Transform sends
// nothing.
CGrisolde::CGrisolde(IUnknown* outer, HRESULT* phr)
    : CTransInPlaceFilter("Grisolde", outer, CLSID_Grisolde, phr, /*modifiesData=*/false),
      m_datagram(new (std::nothrow) std::uint8_t[kDatagramBuffer]) {
    if (!m_datagram) {
        if (phr) *phr = E_OUTOFMEMORY;
        return;
    }
    m_header.magic = CAST_MAGIC_VIDEO;
    m_bWinsock = WinsockStartup();
}

// Both senders are closed before Winsock is cleaned up, and cleanup runs only if startup
// succeeded.
CGrisolde::~CGrisolde() {
    m_dataSender.Close();
    m_idleSender.Close();
    if (m_bWinsock) WinsockCleanup();
}

CUnknown* CGrisolde::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) CGrisolde(outer, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

HRESULT CGrisolde::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IGrisolde) return GetInterface(static_cast<IGrisolde*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CGrisolde::CheckInputType(const CMediaType* mtIn) {
    if (!mtIn || *mtIn->Type() != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// There is no on/off switch here: every frame that fits is sent.
HRESULT CGrisolde::Transform(IMediaSample* sample) {
    CAutoLock lock(&m_csCast);
    if (!m_datagram) return S_OK;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    const long size = sample->GetSize();
    const long actual = std::clamp(sample->GetActualDataLength(), 0L, std::max(size, 0L));

    // sampleSize is the buffer size, while payloadLength is the clamped count of valid bytes.
    m_header.sampleSize = static_cast<std::int32_t>(size);
    m_header.sync = sample->IsSyncPoint() == S_OK;
    m_header.preroll = sample->IsPreroll() == S_OK;
    m_header.discontinuity = sample->IsDiscontinuity() == S_OK;
    m_header.payloadLength = static_cast<std::int32_t>(actual);
    // A frame too long for one datagram is not sent (and not copied).
    if (static_cast<std::size_t>(actual) > kMaxFrame) return S_OK;

    // The buffer of 65536 bytes holds the header followed by the frame.
    m_header.WriteTo(std::span<std::uint8_t, CastPacketHeader::kSize>(m_datagram.get(), CastPacketHeader::kSize));
    if (actual > 0) std::memcpy(m_datagram.get() + CastPacketHeader::kSize, data, static_cast<std::size_t>(actual));
    m_dataSender.Send(std::span<const std::uint8_t>(m_datagram.get(), CastPacketHeader::kSize + static_cast<std::size_t>(actual)));
    return S_OK;
}

// The idle socket is created first, then the data socket.
HRESULT CGrisolde::SetMulticastAddress(const char* group, int port) {
    CAutoLock lock(&m_csCast);
    m_idleSender.CreateSendSocket(group, static_cast<UINT>(CastIdlePort(port)), kTtl, kLoop, 0);
    m_dataSender.CreateSendSocket(group, static_cast<UINT>(CastDataPort(port)), kTtl, kLoop, 1);
    return S_OK;
}
