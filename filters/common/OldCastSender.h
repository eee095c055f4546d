// COldCastSender: what the two channel-numbered senders share. An in-place
// transform that passes every sample downstream unchanged, sends sample
// bytes as cast datagrams to the channel's data group and, while its output
// is connected, announces the output type to the channel's type group.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "filters/common/CastAddress.h"
#include "filters/common/CastPacketHeader.h"
#include "filters/common/CastSocket.h"
#include "filters/common/CastTypeAnnouncer.h"
#include "platform/dshow/TransInPlaceFilter.h"

class COldCastSender : public CTransInPlaceFilter {
public:
    // Header and payload of one datagram.
    static constexpr std::size_t kDatagramBuffer = 65536;
    static constexpr std::size_t kMaxPayload = kDatagramBuffer - CastPacketHeader::kSize;  // 65496

    ~COldCastSender() override;

protected:
    // dataStream/typeStream: the two groups of the channel this sender uses;
    // magic goes into every datagram header. Opens the senders for channel.
    COldCastSender(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr, OldCastStream dataStream,
                   OldCastStream typeStream, std::uint16_t magic, int channel);

    // Reopens both senders for the channel (clamped to 1..250); waits for a
    // datagram being sent. False when sockets cannot be used at all.
    bool InitialSocket(int channel);
    // The interfaces' operations: Initial takes and releases the lock;
    // SetModuleChannel stores the clamped channel for the filters created
    // later and reopens this filter's senders. Both S_OK.
    HRESULT TouchLock();
    HRESULT SetModuleChannel(std::atomic<int>& moduleChannel, int channel);

    // Sample fields of the header (times are the caller's), payload length 0.
    void FillHeader(IMediaSample* sample, std::int64_t start, std::int64_t stop);
    // Copies piece behind the header and sends it as one datagram. Call
    // with m_csCast held.
    void SendPiece(std::span<const std::uint8_t> piece);

    CCritSec m_csCast;  // the data sender, the header and the datagram buffer

private:
    // The output connection's type as a type packet; nothing while the
    // output is unconnected or its format does not fit. Timer thread.
    std::optional<CastMediaTypePacket> ConnectedTypePacket();

    const OldCastStream m_dataStream;
    const OldCastStream m_typeStream;
    CastPacketHeader m_header;
    std::unique_ptr<std::uint8_t[]> m_datagram;
    CCastSocket m_dataSender;
    CCastTypeAnnouncer m_announcer;
};
