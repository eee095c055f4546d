// The interfaces of the filter graph manager and of what it finds on
// renderers: building (IFilterGraph, IGraphBuilder), control (IMediaControl),
// events (IMediaEventEx), seeking (IMediaSeeking), IBasicAudio, IVideoWindow
// and IBasicVideo.
#pragma once
#include <functional>

#include "platform/dshow/StreamInterfaces.h"

LX_IID(CLSID_FilterGraph, 0xE436EBB3, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IFilterGraph, 0x56A8689F, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IGraphBuilder, 0x56A868A9, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IFilterGraph2, 0x36B73882, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60);
LX_IID(IID_IMediaControl, 0x56A868B1, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IMediaEvent, 0x56A868B6, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IMediaEventEx, 0x56A868C0, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IMediaSeeking, 0x36B73880, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60);
LX_IID(IID_IMediaPosition, 0x56A868B2, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IBasicAudio, 0x56A868B3, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IVideoWindow, 0x56A868B4, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IBasicVideo, 0x56A868B5, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);

using OAFilterState = long;  // a FILTER_STATE value
using OAHWND = LONG_PTR;     // an HWND of the window layer

struct IEnumFilters : IUnknown {
    virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFilters** out) = 0;

protected:
    ~IEnumFilters() = default;
};

struct IFilterGraph : IUnknown {
    // Names are unique in a graph: a name in use gets " 0001" and so on
    // appended and the result is VFW_S_DUPLICATE_NAME.
    virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    virtual HRESULT EnumFilters(IEnumFilters** out) = 0;
    virtual HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) = 0;
    virtual HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* pmt) = 0;
    // Breaks the pin's connection and connects the two pins again.
    virtual HRESULT Reconnect(IPin* pin) = 0;
    virtual HRESULT Disconnect(IPin* pin) = 0;
    virtual HRESULT SetDefaultSyncSource() = 0;

protected:
    ~IFilterGraph() = default;
};

struct IGraphBuilder : IFilterGraph {
    // Connects directly or through filters of the graph and registered ones.
    virtual HRESULT Connect(IPin* out, IPin* in) = 0;
    // Connects the output pin onwards until every stream ends in a renderer.
    virtual HRESULT Render(IPin* out) = 0;
    virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
    virtual HRESULT AddSourceFilter(LPCWSTR fileName, LPCWSTR filterName, IBaseFilter** filter) = 0;
    virtual HRESULT SetLogFile(DWORD_PTR file) = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT ShouldOperationContinue() = 0;

protected:
    ~IGraphBuilder() = default;
};

struct IFilterGraph2 : IGraphBuilder {
    virtual HRESULT ReconnectEx(IPin* pin, const AM_MEDIA_TYPE* pmt) = 0;

protected:
    ~IFilterGraph2() = default;
};

struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    // S_OK, or VFW_S_STATE_INTERMEDIATE when a filter has not finished its
    // change within the time-out (ms; kInfiniteWait waits without limit).
    virtual HRESULT GetState(LONG msTimeout, OAFilterState* state) = 0;
    virtual HRESULT RenderFile(LPCWSTR file) = 0;
    virtual HRESULT StopWhenReady() = 0;

protected:
    ~IMediaControl() = default;
};

constexpr long kInfiniteWait = -1;

struct IMediaEvent : IUnknown {
    // A manual-reset event that is set while events are queued.
    virtual HRESULT GetEventHandle(const Event** event) = 0;
    // Takes the next event; E_ABORT when none came within msTimeout.
    virtual HRESULT GetEvent(long* eventCode, LONG_PTR* param1, LONG_PTR* param2, long msTimeout) = 0;
    // Waits for EC_COMPLETE, EC_ERRORABORT or EC_USERABORT while running.
    virtual HRESULT WaitForCompletion(long msTimeout, long* eventCode) = 0;
    virtual HRESULT CancelDefaultHandling(long eventCode) = 0;
    virtual HRESULT RestoreDefaultHandling(long eventCode) = 0;
    virtual HRESULT FreeEventParams(long eventCode, LONG_PTR param1, LONG_PTR param2) = 0;

protected:
    ~IMediaEvent() = default;
};

// Called on the thread that queued the event (often a streaming thread):
// take the events with GetEvent elsewhere, do not block here.
using MediaEventCallback = std::function<void()>;

struct IMediaEventEx : IMediaEvent {
    // Posts message (wParam 0, lParam instance) to the window for every
    // queued event through the window poster the program installed
    // (SetGraphWindowPoster). hwnd 0 stops the posting.
    virtual HRESULT SetNotifyWindow(OAHWND hwnd, long message, LONG_PTR instance) = 0;
    virtual HRESULT SetNotifyFlags(long noNotifyFlags) = 0;
    virtual HRESULT GetNotifyFlags(long* noNotifyFlags) = 0;
    // Calls back for every queued event; an empty function stops it.
    virtual HRESULT SetNotifyCallback(MediaEventCallback callback) = 0;

protected:
    ~IMediaEventEx() = default;
};
constexpr long AM_MEDIAEVENT_NONOTIFY = 0x01;

