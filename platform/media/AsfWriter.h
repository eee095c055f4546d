// The Windows Media ASF writer (CLSID_WMAsfWriter, "WM ASF Writer"): a sink
// that encodes and writes an ASF file itself (no file writer behind it). Its
// input pins follow the profile (AsfProfiles.h): "Audio Input 01" takes PCM,
// "Video Input 01" (audio-and-video profiles) RGB24/RGB32 frames. The file
// (IFileSinkFilter) is written from the pause on; the trailer goes out when
// every connected input has ended (then EC_COMPLETE) or when the filter
// stops early. Seeking passes upstream through the first connected input.
#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/BaseInputPin.h"
#include "platform/dshow/PosPassThru.h"
#include "platform/dshow/WriterInterfaces.h"
#include "platform/media/AsfProfiles.h"
#include "platform/media/AvCommon.h"

namespace media {

class CAsfWriter;

class CAsfInputPin final : public CBaseInputPin {
public:
    CAsfInputPin(CAsfWriter* filter, CCritSec* lock, HRESULT* phr, bool video);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    bool IsVideo() const { return video_; }

    // Encoder state (under the writer's mux lock).
    AVStream* stream = nullptr;
    avm::CodecContextPtr codec;
    avm::SwrPtr swr;
    avm::SwsPtr sws;
    avm::FramePtr frame;
    AVAudioFifo* fifo = nullptr;
    std::int64_t nextPts = 0;  // audio: samples fed; video: last frame number
    bool ended = false;

private:
    CAsfWriter* writer_;
    bool video_;
};

class CAsfWriter final : public CBaseFilter, public IFileSinkFilter, public IConfigAsfWriter, public IAMFilterMiscFlags {
public:
    CAsfWriter(IUnknown* outer, HRESULT* phr);
    ~CAsfWriter() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override;
    ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    HRESULT Pause() override;
    HRESULT Stop() override;

    HRESULT SetFileName(LPCWSTR fileName, const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetCurFile(LPWSTR* fileName, AM_MEDIA_TYPE* pmt) override;
    HRESULT ConfigureFilterUsingProfileId(DWORD profileId) override;
    HRESULT GetCurrentProfileId(DWORD* profileId) override;
    HRESULT ConfigureFilterUsingProfile(IWMProfile* profile) override;

    // Input pin side (streaming threads).
    HRESULT Write(CAsfInputPin* pin, IMediaSample* sample);
    void InputEnded(CAsfInputPin* pin);

private:
    HRESULT MakePins(const AsfProfile& profile);
    HRESULT Start();
    HRESULT OpenEncoder(CAsfInputPin* pin);
    HRESULT EncodeAudio(CAsfInputPin* pin, bool flush);
    HRESULT SendFrame(CAsfInputPin* pin, const AVFrame* frame);
    void Finish(bool notify);
    void FreeOutput();

    CCritSec lock_;
    std::vector<std::unique_ptr<CAsfInputPin>> pins_;
    std::vector<std::unique_ptr<CAsfInputPin>> retired_;  // pins of an earlier profile
    std::unique_ptr<CPosPassThru> position_;
    AsfProfile profile_;
    WString path_;

    std::mutex muxMutex_;
    AVFormatContext* output_ = nullptr;
    bool headerWritten_ = false;
    bool finished_ = false;
};

extern const AMOVIESETUP_FILTER g_AsfWriterSetup;

}  // namespace media
