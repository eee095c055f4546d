/*
 * Provides a live source filter with one output pin that records PCM from an ALSA capture device.
 * Format and buffer suggestions arrive through IAMStreamConfig and IAMBufferNegotiation, kept
 * under configLock_, and BufferBytes and DecideBufferSize turn them into sample sizes. Active
 * opens the device sized from those buffers, DoBufferProcessingLoop on the streaming thread reads
 * it into samples stamped from a running frame count, and Inactive closes it once that thread has
 * ended. The filter keeps the device name and the last open error the pin reports.
 */
#include "platform/sound/AudioCaptureFilter.h"

#include <algorithm>
#include <cstring>

#include "platform/base/DebugLog.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/MediaGuids.h"

namespace sound {

namespace {

// Without suggestions the allocator gets at least 8 buffers, each holding 40 ms of sound.
constexpr long kDefaultBufferCount = 8;
constexpr long kDefaultBufferMs = 40;
// Rates and layouts offered as capabilities (the PCM presets).
constexpr DWORD kRates[] = {8000, 11025, 22050, 44100};
struct Layout {
    WORD bits;
    WORD channels;
};
constexpr Layout kLayouts[] = {{8, 1}, {16, 1}, {8, 2}, {16, 2}};
constexpr int kPresetCount = 16;

// index / 4 selects the rate and index % 4 the layout, so index 13 is 44100 Hz, 16-bit mono.
WAVEFORMATEX Preset(int index) {
    return MakePcmWaveFormat(kRates[index / 4], kLayouts[index % 4].channels, kLayouts[index % 4].bits);
}

// Besides an ALSA-mappable sample type, the header fields must agree: 16-bit stereo at 44100 Hz
// needs a block of 4 and 176400 bytes per second.
bool IsUsablePcm(const WAVEFORMATEX& wfx) {
    return AlsaFormatOf(wfx) != SND_PCM_FORMAT_UNKNOWN && wfx.nChannels >= 1 && wfx.nChannels <= 8 &&
           wfx.nSamplesPerSec >= 4000 && wfx.nSamplesPerSec <= 192000 &&
           wfx.nBlockAlign == wfx.nChannels * wfx.wBitsPerSample / 8 &&
           wfx.nAvgBytesPerSec == wfx.nBlockAlign * wfx.nSamplesPerSec;
}

const AMOVIESETUP_MEDIATYPE kPcmType{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_PIN kPins[] = {{u"Capture", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, &kPcmType}};

}  // namespace

// MERIT_DO_NOT_USE keeps automatic graph building from picking this filter on its own.
const AMOVIESETUP_FILTER g_AudioCaptureSetup{&CLSID_AudioRecord, u"Audio Capture Filter", MERIT_DO_NOT_USE, 1, kPins};

CAudioCapturePin::CAudioCapturePin(CAudioCaptureFilter* filter, HRESULT* phr)
    : CSourceStream("Audio capture pin", phr, filter, u"Capture"), capture_(filter),
      format_(MakePcmWaveFormat(22050, 2, 16)) {
    // -1 marks each field as not suggested; the readers test for positive values, or non-negative
    // ones for the prefix.
    suggested_.cBuffers = suggested_.cbBuffer = suggested_.cbAlign = suggested_.cbPrefix = -1;
}

CAudioCapturePin::~CAudioCapturePin() = default;

HRESULT CAudioCapturePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IAMStreamConfig) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (riid == IID_IAMBufferNegotiation) return GetInterface(static_cast<IAMBufferNegotiation*>(this), ppv);
    if (riid == IID_IKsPropertySet) return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

WAVEFORMATEX CAudioCapturePin::Format() const {
    CAutoLock lock(const_cast<CCritSec*>(&configLock_));
    return format_;
}

// The format is copied before the lock is taken; 22050 Hz 16-bit stereo gives 88200 × 40 / 1000 =
// 3528 bytes, rounded down to whole blocks but never below one block.
long CAudioCapturePin::BufferBytes() const {
    const WAVEFORMATEX wfx = Format();
    CAutoLock lock(const_cast<CCritSec*>(&configLock_));
    long bytes = suggested_.cbBuffer > 0 ? suggested_.cbBuffer
                                         : static_cast<long>(wfx.nAvgBytesPerSec * kDefaultBufferMs / 1000);
    bytes -= bytes % std::max<long>(1, wfx.nBlockAlign);
    return std::max<long>(bytes, wfx.nBlockAlign);
}

HRESULT CAudioCapturePin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt || pmt->majortype != MEDIATYPE_Audio || pmt->formattype != FORMAT_WaveFormatEx) return VFW_E_TYPE_NOT_ACCEPTED;
    auto wfx = WaveFormatOf(*pmt);
    if (!wfx || !IsUsablePcm(*wfx)) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CAudioCapturePin::GetMediaType(int position, CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    // Position 0 is the configured format and 1 to 16 the presets, 17 positions in all.
    if (position > kPresetCount) return VFW_S_NO_MORE_ITEMS;
    // The configured format first, then the presets.
    return pmt->Set(MakeAudioType(position == 0 ? Format() : Preset(position - 1)));
}

