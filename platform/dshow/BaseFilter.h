// CBaseFilter: a filter's state (stopped, paused, running), clock, graph
// membership, pin enumeration and event notification. A filter derives from
// it, owns its pins and answers GetPinCount and GetPin.
#pragma once
#include <atomic>
#include <mutex>

#include "platform/base/Text.h"
#include "platform/com/FilterSetup.h"
#include "platform/dshow/CritSec.h"
#include "platform/dshow/GraphInterfaces.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
    // lock is the filter's state lock, shared with its pins.
    CBaseFilter(const char* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid, HRESULT* phr = nullptr);
    ~CBaseFilter() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    HRESULT GetClassID(CLSID* clsid) override;
    // IMediaFilter
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME tStart) override;
    HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) override;
    HRESULT SetSyncSource(IReferenceClock* clock) override;
    HRESULT GetSyncSource(IReferenceClock** clock) override;
    // IBaseFilter
    HRESULT EnumPins(IEnumPins** out) override;
    HRESULT FindPin(LPCWSTR id, IPin** pin) override;
    HRESULT QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT QueryVendorInfo(LPWSTR* vendorInfo) override;
    // IAMovieSetup: writes or removes the filter record of GetSetupData.
    HRESULT Register() override;
    HRESULT Unregister() override;

    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;
    virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

    // Sends an event to the graph (EC_COMPLETE with param2 = this filter).
    HRESULT NotifyEvent(long eventCode, LONG_PTR param1, LONG_PTR param2);
    // Stream time = clock time - start time; VFW_E_NO_CLOCK without a clock.
    HRESULT StreamTime(REFERENCE_TIME* streamTime);
    bool IsActive() const { return m_State != State_Stopped; }
    bool IsStopped() const { return m_State == State_Stopped; }
    FILTER_STATE State() const { return m_State; }
    REFERENCE_TIME StartTime() const { return m_tStart; }
    IFilterGraph* GetFilterGraph() const { return m_pGraph.load(); }
    // Asks the graph to connect the pin again (with pmt, or the same partners).
    HRESULT ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* pmt);
    LONG GetPinVersion() const { return m_PinVersion; }
    void IncrementPinVersion() { ++m_PinVersion; }
    CCritSec* StateLock() const { return m_pLock; }
    const WString& FilterName() const { return m_pName; }

protected:
    std::atomic<FILTER_STATE> m_State{State_Stopped};
    std::atomic<REFERENCE_TIME> m_tStart{0};
    CLSID m_clsid;
    CCritSec* m_pLock;
    WString m_pName;
    // Not counted: the graph holds us. Atomic: streaming threads read them
    // while the graph joins or removes the filter.
    std::atomic<IFilterGraph*> m_pGraph{nullptr};
    std::atomic<IMediaEventSink*> m_pSink{nullptr};
    std::atomic<LONG> m_PinVersion{1};

private:
    std::mutex clockMutex_;
    IReferenceClock* m_pClock = nullptr;  // counted
};

// Snapshot enumerator of a filter's pins.
class CEnumPins final : public IEnumPins {
public:
    explicit CEnumPins(CBaseFilter* filter);
    CEnumPins(const CEnumPins& other);
    ~CEnumPins();
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumPins** out) override;

private:
    void Snapshot();
    std::atomic<long> refs_{1};
    CBaseFilter* filter_;
    std::vector<IPin*> pins_;
    std::size_t position_ = 0;
    LONG version_ = 0;
};
