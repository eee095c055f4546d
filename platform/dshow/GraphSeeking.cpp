// IMediaSeeking of the filter graph manager. A seek goes to every renderer
// that can seek (each passes it upstream to its source). A running graph
// pauses for the seek and runs on with stream time starting again at 0 at the
// new position; the current position is the segment start plus the stream
// time times the rate, never past the stop position. A rate change is a seek
// to the position reached so far: a new segment at the new rate.
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/GraphPins.h"
#include "platform/dshow/MediaGuids.h"

using namespace graphpins;

// A filter counts as a renderer when IAMFilterMiscFlags reports IS_RENDERER; without that
// interface, it counts when it has no output pin. It must also expose IMediaSeeking whose
// GetCapabilities succeeds. This reads filters_, and every caller shown holds graphLock_.
std::vector<ComPtr<IMediaSeeking>> CFilterGraph::Seekers() const {
    std::vector<ComPtr<IMediaSeeking>> out;
    for (const Entry& e : filters_) {
        bool hasOutput = false;
        for (const auto& p : PinsOf(e.filter.Get()))
            if (DirectionOf(p.Get()) == PINDIR_OUTPUT) hasOutput = true;
        ComPtr<IAMFilterMiscFlags> flags;
        bool renderer = !hasOutput;
        // When the flags interface is present it decides the matter both ways: a filter with
        // outputs can count as a renderer, and one without outputs can fail to count.
        if (SUCCEEDED(e.filter->QueryInterface(IID_IAMFilterMiscFlags, flags.ReleaseAndGetVoidAddress())) && flags)
            renderer = (flags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER) != 0;
        if (!renderer) continue;
        ComPtr<IMediaSeeking> s;
        if (FAILED(e.filter->QueryInterface(IID_IMediaSeeking, s.ReleaseAndGetVoidAddress())) || !s) continue;
        DWORD caps = 0;
        if (FAILED(s->GetCapabilities(&caps))) continue;  // nothing upstream that seeks
        out.push_back(s);
    }
    return out;
}

// The capabilities are the AND of every seeker's bits, for example 0x1F & 0x0F = 0x0F.
// CanGetCurrentPos is added because the graph computes the current position itself. With no
// seekers the result is 0 and E_NOTIMPL.
HRESULT CFilterGraph::GetCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    CAutoLock lock(&graphLock_);
    auto seekers = Seekers();
    if (seekers.empty()) {
        *capabilities = 0;
        return E_NOTIMPL;
    }
    DWORD all = ~DWORD(0);
    for (const auto& s : seekers) {
        DWORD c = 0;
        // If this call fails, c stays 0 and clears every bit except the CanGetCurrentPos bit that
        // is added afterwards.
        s->GetCapabilities(&c);
        all &= c;
    }
    *capabilities = all | AM_SEEKING_CanGetCurrentPos;
    return S_OK;
}

// Keeps only the bits the graph has and returns S_OK if all of them remain, S_FALSE if some do,
// and E_FAIL if none do. For example, wanted 0x5 with have 0x9 leaves 0x1 and gives S_FALSE.
// Asking for 0 gives S_OK.
HRESULT CFilterGraph::CheckCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    DWORD have = 0;
    HRESULT hr = GetCapabilities(&have);
    if (FAILED(hr)) return hr;
    DWORD wanted = *capabilities;
    *capabilities &= have;
    if (*capabilities == wanted) return S_OK;
    return *capabilities ? S_FALSE : E_FAIL;
}

HRESULT CFilterGraph::IsFormatSupported(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CFilterGraph::QueryPreferredFormat(GUID* format) {
    if (!format) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

HRESULT CFilterGraph::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }

HRESULT CFilterGraph::IsUsingTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

// Media time is the only format; setting it changes nothing.
HRESULT CFilterGraph::SetTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

// The duration is the longest value among the seekers that answer. If every seeker fails, the
// result is 0 with E_NOTIMPL.
HRESULT CFilterGraph::GetDuration(LONGLONG* duration) {
    if (!duration) return E_POINTER;
    CAutoLock lock(&graphLock_);
    auto seekers = Seekers();
    if (seekers.empty()) return E_NOTIMPL;
    LONGLONG longest = 0;
    HRESULT result = E_NOTIMPL;
    for (const auto& s : seekers) {
        LONGLONG d = 0;
        if (SUCCEEDED(s->GetDuration(&d))) {
            longest = std::max(longest, d);
            result = S_OK;
        }
    }
    *duration = longest;
    return result;
}

// There is no check for an empty seeker list here. With no seekers the loop never runs, giving 0
// and E_NOTIMPL.
HRESULT CFilterGraph::GetStopPosition(LONGLONG* stop) {
    if (!stop) return E_POINTER;
    CAutoLock lock(&graphLock_);
    HRESULT result = E_NOTIMPL;
    LONGLONG latest = 0;
    for (const auto& s : Seekers()) {
        LONGLONG st = 0;
        if (SUCCEEDED(s->GetStopPosition(&st))) {
            latest = std::max(latest, st);
            result = S_OK;
        }
    }
    *stop = latest;
    return result;
}

// Returns S_OK even when the graph has no seekers.
HRESULT CFilterGraph::GetCurrentPosition(LONGLONG* current) {
    if (!current) return E_POINTER;
    CAutoLock lock(&graphLock_);
    *current = CurrentPositionLocked();
    return S_OK;
}

// Only media time exists, so conversion copies the value. A null format pointer is taken as media
// time.
HRESULT CFilterGraph::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat) {
    if (!target) return E_POINTER;
    if ((targetFormat && *targetFormat != TIME_FORMAT_MEDIA_TIME) || (sourceFormat && *sourceFormat != TIME_FORMAT_MEDIA_TIME))
        return E_INVALIDARG;
    *target = source;
    return S_OK;
}

