/*
 * A video capture source filter over a V4L2 device with one RGB24 output pin. The pin's configured
 * format comes from the device's current format on first request, or from
 * IAMStreamConfig::SetFormat; Active opens the device and applies the negotiated type, Inactive
 * closes it. The streaming loop starts the device on its first running pass, reads frames straight
 * into samples, stamps them from stream time and delivers them. The filter holds the device path,
 * reports paused as unable to cue, and keeps the last open or format error behind its own mutex.
 */
#include "platform/video/V4l2CaptureFilter.h"

#include <cstring>

#include "platform/base/DebugLog.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/MediaGuids.h"

namespace video {

namespace {

// Buffers requested from the device on Start, separate from the allocator's sample count.
constexpr unsigned kDeviceBuffers = 4;
// UNITS / 25 is 400000 in 100 ns units, 40 ms per frame.
constexpr REFERENCE_TIME kDefaultFrameTime = UNITS / 25;

// Sizes offered as capabilities besides the device's own.
constexpr std::pair<LONG, LONG> kSizes[] = {{160, 120}, {320, 240}, {640, 480}};

// Copying only after the size check means a short or null format block gives nullopt instead of
// reading past its end.
std::optional<VIDEOINFOHEADER> VideoInfoOf(const AM_MEDIA_TYPE& mt) {
    if (mt.formattype != FORMAT_VideoInfo || mt.cbFormat < sizeof(VIDEOINFOHEADER) || !mt.pbFormat) return std::nullopt;
    VIDEOINFOHEADER vih;
    std::memcpy(&vih, mt.pbFormat, sizeof vih);
    return vih;
}

}  // namespace

CV4l2CapturePin::CV4l2CapturePin(CV4l2CaptureFilter* filter, HRESULT* phr)
    : CSourceStream("V4L2 capture pin", phr, filter, u"Capture"), capture_(filter) {}

// IKsPropertySet reports the capture category, which is how the capture graph builder's
// HasCategory recognises this pin.
HRESULT CV4l2CapturePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IAMStreamConfig) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (riid == IID_IKsPropertySet) return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

// Under configLock_, the first call opens the device briefly for its format. Zero width or height
// falls back to 320x240 at 40 ms; a non-positive frame time alone falls back to 40 ms, so 640x480
// with frame time 0 becomes 640x480 at 40 ms. The result is always 24-bit RGB.
CMediaType CV4l2CapturePin::Configured() {
    CAutoLock lock(&configLock_);
    if (!haveFormat_) {
        // The device's own current format, asked once.
        if (auto d = V4l2Device::Open(capture_->Path(), nullptr)) format_ = d->CurrentFormat();
        if (format_.width == 0 || format_.height == 0) format_ = {320, 240, kDefaultFrameTime};
        if (format_.frameTime <= 0) format_.frameTime = kDefaultFrameTime;
        haveFormat_ = true;
    }
    return MakeRgbVideoType(static_cast<LONG>(format_.width), static_cast<LONG>(format_.height), 24, format_.frameTime);
}

// Any size from 1 to 8192 each way passes here; whether the device takes it is only found out in
// Active.
HRESULT CV4l2CapturePin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt || pmt->majortype != MEDIATYPE_Video || pmt->subtype != MEDIASUBTYPE_RGB24) return VFW_E_TYPE_NOT_ACCEPTED;
    auto vih = VideoInfoOf(*pmt);
    if (!vih || vih->bmiHeader.biWidth <= 0 || vih->bmiHeader.biHeight <= 0 || vih->bmiHeader.biWidth > 8192 ||
        vih->bmiHeader.biHeight > 8192 || vih->bmiHeader.biBitCount != 24)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// Exactly one type is offered, at position 0: the configured format.
HRESULT CV4l2CapturePin::GetMediaType(int position, CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(Configured());
}

// Asks for at least three buffers of at least one image each, and fails if the allocator grants
// smaller buffers; the granted count is not checked.
HRESULT CV4l2CapturePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    auto vih = VideoInfoOf(CurrentMediaType());
    if (!vih) return E_UNEXPECTED;
    const long size = static_cast<long>(DibImageSize(vih->bmiHeader));
    ALLOCATOR_PROPERTIES request = *props;
    request.cBuffers = std::max<long>(request.cBuffers, 3);
    request.cbBuffer = std::max<long>(request.cbBuffer, size);
    request.cbAlign = std::max<long>(request.cbAlign, 1);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

