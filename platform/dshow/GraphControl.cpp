// State changes of the filter graph manager. Every change goes to the
// filters downstream first (renderers before the filters that feed them), so
// a renderer is ready before samples reach it and lets go of its waits
// before its upstream filters stop their streaming threads.
#include <chrono>
#include <thread>

#include "platform/dshow/EventCodes.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/GraphPins.h"

using namespace graphpins;

namespace {
// Stream time 0 lies this far after Run, so that the first samples are not late.
constexpr REFERENCE_TIME kStartOffset = 10 * MILLISECONDS;
}  // namespace

REFERENCE_TIME CFilterGraph::ClockTime() const {
    REFERENCE_TIME now = 0;
    if (clock_ && SUCCEEDED(clock_->GetTime(&now))) return now;
    return 0;
}

int CFilterGraph::CountRenderers() const {
    int count = 0;
    for (const Entry& e : filters_) {
        ComPtr<IAMFilterMiscFlags> flags;
        if (SUCCEEDED(e.filter->QueryInterface(IID_IAMFilterMiscFlags, flags.ReleaseAndGetVoidAddress())) && flags) {
            if (flags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER) ++count;
            continue;
        }
        // A filter without output pins that can seek is a renderer too.
        bool hasOutput = false;
        for (const auto& p : PinsOf(e.filter.Get()))
            if (DirectionOf(p.Get()) == PINDIR_OUTPUT) hasOutput = true;
        ComPtr<IMediaSeeking> seeking;
        if (!hasOutput && SUCCEEDED(e.filter->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress())) && seeking)
            ++count;
    }
    return count;
}

HRESULT CFilterGraph::PrepareToPlay() {
    if (!clockChosenByUser_) {
        HRESULT hr = SetDefaultSyncSource();
        if (FAILED(hr)) return hr;
    }
    const int renderers = CountRenderers();  // takes filter locks: not under the event lock
    {
        std::lock_guard lock(eventMutex_);
        renderersExpected_ = renderers;
    }
    ResetCompletion();
    return S_OK;
}

HRESULT CFilterGraph::PauseLocked() {
    if (state_ == State_Paused) return S_OK;
    AcceptCompletion(false);  // before the renderers pause: their later reports are of the old run
    if (state_ == State_Stopped) {
        HRESULT hr = PrepareToPlay();
        if (FAILED(hr)) return hr;
    } else {
        pausedAt_ = ClockTime();
    }
    for (const auto& f : DownstreamFirst()) {
        HRESULT hr = f->Pause();
        if (FAILED(hr)) {
            StopLocked();
            return hr;
        }
    }
    state_ = State_Paused;
    return S_OK;
}

HRESULT CFilterGraph::RunLocked(std::optional<REFERENCE_TIME> tStart) {
    if (state_ == State_Running) return S_OK;
    if (state_ == State_Stopped) {
        HRESULT hr = PauseLocked();
        if (FAILED(hr)) return hr;
    }
    if (tStart) {
        tStart_ = *tStart;
    } else {
        // Stream time 0 a little ahead of now, or on from where the pause left it.
        REFERENCE_TIME now = ClockTime();
        tStart_ = freshStart_ ? now + kStartOffset : tStart_ + (now - pausedAt_);
    }
    freshStart_ = false;
    AcceptCompletion(true);  // a renderer may complete inside its Run
    for (const auto& f : DownstreamFirst()) {
        HRESULT hr = f->Run(tStart_);
        if (FAILED(hr)) {
            StopLocked();
            return hr;
        }
    }
    state_ = State_Running;
    return S_OK;
}

HRESULT CFilterGraph::StopLocked() {
    if (state_ == State_Stopped) return S_OK;
    // Keep the position: the next run goes on from here.
    REFERENCE_TIME position = CurrentPositionLocked();
    AcceptCompletion(false);
    HRESULT result = S_OK;
    for (const auto& f : DownstreamFirst()) {
        HRESULT hr = f->Stop();
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    state_ = State_Stopped;
    freshStart_ = true;
    segmentStart_ = position;
    for (const auto& s : Seekers()) {
        LONGLONG pos = position;
        s->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    return result;
}

HRESULT CFilterGraph::Run() {
    CAutoLock lock(&graphLock_);
    return RunLocked();
}

HRESULT CFilterGraph::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(&graphLock_);
    return RunLocked(tStart);
}

HRESULT CFilterGraph::Pause() {
    CAutoLock lock(&graphLock_);
    return PauseLocked();
}

HRESULT CFilterGraph::Stop() {
    CAutoLock lock(&graphLock_);
    return StopLocked();
}

HRESULT CFilterGraph::StopWhenReady() {
    CAutoLock lock(&graphLock_);
    if (state_ == State_Stopped) {
        HRESULT hr = PauseLocked();
        if (FAILED(hr)) return hr;
        OAFilterState ignored = 0;
        GetState(5000, &ignored);
    }
    return StopLocked();
}

HRESULT CFilterGraph::GetState(DWORD msTimeout, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    OAFilterState s = 0;
    HRESULT hr = GetState(static_cast<LONG>(msTimeout), &s);
    *state = static_cast<FILTER_STATE>(s);
    return hr;
}

HRESULT CFilterGraph::GetState(LONG msTimeout, OAFilterState* state) {
    if (!state) return E_POINTER;
    std::vector<ComPtr<IBaseFilter>> filters;
    FILTER_STATE graphState;
    {
        CAutoLock lock(&graphLock_);
        graphState = state_;
        filters = Filters();
    }
    *state = graphState;
    const auto deadline = std::chrono::steady_clock::now() +
                          (msTimeout < 0 ? std::chrono::hours(24 * 365) : std::chrono::milliseconds(msTimeout));
    HRESULT result = S_OK;
    for (const auto& f : filters) {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            DWORD slice = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, 100));
            FILTER_STATE fs;
            HRESULT hr = f->GetState(slice, &fs);
            if (hr != VFW_S_STATE_INTERMEDIATE) {
                if (FAILED(hr)) result = hr;
                break;
            }
            if (left.count() <= 0) {
                result = VFW_S_STATE_INTERMEDIATE;
                break;
            }
        }
        if (result != S_OK) break;
    }
    return result;
}

REFERENCE_TIME CFilterGraph::CurrentPositionLocked() const {
    REFERENCE_TIME stream = 0;
    if (state_ == State_Running && clock_) stream = ClockTime() - tStart_;
    else if (state_ == State_Paused && clock_ && !freshStart_) stream = pausedAt_ - tStart_;
    if (stream < 0) stream = 0;
    REFERENCE_TIME position = segmentStart_ + static_cast<REFERENCE_TIME>(static_cast<double>(stream) * rate_);
    REFERENCE_TIME stop = 0;
    for (const auto& s : Seekers()) {
        LONGLONG st = 0;
        if (SUCCEEDED(s->GetStopPosition(&st))) {
            stop = std::max<REFERENCE_TIME>(stop, st);
        }
    }
    if (stop > 0 && position > stop) position = stop;
    return position;
}
