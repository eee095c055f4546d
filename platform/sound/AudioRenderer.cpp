/*
 * Plays PCM on an ALSA playback handle and serves as the graph's reference clock. CompleteConnect
 * opens the device only to test that it takes the format and closes it again at return; Pause
 * opens it for real when leaving the stopped state, and Stop closes it. Receive holds samples
 * while paused, then DoRenderSample scales them by volume and balance and writes them in pieces
 * until the device has taken all of them. pcmMutex_ guards the handle and the clock fields, so
 * writes, clock reads and state changes never use the device at once. ClockTimeLocked mixes system
 * time with the device's played frames without ever going backwards; Pause, Stop and BeginFlush
 * call it before they change the device.
 */
#include "platform/sound/AudioRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/DebugLog.h"
#include "platform/base/Event.h"
#include "platform/dshow/CaptureInterfaces.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/SystemClock.h"

namespace sound {

namespace {

// Guards g_defaultDevice, which the settings may change while renderers read it at each start.
std::mutex g_defaultMutex;
std::string g_defaultDevice = "default";

// These become frame counts by the rate: at 44,100 Hz the ring is 22,050 frames and a period 44100
// * 25 / 1000 = 1,102 frames, truncated.
constexpr unsigned kBufferMs = 500;  // device ring
constexpr unsigned kPeriodMs = 25;
// Bounding each Write also lets DoRenderSample check ShouldStop between tries.
constexpr int kWriteWaitMs = 5;      // the longest the clock waits for the writer

const AMOVIESETUP_MEDIATYPE kPcmType{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_PIN kPins[] = {{u"Audio Input pin (rendered)", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &kPcmType}};

// Gain of a level in hundredths of a decibel; -10000 is silence.
double GainOf(long hundredthsDb) {
    // Any level at or below -10000 gives an exact zero rather than 10^-5.
    if (hundredthsDb <= -10000) return 0.0;
    // Hundredths of a decibel over 2000 equals decibels over 20: -600 gives 10^-0.3, about 0.501.
    return std::pow(10.0, static_cast<double>(hundredthsDb) / 2000.0);
}

}  // namespace

const AMOVIESETUP_FILTER g_AudioRendererSetup{&CLSID_DSoundRender, u"Default Audio Renderer", MERIT_PREFERRED, 1, kPins};

void SetDefaultPlaybackDevice(std::string device) {
    std::lock_guard lock(g_defaultMutex);
    // An empty name resets to "default", so DefaultPlaybackDevice never returns an empty string.
    g_defaultDevice = device.empty() ? "default" : std::move(device);
}

std::string DefaultPlaybackDevice() {
    std::lock_guard lock(g_defaultMutex);
    return g_defaultDevice;
}

CAudioRendererClock::CAudioRendererClock(CAudioRenderer* renderer, IUnknown* outer, HRESULT* phr)
    : CBaseReferenceClock("Audio renderer clock", outer, phr), renderer_(renderer) {}

CAudioRendererClock::~CAudioRendererClock() { StopAdviseThread(); }

// Reading the clock takes pcmMutex_, so it can wait behind a Write for up to kWriteWaitMs.
REFERENCE_TIME CAudioRendererClock::GetPrivateTime() { return renderer_->ClockTime(); }

CAudioRenderer::CAudioRenderer(std::string device, IUnknown* outer, HRESULT* phr)
    : CBaseRenderer(CLSID_DSoundRender, "Audio renderer", outer, phr), device_(std::move(device)) {
    // Starting lastTime_ at the system time makes the clock follow the system clock until a device
    // plays.
    lastSystem_ = SystemReferenceTime();
    lastTime_ = lastSystem_;
    // Aggregated: the clock answers for the renderer's identity.
    clock_ = std::make_unique<CAudioRendererClock>(this, GetOwner(), phr);
}

// The clock reads the renderer through ClockTime, so it is destroyed first, in the body, while
// every member it uses still exists.
CAudioRenderer::~CAudioRenderer() { clock_.reset(); }

CUnknown* CAudioRenderer::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* r = new (std::nothrow) CAudioRenderer({}, outer, phr);
    // A constructor failure reported through *phr still returns the object; the caller must check
    // *phr.
    if (!r && phr) *phr = E_OUTOFMEMORY;
    return r;
}

HRESULT CAudioRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IBasicAudio) return GetInterface(static_cast<IBasicAudio*>(this), ppv);
    // The clock was built with the renderer's owner as its outer unknown, so its interface counts
    // on the renderer.
    if (riid == IID_IReferenceClock) return clock_->NonDelegatingQueryInterface(riid, ppv);
    return CBaseRenderer::NonDelegatingQueryInterface(riid, ppv);
}

