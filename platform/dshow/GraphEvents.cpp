// Events of the filter graph manager: filters report through
// IMediaEventSink::Notify, the application takes them with GetEvent. By
// default the graph handles some codes itself: EC_COMPLETE is passed on once,
// after every renderer has reported its end of stream; clock and repaint
// notices stay inside. CancelDefaultHandling passes them through unchanged.
#include <chrono>

#include "platform/dshow/EventCodes.h"
#include "platform/dshow/FilterGraph.h"

namespace {
// Guards g_poster, which is shared by every graph in the process; QueueEvent copies the poster
// under this lock and calls the copy after releasing it.
std::mutex g_posterMutex;
GraphWindowPoster g_poster;

// These are the codes the graph consumes unless they are cancelled. They are also the only codes
// that CancelDefaultHandling and RestoreDefaultHandling accept; any other code gets E_INVALIDARG.
bool HandledByDefault(long code) {
    switch (code) {
        case EC_COMPLETE:
        case EC_REPAINT:
        case EC_CLOCK_CHANGED:
        case EC_CLOCK_UNSET:
        case EC_STATE_CHANGE:
        case EC_ACTIVATE:
        case EC_DISPLAY_CHANGED:
        case EC_NEED_RESTART:
        case EC_STARVATION:
            return true;
        default:
            return false;
    }
}
}  // namespace

// Replaces the poster for all graphs at once. An empty function makes QueueEvent skip posting,
// because it only calls a poster that is non-empty.
void SetGraphWindowPoster(GraphWindowPoster poster) {
    std::lock_guard lock(g_posterMutex);
    g_poster = std::move(poster);
}

// Known codes map to their macro names through the stringizing case list. Any other code is
// formatted in hex, for example 0x51 becomes "EC_0x0051".
std::string EventCodeName(long code) {
    switch (code) {
// Each use expands to a case that returns the code's identifier as text, so LX_NAME(EC_COMPLETE)
// returns "EC_COMPLETE".
#define LX_NAME(c) \
    case c:        \
        return #c;
        LX_NAME(EC_COMPLETE)
        LX_NAME(EC_USERABORT)
        LX_NAME(EC_ERRORABORT)
        LX_NAME(EC_TIME)
        LX_NAME(EC_REPAINT)
        LX_NAME(EC_STREAM_ERROR_STOPPED)
        LX_NAME(EC_STREAM_ERROR_STILLPLAYING)
        LX_NAME(EC_ERROR_STILLPLAYING)
        LX_NAME(EC_PALETTE_CHANGED)
        LX_NAME(EC_VIDEO_SIZE_CHANGED)
        LX_NAME(EC_QUALITY_CHANGE)
        LX_NAME(EC_SHUTTING_DOWN)
        LX_NAME(EC_CLOCK_CHANGED)
        LX_NAME(EC_PAUSED)
        LX_NAME(EC_OPENING_FILE)
        LX_NAME(EC_BUFFERING_DATA)
        LX_NAME(EC_FULLSCREEN_LOST)
        LX_NAME(EC_ACTIVATE)
        LX_NAME(EC_NEED_RESTART)
        LX_NAME(EC_WINDOW_DESTROYED)
        LX_NAME(EC_DISPLAY_CHANGED)
        LX_NAME(EC_STARVATION)
        LX_NAME(EC_STREAM_CONTROL_STOPPED)
        LX_NAME(EC_STREAM_CONTROL_STARTED)
        LX_NAME(EC_END_OF_SEGMENT)
        LX_NAME(EC_SEGMENT_STARTED)
        LX_NAME(EC_LENGTH_CHANGED)
        LX_NAME(EC_DEVICE_LOST)
        LX_NAME(EC_STEP_COMPLETE)
        LX_NAME(EC_STATE_CHANGE)
        LX_NAME(EC_GRAPH_CHANGED)
        LX_NAME(EC_CLOCK_UNSET)
#undef LX_NAME
        default: {
            // The buffer holds 15 characters plus the terminator. snprintf cuts any longer hex
            // output to fit.
            char text[16];
            std::snprintf(text, sizeof text, "EC_0x%04lX", code);
            // The char array is copied into the returned std::string before the buffer goes out of
            // scope.
            return text;
        }
    }
}

