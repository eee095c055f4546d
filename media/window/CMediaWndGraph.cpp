// Building and releasing the cast, playback and capture graphs.
#include "media/window/CMediaWnd.h"

HRESULT CMediaWnd::BuildCastGraph(CastRequest&) { return 0; }
HRESULT CMediaWnd::ProbeCastFormats(CastRequest&) { return 0; }
void CMediaWnd::ReleaseGraph() {}
HRESULT CMediaWnd::AddGrabFilter(bool) { return 0; }
int CMediaWnd::AddVideoCompressor(WStringView) { return 0; }
HRESULT CMediaWnd::SetVideoCaptureFormat() { return 0; }
HRESULT CMediaWnd::SetAudioCaptureFormat() { return 0; }
HRESULT CMediaWnd::BuildFileGraph(CastRequest&) { return 0; }
HRESULT CMediaWnd::BuildReceiveGraph(CastRequest&) { return 0; }
HRESULT CMediaWnd::BuildCaptureGraph(CastRequest&) { return 0; }
HRESULT CMediaWnd::SetUpVideoWindow() { return 0; }
