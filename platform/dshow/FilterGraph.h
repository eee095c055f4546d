// The filter graph manager (CLSID_FilterGraph): holds the filters of a graph
// under unique names, connects pins directly or by intelligent connection
// (the graph's own filters in the order they were added, then registered
// filters by falling merit, never one of merit MERIT_DO_NOT_USE or below),
// changes the state of every filter downstream first, gives them a clock,
// collects their events (one EC_COMPLETE once every renderer has finished),
// and passes seeking, volume and video window calls to the renderers.
#pragma once
#include <optional>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "platform/base/Event.h"
#include "platform/dshow/CritSec.h"
#include "platform/dshow/GraphInterfaces.h"

class CFilterGraph final : public CUnknown,
                           public IFilterGraph2,
                           public IMediaControl,
                           public IMediaEventEx,
                           public IMediaEventSink,
                           public IMediaSeeking,
                           public IMediaFilter,
                           public IBasicAudio,
                           public IVideoWindow,
                           public IBasicVideo {
public:
    CFilterGraph(const char* name, IUnknown* outer, HRESULT* phr);
    ~CFilterGraph() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    // IFilterGraph
    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override;
    HRESULT RemoveFilter(IBaseFilter* filter) override;
    HRESULT EnumFilters(IEnumFilters** out) override;
    HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override;
    HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* pmt) override;
    HRESULT Reconnect(IPin* pin) override;
    HRESULT Disconnect(IPin* pin) override;
    HRESULT SetDefaultSyncSource() override;
    // IGraphBuilder
    HRESULT Connect(IPin* out, IPin* in) override;
    HRESULT Render(IPin* out) override;
    HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) override;
    HRESULT AddSourceFilter(LPCWSTR fileName, LPCWSTR filterName, IBaseFilter** filter) override;
    HRESULT SetLogFile(DWORD_PTR) override { return S_OK; }
    HRESULT Abort() override { return S_OK; }
    HRESULT ShouldOperationContinue() override { return S_OK; }
    // IFilterGraph2
    HRESULT ReconnectEx(IPin* pin, const AM_MEDIA_TYPE* pmt) override;

    // IMediaControl (Pause and Stop also serve IMediaFilter)
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG msTimeout, OAFilterState* state) override;
    HRESULT RenderFile(LPCWSTR file) override { return RenderFile(file, nullptr); }
    HRESULT StopWhenReady() override;

    // IMediaFilter
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT Run(REFERENCE_TIME tStart) override;
    HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) override;
    // A null clock runs the graph without one (samples as fast as they come).
    HRESULT SetSyncSource(IReferenceClock* clock) override;
    HRESULT GetSyncSource(IReferenceClock** clock) override;

    // IMediaEvent(Ex)
    HRESULT GetEventHandle(const Event** event) override;
    HRESULT GetEvent(long* eventCode, LONG_PTR* param1, LONG_PTR* param2, long msTimeout) override;
    HRESULT WaitForCompletion(long msTimeout, long* eventCode) override;
    HRESULT CancelDefaultHandling(long eventCode) override;
    HRESULT RestoreDefaultHandling(long eventCode) override;
    HRESULT FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetNotifyWindow(OAHWND hwnd, long message, LONG_PTR instance) override;
    HRESULT SetNotifyFlags(long noNotifyFlags) override;
    HRESULT GetNotifyFlags(long* noNotifyFlags) override;
    HRESULT SetNotifyCallback(MediaEventCallback callback) override;
    // IMediaEventSink
    HRESULT Notify(long eventCode, LONG_PTR param1, LONG_PTR param2) override;

    // IMediaSeeking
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

    // IBasicAudio
    HRESULT put_Volume(long volume) override;
    HRESULT get_Volume(long* volume) override;
    HRESULT put_Balance(long balance) override;
    HRESULT get_Balance(long* balance) override;

    // IVideoWindow
    HRESULT put_Caption(LPCWSTR caption) override;
    HRESULT put_WindowStyle(long style) override;
    HRESULT get_WindowStyle(long* style) override;
    HRESULT put_Visible(long visible) override;
    HRESULT get_Visible(long* visible) override;
    HRESULT put_Owner(OAHWND owner) override;
    HRESULT get_Owner(OAHWND* owner) override;
    HRESULT put_MessageDrain(OAHWND drain) override;
    HRESULT get_MessageDrain(OAHWND* drain) override;
    HRESULT SetWindowPosition(long left, long top, long width, long height) override;
    HRESULT GetWindowPosition(long* left, long* top, long* width, long* height) override;
    HRESULT put_FullScreenMode(long fullScreen) override;
    HRESULT get_FullScreenMode(long* fullScreen) override;
    HRESULT SetWindowForeground(long focus) override;

    // IBasicVideo
    HRESULT get_AvgTimePerFrame(REFERENCE_TIME* avgTimePerFrame) override;
    HRESULT get_SourceWidth(long* width) override;
    HRESULT get_SourceHeight(long* height) override;
    HRESULT GetVideoSize(long* width, long* height) override;