const AMOVIESETUP_FILTER* CAudioRenderer::GetSetupData() { return &g_AudioRendererSetup; }

HRESULT CAudioRenderer::CheckMediaType(const CMediaType* pmt) {
    if (!pmt || pmt->majortype != MEDIATYPE_Audio || pmt->formattype != FORMAT_WaveFormatEx) return VFW_E_TYPE_NOT_ACCEPTED;
    auto wfx = WaveFormatOf(*pmt);
    // Block alignment must be channels times bytes per sample: stereo 16-bit gives 2 * 16 / 8 = 4.
    if (!wfx || AlsaFormatOf(*wfx) == SND_PCM_FORMAT_UNKNOWN || wfx->nChannels == 0 || wfx->nSamplesPerSec == 0 ||
        wfx->nBlockAlign != wfx->nChannels * wfx->wBitsPerSample / 8)
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (pmt->subtype != MEDIASUBTYPE_PCM && pmt->subtype != MEDIASUBTYPE_IEEE_FLOAT) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CAudioRenderer::CompleteConnect(IPin*) {
    // The handle opened here only tests the format; it is closed when pcm goes out of scope.
    auto wfx = WaveFormatOf(InputPin()->CurrentMediaType());
    if (!wfx) return VFW_E_TYPE_NOT_ACCEPTED;
    const std::string device = device_.empty() ? DefaultPlaybackDevice() : device_;
    std::string error;
    auto pcm = AlsaPcm::Open(device, PcmDirection::Playback, *wfx, wfx->nSamplesPerSec * kBufferMs / 1000,
                             wfx->nSamplesPerSec * kPeriodMs / 1000, &error);
    std::lock_guard guard(pcmMutex_);
    // lastError_ takes the text of this attempt, so LastError reflects the latest open.
    lastError_ = error;
    // A device that is busy now may be free when the graph starts; one that is missing or refuses the format is not.
    if (!pcm && error != "device busy") {
        DebugLogf("sound", "audio renderer device %s: %s", device.c_str(), error.c_str());
        // Refusing here leaves the pin unconnected.
        return VFW_E_NO_AUDIO_HARDWARE;
    }
    // A busy device still connects; Pause opens it again.
    return S_OK;
}

HRESULT CAudioRenderer::Pause() {
    CAutoLock lock(&m_InterfaceLock);
    // The device is opened only on the step from stopped to paused; pausing a running graph keeps
    // the handle it has.
    if (IsStopped() && InputPin()->IsConnected()) {
        auto wfx = WaveFormatOf(InputPin()->CurrentMediaType());
        if (!wfx) return VFW_E_NOT_CONNECTED;
        const std::string device = device_.empty() ? DefaultPlaybackDevice() : device_;
        std::string error;
        auto pcm = AlsaPcm::Open(device, PcmDirection::Playback, *wfx, wfx->nSamplesPerSec * kBufferMs / 1000,
                                 wfx->nSamplesPerSec * kPeriodMs / 1000, &error);
        std::lock_guard guard(pcmMutex_);
        lastError_ = error;
        if (!pcm) {
            DebugLogf("sound", "audio renderer device %s: %s", device.c_str(), error.c_str());
            // Busy maps to E_DEVICE_BUSY so a caller can tell it from a missing device or refused
            // format.
            return error == "device busy" ? E_DEVICE_BUSY : E_FAIL;
        }
        wfx_ = *wfx;
        pcm_ = std::move(pcm);
        // The state is still stopped here, so this only brings lastTime_ up to now on system time.
        ClockTimeLocked();
        deviceMode_ = false;
        // With the base at lastTime_, the clock reads 10.5 s once 0.5 s has played from a base of
        // 10 s.
        deviceBase_ = lastTime_;  // the device's frames count from here
    }
    return CBaseRenderer::Pause();
}

HRESULT CAudioRenderer::Stop() {
    CAutoLock lock(&m_InterfaceLock);
    // Base Stop runs first, so a write loop in progress sees ShouldStop true or finds pcm_ null
    // once the device is closed below.
    HRESULT hr = CBaseRenderer::Stop();
    std::lock_guard guard(pcmMutex_);
    ClockTimeLocked();  // the clock goes on from here with the system clock
    deviceMode_ = false;
    // Closing under pcmMutex_ means no Write or clock read is using the handle.
    pcm_.reset();
    return hr;
}

bool CAudioRenderer::ShouldStop() {
    std::lock_guard guard(m_RendererLock);
    // DoRenderSample polls this when the device took nothing.
    return m_RenderState == State_Stopped || m_bFlushing;
}

HRESULT CAudioRenderer::Receive(IMediaSample* sample) {
    {
        std::unique_lock lock(m_RendererLock);
        if (m_bEOS) return VFW_E_SAMPLE_REJECTED_EOS;
        // The first sample marks the cue and wakes any thread waiting on m_StateCv for it.
        if (!m_bHaveCue) {
            m_bHaveCue = true;
            m_StateCv.notify_all();
        }
        // Paused: hold the cue until the graph runs.
        while (m_RenderState == State_Paused && !m_bFlushing) m_StateCv.wait(lock);
        // Stopped or flushing while held: the sample is dropped with S_FALSE.
        if (m_RenderState != State_Running || m_bFlushing) return S_FALSE;
        REFERENCE_TIME start = 0, stop = 0;
        HRESULT hr = sample->GetTime(&start, &stop);
        if (hr == S_OK) m_tLastStop = stop;
    }
    // Rendering runs outside m_RendererLock because writing can block for long and ShouldStop
    // needs that lock.
    HRESULT hr = DoRenderSample(sample);
    std::lock_guard guard(m_RendererLock);
    // Counted whatever DoRenderSample returned.
    ++m_nRendered;
    return hr;
}

void CAudioRenderer::ApplyGain(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, const WAVEFORMATEX& wfx) {
    const double gain = GainOf(volume_);
    const long balance = balance_;
    // Positive balance lowers only the left side and negative only the right: a balance of 600
    // leaves the left at about 0.501 of the volume gain.
    const double left = gain * (balance > 0 ? GainOf(-balance) : 1.0);
    const double right = gain * (balance < 0 ? GainOf(balance) : 1.0);
    out.assign(in.begin(), in.end());
    // At unity gain the copy is returned unchanged.
    if (left == 1.0 && right == 1.0) return;
    const int bytes = wfx.wBitsPerSample / 8;
    const std::size_t samples = out.size() / static_cast<std::size_t>(bytes);
    for (std::size_t i = 0; i < samples; ++i) {
        // With two channels odd samples are the right channel; any other channel count uses the
        // left gain throughout.
        const double g = (wfx.nChannels == 2 && (i % 2) == 1) ? right : left;
        std::uint8_t* p = out.data() + i * static_cast<std::size_t>(bytes);
        // Gains never exceed 1, since volume is at most 0, so scaled integers stay in range.
        if (wfx.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
            float f;
            std::memcpy(&f, p, 4);
            f = static_cast<float>(f * g);
            std::memcpy(p, &f, 4);
        } else if (bytes == 1) {
            *p = static_cast<std::uint8_t>(std::lround(128 + (static_cast<int>(*p) - 128) * g));
        } else if (bytes == 2) {
            // 16-bit samples are signed: 0x8000 reads as -32768 and -16384 at gain 0.5.
            StoreU16(p, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(static_cast<std::int16_t>(LoadU16(p)) * g))));
        } else if (bytes == 3) {
            // The three little-endian bytes go to the top of 32 bits and shift back to
            // sign-extend: 00 00 80 gives -8388608.
            std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[2]) << 24) >> 8;
            v = static_cast<std::int32_t>(std::lround(v * g));
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v >> 16);
        } else if (bytes == 4) {
            StoreU32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(static_cast<std::int32_t>(LoadU32(p)) * g))));
        }
    }
}

