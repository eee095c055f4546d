// CBasePin: one end of a connection. Connect negotiates a media type with
// the receiving pin (the receiver's types first, then this pin's own, each
// checked by both sides), ReceiveConnection accepts one, Disconnect breaks
// it. Subclasses answer CheckMediaType and GetMediaType and hook
// CheckConnect, CompleteConnect, BreakConnect, Active and Inactive.
#pragma once
#include <atomic>

#include "platform/dshow/BaseFilter.h"

class CBasePin : public CUnknown, public IPin {
public:
    CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName, PIN_DIRECTION dir);
    ~CBasePin() override;
    // A pin lives as long as its filter: its references are the filter's.
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    ULONG AddRef() override { return NonDelegatingAddRef(); }
    ULONG Release() override { return NonDelegatingRelease(); }
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

    // IPin
    HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* pmt) override;
    HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* pmt) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* dir) override;
    HRESULT QueryId(LPWSTR* id) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    HRESULT EnumMediaTypes(IEnumMediaTypes** out) override;
    HRESULT QueryInternalConnections(IPin** pins, ULONG* count) override;
    HRESULT EndOfStream() override { return S_OK; }
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // Hooks.
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    // The position-th preferred type; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int position, CMediaType* pmt);
    virtual HRESULT CheckConnect(IPin* pin);
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* receivePin);
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }
    virtual HRESULT Run(REFERENCE_TIME /*tStart*/) { return S_OK; }

    bool IsConnected() const { return m_Connected != nullptr; }
    IPin* GetConnected() const { return m_Connected; }
    bool IsStopped() const { return m_pFilter->IsStopped(); }
    const CMediaType& CurrentMediaType() const { return m_mt; }
    const WString& Name() const { return m_pName; }
    PIN_DIRECTION Direction() const { return m_dir; }
    CBaseFilter* Filter() const { return m_pFilter; }
    LONG GetMediaTypeVersion() const { return m_TypeVersion; }
    void IncrementTypeVersion() { ++m_TypeVersion; }
    // The segment of the last NewSegment (set on the streaming thread, read anywhere).
    REFERENCE_TIME CurrentStartTime() const {
        std::lock_guard lock(m_SegmentLock);
        return m_tStart;
    }
    REFERENCE_TIME CurrentStopTime() const {
        std::lock_guard lock(m_SegmentLock);
        return m_tStop;
    }
    double CurrentRate() const {
        std::lock_guard lock(m_SegmentLock);
        return m_dRate;
    }

    // Breaks the connection without the stopped check (filters changing pins).
    HRESULT DisconnectInternal();

protected:
    HRESULT AgreeMediaType(IPin* receivePin, const CMediaType* pmt);
    HRESULT TryMediaTypes(IPin* receivePin, const CMediaType* pmt, IEnumMediaTypes* types);
    HRESULT AttemptConnection(IPin* receivePin, const CMediaType* pmt);

    WString m_pName;
    IPin* m_Connected = nullptr;  // counted
    PIN_DIRECTION m_dir;
    CCritSec* m_pLock;
    std::atomic<bool> m_bRunTimeError{false};
    bool m_bCanReconnectWhenActive = false;
    bool m_bTryMyTypesFirst = false;
    CBaseFilter* m_pFilter;
    std::atomic<LONG> m_TypeVersion{1};
    CMediaType m_mt;
    mutable std::mutex m_SegmentLock;  // guards the three segment fields
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = 0x7FFFFFFFFFFFFFFF;
    double m_dRate = 1.0;
};

// Enumerates a pin's GetMediaType positions as they are asked for.
class CEnumMediaTypes final : public IEnumMediaTypes {
public:
    explicit CEnumMediaTypes(CBasePin* pin);
    CEnumMediaTypes(const CEnumMediaTypes& other);
    ~CEnumMediaTypes();
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumMediaTypes** out) override;

private:
    std::atomic<long> refs_{1};
    CBasePin* pin_;  // counted through the pin
    int position_ = 0;
    LONG version_;
};