private:
    struct Entry {
        ComPtr<IBaseFilter> filter;
        WString name;
    };
    struct JournalItem {
        bool isConnection;
        ComPtr<IPin> out;  // connection: both pins
        ComPtr<IPin> in;
        ComPtr<IBaseFilter> filter;  // added filter
    };
    struct QueuedEvent {
        long code;
        LONG_PTR param1;
        LONG_PTR param2;
    };

    IFilterGraph* AsGraph() { return static_cast<IFilterGraph2*>(this); }
    // Structure.
    int IndexOf(IBaseFilter* filter) const;
    WString UniqueName(LPCWSTR wanted, IBaseFilter* filter, bool* duplicate) const;
    HRESULT AddFilterLocked(IBaseFilter* filter, LPCWSTR name, bool journal);
    HRESULT RemoveFilterLocked(IBaseFilter* filter);
    HRESULT ConnectDirectLocked(IPin* out, IPin* in, const AM_MEDIA_TYPE* pmt, bool journal);
    void Rollback(std::size_t mark);
    std::vector<ComPtr<IBaseFilter>> Filters() const;
    std::vector<ComPtr<IBaseFilter>> DownstreamFirst() const;
    std::set<IBaseFilter*> UpstreamOf(IPin* out) const;

    // Intelligent connection (GraphBuilder.cpp).
    HRESULT ConnectLocked(IPin* out, IPin* in, int depth);
    HRESULT RenderLocked(IPin* out, int depth);
    HRESULT RenderOutputs(IBaseFilter* filter, int depth);
    HRESULT ConnectThrough(IPin* out, IBaseFilter* candidate, IPin* in, int depth);
    HRESULT RenderThrough(IPin* out, IBaseFilter* candidate, int depth);

    // State (GraphControl.cpp).
    HRESULT PrepareToPlay();
    HRESULT PauseLocked();
    // Runs from a given stream-time start, or from the clock when none is given.
    HRESULT RunLocked(std::optional<REFERENCE_TIME> tStart = std::nullopt);
    HRESULT StopLocked();
    REFERENCE_TIME ClockTime() const;
    int CountRenderers() const;
    REFERENCE_TIME CurrentPositionLocked() const;

    // Events (GraphEvents.cpp).
    void QueueEvent(long code, LONG_PTR param1, LONG_PTR param2);
    void ResetCompletion();
    void AcceptCompletion(bool accept);

    // Renderer interfaces (GraphRendererControls.cpp).
    template <typename I>
    ComPtr<I> FindOnFilters() const;
    std::vector<ComPtr<IMediaSeeking>> Seekers() const;

    mutable CCritSec graphLock_;
    std::vector<Entry> filters_;
    std::vector<JournalItem> journal_;
    bool journaling_ = false;

    FILTER_STATE state_ = State_Stopped;
    ComPtr<IReferenceClock> clock_;
    bool clockChosenByUser_ = false;
    REFERENCE_TIME tStart_ = 0;         // clock time of stream time 0
    REFERENCE_TIME pausedAt_ = 0;       // clock time the graph paused
    bool freshStart_ = true;            // next Run starts stream time at 0
    REFERENCE_TIME segmentStart_ = 0;   // media position of stream time 0
    double rate_ = 1.0;

    mutable std::mutex eventMutex_;
    std::condition_variable eventCv_;
    std::deque<QueuedEvent> events_;
    Event eventHandle_{true, false};
    std::set<long> cancelledDefaults_;
    int renderersExpected_ = 0;
    std::set<LONG_PTR> renderersCompleted_;
    bool completeQueued_ = false;
    // Renderers' EC_COMPLETE counts only while the graph runs: one that
    // arrives while the graph pauses, seeks or stops belongs to the old segment.
    bool acceptCompletion_ = false;
    long completionCode_ = 0;  // EC_COMPLETE / EC_ERRORABORT / EC_USERABORT once seen
    OAHWND notifyWindow_ = 0;
    long notifyMessage_ = 0;
    LONG_PTR notifyInstance_ = 0;
    long notifyFlags_ = 0;
    MediaEventCallback callback_;
};

// Creates a filter graph manager with one reference.
HRESULT CreateFilterGraph(IGraphBuilder** graph);

// Source filters for AddSourceFilter and RenderFile: a handler returns
// S_OK with a new filter (one reference) for a file it can read, or a
// failure. Handlers are asked in registration order.
using SourceFilterHandler = std::function<HRESULT(LPCWSTR file, IBaseFilter** filter)>;
int RegisterSourceFilterHandler(SourceFilterHandler handler);
void UnregisterSourceFilterHandler(int cookie);
