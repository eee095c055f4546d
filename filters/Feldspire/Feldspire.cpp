/*
 * Implements the audio sender "Advanced Tolvane". It passes each sample downstream untouched and
 * multicasts the sample's bytes as cast datagrams. SetMediaType stores the wave format under
 * m_csCast. Transform then stamps the shared header from the sample, works out the lead, cuts the
 * bytes with ChooseFeldspireSplit and NextFeldspirePiece, and sends each piece through SendPiece
 * on the data socket. Transform, SetMulticastAddress and GetLead all hold m_csCast, so an address
 * change or a lead query waits for the sample being sent. The on/off switches are atomics read at
 * the next sample.
 */
#include "filters/Feldspire/Feldspire.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

#include "filters/Feldspire/FeldspireSplit.h"
#include "filters/common/CastAddress.h"
#include "platform/dshow/MediaGuids.h"

namespace {

// Registers one input and one output pin, each for audio of any subtype.
const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Audio, &GUID_NULL}};

const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, u"Output", 1, sudPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, u"Input", 1, sudPinTypes},
};

// Hop limit and loopback setting passed to both send sockets in SetMulticastAddress.
constexpr UINT kTtl = 3;
constexpr int kLoop = 1;

}  // namespace

// MERIT_DO_NOT_USE keeps the filter out of automatic graph building, so a program has to add it by
// its class id.
const AMOVIESETUP_FILTER g_FeldspireSetup = {&CLSID_Feldspire, u"Advanced Tolvane", MERIT_DO_NOT_USE,
                                             std::size(sudPins), sudPins};

// The datagram buffer holds the header plus kPayloadCapacity bytes. If it cannot be allocated, phr
// reports E_OUTOFMEMORY and neither the magic nor Winsock is set up; Transform then sends nothing
// because it checks m_datagram.
CFeldspire::CFeldspire(IUnknown* outer, HRESULT* phr)
    : CTransInPlaceFilter("Feldspire", outer, CLSID_Feldspire, phr, /*modifiesData=*/false),
      m_datagram(new (std::nothrow) std::uint8_t[CastPacketHeader::kSize + kPayloadCapacity]) {
    if (!m_datagram) {
        if (phr) *phr = E_OUTOFMEMORY;
        return;
    }
    m_header.magic = CAST_MAGIC_AUDIO;
    // The result is kept so that the destructor calls WinsockCleanup only after a successful
    // startup.
    m_bWinsock = WinsockStartup();
}

// Both senders are closed before Winsock is cleaned up.
CFeldspire::~CFeldspire() {
    m_dataSender.Close();
    m_idleSender.Close();
    if (m_bWinsock) WinsockCleanup();
}

