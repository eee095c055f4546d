// Life cycle, video window, full screen, volume and the waveform pass-through.
#include "media/window/CMediaWnd.h"

CMediaWnd::CMediaWnd(std::string iniPath, CCaptureDevices* captureDevices, sound::PeriodicTimerFactory timerFactory)
    : m_iniPath(std::move(iniPath)), m_pCaptureDevices(captureDevices), m_timerFactory(std::move(timerFactory)) {}
CMediaWnd::~CMediaWnd() { Close(); }
int CMediaWnd::Init(int, int, QWidget*, HWND, IMediaHost*, int, IWaveOwner*, IWaveSkin*) { return 0; }
void CMediaWnd::Destroy() {}
void CMediaWnd::CloseMedia() {}
void CMediaWnd::ClearCastRequest() { m_request = {}; }
void CMediaWnd::SetVideoRect(int, int, int, int) {}
HRESULT CMediaWnd::ShowVideo(bool) { return E_NOTIMPL; }
HRESULT CMediaWnd::ToggleFullScreen() { return E_NOTIMPL; }
void CMediaWnd::SetVolume(long) {}
void CMediaWnd::SetTempo(double) {}
void CMediaWnd::EnableAudioSend(bool) {}
int CMediaWnd::SetReceiverActive(bool) { return 0; }
void CMediaWnd::SetGrabSyncValue(int) {}
void CMediaWnd::GetPlayInfo(waveform::WavePlayState&) {}
void CMediaWnd::SetWaveState(const waveform::WavePlayState&) {}
bool CMediaWnd::OpenMediaFile(WStringView, float, bool) { return false; }
void CMediaWnd::SetAudioFormat(int) {}
void CMediaWnd::SetCurrentMark(int) {}
void CMediaWnd::GotoMark(int) {}
void CMediaWnd::SeekToRatio(float) {}
void CMediaWnd::SetWaveDataLength(int) {}
int CMediaWnd::GetMarkUpperBound() const { return -1; }
int CMediaWnd::FindMarkAtCursor() const { return -1; }
double CMediaWnd::GetBookmarkAtCursor() const { return 0; }
void CMediaWnd::GetMarkInterval(int, float&, float&) const {}
std::vector<float> CMediaWnd::GetMarks() const { return {}; }
void CMediaWnd::SetMarks(std::span<const float>) {}
void CMediaWnd::DrawWaveAt(float) {}
void CMediaWnd::RedrawWave(int) {}
std::int64_t CMediaWnd::SeekToWaveCursor() { return 0; }
void CMediaWnd::SetTypeBlocks(std::span<const std::uint8_t, kAudioBlockBytes>, std::span<const std::uint8_t, kVideoBlockBytes>) {}
LRESULT CMediaWnd::WindowProc(UINT, WPARAM, LPARAM) { return 0; }
void CMediaWnd::LeaveStretchedFullScreenOnRelease() {}
