// Multiplexers on libavformat that write through the file writer
// (IByteSink on its input pin):
//   CAviMux (CLSID_AviDest, "AVI Mux"): input pins "Input 01", "Input 02" ...
//     (a new free pin whenever one is connected) for any audio or video type
//     FFmpeg knows, output "AVI Out"; IConfigAviMux and IConfigInterleaving.
//   CWavDest (CLSID_WavDest, "WAV Dest"): one audio input "In", output "Out";
//     writes a RIFF WAVE file of the input's format.
// The header is written when the filter pauses from stopped, packets as they
// come (FFmpeg interleaves them), the trailer when every connected input has
// ended (then the file writer gets the end of the stream) or when the filter
// stops early, so a stopped capture still leaves a readable file.
#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/BaseInputPin.h"
#include "platform/dshow/PosPassThru.h"
#include "platform/dshow/WriterInterfaces.h"
#include "platform/media/AvCommon.h"
#include "platform/media/ByteSink.h"

class CAvMuxFilter;

class CMuxInputPin final : public CBaseInputPin {
public:
    CMuxInputPin(CAvMuxFilter* filter, CCritSec* lock, HRESULT* phr, const WString& name);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;

    int stream = -1;                 // FFmpeg stream while the muxer runs
    bool ended = false;
    REFERENCE_TIME nextTime = 0;     // for samples without a time
    std::int64_t lastDts = INT64_MIN;

private:
    CAvMuxFilter* mux_;
};

class CMuxOutputPin final : public CBasePin {
public:
    CMuxOutputPin(CAvMuxFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const GUID& subtype, IPin* seekingInput);
    ~CMuxOutputPin() override;
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT EndOfStream() override { return E_UNEXPECTED; }
    HRESULT BeginFlush() override { return E_UNEXPECTED; }
    HRESULT EndFlush() override { return E_UNEXPECTED; }

    IByteSink* Sink() const { return sink_.Get(); }

private:
    GUID subtype_;
    ComPtr<IByteSink> sink_;
    std::unique_ptr<CPosPassThru> position_;
};

class CAvMuxFilter : public CBaseFilter {
public:
    CAvMuxFilter(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr, const char* format, const GUID& subtype,
                 bool growInputs, bool audioOnly);
    ~CAvMuxFilter() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    HRESULT Pause() override;
    HRESULT Stop() override;

    // Input pin side.
    bool AudioOnly() const { return audioOnly_; }
    void InputConnected();
    HRESULT WritePacket(CMuxInputPin* pin, IMediaSample* sample);
    void InputEnded(CMuxInputPin* pin);

protected:
    virtual void ConfigureMuxer(AVFormatContext*) {}
    CCritSec lock_;

private:
    static int WriteBytes(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t SeekBytes(void* opaque, std::int64_t offset, int whence);
    HRESULT StartMux();
    void FinishMux(bool deliverEnd);
    void FreeMux();

    const char* format_;
    bool growInputs_;
    bool audioOnly_;
    std::vector<std::unique_ptr<CMuxInputPin>> inputs_;
    std::unique_ptr<CMuxOutputPin> output_;

    std::mutex muxMutex_;
    AVFormatContext* muxer_ = nullptr;
    AVIOContext* io_ = nullptr;
    ComPtr<IByteSink> sink_;
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
    bool headerWritten_ = false;
    bool finished_ = false;
};

class CAviMux final : public CAvMuxFilter, public IConfigAviMux, public IConfigInterleaving {
public:
    CAviMux(IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override;

    HRESULT SetMasterStream(LONG stream) override;
    HRESULT GetMasterStream(LONG* stream) override;
    HRESULT SetOutputCompatibilityIndex(BOOL oldIndex) override;
    HRESULT GetOutputCompatibilityIndex(BOOL* oldIndex) override;
    HRESULT put_Mode(InterleavingMode mode) override;
    HRESULT get_Mode(InterleavingMode* mode) override;
    HRESULT put_Interleaving(const REFERENCE_TIME* leaveTime, const REFERENCE_TIME* preroll) override;
    HRESULT get_Interleaving(REFERENCE_TIME* leaveTime, REFERENCE_TIME* preroll) override;

protected:
    void ConfigureMuxer(AVFormatContext* muxer) override;

private:
    std::mutex configMutex_;
    LONG master_ = -1;
    BOOL oldIndex_ = TRUE;  // FFmpeg's AVI writer always writes the old-style index
    InterleavingMode mode_ = INTERLEAVE_CAPTURE;
    REFERENCE_TIME leaveTime_ = UNITS;
    REFERENCE_TIME preroll_ = 0;
};

class CWavDest final : public CAvMuxFilter {
public:
    CWavDest(IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    const AMOVIESETUP_FILTER* GetSetupData() override;
};

extern const AMOVIESETUP_FILTER g_AviMuxSetup;
extern const AMOVIESETUP_FILTER g_WavDestSetup;