// The filter decision is made under eventMutex_ inside the inner scope. QueueEvent takes
// eventMutex_ itself, so that scope must close before it is called.
HRESULT CFilterGraph::Notify(long eventCode, LONG_PTR param1, LONG_PTR param2) {
    {
        std::lock_guard lock(eventMutex_);
        // A cancelled code, or a code the graph does not handle, skips this block and is queued
        // unchanged.
        if (!cancelledDefaults_.count(eventCode) && HandledByDefault(eventCode)) {
            // Default-handled codes other than EC_COMPLETE are dropped, but the caller still sees
            // S_OK.
            if (eventCode != EC_COMPLETE) return S_OK;
            // While completion is not accepted, an EC_COMPLETE is dropped without being counted
            // for its renderer.
            if (!acceptCompletion_) return S_OK;
            // One EC_COMPLETE for the graph, once every renderer is done.
            renderersCompleted_.insert(param2);
            // Renderers are counted by distinct param2, so a repeat from the same renderer counts
            // once. For example, with 2 expected, A gives a size of 1 and is dropped, B gives 2
            // and is queued, and any later report is dropped by completeQueued_.
            if (completeQueued_ || static_cast<int>(renderersCompleted_.size()) < renderersExpected_) return S_OK;
            completeQueued_ = true;
            // The single event that is passed on carries 0 rather than any one renderer's param2.
            param2 = 0;
        }
    }
    QueueEvent(eventCode, param1, param2);
    return S_OK;
}

// The event is stored, completion is recorded and waiters are woken under eventMutex_. The
// callback and the window post run after the lock is released, so they may call back into this
// object.
void CFilterGraph::QueueEvent(long code, LONG_PTR param1, LONG_PTR param2) {
    MediaEventCallback callback;
    OAHWND window = 0;
    long message = 0;
    LONG_PTR instance = 0;
    {
        std::lock_guard lock(eventMutex_);
        // Under NONOTIFY nothing is stored, although completionCode_ is still recorded below.
        if (!(notifyFlags_ & AM_MEDIAEVENT_NONOTIFY)) events_.push_back(QueuedEvent{code, param1, param2});
        if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) {
            // Only the first terminal code is kept, until ResetCompletion clears it.
            // WaitForCompletion reads this value.
            if (completionCode_ == 0) completionCode_ = code;
        }
        // The handle is set only while the queue holds events, so under NONOTIFY it stays reset.
        if (!events_.empty()) eventHandle_.Set();
        // GetEvent and WaitForCompletion wait on the same condition variable, so all waiters are
        // woken and each rechecks its own predicate.
        eventCv_.notify_all();
        // The notification targets are copied under the lock so that a concurrent SetNotify call
        // cannot change them halfway. Under NONOTIFY the copies stay empty or 0, so neither the
        // callback nor the post happens.
        if (!(notifyFlags_ & AM_MEDIAEVENT_NONOTIFY)) {
            callback = callback_;
            window = notifyWindow_;
            message = notifyMessage_;
            instance = notifyInstance_;
        }
    }
    // This runs on the thread that called Notify, without eventMutex_ held.
    if (callback) callback();
    if (window) {
        GraphWindowPoster poster;
        {
            std::lock_guard lock(g_posterMutex);
            poster = g_poster;
        }
        // wParam is always 0 and lParam carries the instance value. The poster's return value is
        // ignored.
        if (poster) poster(window, static_cast<UINT>(message), 0, static_cast<LPARAM>(instance));
    }
}

// Read by Notify. While false, EC_COMPLETE reports are neither counted nor passed on.
void CFilterGraph::AcceptCompletion(bool accept) {
    std::lock_guard lock(eventMutex_);
    acceptCompletion_ = accept;
}

// After this, a new round of renderer reports yields a fresh EC_COMPLETE and WaitForCompletion
// blocks again. Events already queued are kept.
void CFilterGraph::ResetCompletion() {
    std::lock_guard lock(eventMutex_);
    renderersCompleted_.clear();
    completeQueued_ = false;
    completionCode_ = 0;
}

// Hands out the address of the graph's own member, which is set exactly while events_ is
// non-empty.
HRESULT CFilterGraph::GetEventHandle(const Event** event) {
    if (!event) return E_POINTER;
    *event = &eventHandle_;
    return S_OK;
}