HRESULT CFilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    const DWORD startBits = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopBits = stopFlags & AM_SEEKING_PositioningBitsMask;
    // A pointer is required only for a side whose positioning bits are set.
    if ((startBits && !current) || (stopBits && !stop)) return E_POINTER;
    CAutoLock lock(&graphLock_);
    auto seekers = Seekers();
    if (seekers.empty()) return E_NOTIMPL;
    const FILTER_STATE was = state_;
    if (was == State_Running) PauseLocked();
    LONGLONG newStart = segmentStart_;
    if (startBits) {
        // The relative form adds to now, while absolute and incremental take *current before the
        // next line replaces the incremental result with now. For example, with now 50 and
        // *current 10, relative gives 60, absolute gives 10 and incremental gives 50. A relative
        // -80 gives -30, which is clamped to 0.
        LONGLONG now = CurrentPositionLocked();
        newStart = startBits == AM_SEEKING_RelativePositioning ? now + *current : *current;
        if (startBits == AM_SEEKING_IncrementalPositioning) newStart = now;
        if (newStart < 0) newStart = 0;
    }
    HRESULT result = E_NOTIMPL;
    for (const auto& s : seekers) {
        // Each seeker gets its own copies and always an absolute start. The stop keeps the
        // caller's flags minus ReturnTime, so a relative stop is passed on as relative.
        LONGLONG start = newStart;
        LONGLONG st = stop ? *stop : 0;
        HRESULT hr = s->SetPositions(startBits ? &start : nullptr, startBits ? DWORD(AM_SEEKING_AbsolutePositioning) : DWORD(0),
                                     stopBits ? &st : nullptr, stopFlags & ~DWORD(AM_SEEKING_ReturnTime));
        // Any one seeker's success makes the whole call succeed. Otherwise the first failure
        // replaces E_NOTIMPL and is kept, unless that failure was itself E_NOTIMPL.
        if (SUCCEEDED(hr)) result = S_OK;
        else if (result == E_NOTIMPL) result = hr;
    }
    // Only a start change that succeeded moves the segment and clears completion, so that a new
    // EC_COMPLETE can follow the seek.
    if (SUCCEEDED(result) && startBits) {
        segmentStart_ = newStart;
        freshStart_ = true;
        if (was == State_Paused) pausedAt_ = tStart_;
        ResetCompletion();
    }
    if (SUCCEEDED(result)) {
        // Reports the segment start, which is the new start after a start seek and the old one
        // otherwise. The stop is read again from the seekers.
        if ((currentFlags & AM_SEEKING_ReturnTime) && current) *current = segmentStart_;
        if ((stopFlags & AM_SEEKING_ReturnTime) && stop) GetStopPosition(stop);
    }
    // A graph that was running runs again even if the seek failed.
    if (was == State_Running) RunLocked();
    return result;
}

HRESULT CFilterGraph::GetPositions(LONGLONG* current, LONGLONG* stop) {
    // The current-position result is ignored; only the stop lookup can make this call fail.
    if (current) GetCurrentPosition(current);
    if (stop) return GetStopPosition(stop);
    return S_OK;
}

HRESULT CFilterGraph::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    if (earliest) *earliest = 0;
    // The earliest position is always 0, and the latest is the duration.
    if (latest) return GetDuration(latest);
    return S_OK;
}

HRESULT CFilterGraph::SetRate(double rate) {
    // The negated comparison rejects zero, negative rates and NaN.
    if (!(rate > 0.0)) return E_INVALIDARG;
    CAutoLock lock(&graphLock_);
    auto seekers = Seekers();
    if (seekers.empty()) return E_NOTIMPL;
    // Re-base: the position reached at the old rate stays, the new rate counts from here.
    const LONGLONG here = CurrentPositionLocked();
    const FILTER_STATE was = state_;
    if (was == State_Running) PauseLocked();
    HRESULT result = E_NOTIMPL;
    for (const auto& s : seekers) {
        HRESULT hr = s->SetRate(rate);
        if (SUCCEEDED(hr)) result = S_OK;
        else if (result == E_NOTIMPL) result = hr;
    }
    if (SUCCEEDED(result)) {
        rate_ = rate;
        // The sources start a new segment at the position reached, stamped at the new rate.
        for (const auto& s : seekers) {
            LONGLONG pos = here;
            s->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        }
        segmentStart_ = here;
        freshStart_ = true;
        if (was == State_Paused) pausedAt_ = tStart_;
        ResetCompletion();
    }
    // A graph that was running runs again whether or not the rate change succeeded.
    if (was == State_Running) RunLocked();
    return result;
}

HRESULT CFilterGraph::GetRate(double* rate) {
    if (!rate) return E_POINTER;
    CAutoLock lock(&graphLock_);
    *rate = rate_;
    return S_OK;
}

HRESULT CFilterGraph::GetPreroll(LONGLONG* preroll) {
    if (!preroll) return E_POINTER;
    *preroll = 0;
    return S_OK;
}