// The device is opened only when connected and not already open. It gets the negotiated size and
// frame time; a refusal or an adjusted size fails activation. The error text is stored on the
// filter, and a "device busy" text maps to E_DEVICE_BUSY.
HRESULT CV4l2CapturePin::Active() {
    if (IsConnected() && !device_) {
        std::string error;
        auto device = V4l2Device::Open(capture_->Path(), &error);
        auto vih = VideoInfoOf(CurrentMediaType());
        V4l2Format actual;
        if (device && vih &&
            !device->SetFormat({static_cast<std::uint32_t>(vih->bmiHeader.biWidth), static_cast<std::uint32_t>(vih->bmiHeader.biHeight), vih->AvgTimePerFrame}, &actual))
            error = "format not accepted";
        else if (device && (actual.width != static_cast<std::uint32_t>(vih->bmiHeader.biWidth) || actual.height != static_cast<std::uint32_t>(vih->bmiHeader.biHeight)))
            error = "size not accepted";
        if (!error.empty() || !device) {
            capture_->SetLastError(error);
            DebugLogf("video", "video capture device %s: %s", capture_->Path().c_str(), error.c_str());
            return error == "device busy" ? E_DEVICE_BUSY : E_FAIL;
        }
        capture_->SetLastError({});
        device_ = std::move(device);
    }
    return CSourceStream::Active();
}

// The device is released only after the base stream has gone inactive.
HRESULT CV4l2CapturePin::Inactive() {
    HRESULT hr = CSourceStream::Inactive();
    device_.reset();
    return hr;
}

// While not running or without a device the loop sleeps in 5 ms steps. Streaming starts once; each
// read waits up to 50 ms and repeats until data arrives or a command is pending. Start or read
// failure ends the stream with EC_ERRORABORT; a missing buffer or failed delivery ends the loop
// with S_OK.
HRESULT CV4l2CapturePin::DoBufferProcessingLoop() {
    bool started = false;
    bool discontinuity = true;
    const REFERENCE_TIME frameTime = VideoInfoOf(CurrentMediaType()).value_or(VIDEOINFOHEADER{}).AvgTimePerFrame;
    // One open-ended segment starting at stream time zero.
    DeliverNewSegment(0, INT64_MAX / 4, 1.0);
    Command command = CMD_STOP;
    do {
        while (!CheckRequest(&command)) {
            if (m_pFilter->State() != State_Running || !device_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (!started) {
                if (!device_->Start(kDeviceBuffers)) {
                    DeliverEndOfStream();
                    m_pFilter->NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
                    return E_FAIL;
                }
                started = true;
            }
            IMediaSample* sample = nullptr;
            if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0))) return S_OK;
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            long n = 0;
            while (n == 0 && !CheckRequest(nullptr)) n = device_->ReadFrame({data, static_cast<std::size_t>(sample->GetSize())}, 50);
            if (n < 0) {
                sample->Release();
                DeliverEndOfStream();
                m_pFilter->NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
                return E_FAIL;
            }
            if (n == 0) {
                sample->Release();
                continue;  // the loop condition takes the pending command
            }
            REFERENCE_TIME now = 0;
            m_pFilter->StreamTime(&now);
            // A frame is stamped as the frame time just ended, clamped at zero: now 1000000 with
            // frame time 400000 gives 600000 to 1000000. Only the first sample is a discontinuity.
            REFERENCE_TIME start = std::max<REFERENCE_TIME>(0, now - frameTime), stop = start + frameTime;
            sample->SetTime(&start, &stop);
            sample->SetActualDataLength(n);
            sample->SetSyncPoint(TRUE);
            sample->SetDiscontinuity(discontinuity);
            discontinuity = false;
            HRESULT hr = Deliver(sample);
            sample->Release();
            if (hr != S_OK) return S_OK;
        }
        // Run and pause are acknowledged and streaming goes on; any other command but stop gets
        // E_UNEXPECTED. Stop leaves the loop and stops device streaming.
        if (command == CMD_RUN || command == CMD_PAUSE) Reply(static_cast<DWORD>(S_OK));
        else if (command != CMD_STOP) Reply(static_cast<DWORD>(E_UNEXPECTED));
    } while (command != CMD_STOP);
    if (device_) device_->StopStreaming();
    return S_FALSE;
}

// Accepted only while stopped; a zero frame time becomes 40 ms. A connected pin whose type changes
// is reconnected with the new one.
HRESULT CV4l2CapturePin::SetFormat(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    CMediaType mt(*pmt);
    if (CheckMediaType(&mt) != S_OK) return VFW_E_INVALIDMEDIATYPE;
    if (!m_pFilter->IsStopped()) return VFW_E_WRONG_STATE;
    auto vih = VideoInfoOf(mt);
    {
        CAutoLock lock(&configLock_);
        haveFormat_ = true;
        format_ = {static_cast<std::uint32_t>(vih->bmiHeader.biWidth), static_cast<std::uint32_t>(vih->bmiHeader.biHeight),
                   vih->AvgTimePerFrame > 0 ? vih->AvgTimePerFrame : kDefaultFrameTime};
    }
    CMediaType now = Configured();
    if (IsConnected() && now != CurrentMediaType()) return m_pFilter->ReconnectPin(this, &now);
    return S_OK;
}