HRESULT CAudioCapturePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    const WAVEFORMATEX wfx = WaveFormatOf(CurrentMediaType()).value_or(Format());
    ALLOCATOR_PROPERTIES request = *props;
    {
        CAutoLock lock(&configLock_);
        // A suggestion overrides the downstream request; otherwise the request is raised to at
        // least 8 buffers and block alignment.
        request.cBuffers = suggested_.cBuffers > 0 ? suggested_.cBuffers : std::max<long>(request.cBuffers, kDefaultBufferCount);
        request.cbAlign = suggested_.cbAlign > 0 ? suggested_.cbAlign : std::max<long>(request.cbAlign, wfx.nBlockAlign);
        request.cbPrefix = suggested_.cbPrefix >= 0 ? suggested_.cbPrefix : request.cbPrefix;
    }
    const long size = BufferBytes();
    request.cbBuffer = std::max<long>(request.cbBuffer, size);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    // The allocator may grant different properties; anything smaller than one capture buffer fails
    // the connection.
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT CAudioCapturePin::Active() {
    // The device opens only for a connected pin, and only while no handle is open yet.
    if (IsConnected() && !pcm_) {
        const WAVEFORMATEX wfx = WaveFormatOf(CurrentMediaType()).value_or(Format());
        ALLOCATOR_PROPERTIES props;
        if (Allocator()) Allocator()->GetProperties(&props);
        // One device period is one sample buffer: 3528-byte buffers of 4-byte blocks and 8
        // allocator buffers give 882-frame periods in a 7056-frame ring.
        const unsigned long periodFrames = static_cast<unsigned long>(BufferBytes() / wfx.nBlockAlign);
        const unsigned long bufferFrames = periodFrames * static_cast<unsigned long>(std::max<long>(props.cBuffers, 2));
        std::string error;
        pcm_ = AlsaPcm::Open(capture_->Device(), PcmDirection::Capture, wfx, bufferFrames, periodFrames, &error);
        if (!pcm_) {
            capture_->SetLastError(error);
            DebugLogf("sound", "audio capture device %s: %s", capture_->Device().c_str(), error.c_str());
            // "device busy" is the text AlsaPcm::Open reports for EBUSY, so a busy device maps to
            // E_DEVICE_BUSY.
            return error == "device busy" ? E_DEVICE_BUSY : E_FAIL;
        }
        capture_->SetLastError({});
    }
    return CSourceStream::Active();
}

HRESULT CAudioCapturePin::Inactive() {
    HRESULT hr = CSourceStream::Inactive();  // the streaming thread has ended after this
    pcm_.reset();
    return hr;
}

HRESULT CAudioCapturePin::FillBuffer(IMediaSample*) {
    return E_UNEXPECTED;  // the capture loop below fills its samples itself
}

