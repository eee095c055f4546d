/*
 * The level-meter filter accepts 8- or 16-bit PCM, passes each sample through unchanged and feeds
 * its bytes to a LevelMeter, sending the format and posting levels to the window held in a
 * caller-owned variable. Two locks split the state: m_csSettings guards the IKestrune fields and
 * the address of the window variable, and m_csMeter guards the meter used by the streaming thread,
 * type changes and SetRatio. Divisor and factor are process-wide atomics, so SetRatio on one
 * filter changes the factor for all filters and the starting interval of filters created later.
 */
#include "filters/Kestrune/Kestrune.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "filters/common/PcmFormat.h"
#include "platform/base/WindowMessenger.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Audio, &GUID_NULL}};
const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, u"Output", 1, sudPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, u"Input", 1, sudPinTypes},
};

// Shared by every filter of the process.
std::atomic<int> g_divisor{5};
std::atomic<int> g_factor{70};

}  // namespace

const AMOVIESETUP_FILTER g_KestruneSetup = {&CLSID_Kestrune, u"Kestrune", MERIT_DO_NOT_USE, std::size(sudPins),
                                            sudPins};

CKestrune::CKestrune(IUnknown* outer, HRESULT* phr)
    : CTransInPlaceFilter("Kestrune", outer, CLSID_Kestrune, phr, /*modifiesData=*/false) {
    // Takes the divisor last set by any filter of the process: 295 / 5 = 59 seconds by default,
    // the same as LevelMeter's own initial interval.
    m_meter.SetInterval(static_cast<float>(kIntervalNumerator) / static_cast<float>(g_divisor.load()));
}

CUnknown* CKestrune::CreateInstance(IUnknown* outer, HRESULT* phr) {
    // A failed allocation returns null with *phr set to E_OUTOFMEMORY rather than throwing.
    auto* filter = new (std::nothrow) CKestrune(outer, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

HRESULT CKestrune::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IKestrune) return GetInterface(static_cast<IKestrune*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CKestrune::CheckInputType(const CMediaType* mtIn) {
    return Pcm8Or16FormatOf(mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HWND CKestrune::NotifyWindow() {
    CAutoLock lock(&m_csSettings);
    return m_phwndNotify ? *m_phwndNotify : 0;
}

HRESULT CKestrune::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) {
    if (const auto wfx = Pcm8Or16FormatOf(pmt)) {
        {
            CAutoLock lock(&m_csMeter);
            m_meter.SetFormat(wfx->nChannels, wfx->wBitsPerSample, static_cast<int>(wfx->nSamplesPerSec));
        }
        // The window is looked up after m_csMeter is released, so the synchronous send does not
        // hold the meter lock; the copy on the stack is valid only during the call.
        if (const HWND hwnd = NotifyWindow()) {
            WAVEFORMATEX copy = *wfx;
            SendWindowMessage(hwnd, WM_GRAB_FORMAT, 0, reinterpret_cast<LPARAM>(&copy));
        }
    }
    // The base class stores the type; the in-place output pin reconnects the
    // input when the type set on the output differs from it.
    return CTransInPlaceFilter::SetMediaType(direction, pmt);
}

HRESULT CKestrune::Transform(IMediaSample* sample) {
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    // Clamps the data length to 0 through the buffer size (a negative size counts as 0), so the
    // meter never reads beyond the sample's buffer.
    const long length = std::clamp(sample->GetActualDataLength(), 0L, std::max(sample->GetSize(), 0L));
    // Window and factor are read before m_csMeter is taken, so m_csSettings is never taken while
    // m_csMeter is held.
    const HWND hwnd = NotifyWindow();
    const int factor = g_factor.load();
    CAutoLock lock(&m_csMeter);
    m_meter.Add(std::span<const std::uint8_t>(data, static_cast<std::size_t>(length)), factor, [&](int level) {
        // Posting does not wait for the window, so the streaming thread is not held up by it.
        if (hwnd) PostWindowMessage(hwnd, WM_GRAB_LEVEL, 1, level);
    });
    return S_OK;
}

HRESULT CKestrune::SetParam1(int value) {
    CAutoLock lock(&m_csSettings);
    m_nParam1 = value;
    return S_OK;
}

HRESULT CKestrune::SetNotifyWindow(HWND* window) {
    CAutoLock lock(&m_csSettings);
    m_phwndNotify = window;
    return S_OK;
}

HRESULT CKestrune::SetParam2(int value) {
    CAutoLock lock(&m_csSettings);
    m_nParam2 = value;
    return S_OK;
}

HRESULT CKestrune::SetRatio(int divisor, int factor) {
    // A divisor of 0 or below would give a zero or negative interval; the factor is taken as is,
    // including 0 or negative values.
    if (divisor <= 0) return E_INVALIDARG;
    // Only this filter's meter gets the new interval; other existing filters keep theirs, and
    // filters created later start from the new divisor.
    g_divisor = divisor;
    g_factor = factor;
    CAutoLock lock(&m_csMeter);
    m_meter.SetInterval(static_cast<float>(kIntervalNumerator) / static_cast<float>(divisor));
    return S_OK;
}

float CKestrune::Interval() {
    CAutoLock lock(&m_csMeter);
    return m_meter.Interval();
}

HRESULT CKestrune::GetValue(int* value) {
    if (!value) return E_POINTER;
    CAutoLock lock(&m_csSettings);
    *value = m_nValue;
    return S_OK;
}

HRESULT CKestrune::SetValue(int value) {
    CAutoLock lock(&m_csSettings);
    m_nValue = value;
    return S_OK;
}

HRESULT CKestrune::ResetValue() {
    CAutoLock lock(&m_csSettings);
    // Restores the constant default of 10.
    m_nValue = m_nDefaultValue;
    return S_OK;
}

HRESULT CKestrune::SetSwitch(int value) {
    if (value != 0 && value != 1) return E_INVALIDARG;
    // m_bSwitch is atomic, so the switch is set and read without m_csSettings.
    m_bSwitch = value;
    return S_OK;
}

HRESULT CKestrune::GetSwitch(int* value) {
    if (!value) return E_POINTER;
    *value = m_bSwitch;
    return S_OK;
}