// The window layer's PostMessage, installed by the program so that graph
// events reach windows without this layer depending on it.
using GraphWindowPoster = std::function<bool(OAHWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)>;
void SetGraphWindowPoster(GraphWindowPoster poster);

enum AM_SEEKING_SEEKING_FLAGS : DWORD {
    AM_SEEKING_NoPositioning = 0x0,
    AM_SEEKING_AbsolutePositioning = 0x1,
    AM_SEEKING_RelativePositioning = 0x2,
    AM_SEEKING_IncrementalPositioning = 0x3,
    AM_SEEKING_PositioningBitsMask = 0x3,
    AM_SEEKING_SeekToKeyFrame = 0x4,
    AM_SEEKING_ReturnTime = 0x8,
    AM_SEEKING_Segment = 0x10,
    AM_SEEKING_NoFlush = 0x20,
};

enum AM_SEEKING_SEEKING_CAPABILITIES : DWORD {
    AM_SEEKING_CanSeekAbsolute = 0x1,
    AM_SEEKING_CanSeekForwards = 0x2,
    AM_SEEKING_CanSeekBackwards = 0x4,
    AM_SEEKING_CanGetCurrentPos = 0x8,
    AM_SEEKING_CanGetStopPos = 0x10,
    AM_SEEKING_CanGetDuration = 0x20,
    AM_SEEKING_CanPlayBackwards = 0x40,
    AM_SEEKING_CanDoSegments = 0x80,
    AM_SEEKING_Source = 0x100,
};

struct IMediaSeeking : IUnknown {
    virtual HRESULT GetCapabilities(DWORD* capabilities) = 0;
    virtual HRESULT CheckCapabilities(DWORD* capabilities) = 0;
    virtual HRESULT IsFormatSupported(const GUID* format) = 0;
    virtual HRESULT QueryPreferredFormat(GUID* format) = 0;
    virtual HRESULT GetTimeFormat(GUID* format) = 0;
    virtual HRESULT IsUsingTimeFormat(const GUID* format) = 0;
    virtual HRESULT SetTimeFormat(const GUID* format) = 0;
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
    virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
    virtual HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat) = 0;
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
    virtual HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
    virtual HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) = 0;
    virtual HRESULT SetRate(double rate) = 0;
    virtual HRESULT GetRate(double* rate) = 0;
    virtual HRESULT GetPreroll(LONGLONG* preroll) = 0;

protected:
    ~IMediaSeeking() = default;
};

// Volume in hundredths of a decibel, -10000 (silent) to 0; balance -10000 to 10000.
struct IBasicAudio : IUnknown {
    virtual HRESULT put_Volume(long volume) = 0;
    virtual HRESULT get_Volume(long* volume) = 0;
    virtual HRESULT put_Balance(long balance) = 0;
    virtual HRESULT get_Balance(long* balance) = 0;

protected:
    ~IBasicAudio() = default;
};

constexpr long OATRUE = -1;
constexpr long OAFALSE = 0;

struct IVideoWindow : IUnknown {
    virtual HRESULT put_Caption(LPCWSTR caption) = 0;
    virtual HRESULT put_WindowStyle(long style) = 0;
    virtual HRESULT get_WindowStyle(long* style) = 0;
    virtual HRESULT put_Visible(long visible) = 0;
    virtual HRESULT get_Visible(long* visible) = 0;
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT get_Owner(OAHWND* owner) = 0;
    virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
    virtual HRESULT get_MessageDrain(OAHWND* drain) = 0;
    virtual HRESULT SetWindowPosition(long left, long top, long width, long height) = 0;
    virtual HRESULT GetWindowPosition(long* left, long* top, long* width, long* height) = 0;
    virtual HRESULT put_FullScreenMode(long fullScreen) = 0;
    virtual HRESULT get_FullScreenMode(long* fullScreen) = 0;
    virtual HRESULT SetWindowForeground(long focus) = 0;

protected:
    ~IVideoWindow() = default;
};

struct IBasicVideo : IUnknown {
    virtual HRESULT get_AvgTimePerFrame(REFERENCE_TIME* avgTimePerFrame) = 0;
    virtual HRESULT get_SourceWidth(long* width) = 0;
    virtual HRESULT get_SourceHeight(long* height) = 0;
    virtual HRESULT GetVideoSize(long* width, long* height) = 0;

protected:
    ~IBasicVideo() = default;
};

LX_DECLARE_IID(IEnumFilters, IID_IEnumFilters);
LX_DECLARE_IID(IFilterGraph, IID_IFilterGraph);
LX_DECLARE_IID(IGraphBuilder, IID_IGraphBuilder);
LX_DECLARE_IID(IFilterGraph2, IID_IFilterGraph2);
LX_DECLARE_IID(IMediaControl, IID_IMediaControl);
LX_DECLARE_IID(IMediaEvent, IID_IMediaEvent);
LX_DECLARE_IID(IMediaEventEx, IID_IMediaEventEx);
LX_DECLARE_IID(IMediaSeeking, IID_IMediaSeeking);
LX_DECLARE_IID(IBasicAudio, IID_IBasicAudio);
LX_DECLARE_IID(IVideoWindow, IID_IVideoWindow);
LX_DECLARE_IID(IBasicVideo, IID_IBasicVideo);
