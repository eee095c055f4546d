/*
 * A DirectShow-style capture source filter with one output pin that generates colour-bar frames,
 * plus a registration that lists named instances under the video input category.
 * CreateSyntheticCamera builds a CCamera, whose constructor creates its single CCameraPin. The
 * pin's format (width_, height_, frameTime_) can be changed through SetFormat only while
 * unconnected, and GetMediaType, DecideBufferSize and FillBuffer all read it. FillBuffer waits
 * until the filter runs, paints the bars, stamps the frame counter into the first four bytes and
 * timestamps each sample; OnThreadStartPlay resets that counter. Filter and pin both offer the
 * same single property page.
 */
#include "support/SyntheticCamera.h"

#include <cstring>
#include <thread>

#include "platform/com/Categories.h"
#include "platform/com/ComApi.h"
#include "platform/com/DeviceEnumerator.h"
#include "platform/dshow/CaptureInterfaces.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/Source.h"

namespace {

const CLSID kSyntheticCamera = MakeGuid(0x6C1E0B71, 0x2A41, 0x4F0E, 0x9D, 0x33, 0x5B, 0x7A, 0x10, 0xC2, 0xE9, 0x01);

// The caller owns the returned pElems array and frees it with CoTaskMemFree, as the property-page
// interface requires.
HRESULT OnePage(CAUUID* pages) {
    if (!pages) return E_POINTER;
    pages->cElems = 1;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) return E_OUTOFMEMORY;
    pages->pElems[0] = CLSID_SyntheticCameraPage;
    return S_OK;
}

// Output pin that also answers for stream configuration, pin-category queries and property pages;
// its three IUnknown methods forward to the non-delegating ones.
class CCameraPin : public CSourceStream, public IAMStreamConfig, public IKsPropertySet, public ISpecifyPropertyPages {
public:
    CCameraPin(CSource* filter, HRESULT* phr) : CSourceStream("Synthetic camera pin", phr, filter, u"Capture") {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    ULONG AddRef() override { return NonDelegatingAddRef(); }
    ULONG Release() override { return NonDelegatingRelease(); }
    // Each extra interface is handed out through GetInterface, which adds a reference; any other
    // interface id goes to the base stream.
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IAMStreamConfig) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        if (riid == IID_IKsPropertySet) return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
        if (riid == IID_ISpecifyPropertyPages) return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
        return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT GetMediaType(CMediaType* pmt) override { return pmt->Set(MakeRgbVideoType(width_, height_, 24, frameTime_)); }
    // Asks for at least three buffers, each at least one sample of the current type, with an
    // alignment of at least one byte.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override {
        ALLOCATOR_PROPERTIES request = *props, actual;
        request.cBuffers = std::max<long>(request.cBuffers, 3);
        request.cbBuffer = std::max<long>(request.cbBuffer, static_cast<long>(CurrentMediaType().lSampleSize));
        request.cbAlign = std::max<long>(request.cbAlign, 1);
        return allocator->SetProperties(&request, &actual);
    }
    HRESULT FillBuffer(IMediaSample* sample) override {
        // Live: frames flow only while the graph runs.
        while (m_pFilter->State() != State_Running) {
            // CheckRequest reports a pending command to the streaming thread, such as stop;
            // S_FALSE then ends the stream rather than waiting on.
            if (CheckRequest(nullptr)) return S_FALSE;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // Rows are padded to a multiple of four bytes: for width 320, 960 bytes already qualify;
        // for width 321, (963 + 3) & ~3 gives 964.
        const long stride = (width_ * 3 + 3) & ~3L;
        for (long y = 0; y < height_; ++y)
            for (long x = 0; x < width_; ++x) SyntheticBarColour(static_cast<int>(x), static_cast<int>(width_), data + y * stride + x * 3);
        // Written after the bars, so the frame number overwrites the first pixel and one byte of
        // the second.
        StoreU32(data, static_cast<std::uint32_t>(frame_));
        // Times follow the frame number: frame 3 runs from 3 * frameTime_ to 4 * frameTime_.
        REFERENCE_TIME start = frame_ * frameTime_, stop = start + frameTime_;
        ++frame_;
        sample->SetTime(&start, &stop);
        sample->SetActualDataLength(stride * height_);
        sample->SetSyncPoint(TRUE);
        return S_OK;
    }
    // Restarts frame numbers and sample times at zero each time streaming begins.
    HRESULT OnThreadStartPlay() override {
        frame_ = 0;
        return S_OK;
    }
    HRESULT SetFormat(AM_MEDIA_TYPE* pmt) override {
        // Width and height are taken as given; a zero or negative AvgTimePerFrame keeps the
        // current frame time. Once the pin is connected the format stays fixed.
        if (!pmt || pmt->formattype != FORMAT_VideoInfo || pmt->cbFormat < sizeof(VIDEOINFOHEADER)) return VFW_E_INVALIDMEDIATYPE;
        if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
        VIDEOINFOHEADER vih;
        std::memcpy(&vih, pmt->pbFormat, sizeof vih);
        width_ = vih.bmiHeader.biWidth;
        height_ = vih.bmiHeader.biHeight;
        if (vih.AvgTimePerFrame > 0) frameTime_ = vih.AvgTimePerFrame;
        return S_OK;
    }
    HRESULT GetFormat(AM_MEDIA_TYPE** pmt) override {
        CMediaType mt;
        GetMediaType(&mt);
        *pmt = CreateMediaType(&mt);
        return S_OK;
    }
    HRESULT GetNumberOfCapabilities(int* count, int* size) override {
        *count = 1;
        *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
        return S_OK;
    }
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** pmt, BYTE* caps) override {
        // Only index 0 exists, matching the count of one; its media type is the current format.
        if (index != 0) return S_FALSE;
        GetFormat(pmt);
        VIDEO_STREAM_CONFIG_CAPS c;
        c.guid = FORMAT_VideoInfo;
        std::memcpy(caps, &c, sizeof c);
        return S_OK;
    }
    HRESULT Set(REFGUID, DWORD, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
    HRESULT Get(REFGUID set, DWORD id, void*, DWORD, void* data, DWORD length, DWORD* returned) override {
        // Reports the capture pin category so enumerators treat this as a capture pin; any other
        // set or id, or a buffer shorter than a GUID, is unsupported.
        if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY || length < sizeof(GUID)) return E_PROP_ID_UNSUPPORTED;
        std::memcpy(data, &PIN_CATEGORY_CAPTURE, sizeof(GUID));
        if (returned) *returned = sizeof(GUID);
        return S_OK;
    }
    HRESULT QuerySupported(REFGUID, DWORD, DWORD* support) override {
        // Reports get support for every set and id, though Get answers only the pin category.
        if (support) *support = KSPROPERTY_SUPPORT_GET;
        return S_OK;
    }
    HRESULT GetPages(CAUUID* pages) override { return OnePage(pages); }

