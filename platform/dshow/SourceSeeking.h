// CSourceSeeking: IMediaSeeking of a source pin in media time. It keeps
// start, stop, duration and rate and calls ChangeStart, ChangeStop and
// ChangeRate when a seek moves them; the pin restarts its stream there. A pin
// derives from its stream class and from this class and answers
// IID_IMediaSeeking with static_cast<IMediaSeeking*>(this); its IUnknown
// methods serve both bases.
#pragma once
#include "platform/dshow/CritSec.h"
#include "platform/dshow/GraphInterfaces.h"

class CSourceSeeking : public IMediaSeeking {
public:
    explicit CSourceSeeking(CCritSec* lock);
    virtual ~CSourceSeeking() = default;

    HRESULT GetCapabilities(DWORD* capabilities) override;
    HRESULT CheckCapabilities(DWORD* capabilities) override;
    HRESULT IsFormatSupported(const GUID* format) override;
    HRESULT QueryPreferredFormat(GUID* format) override;
    HRESULT GetTimeFormat(GUID* format) override;
    HRESULT IsUsingTimeFormat(const GUID* format) override;
    HRESULT SetTimeFormat(const GUID* format) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetStopPosition(LONGLONG* stop) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;
    HRESULT GetPreroll(LONGLONG* preroll) override;

protected:
    // Called after the field changed, without m_pLock held. A pin that is
    // streaming restarts its stream for ChangeStart and ChangeRate: it flushes
    // downstream and begins a new segment at m_rtStart with
    // DeliverNewSegment(m_rtStart, m_rtStop, m_dRateSeeking), its sample times
    // counting from 0 at the segment start and scaled by the rate: media time
    // t plays at stream time (t - m_rtStart) / m_dRateSeeking.
    virtual HRESULT ChangeStart() = 0;
    virtual HRESULT ChangeStop() = 0;
    virtual HRESULT ChangeRate() = 0;

    REFERENCE_TIME m_rtDuration = 0;
    REFERENCE_TIME m_rtStart = 0;
    REFERENCE_TIME m_rtStop = 0;
    double m_dRateSeeking = 1.0;
    DWORD m_dwSeekingCaps;
    CCritSec* m_pLock;
};
