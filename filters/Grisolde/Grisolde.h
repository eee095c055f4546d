// CGrisolde ("Advanced Zandrel"): an in-place video transform that passes
// every frame downstream unchanged and sends each one that fits as one cast
// datagram to a multicast group.
#pragma once
#include <memory>

#include "filters/Grisolde/IGrisolde.h"
#include "filters/common/CastPacketHeader.h"
#include "filters/common/CastSocket.h"
#include "platform/dshow/TransInPlaceFilter.h"

extern const AMOVIESETUP_FILTER g_GrisoldeSetup;

class CGrisolde : public CTransInPlaceFilter, public IGrisolde {
public:
    // Largest frame that fits one datagram.
    static constexpr std::size_t kMaxFrame = kCastMaxDatagram - CastPacketHeader::kSize;  // 64472

    CGrisolde(IUnknown* outer, HRESULT* phr);
    ~CGrisolde() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override { return &g_GrisoldeSetup; }

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT Transform(IMediaSample* sample) override;

    // IGrisolde
    HRESULT SetMulticastAddress(const char* group, int port) override;

private:
    CCritSec m_csCast;  // sockets and datagram buffer: an address change waits for the frame being sent
    CastPacketHeader m_header;
    std::unique_ptr<std::uint8_t[]> m_datagram;  // 65536 bytes: header + payload
    CCastSocket m_dataSender;
    CCastSocket m_idleSender;
    bool m_bWinsock = false;
};
