/*
 * IMediaSeeking for a source pin in media time only. The format methods accept only
 * TIME_FORMAT_MEDIA_TIME, and conversion copies the value. Start, stop, duration and rate are read
 * and written under m_pLock. SetPositions and SetRate update these fields and then call
 * ChangeStart, ChangeStop or ChangeRate after the lock is released. The default capabilities cover
 * seeking forwards, backwards and absolute, plus reading the stop, duration and current position.
 */
#include "platform/dshow/SourceSeeking.h"

#include "platform/dshow/MediaGuids.h"

CSourceSeeking::CSourceSeeking(CCritSec* lock)
    : m_dwSeekingCaps(AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanSeekAbsolute |
                      AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetCurrentPos),
      m_pLock(lock) {}

HRESULT CSourceSeeking::GetCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    *capabilities = m_dwSeekingCaps;
    return S_OK;
}

// The capabilities are narrowed to the supported subset. All of them gives S_OK, some gives
// S_FALSE and none gives E_FAIL. For example, CanSeekAbsolute plus a bit missing from
// m_dwSeekingCaps gives S_FALSE with only CanSeekAbsolute left.
HRESULT CSourceSeeking::CheckCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    DWORD wanted = *capabilities;
    *capabilities &= m_dwSeekingCaps;
    if (*capabilities == wanted) return S_OK;
    return *capabilities ? S_FALSE : E_FAIL;
}

HRESULT CSourceSeeking::IsFormatSupported(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CSourceSeeking::QueryPreferredFormat(GUID* format) {
    if (!format) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

HRESULT CSourceSeeking::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }

HRESULT CSourceSeeking::IsUsingTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CSourceSeeking::SetTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT CSourceSeeking::GetDuration(LONGLONG* duration) {
    if (!duration) return E_POINTER;
    CAutoLock lock(m_pLock);
    *duration = m_rtDuration;
    return S_OK;
}

HRESULT CSourceSeeking::GetStopPosition(LONGLONG* stop) {
    if (!stop) return E_POINTER;
    CAutoLock lock(m_pLock);
    *stop = m_rtStop;
    return S_OK;
}

// Reports the seek start m_rtStart, not how far playback has gone.
HRESULT CSourceSeeking::GetCurrentPosition(LONGLONG* current) {
    if (!current) return E_POINTER;
    CAutoLock lock(m_pLock);
    *current = m_rtStart;
    return S_OK;
}

HRESULT CSourceSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat) {
    if (!target) return E_POINTER;
    // A null format counts as media time.
    const bool targetOk = !targetFormat || *targetFormat == TIME_FORMAT_MEDIA_TIME;
    const bool sourceOk = !sourceFormat || *sourceFormat == TIME_FORMAT_MEDIA_TIME;
    if (!targetOk || !sourceOk) return E_INVALIDARG;
    *target = source;
    return S_OK;
}

// Example with duration 100, start 10 and stop 100: a relative current of 5 and an incremental
// stop of 20 give start 15 and stop 35. An absolute stop of 200 is clamped to 100, and a duration
// of 0 turns the clamp off.
HRESULT CSourceSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    const DWORD startBits = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopBits = stopFlags & AM_SEEKING_PositioningBitsMask;
    if (startBits && !current) return E_POINTER;
    if (stopBits && !stop) return E_POINTER;
    bool startChanged = false;
    bool stopChanged = false;
    {
        CAutoLock lock(m_pLock);
        REFERENCE_TIME newStart = m_rtStart;
        REFERENCE_TIME newStop = m_rtStop;
        // For the start, only absolute and relative positioning change the value. Any other
        // nonzero positioning bits keep the old start but still count as a start change.
        if (startBits == AM_SEEKING_AbsolutePositioning) newStart = *current;
        else if (startBits == AM_SEEKING_RelativePositioning) newStart += *current;
        if (stopBits == AM_SEEKING_AbsolutePositioning) newStop = *stop;
        else if (stopBits == AM_SEEKING_RelativePositioning) newStop += *stop;
        else if (stopBits == AM_SEEKING_IncrementalPositioning) newStop = newStart + *stop;
        if (newStart < 0) newStart = 0;
        if (newStop > m_rtDuration && m_rtDuration > 0) newStop = m_rtDuration;
        // A start beyond the stop is rejected with nothing stored.
        if (newStart > newStop) return E_INVALIDARG;
        // Any start bits restart the stream, even to the same time. The stop counts only when its
        // value really changes.
        startChanged = startBits != 0;
        stopChanged = stopBits != 0 && newStop != m_rtStop;
        m_rtStart = newStart;
        m_rtStop = newStop;
        // With ReturnTime, the caller gets the clamped values that were stored.
        if ((currentFlags & AM_SEEKING_ReturnTime) && current) *current = m_rtStart;
        if ((stopFlags & AM_SEEKING_ReturnTime) && stop) *stop = m_rtStop;
    }
    HRESULT hr = S_OK;
    if (startChanged) hr = ChangeStart();
    // ChangeStop is skipped when ChangeStart failed. The fields stay updated either way.
    if (stopChanged && SUCCEEDED(hr)) hr = ChangeStop();
    return hr;
}

HRESULT CSourceSeeking::GetPositions(LONGLONG* current, LONGLONG* stop) {
    CAutoLock lock(m_pLock);
    if (current) *current = m_rtStart;
    if (stop) *stop = m_rtStop;
    return S_OK;
}

HRESULT CSourceSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    CAutoLock lock(m_pLock);
    // Earliest is always 0 and latest is the duration.
    if (earliest) *earliest = 0;
    if (latest) *latest = m_rtDuration;
    return S_OK;
}

HRESULT CSourceSeeking::SetRate(double rate) {
    // Zero, negative and NaN rates fail this test. The rate is stored before ChangeRate and is not
    // restored if ChangeRate fails.
    if (!(rate > 0.0)) return E_INVALIDARG;
    {
        CAutoLock lock(m_pLock);
        m_dRateSeeking = rate;
    }
    return ChangeRate();
}

HRESULT CSourceSeeking::GetRate(double* rate) {
    if (!rate) return E_POINTER;
    CAutoLock lock(m_pLock);
    *rate = m_dRateSeeking;
    return S_OK;
}

HRESULT CSourceSeeking::GetPreroll(LONGLONG* preroll) {
    if (!preroll) return E_POINTER;
    *preroll = 0;
    return S_OK;
}
