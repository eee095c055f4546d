/*
 * Implements the shared sender base. The constructor allocates one datagram buffer, opens the data
 * socket and the type announcer for the starting channel, then starts the announcer, whose
 * callback reads the output pin's connected type under the filter lock. For each sample a sender
 * fills the header with FillHeader and sends each piece with SendPiece while holding m_csCast, the
 * same lock InitialSocket takes when it reopens the data socket on a channel change. The
 * destructor stops the announcer before closing the data socket.
 */
#include "filters/common/OldCastSender.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr UINT kTtl = 3;
constexpr int kLoop = 1;

}  // namespace

COldCastSender::COldCastSender(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr,
                               OldCastStream dataStream, OldCastStream typeStream, std::uint16_t magic, int channel)
    : CTransInPlaceFilter(name, outer, clsid, phr, /*modifiesData=*/false),
      m_dataStream(dataStream),
      m_typeStream(typeStream),
      m_datagram(new (std::nothrow) std::uint8_t[kDatagramBuffer]()),
      m_announcer([this] { return ConnectedTypePacket(); }) {
    // Without a buffer no socket is opened and the announcer never starts; SendPiece checks the
    // buffer again, so such a filter only passes samples through.
    if (!m_datagram) {
        if (phr) *phr = E_OUTOFMEMORY;
        return;
    }
    m_header.magic = magic;
    InitialSocket(channel);
    // Started last, once its endpoint is open; from here its thread may call ConnectedTypePacket.
    m_announcer.Start();
}

COldCastSender::~COldCastSender() {
    // A running announcement reads the output pin: it ends before the pins go.
    m_announcer.Stop();
    m_dataSender.Close();
}

bool COldCastSender::InitialSocket(int channel) {
    if (!WinsockStartup()) return false;
    const CastEndpoint data = OldCastEndpoint(m_dataStream, channel);
    {
        // Held so a reopen cannot replace the socket while SendPiece sends through it.
        CAutoLock lock(&m_csCast);
        m_dataSender.CreateSendSocket(data.group.c_str(), data.port, kTtl, kLoop, 1);
    }
    m_announcer.Open(OldCastEndpoint(m_typeStream, channel));
    return true;
}

HRESULT COldCastSender::TouchLock() {
    // Returns only after any send currently holding m_csCast has finished.
    CAutoLock lock(&m_csCast);
    return S_OK;
}

HRESULT COldCastSender::SetModuleChannel(std::atomic<int>& moduleChannel, int channel) {
    // The stored value serves filters created later; this filter then moves its own senders to it,
    // and S_OK is returned whatever InitialSocket reports.
    moduleChannel = ClampCastChannel(channel);
    InitialSocket(moduleChannel);
    return S_OK;
}

void COldCastSender::FillHeader(IMediaSample* sample, std::int64_t start, std::int64_t stop) {
    // GetSize is the sample buffer's capacity, not the length of the data in it.
    m_header.sampleSize = static_cast<std::int32_t>(sample->GetSize());
    m_header.payloadLength = 0;
    // These queries answer S_OK for true and S_FALSE for false, so only S_OK counts.
    m_header.sync = sample->IsSyncPoint() == S_OK;
    m_header.preroll = sample->IsPreroll() == S_OK;
    m_header.discontinuity = sample->IsDiscontinuity() == S_OK;
    m_header.start = start;
    m_header.stop = stop;
}

void COldCastSender::SendPiece(std::span<const std::uint8_t> piece) {
    // A piece over kMaxPayload (65496) would not fit behind the header in the 65536-byte buffer,
    // so it is dropped without sending.
    if (!m_datagram || piece.size() > kMaxPayload) return;
    m_header.payloadLength = static_cast<std::int32_t>(piece.size());
    // payloadLength is set first so the written header carries it; a 1000-byte piece gives a
    // datagram of kSize + 1000 bytes.
    m_header.WriteTo(std::span<std::uint8_t, CastPacketHeader::kSize>(m_datagram.get(), CastPacketHeader::kSize));
    if (!piece.empty()) std::memcpy(m_datagram.get() + CastPacketHeader::kSize, piece.data(), piece.size());
    m_dataSender.Send(std::span<const std::uint8_t>(m_datagram.get(), CastPacketHeader::kSize + piece.size()));
}

std::optional<CastMediaTypePacket> COldCastSender::ConnectedTypePacket() {
    // The connection changes under the filter lock on the graph's thread.
    CAutoLock lock(&m_csFilter);
    if (!m_pOutput || !m_pOutput->IsConnected()) return std::nullopt;
    return MakeCastMediaTypePacket(m_pOutput->CurrentMediaType());
}