HRESULT CAudioCapturePin::DoBufferProcessingLoop() {
    // Each run starts a fresh timeline: counters cleared, the first sample marked as a
    // discontinuity, and a segment with no practical end announced.
    framesStamped_ = 0;
    bytesCaptured_ = 0;
    discontinuity_ = true;
    bool started = false;
    DeliverNewSegment(0, INT64_MAX / 4, 1.0);
    Command command = CMD_STOP;
    do {
        while (!CheckRequest(&command)) {
            if (m_pFilter->State() != State_Running || !pcm_) {
                // Live: nothing is captured before the graph runs.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // The first running pass drops anything the device holds and starts it, so the first
            // sample begins when the graph runs.
            if (!started) {
                pcm_->Drop();
                pcm_->Start();
                started = true;
            }
            IMediaSample* sample = nullptr;
            if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0))) return S_OK;  // decommitted: stopping
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            // A sample is filled with up to one capture buffer in 20-ms waits; a zero-length read
            // checks for a pending command so a quiet device cannot hold up a stop.
            const long want = std::min<long>(sample->GetSize(), BufferBytes());
            long have = 0;
            bool stopRequested = false;
            while (have < want) {
                const long n = pcm_->Read({data + have, static_cast<std::size_t>(want - have)}, 20);
                // A read that recovery could not mend ends the stream downstream and reports
                // EC_ERRORABORT to the graph.
                if (n < 0) {
                    sample->Release();
                    DeliverEndOfStream();
                    m_pFilter->NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
                    return E_FAIL;
                }
                have += n;
                if (n == 0 && CheckRequest(nullptr)) {
                    stopRequested = true;
                    break;
                }
            }
            // A stop with some data still delivers the partial sample; with none the sample is
            // released unused.
            if (stopRequested && have == 0) {
                sample->Release();
                continue;  // the loop condition takes the pending command
            }
            const WORD align = WaveFormatOf(CurrentMediaType()).value_or(Format()).nBlockAlign;
            const unsigned rate = pcm_->Rate();
            // Trimmed to whole frames, then stamped from the frames captured so far: 882 frames at
            // 22050 Hz following 882 earlier ones run from 400000 to 800000 in 100-ns units.
            have -= have % align;
            const std::uint64_t frames = static_cast<std::uint64_t>(have) / align;
            REFERENCE_TIME start = static_cast<REFERENCE_TIME>(framesStamped_ * UNITS / rate);
            REFERENCE_TIME stop = static_cast<REFERENCE_TIME>((framesStamped_ + frames) * UNITS / rate);
            framesStamped_ += frames;
            sample->SetActualDataLength(have);
            sample->SetTime(&start, &stop);
            sample->SetSyncPoint(TRUE);
            sample->SetDiscontinuity(discontinuity_);
            discontinuity_ = false;
            bytesCaptured_ += static_cast<std::uint64_t>(have);
            HRESULT hr = Deliver(sample);
            sample->Release();
            // Any result other than S_OK, such as a downstream refusal, ends the loop without an
            // error.
            if (hr != S_OK) return S_OK;
        }
        // Run and pause are acknowledged and streaming goes on; stop leaves the loop; any other
        // command gets E_UNEXPECTED.
        if (command == CMD_RUN || command == CMD_PAUSE) {
            Reply(static_cast<DWORD>(S_OK));
        } else if (command != CMD_STOP) {
            Reply(static_cast<DWORD>(E_UNEXPECTED));
        }
    } while (command != CMD_STOP);
    return S_FALSE;
}

HRESULT CAudioCapturePin::SetFormat(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    CMediaType mt(*pmt);
    // The type is checked first, then the filter must be stopped; a connected pin with a different
    // type is reconnected with the new one.
    if (CheckMediaType(&mt) != S_OK) return VFW_E_INVALIDMEDIATYPE;
    if (!m_pFilter->IsStopped()) return VFW_E_WRONG_STATE;
    {
        CAutoLock lock(&configLock_);
        format_ = *WaveFormatOf(mt);
    }
    if (IsConnected() && mt != CurrentMediaType()) return m_pFilter->ReconnectPin(this, &mt);
    return S_OK;
}

HRESULT CAudioCapturePin::GetFormat(AM_MEDIA_TYPE** pmt) {
    if (!pmt) return E_POINTER;
    // Before connection the configured format is reported; the caller owns the returned type.
    CMediaType mt = IsConnected() ? CurrentMediaType() : MakeAudioType(Format());
    *pmt = CreateMediaType(&mt);
    return *pmt ? S_OK : E_OUTOFMEMORY;
}