HRESULT CV4l2CapturePin::GetFormat(AM_MEDIA_TYPE** pmt) {
    if (!pmt) return E_POINTER;
    // Connected pins report the negotiated type, others the configured one.
    CMediaType mt = IsConnected() ? CurrentMediaType() : Configured();
    *pmt = CreateMediaType(&mt);
    return *pmt ? S_OK : E_OUTOFMEMORY;
}

HRESULT CV4l2CapturePin::GetNumberOfCapabilities(int* count, int* size) {
    if (!count || !size) return E_POINTER;
    *count = static_cast<int>(std::size(kSizes));
    *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

// An index outside the three sizes gives S_FALSE. Each capability is one fixed size with frame
// intervals from 1/30 s to 1 s, whether or not the device supports it.
HRESULT CV4l2CapturePin::GetStreamCaps(int index, AM_MEDIA_TYPE** pmt, BYTE* caps) {
    if (!pmt || !caps) return E_POINTER;
    if (index < 0 || index >= static_cast<int>(std::size(kSizes))) return S_FALSE;
    CMediaType mt = MakeRgbVideoType(kSizes[index].first, kSizes[index].second, 24, kDefaultFrameTime);
    *pmt = CreateMediaType(&mt);
    if (!*pmt) return E_OUTOFMEMORY;
    VIDEO_STREAM_CONFIG_CAPS c;
    c.guid = FORMAT_VideoInfo;
    c.InputSize = c.MinOutputSize = c.MaxOutputSize = {kSizes[index].first, kSizes[index].second};
    c.MinFrameInterval = UNITS / 30;
    c.MaxFrameInterval = UNITS;
    std::memcpy(caps, &c, sizeof c);
    return S_OK;
}

// Only the pin category property is supported, always answered with the capture category; the
// buffer must hold a whole GUID.
HRESULT CV4l2CapturePin::Get(REFGUID set, DWORD id, void*, DWORD, void* data, DWORD dataLength, DWORD* returned) {
    if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (!data) return E_POINTER;
    if (dataLength < sizeof(GUID)) return E_UNEXPECTED;
    std::memcpy(data, &PIN_CATEGORY_CAPTURE, sizeof(GUID));
    if (returned) *returned = sizeof(GUID);
    return S_OK;
}

HRESULT CV4l2CapturePin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
    if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (support) *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

// The pin is allocated here but not stored; its failure is reported only through phr.
CV4l2CaptureFilter::CV4l2CaptureFilter(std::string path, IUnknown* outer, HRESULT* phr)
    : CSource("V4L2 video capture", outer, CLSID_V4l2VideoCapture, phr), path_(std::move(path)) {
    auto* pin = new (std::nothrow) CV4l2CapturePin(this, phr);
    if (!pin && phr) *phr = E_OUTOFMEMORY;
}

HRESULT CV4l2CaptureFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages) return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (riid == IID_IV4l2DevicePath) return GetInterface(static_cast<IV4l2DevicePath*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

// The caller owns the CoTaskMemAlloc array; on allocation failure the count is reset to 0.
HRESULT CV4l2CaptureFilter::GetPages(CAUUID* pages) {
    if (!pages) return E_POINTER;
    pages->cElems = 3;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(3 * sizeof(GUID)));
    if (!pages->pElems) {
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->pElems[0] = CLSID_V4l2ControlsPage;
    pages->pElems[1] = CLSID_V4l2FormatsPage;
    pages->pElems[2] = CLSID_V4l2InputsPage;
    return S_OK;
}

HRESULT CV4l2CaptureFilter::GetDevicePath(std::string* path) {
    if (!path) return E_POINTER;
    *path = path_;
    return S_OK;
}

// Paused yields VFW_S_CANT_CUE, so callers do not wait for data in that state.
HRESULT CV4l2CaptureFilter::GetState(DWORD msTimeout, FILTER_STATE* state) {
    HRESULT hr = CSource::GetState(msTimeout, state);
    if (SUCCEEDED(hr) && *state == State_Paused) return VFW_S_CANT_CUE;
    return hr;
}

// Guarded because Active writes the text while other threads may read it.
std::string CV4l2CaptureFilter::LastError() const {
    std::lock_guard lock(errorMutex_);
    return lastError_;
}

void CV4l2CaptureFilter::SetLastError(std::string text) {
    std::lock_guard lock(errorMutex_);
    lastError_ = std::move(text);
}

}  // namespace video