// The object is returned even when its constructor reported a failure through phr; the caller has
// to check phr.
CUnknown* CFeldspire::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) CFeldspire(outer, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

HRESULT CFeldspire::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IFeldspire) return GetInterface(static_cast<IFeldspire*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CFeldspire::CheckInputType(const CMediaType* mtIn) {
    if (!mtIn || *mtIn->Type() != MEDIATYPE_Audio) return VFW_E_TYPE_NOT_ACCEPTED;
    // The PCM-only switch is checked only here, during type negotiation, so it takes effect at the
    // next connection.
    if (m_bPcmOnly && *mtIn->Subtype() != MEDIASUBTYPE_PCM) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// A null type or an unreadable format block leaves a zeroed format. With nAvgBytesPerSec 0, split
// mode then falls back to the whole-sample, fifths or eighths cut.
HRESULT CFeldspire::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) {
    {
        CAutoLock lock(&m_csCast);
        // Only the 18 bytes of the wave format are taken, however short the block.
        m_wfx = pmt ? WaveFormatFromBlock(FormatBytes(*pmt)).value_or(WAVEFORMATEX{}) : WAVEFORMATEX{};
    }
    return CTransInPlaceFilter::SetMediaType(direction, pmt);
}

// The caller holds m_csCast. Only payloadLength changes per piece; the other header fields come
// from the current sample.
void CFeldspire::SendPiece(std::span<const std::uint8_t> piece) {
    if (piece.size() > kPayloadCapacity) return;  // never copied, never sent
    m_header.payloadLength = static_cast<std::int32_t>(piece.size());
    m_header.WriteTo(std::span<std::uint8_t, CastPacketHeader::kSize>(m_datagram.get(), CastPacketHeader::kSize));
    if (!piece.empty()) std::memcpy(m_datagram.get() + CastPacketHeader::kSize, piece.data(), piece.size());
    m_dataSender.Send(std::span<const std::uint8_t>(m_datagram.get(), CastPacketHeader::kSize + piece.size()));
}

// The whole sample is handled under m_csCast. When sending is off the sample still passes
// downstream with S_OK.
HRESULT CFeldspire::Transform(IMediaSample* sample) {
    CAutoLock lock(&m_csCast);
    if (!m_bEnable || !m_datagram) return S_OK;

    // sampleSize is the buffer size, not the number of valid bytes.
    m_header.sampleSize = static_cast<std::int32_t>(sample->GetSize());
    m_header.payloadLength = 0;
    m_header.sync = sample->IsSyncPoint() == S_OK;
    m_header.preroll = sample->IsPreroll() == S_OK;
    m_header.discontinuity = sample->IsDiscontinuity() == S_OK;
    m_header.start = 0;
    m_header.stop = 0;
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(sample->GetTime(&start, &stop))) {
        m_header.start = start;
        m_header.stop = stop;
        REFERENCE_TIME now = 0;
        if (FAILED(StreamTime(&now))) now = 0;
        // Times are in 100-ns units. Example: start 1,500,000 and stream time 1,000,000 give
        // 500,000 / 10,000 = 50 ms. A negative lead becomes 0, and a sample without times leaves
        // the last lead as it was.
        const std::int64_t lead = (start - now) / MILLISECONDS;
        m_nLeadMs = static_cast<int>(std::clamp<std::int64_t>(lead, 0, std::numeric_limits<int>::max()));
    }

    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    const long size = sample->GetSize();
    // Keeps the byte count between 0 and the buffer size.
    const long actual = std::clamp(sample->GetActualDataLength(), 0L, std::max(size, 0L));
    const std::span<const std::uint8_t> bytes(data, static_cast<std::size_t>(actual));

    // The switch is read once, so the plan and the numbering of one sample agree even if
    // SetSplitMode changes meanwhile.
    const bool split = m_bSplitMode;
    const FeldspireSplit plan = ChooseFeldspireSplit(split, m_wfx.nAvgBytesPerSec, m_wfx.nBlockAlign, bytes.size());
    std::size_t rest = bytes.size();
    std::size_t offset = 0;
    // An empty sample sends nothing. Example: 192000 bytes/s with block 4 gives a chunk of 9600; a
    // 19200-byte sample goes as two datagrams with the next two sequence numbers and one 2-ms
    // pause.
    while (rest > 0) {
        const std::size_t n = NextFeldspirePiece(plan.chunk, rest);
        if (split) ++m_sequence;
        m_header.sequence = split ? m_sequence : 0;
        SendPiece(bytes.subspan(offset, n));
        offset += n;
        // The pause falls only between pieces, never after the last one, and it is taken while the
        // lock is held.
        if (plan.pauseMs > 0 && rest > 0) std::this_thread::sleep_for(std::chrono::milliseconds(plan.pauseMs));
    }
    return S_OK;
}

HRESULT CFeldspire::SetMulticastAddress(const char* group, int port) {
    CAutoLock lock(&m_csCast);
    m_idleSender.CreateSendSocket(group, static_cast<UINT>(CastIdlePort(port)), kTtl, kLoop, 0);
    m_dataSender.CreateSendSocket(group, static_cast<UINT>(CastDataPort(port)), kTtl, kLoop, 1);
    return S_OK;
}

// These atomics are set without the lock and are read at the next Transform.
HRESULT CFeldspire::SetEnable(BOOL enable) {
    m_bEnable = enable != 0;
    return S_OK;
}

HRESULT CFeldspire::SetSplitMode(BOOL split) {
    m_bSplitMode = split != 0;
    return S_OK;
}

HRESULT CFeldspire::SetPcmOnly(BOOL pcmOnly) {
    m_bPcmOnly = pcmOnly != 0;
    return S_OK;
}

HRESULT CFeldspire::GetLead(int* ms) {
    if (!ms) return E_POINTER;
    CAutoLock lock(&m_csCast);
    *ms = m_nLeadMs;
    return S_OK;
}