// A negative time-out waits without limit. Zero polls once, because wait_for returns the
// predicate's result at once. E_ABORT leaves the outputs untouched.
HRESULT CFilterGraph::GetEvent(long* eventCode, LONG_PTR* param1, LONG_PTR* param2, long msTimeout) {
    if (!eventCode || !param1 || !param2) return E_POINTER;
    std::unique_lock lock(eventMutex_);
    auto ready = [&] { return !events_.empty(); };
    if (msTimeout < 0) eventCv_.wait(lock, ready);
    else if (!eventCv_.wait_for(lock, std::chrono::milliseconds(msTimeout), ready)) return E_ABORT;
    QueuedEvent e = events_.front();
    events_.pop_front();
    // The manual-reset handle is cleared only when the last event is taken, which keeps it in step
    // with the queue.
    if (events_.empty()) eventHandle_.Reset();
    *eventCode = e.code;
    *param1 = e.param1;
    *param2 = e.param2;
    return S_OK;
}

HRESULT CFilterGraph::WaitForCompletion(long msTimeout, long* eventCode) {
    if (!eventCode) return E_POINTER;
    *eventCode = 0;
    {
        // The locks are taken in the order graphLock_ then eventMutex_. A graph that is no longer
        // running but has recorded a completion still passes this check and reports its code.
        CAutoLock lock(&graphLock_);
        std::lock_guard events(eventMutex_);
        if (state_ != State_Running && completionCode_ == 0) return VFW_E_WRONG_STATE;
    }
    // The lock is taken again after the check. completionCode_ is not cleared, so repeated calls
    // return the same code at once until ResetCompletion.
    std::unique_lock lock(eventMutex_);
    auto done = [&] { return completionCode_ != 0; };
    if (msTimeout < 0) eventCv_.wait(lock, done);
    else if (!eventCv_.wait_for(lock, std::chrono::milliseconds(msTimeout), done)) return E_ABORT;
    *eventCode = completionCode_;
    return S_OK;
}

HRESULT CFilterGraph::CancelDefaultHandling(long eventCode) {
    std::lock_guard lock(eventMutex_);
    if (!HandledByDefault(eventCode)) return E_INVALIDARG;
    // Cancelling the same code twice has no further effect because the codes are kept in a set.
    cancelledDefaults_.insert(eventCode);
    return S_OK;
}

HRESULT CFilterGraph::RestoreDefaultHandling(long eventCode) {
    std::lock_guard lock(eventMutex_);
    if (!HandledByDefault(eventCode)) return E_INVALIDARG;
    // Restoring a code that was never cancelled still returns S_OK.
    cancelledDefaults_.erase(eventCode);
    return S_OK;
}

// An hwnd of 0 stops posting, since QueueEvent only posts when the window value is non-zero.
HRESULT CFilterGraph::SetNotifyWindow(OAHWND hwnd, long message, LONG_PTR instance) {
    std::lock_guard lock(eventMutex_);
    notifyWindow_ = hwnd;
    notifyMessage_ = message;
    notifyInstance_ = instance;
    return S_OK;
}

HRESULT CFilterGraph::SetNotifyFlags(long noNotifyFlags) {
    // Only 0 and AM_MEDIAEVENT_NONOTIFY are accepted; any other bit pattern is rejected before any
    // state changes.
    if (noNotifyFlags != 0 && noNotifyFlags != AM_MEDIAEVENT_NONOTIFY) return E_INVALIDARG;
    std::lock_guard lock(eventMutex_);
    notifyFlags_ = noNotifyFlags;
    if (noNotifyFlags) {
        // Without notification nothing is queued; what is queued is dropped.
        events_.clear();
        // The handle is cleared along with the queue so that a waiter on it is not signalled for
        // events that no longer exist.
        eventHandle_.Reset();
    }
    return S_OK;
}

HRESULT CFilterGraph::GetNotifyFlags(long* noNotifyFlags) {
    if (!noNotifyFlags) return E_POINTER;
    std::lock_guard lock(eventMutex_);
    *noNotifyFlags = notifyFlags_;
    return S_OK;
}

HRESULT CFilterGraph::SetNotifyCallback(MediaEventCallback callback) {
    std::lock_guard lock(eventMutex_);
    // An empty function stops the callbacks, because QueueEvent calls it only when it is
    // non-empty.
    callback_ = std::move(callback);
    return S_OK;
}