private:
    LONG width_ = 320;
    LONG height_ = 240;
    REFERENCE_TIME frameTime_ = UNITS / 25;
    std::int64_t frame_ = 0;
};

class CCamera : public CSource, public ISpecifyPropertyPages {
public:
    // The pin's base-class constructor adds the pin to this filter, so the pointer from new is not
    // kept here.
    CCamera(IUnknown* outer, HRESULT* phr) : CSource("Synthetic camera", outer, kSyntheticCamera, phr) { new CCameraPin(this, phr); }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_ISpecifyPropertyPages) return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
        return CSource::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT GetPages(CAUUID* pages) override { return OnePage(pages); }
};

}  // namespace

void SyntheticBarColour(int x, int width, std::uint8_t bgr[3]) {
    // Eight bars: white, yellow, cyan, green, magenta, red, blue, black.
    static const std::uint8_t kBars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                             {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
    // Maps x to one of eight equal bars. For width 320, x 0 to 39 is bar 0, and x 319 gives 2552 /
    // 320 = 7. The min puts x at or past width in bar 7, and max(1, width) avoids dividing by
    // zero.
    const int bar = std::min(7, x * 8 / std::max(1, width));
    std::memcpy(bgr, kBars[bar], 3);
}

HRESULT CreateSyntheticCamera(REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    auto* f = new CCamera(nullptr, &hr);
    // This reference keeps the filter alive across the query; after the release, the query's own
    // reference holds it, or, on failure, the release deletes it.
    f->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = f->NonDelegatingQueryInterface(riid, ppv);
    f->NonDelegatingRelease();
    return hr;
}

SyntheticCameras::SyntheticCameras(std::vector<WString> names) {
    // The lambda holds its own copy of the names and builds a fresh list on each call; ids run
    // synthetic0, synthetic1 and so on in list order.
    cookie_ = com::RegisterDeviceProvider(CLSID_VideoInputDeviceCategory, [names] {
        std::vector<com::DeviceInfo> out;
        int n = 0;
        for (const WString& name : names) {
            com::DeviceInfo d;
            d.friendlyName = name;
            d.id = u"synthetic" + FromUtf8(std::to_string(n++));
            d.bind = CreateSyntheticCamera;
            out.push_back(std::move(d));
        }
        return out;
    });
}

// Removes the provider registered under cookie_, so the cameras are no longer listed.
SyntheticCameras::~SyntheticCameras() { com::UnregisterDeviceProvider(cookie_); }
