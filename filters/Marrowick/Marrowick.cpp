/*
 * The grab filter keeps its state under two locks: m_csSink guards only the ring-buffer pointer,
 * so SetSink waits out a write in progress, and m_lock guards the format, the WAV file, the player
 * and the playback settings. SetMediaType stores the format and recreates the file and player when
 * it changes. Transform then copies each sample to the sink, to the file while recording, and to
 * the player while playing, emptying the sample when it should not go downstream. Run starts the
 * player, opening it first if needed; Pause and Stop halt it.
 */
#include "filters/Marrowick/Marrowick.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "filters/common/PcmFormat.h"
#include "media/wave/CRingBuffer.h"
#include "media/wave/PcmPreset.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Audio, &GUID_NULL}};
const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, u"Output", 1, sudPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, u"Input", 1, sudPinTypes},
};

}  // namespace

const AMOVIESETUP_FILTER g_MarrowickSetup = {&CLSID_Marrowick, u"Advanced Kestrune", MERIT_DO_NOT_USE,
                                             std::size(sudPins), sudPins};

CMarrowick::CMarrowick(IUnknown* outer, HRESULT* phr)
    : CTransInPlaceFilter("Marrowick", outer, CLSID_Marrowick, phr, /*modifiesData=*/false) {}

CMarrowick::~CMarrowick() {
    CAutoLock lock(&m_lock);
    m_wavFile.Close();
    m_player.Close();
}

