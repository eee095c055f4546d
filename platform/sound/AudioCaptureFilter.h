// The audio capture filter: one output pin "Capture" (pin category capture)
// that delivers PCM read from an ALSA capture device while the graph runs.
// Default format 22,050 Hz, 16-bit, stereo in 8 buffers of 40 ms; the pin's
// IAMStreamConfig changes the format and its IAMBufferNegotiation the buffer
// count and size (the device's ring holds all buffers, one period each).
// Samples are time-stamped from the frames captured since the graph ran.
// Opening the device happens on pause, so a busy or missing device fails the
// state change with a message in the debug log instead of freezing.
#pragma once
#include <memory>
#include <string>

#include "platform/dshow/CaptureInterfaces.h"
#include "platform/dshow/Source.h"
#include "platform/sound/AlsaPcm.h"

// {E30629D2-27E5-11CE-875D-00608CB78066}
LX_IID(CLSID_AudioRecord, 0xE30629D2, 0x27E5, 0x11CE, 0x87, 0x5D, 0x00, 0x60, 0x8C, 0xB7, 0x80, 0x66);

namespace sound {

class CAudioCaptureFilter;

class CAudioCapturePin : public CSourceStream, public IAMStreamConfig, public IAMBufferNegotiation, public IKsPropertySet {
public:
    CAudioCapturePin(CAudioCaptureFilter* filter, HRESULT* phr);
    ~CAudioCapturePin() override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    ULONG AddRef() override { return NonDelegatingAddRef(); }
    ULONG Release() override { return NonDelegatingRelease(); }
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT FillBuffer(IMediaSample* sample) override;
    HRESULT DoBufferProcessingLoop() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // IAMStreamConfig
    HRESULT SetFormat(AM_MEDIA_TYPE* pmt) override;
    HRESULT GetFormat(AM_MEDIA_TYPE** pmt) override;
    HRESULT GetNumberOfCapabilities(int* count, int* size) override;
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** pmt, BYTE* caps) override;
    // IAMBufferNegotiation
    HRESULT SuggestAllocatorProperties(const ALLOCATOR_PROPERTIES* props) override;
    HRESULT GetAllocatorProperties(ALLOCATOR_PROPERTIES* props) override;
    // IKsPropertySet: the pin category
    HRESULT Set(REFGUID, DWORD, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
    HRESULT Get(REFGUID set, DWORD id, void* instance, DWORD instanceLength, void* data, DWORD dataLength, DWORD* returned) override;
    HRESULT QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

    // Bytes delivered since the graph last ran.
    std::uint64_t BytesCaptured() const { return bytesCaptured_; }

private:
    WAVEFORMATEX Format() const;
    long BufferBytes() const;

    CAudioCaptureFilter* capture_;
    CCritSec configLock_;
    WAVEFORMATEX format_;            // configured format (configLock_)
    ALLOCATOR_PROPERTIES suggested_; // negative fields: the pin's choice
    std::unique_ptr<AlsaPcm> pcm_;   // open between Active and Inactive
    std::atomic<std::uint64_t> bytesCaptured_{0};
    std::uint64_t framesStamped_ = 0;  // streaming thread only
    bool discontinuity_ = true;
};

class CAudioCaptureFilter : public CSource, public IAMFilterMiscFlags {
public:
    // device: the ALSA device name ("default" when empty).
    CAudioCaptureFilter(std::string device, IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override;
    ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }
    // A live source has nothing to show while paused.
    HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) override;

    const std::string& Device() const { return device_; }
    // Text of the last open failure ("device busy", ...), empty when none.
    std::string LastError() const;
    void SetLastError(std::string text);

private:
    std::string device_;
    mutable std::mutex errorMutex_;
    std::string lastError_;
};

extern const AMOVIESETUP_FILTER g_AudioCaptureSetup;

}  // namespace sound
