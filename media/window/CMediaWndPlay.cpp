// Play control and the position timer.
#include "media/window/CMediaWnd.h"

HRESULT CMediaWnd::SetPositions(std::int64_t, std::int64_t) { return 0; }
void CMediaWnd::PlayGraph(std::int64_t, std::int64_t) {}
void CMediaWnd::StopPlay() {}
void CMediaWnd::Pause() {}
void CMediaWnd::Resume() {}
int CMediaWnd::CheckPlayEnd() { return -1; }
int CMediaWnd::StartRecordFile(WStringView, float, const WAVEFORMATEX&) { return 0; }
void CMediaWnd::OnPositionTick() {}
void CMediaWnd::KillPositionTimer() {}
void CMediaWnd::TickWithoutGrab() {}
void CMediaWnd::TickWithGrab() {}
void CMediaWnd::PostToOwner(UINT, WPARAM, LPARAM) const {}