CUnknown* CMarrowick::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) CMarrowick(outer, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

HRESULT CMarrowick::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMarrowick) return GetInterface(static_cast<IMarrowick*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CMarrowick::CheckInputType(const CMediaType* mtIn) {
    return Pcm8Or16FormatOf(mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// The recording is written in the connected format itself (rate, channels,
// width), whether or not a PCM preset describes it.
void CMarrowick::CreateRecordLocked() {
    // Both a path from StartRecord and a known format are needed; whichever of the two arrives
    // second creates the file.
    if (!m_bRecordPath || !m_bKnownType) return;
    WAVEFORMATEX wfx = m_wfx;
    // cbSize is zeroed because plain PCM carries no extra format bytes.
    wfx.cbSize = 0;
    m_wavFile.Create(m_recordPath.c_str(), wfx);
}

// The player's buffer: bufferMs of the format, in whole frames. Failures
// leave the stream running without monitoring.
void CMarrowick::OpenPlayerLocked() {
    if (!m_bPlay || !m_bKnownType) {
        m_player.Close();
        return;
    }
    // Example: 5000 ms of 44100 Hz 16-bit stereo (176400 bytes/s) gives 882000 bytes, already a
    // multiple of the 4-byte block; a negative buffer time gives 0.
    const std::uint64_t bytes = std::uint64_t(std::max(m_nBufferMs, 0)) * m_wfx.nAvgBytesPerSec / 1000;
    m_player.Open(&m_wfx, static_cast<std::uint32_t>(bytes - bytes % m_wfx.nBlockAlign));
}

HRESULT CMarrowick::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) {
    if (const auto wfx = Pcm8Or16FormatOf(pmt)) {
        CAutoLock lock(&m_lock);
        // The type is set on both pins; the file is (re)created once per format.
        const bool changed = !m_bKnownType || std::memcmp(&m_wfx, &*wfx, sizeof m_wfx) != 0;
        m_wfx = *wfx;
        m_bKnownType = true;
        m_nPreset = PcmPresetIndex(*wfx);
        // A file closed by CloseRecord is created again at the next type set while a path is still
        // held.
        if (changed || !m_wavFile.IsOpen()) CreateRecordLocked();
        // Also reopens or closes the player when playback was switched since it was last opened; a
        // player with no buffer counts as closed.
        if (changed || m_bPlay != (m_player.GetBufferBytes() != 0)) OpenPlayerLocked();
    }
    // The base class stores the type; the in-place output pin reconnects the
    // input when the type set on the output differs from it.
    return CTransInPlaceFilter::SetMediaType(direction, pmt);
}

HRESULT CMarrowick::Transform(IMediaSample* sample) {
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    const long length = std::clamp(sample->GetActualDataLength(), 0L, std::max(sample->GetSize(), 0L));

    {
        // The write holds m_csSink only, so SetSink(null) blocks until it ends and no later write
        // reaches the old buffer.
        CAutoLock lock(&m_csSink);
        if (m_pSink && length > 0) m_pSink->Write(data, static_cast<std::uint32_t>(length));
    }
    // The flag is read without m_lock; the file is checked and written under m_lock because
    // StartRecord and CloseRecord change it there.
    if (m_bRecording) {
        CAutoLock lock(&m_lock);
        if (m_wavFile.IsOpen() && length > 0) m_wavFile.Write(data, static_cast<int>(length));
    }

    // The two flags are copied under the lock, so feeding the player runs without it.
    bool play = false, passThrough = true;
    {
        CAutoLock lock(&m_lock);
        play = m_bPlay;
        passThrough = m_bPassThrough;
    }
    if (!play) return S_OK;
    // With pass-through off, the sample is kept but carries no data downstream.
    if (!passThrough) sample->SetActualDataLength(0);
    if (length > 0) m_player.Feed(data, static_cast<std::uint32_t>(length));
    m_bFirstSample = false;
    return S_OK;
}

HRESULT CMarrowick::Run(REFERENCE_TIME tStart) {
    const HRESULT hr = CTransInPlaceFilter::Run(tStart);
    if (FAILED(hr)) return hr;
    CAutoLock lock(&m_lock);
    if (m_bPlay) {
        // Monitoring asked for after the type was set: the player opens now.
        if (m_player.GetBufferBytes() == 0) OpenPlayerLocked();
        m_player.Play();
    }
    m_bFirstSample = true;
    return hr;
}

HRESULT CMarrowick::Pause() {
    const HRESULT hr = CTransInPlaceFilter::Pause();
    CAutoLock lock(&m_lock);
    if (m_bPlay) m_player.Stop();
    return hr;
}

HRESULT CMarrowick::Stop() {
    const HRESULT hr = CTransInPlaceFilter::Stop();
    CAutoLock lock(&m_lock);
    if (m_bPlay) m_player.Stop();
    return hr;
}

HRESULT CMarrowick::SetSink(CRingBuffer* sink) {
    CAutoLock lock(&m_csSink);
    m_pSink = sink;
    return S_OK;
}

HRESULT CMarrowick::StartRecord(const char16_t* path) {
    CAutoLock lock(&m_lock);
    // A null or empty path clears the target; the current file is closed either way, and a new one
    // is created at once when the format is known.
    m_bRecordPath = path && *path;
    m_recordPath = m_bRecordPath ? WString(path) : WString();
    m_wavFile.Close();
    CreateRecordLocked();
    return S_OK;
}

HRESULT CMarrowick::SeekRecord(int byteOffset) {
    CAutoLock lock(&m_lock);
    m_wavFile.Seek(byteOffset, 0);
    return S_OK;
}

HRESULT CMarrowick::SetRecording(BYTE recording) {
    // Atomic and unlocked; it takes effect at the next sample Transform handles.
    m_bRecording = recording != 0;
    return S_OK;
}

HRESULT CMarrowick::CloseRecord() {
    CAutoLock lock(&m_lock);
    m_wavFile.Close();
    return S_OK;
}

HRESULT CMarrowick::SetPlayback(BOOL passThrough, BOOL play) {
    CAutoLock lock(&m_lock);
    m_bPassThrough = passThrough;
    // Transform sees both flags at its next sample; the player itself is opened or closed only at
    // the next type change, and opened at Run.
    m_bPlay = play;
    return S_OK;
}

HRESULT CMarrowick::SetBufferMs(int ms) {
    CAutoLock lock(&m_lock);
    // Used only when the player is next opened.
    m_nBufferMs = ms;
    return S_OK;
}

HRESULT CMarrowick::SetVolume(long volume) {
    CAutoLock lock(&m_lock);
    m_player.SetVolume(volume);
    return S_OK;
}

HRESULT CMarrowick::SetLowDelay(BOOL lowDelay) {
    CAutoLock lock(&m_lock);
    m_player.m_bLowDelay = lowDelay ? 1 : 0;
    return S_OK;
}

HRESULT CMarrowick::SetTargetDelay(int ms) {
    CAutoLock lock(&m_lock);
    // Setting a target delay also turns delay control on; no call in this file turns it off again.
    m_player.m_bDelayControl = 1;
    m_player.m_nTargetDelayMs = ms;
    return S_OK;
}
