// CFeldspire ("Advanced Tolvane"): an in-place audio transform that passes
// every sample downstream unchanged and sends its bytes to a multicast group
// as numbered cast datagrams of about 50 ms each.
#pragma once
#include <atomic>
#include <memory>

#include "filters/Feldspire/IFeldspire.h"
#include "filters/common/CastPacketHeader.h"
#include "filters/common/CastSocket.h"
#include "platform/dshow/TransInPlaceFilter.h"

extern const AMOVIESETUP_FILTER g_FeldspireSetup;

class CFeldspire : public CTransInPlaceFilter, public IFeldspire {
public:
    // Payload room behind the header in the datagram buffer.
    static constexpr std::size_t kPayloadCapacity = 65536;

    CFeldspire(IUnknown* outer, HRESULT* phr);
    ~CFeldspire() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override { return &g_FeldspireSetup; }

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT Transform(IMediaSample* sample) override;

    // IFeldspire
    HRESULT SetMulticastAddress(const char* group, int port) override;
    HRESULT SetEnable(BOOL enable) override;
    HRESULT SetSplitMode(BOOL split) override;
    HRESULT SetPcmOnly(BOOL pcmOnly) override;
    HRESULT GetLead(int* ms) override;

private:
    void SendPiece(std::span<const std::uint8_t> piece);

    CCritSec m_csCast;  // sockets, header, sequence, lead, format
    std::atomic<bool> m_bEnable{true};
    std::atomic<bool> m_bSplitMode{true};
    std::atomic<bool> m_bPcmOnly{false};
    int m_nLeadMs = 0;
    WAVEFORMATEX m_wfx{};
    CastPacketHeader m_header;
    std::uint32_t m_sequence = 0;  // last number sent in split mode; runs on for the filter's life
    std::unique_ptr<std::uint8_t[]> m_datagram;  // header + kPayloadCapacity
    CCastSocket m_dataSender;
    CCastSocket m_idleSender;
    bool m_bWinsock = false;
};
