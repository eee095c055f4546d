// The video capture filter of a V4L2 camera: one output pin "Capture" (pin
// category capture) delivering RGB24 frames (bottom-up DIBs) while the graph
// runs, time-stamped with the stream time at which they arrived. The pin's
// IAMStreamConfig sets size and frame rate (AvgTimePerFrame) before it
// connects. The device opens when the graph pauses, so a busy or missing
// camera fails the state change (text in LastError) instead of freezing.
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "platform/dshow/CaptureInterfaces.h"
#include "platform/dshow/Source.h"
#include "platform/video/V4l2Device.h"

LX_IID(CLSID_V4l2VideoCapture, 0x7A4C2E10, 0x3B5D, 0x4C61, 0x8E, 0x12, 0x6F, 0x20, 0x9A, 0x41, 0xC3, 0x01);

// The property pages a camera offers (our own dialogs, platform/video/qt).
LX_IID(CLSID_V4l2ControlsPage, 0x7A4C2E11, 0x3B5D, 0x4C61, 0x8E, 0x12, 0x6F, 0x20, 0x9A, 0x41, 0xC3, 0x01);
LX_IID(CLSID_V4l2FormatsPage, 0x7A4C2E12, 0x3B5D, 0x4C61, 0x8E, 0x12, 0x6F, 0x20, 0x9A, 0x41, 0xC3, 0x01);
LX_IID(CLSID_V4l2InputsPage, 0x7A4C2E13, 0x3B5D, 0x4C61, 0x8E, 0x12, 0x6F, 0x20, 0x9A, 0x41, 0xC3, 0x01);
LX_IID(IID_IV4l2DevicePath, 0x7A4C2E1F, 0x3B5D, 0x4C61, 0x8E, 0x12, 0x6F, 0x20, 0x9A, 0x41, 0xC3, 0x01);

// The device node behind a camera filter (in-process only).
struct IV4l2DevicePath : IUnknown {
    virtual HRESULT GetDevicePath(std::string* path) = 0;

protected:
    ~IV4l2DevicePath() = default;
};
LX_DECLARE_IID(IV4l2DevicePath, IID_IV4l2DevicePath);

namespace video {

class CV4l2CaptureFilter;

class CV4l2CapturePin : public CSourceStream, public IAMStreamConfig, public IKsPropertySet {
public:
    CV4l2CapturePin(CV4l2CaptureFilter* filter, HRESULT* phr);
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    ULONG AddRef() override { return NonDelegatingAddRef(); }
    ULONG Release() override { return NonDelegatingRelease(); }
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT FillBuffer(IMediaSample*) override { return E_UNEXPECTED; }
    HRESULT DoBufferProcessingLoop() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // IAMStreamConfig
    HRESULT SetFormat(AM_MEDIA_TYPE* pmt) override;
    HRESULT GetFormat(AM_MEDIA_TYPE** pmt) override;
    HRESULT GetNumberOfCapabilities(int* count, int* size) override;
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** pmt, BYTE* caps) override;
    // IKsPropertySet: the pin category
    HRESULT Set(REFGUID, DWORD, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
    HRESULT Get(REFGUID set, DWORD id, void* instance, DWORD instanceLength, void* data, DWORD dataLength, DWORD* returned) override;
    HRESULT QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

private:
    CMediaType Configured();

    CV4l2CaptureFilter* capture_;
    CCritSec configLock_;
    bool haveFormat_ = false;
    V4l2Format format_;
    std::unique_ptr<V4l2Device> device_;  // open between Active and Inactive
};

class CV4l2CaptureFilter : public CSource, public IAMFilterMiscFlags, public ISpecifyPropertyPages, public IV4l2DevicePath {
public:
    CV4l2CaptureFilter(std::string path, IUnknown* outer, HRESULT* phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }
    HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) override;
    // The controls, formats and inputs pages.
    HRESULT GetPages(CAUUID* pages) override;
    HRESULT GetDevicePath(std::string* path) override;

    const std::string& Path() const { return path_; }
    std::string LastError() const;
    void SetLastError(std::string text);

private:
    std::string path_;
    mutable std::mutex errorMutex_;
    std::string lastError_;
};

}  // namespace video