HRESULT CAudioRenderer::DoRenderSample(IMediaSample* sample) {
    BYTE* data = nullptr;
    // E_POINTER when the sample's buffer cannot be reached.
    if (FAILED(sample->GetPointer(&data))) return E_POINTER;
    const long length = sample->GetActualDataLength();
    // An empty sample succeeds without touching the device.
    if (length <= 0) return S_OK;
    ApplyGain({data, static_cast<std::size_t>(length)}, scaled_, wfx_);
    std::size_t done = 0;
    // Write may take only part; the mutex is released between pieces so Stop, BeginFlush and clock
    // readers get in.
    while (done < scaled_.size()) {
        long n;
        {
            std::lock_guard guard(pcmMutex_);
            // A device closed by Stop ends the sample quietly.
            if (!pcm_) return S_FALSE;
            n = pcm_->Write(std::span<const std::uint8_t>(scaled_).subspan(done), kWriteWaitMs);
        }
        // A negative result from Write aborts the graph with EC_ERRORABORT.
        if (n < 0) {
            NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
            return E_FAIL;
        }
        done += static_cast<std::size_t>(n);
        if (n > 0) clock_->TriggerThread();  // the cursor moves on: due advises fire now
        // A full device returns 0 after waiting; the loop retries unless the graph stops or
        // flushes.
        if (n == 0 && ShouldStop()) return S_FALSE;
    }
    return S_OK;
}