HRESULT CAudioCapturePin::GetNumberOfCapabilities(int* count, int* size) {
    if (!count || !size) return E_POINTER;
    *count = kPresetCount;
    *size = sizeof(AUDIO_STREAM_CONFIG_CAPS);
    return S_OK;
}

HRESULT CAudioCapturePin::GetStreamCaps(int index, AM_MEDIA_TYPE** pmt, BYTE* caps) {
    if (!pmt || !caps) return E_POINTER;
    if (index < 0 || index >= kPresetCount) return S_FALSE;
    CMediaType mt = MakeAudioType(Preset(index));
    *pmt = CreateMediaType(&mt);
    if (!*pmt) return E_OUTOFMEMORY;
    // The caps are the same for every preset, covering 1–2 channels, 8–16 bits and 8000–44100 Hz;
    // caps needs room for one AUDIO_STREAM_CONFIG_CAPS, the size GetNumberOfCapabilities reports.
    AUDIO_STREAM_CONFIG_CAPS c;
    c.guid = MEDIATYPE_Audio;
    c.MinimumChannels = 1;
    c.MaximumChannels = 2;
    c.MinimumBitsPerSample = 8;
    c.MaximumBitsPerSample = 16;
    c.MinimumSampleFrequency = 8000;
    c.MaximumSampleFrequency = 44100;
    std::memcpy(caps, &c, sizeof c);
    return S_OK;
}

HRESULT CAudioCapturePin::SuggestAllocatorProperties(const ALLOCATOR_PROPERTIES* props) {
    if (!props) return E_POINTER;
    // Suggestions count only before connection, where DecideBufferSize and BufferBytes read them.
    if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
    CAutoLock lock(&configLock_);
    suggested_ = *props;
    return S_OK;
}

HRESULT CAudioCapturePin::GetAllocatorProperties(ALLOCATOR_PROPERTIES* props) {
    if (!props) return E_POINTER;
    if (!IsConnected() || !Allocator()) return VFW_E_NOT_CONNECTED;
    return Allocator()->GetProperties(props);
}

HRESULT CAudioCapturePin::Get(REFGUID set, DWORD id, void*, DWORD, void* data, DWORD dataLength, DWORD* returned) {
    // The pin category is the only property, and it answers PIN_CATEGORY_CAPTURE.
    if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (!data) return E_POINTER;
    if (dataLength < sizeof(GUID)) return E_UNEXPECTED;
    std::memcpy(data, &PIN_CATEGORY_CAPTURE, sizeof(GUID));
    if (returned) *returned = sizeof(GUID);
    return S_OK;
}

HRESULT CAudioCapturePin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
    if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (support) *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

// An empty device name becomes "default"; the pin pointer is not kept here, and only an allocation
// failure is reported through phr.
CAudioCaptureFilter::CAudioCaptureFilter(std::string device, IUnknown* outer, HRESULT* phr)
    : CSource("Audio capture filter", outer, CLSID_AudioRecord, phr), device_(device.empty() ? "default" : std::move(device)) {
    auto* pin = new (std::nothrow) CAudioCapturePin(this, phr);
    if (!pin && phr) *phr = E_OUTOFMEMORY;
}

CUnknown* CAudioCaptureFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CAudioCaptureFilter("default", outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

HRESULT CAudioCaptureFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

const AMOVIESETUP_FILTER* CAudioCaptureFilter::GetSetupData() { return &g_AudioCaptureSetup; }

HRESULT CAudioCaptureFilter::GetState(DWORD msTimeout, FILTER_STATE* state) {
    HRESULT hr = CSource::GetState(msTimeout, state);
    // A live source has nothing to deliver while paused, as the capture loop waits for Running, so
    // a paused filter reports VFW_S_CANT_CUE rather than being cued.
    if (SUCCEEDED(hr) && *state == State_Paused) return VFW_S_CANT_CUE;
    return hr;
}

std::string CAudioCaptureFilter::LastError() const {
    // The error text has its own mutex, since Active writes it while other callers may read it.
    std::lock_guard lock(errorMutex_);
    return lastError_;
}

void CAudioCaptureFilter::SetLastError(std::string text) {
    std::lock_guard lock(errorMutex_);
    lastError_ = std::move(text);
}

}  // namespace sound
