// IBasicAudio, IVideoWindow and IBasicVideo of the filter graph manager: each
// call goes to the first filter of the graph (in the order added) that has
// the interface; without one the call fails with E_NOINTERFACE.
#include "platform/dshow/FilterGraph.h"

// Walks filters_ under graphLock_ in their stored order and returns the first filter whose
// QueryInterface succeeds with a non-null pointer. It returns null when no filter has the
// interface. The lock is released on return, and the returned ComPtr keeps the interface
// referenced while the caller uses it.
template <typename I>
ComPtr<I> CFilterGraph::FindOnFilters() const {
    CAutoLock lock(&graphLock_);
    for (const Entry& e : filters_) {
        ComPtr<I> i;
        if (SUCCEEDED(e.filter->QueryInterface(InterfaceId<I>::value, i.ReleaseAndGetVoidAddress())) && i) return i;
    }
    return nullptr;
}

// This is the body of each forwarding method. It returns E_NOINTERFACE when no filter has the
// interface; otherwise it returns the filter's result unchanged. The last statement has no
// semicolon, so the semicolon at each use completes it.
#define LX_RENDERER_CALL(Interface, call)        \
    ComPtr<Interface> target = FindOnFilters<Interface>(); \
    if (!target) return E_NOINTERFACE;           \
    return target->call

// With two audio renderers in the graph, only the first one added is read or changed.
HRESULT CFilterGraph::put_Volume(long volume) { LX_RENDERER_CALL(IBasicAudio, put_Volume(volume)); }
HRESULT CFilterGraph::get_Volume(long* volume) { LX_RENDERER_CALL(IBasicAudio, get_Volume(volume)); }
HRESULT CFilterGraph::put_Balance(long balance) { LX_RENDERER_CALL(IBasicAudio, put_Balance(balance)); }
HRESULT CFilterGraph::get_Balance(long* balance) { LX_RENDERER_CALL(IBasicAudio, get_Balance(balance)); }

// The lookup runs again on every call, so a put and a later get can reach different filters if the
// graph changes between the calls.
HRESULT CFilterGraph::put_Caption(LPCWSTR caption) { LX_RENDERER_CALL(IVideoWindow, put_Caption(caption)); }
HRESULT CFilterGraph::put_WindowStyle(long style) { LX_RENDERER_CALL(IVideoWindow, put_WindowStyle(style)); }
HRESULT CFilterGraph::get_WindowStyle(long* style) { LX_RENDERER_CALL(IVideoWindow, get_WindowStyle(style)); }
HRESULT CFilterGraph::put_Visible(long visible) { LX_RENDERER_CALL(IVideoWindow, put_Visible(visible)); }
HRESULT CFilterGraph::get_Visible(long* visible) { LX_RENDERER_CALL(IVideoWindow, get_Visible(visible)); }
HRESULT CFilterGraph::put_Owner(OAHWND owner) { LX_RENDERER_CALL(IVideoWindow, put_Owner(owner)); }
HRESULT CFilterGraph::get_Owner(OAHWND* owner) { LX_RENDERER_CALL(IVideoWindow, get_Owner(owner)); }
HRESULT CFilterGraph::put_MessageDrain(OAHWND drain) { LX_RENDERER_CALL(IVideoWindow, put_MessageDrain(drain)); }
HRESULT CFilterGraph::get_MessageDrain(OAHWND* drain) { LX_RENDERER_CALL(IVideoWindow, get_MessageDrain(drain)); }
HRESULT CFilterGraph::SetWindowPosition(long left, long top, long width, long height) {
    LX_RENDERER_CALL(IVideoWindow, SetWindowPosition(left, top, width, height));
}
HRESULT CFilterGraph::GetWindowPosition(long* left, long* top, long* width, long* height) {
    LX_RENDERER_CALL(IVideoWindow, GetWindowPosition(left, top, width, height));
}
HRESULT CFilterGraph::put_FullScreenMode(long fullScreen) { LX_RENDERER_CALL(IVideoWindow, put_FullScreenMode(fullScreen)); }
HRESULT CFilterGraph::get_FullScreenMode(long* fullScreen) { LX_RENDERER_CALL(IVideoWindow, get_FullScreenMode(fullScreen)); }
HRESULT CFilterGraph::SetWindowForeground(long focus) { LX_RENDERER_CALL(IVideoWindow, SetWindowForeground(focus)); }

// These video queries go to the first filter found with IBasicVideo, in the same order that
// FindOnFilters uses.
HRESULT CFilterGraph::get_AvgTimePerFrame(REFERENCE_TIME* t) { LX_RENDERER_CALL(IBasicVideo, get_AvgTimePerFrame(t)); }
HRESULT CFilterGraph::get_SourceWidth(long* width) { LX_RENDERER_CALL(IBasicVideo, get_SourceWidth(width)); }
HRESULT CFilterGraph::get_SourceHeight(long* height) { LX_RENDERER_CALL(IBasicVideo, get_SourceHeight(height)); }
HRESULT CFilterGraph::GetVideoSize(long* width, long* height) { LX_RENDERER_CALL(IBasicVideo, GetVideoSize(width, height)); }

#undef LX_RENDERER_CALL