HRESULT CAudioRenderer::EndOfStream() {
    // A stream shorter than the start threshold must still be played.
    {
        std::lock_guard guard(pcmMutex_);
        // Starting explicitly plays a stream too short to have started the device by itself.
        if (pcm_) pcm_->Start();
    }
    // Let the device play out what it holds, then complete on the clock.
    for (;;) {
        {
            std::lock_guard guard(pcmMutex_);
            if (!pcm_ || pcm_->QueuedFrames() == 0) break;
        }
        std::unique_lock lock(m_RendererLock);
        // Stopping or flushing abandons the drain without signalling end of stream.
        if (m_RenderState == State_Stopped || m_bFlushing) return S_OK;
        // Polls every 5 ms; a notification on m_StateCv wakes it sooner.
        m_StateCv.wait_for(lock, std::chrono::milliseconds(5));
    }
    return CBaseRenderer::EndOfStream();
}

HRESULT CAudioRenderer::BeginFlush() {
    HRESULT hr = CBaseRenderer::BeginFlush();
    std::lock_guard guard(pcmMutex_);
    if (pcm_) {
        // The time is brought up to date before Drop discards the queued sound.
        ClockTimeLocked();
        deviceMode_ = false;
        pcm_->Drop();
        // Frames played after the drop count on from the time reached here, as in Pause.
        deviceBase_ = lastTime_;
    }
    return hr;
}

HRESULT CAudioRenderer::put_Volume(long volume) {
    // volume_ is atomic; the next sample's ApplyGain uses the new value.
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    volume_ = volume;
    return S_OK;
}

HRESULT CAudioRenderer::get_Volume(long* volume) {
    if (!volume) return E_POINTER;
    *volume = volume_;
    return S_OK;
}

HRESULT CAudioRenderer::put_Balance(long balance) {
    if (balance < -10000 || balance > 10000) return E_INVALIDARG;
    balance_ = balance;
    return S_OK;
}

HRESULT CAudioRenderer::get_Balance(long* balance) {
    if (!balance) return E_POINTER;
    *balance = balance_;
    return S_OK;
}

std::string CAudioRenderer::LastError() const {
    // pcmMutex_ is not mutable, so this const method casts it to lock.
    std::lock_guard guard(const_cast<std::mutex&>(pcmMutex_));
    return lastError_;
}

std::uint64_t CAudioRenderer::FramesWritten() {
    std::lock_guard guard(pcmMutex_);
    return pcm_ ? pcm_->WrittenFrames() : 0;
}

REFERENCE_TIME CAudioRenderer::ClockTimeLocked() {
    const REFERENCE_TIME system = SystemReferenceTime();
    // By default the time advances by the system time elapsed since the last reading.
    REFERENCE_TIME t = lastTime_ + (system - lastSystem_);
    const bool streaming = pcm_ && m_RenderState == State_Running;
    if (streaming) {
        // Played frames become 100-ns units: 22,050 frames at 44,100 Hz give 5,000,000, half a
        // second.
        const auto played = static_cast<REFERENCE_TIME>(pcm_->PlayedFrames() * UNITS / pcm_->Rate());
        if (pcm_->QueuedFrames() > 0) {
            // Sound queued: the clock is the play cursor, counted on from the time reached so far.
            if (!deviceMode_) deviceBase_ = lastTime_ - played;
            deviceMode_ = true;
            t = deviceBase_ + played;
        } else {
            // Starved, or a device that takes sound at once: run on with the
            // system clock, but never behind what the device has played.
            deviceMode_ = false;
            t = std::max(t, deviceBase_ + played);
        }
    } else {
        deviceMode_ = false;
    }
    // If the device position lags, the clock holds still rather than going back.
    lastTime_ = std::max(t, lastTime_);
    // Updated on every reading so the next system-time step measures from here.
    lastSystem_ = system;
    return lastTime_;
}

// Pause, Stop and BeginFlush already hold pcmMutex_, so they call the locked form directly.
REFERENCE_TIME CAudioRenderer::ClockTime() {
    std::lock_guard guard(pcmMutex_);
    return ClockTimeLocked();
}

}  // namespace sound
