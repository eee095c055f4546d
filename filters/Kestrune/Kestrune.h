// CKestrune ("Kestrune"): an in-place audio filter that passes PCM unchanged
// and reports its loudness (LevelMeter.h) to a window: the format once when
// the media type is set (WM_GRAB_FORMAT, sent), then one level per interval
// (WM_GRAB_LEVEL, posted from the streaming thread). The window is reached
// through the host's window layer (platform/base/WindowMessenger.h).
#pragma once
#include <atomic>

#include "filters/Kestrune/IKestrune.h"
#include "filters/Kestrune/LevelMeter.h"
#include "platform/dshow/TransInPlaceFilter.h"

extern const AMOVIESETUP_FILTER g_KestruneSetup;

class CKestrune : public CTransInPlaceFilter, public IKestrune {
public:
    static constexpr int kIntervalNumerator = 295;

    CKestrune(IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override { return &g_KestruneSetup; }

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT Transform(IMediaSample* sample) override;

    // IKestrune
    HRESULT SetParam1(int value) override;
    HRESULT SetNotifyWindow(HWND* window) override;
    HRESULT SetParam2(int value) override;
    HRESULT SetRatio(int divisor, int factor) override;
    HRESULT GetValue(int* value) override;
    HRESULT SetValue(int value) override;
    HRESULT ResetValue() override;
    HRESULT SetSwitch(int value) override;
    HRESULT GetSwitch(int* value) override;

    // Seconds per level report of this filter.
    float Interval();

private:
    HWND NotifyWindow();

    CCritSec m_csSettings;  // the IKestrune fields and the meter's interval
    CCritSec m_csMeter;     // the meter (streaming thread, type changes)
    int m_nParam1 = 0;
    HWND* m_phwndNotify = nullptr;
    const int m_nDefaultValue = 10;
    int m_nValue = 10;
    std::atomic<int> m_bSwitch{0};
    int m_nParam2 = 0;
    LevelMeter m_meter;
};
