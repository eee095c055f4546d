// The compressor filters of the video and audio compressor categories
// ("XForm In" -> "XForm Out"), made for one entry of the compressor table:
//   CAvVideoEncoder: RGB24/RGB32 frames -> the entry's codec (VIDEOINFOHEADER
//     with its FOURCC, the input's size and frame time);
//   CAvAudioEncoder: 8/16-bit PCM -> the entry's codec, or PCM of another
//     rate, channel count or sample size for "PCM". Its output pin offers the
//     formats it can make through IAMStreamConfig (GetStreamCaps); SetFormat
//     chooses one, also after connection (the pin then reconnects).
// Output times follow the input times; at end of stream the codec is drained.
#pragma once
#include <vector>

#include "platform/dshow/CaptureInterfaces.h"
#include "platform/dshow/TransformFilter.h"
#include "platform/media/AvCommon.h"
#include "platform/media/CompressorTable.h"

LX_IID(CLSID_AvVideoEncoder, 0x8D2B6E13, 0x4C1F, 0x4E5A, 0xA9, 0x3B, 0x61, 0x0F, 0x2C, 0x7D, 0x55, 0x01);
LX_IID(CLSID_AvAudioEncoder, 0x8D2B6E14, 0x4C1F, 0x4E5A, 0xA9, 0x3B, 0x61, 0x0F, 0x2C, 0x7D, 0x55, 0x01);

namespace media {

class CAvVideoEncoder final : public CTransformFilter {
public:
    CAvVideoEncoder(const VideoCompressorEntry& entry, IUnknown* outer, HRESULT* phr);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;

private:
    HRESULT Drain(const AVFrame* frame);
    REFERENCE_TIME FrameTime() const;

    VideoCompressorEntry entry_;
    avm::CodecContextPtr codec_;
    avm::FramePtr frame_;
    avm::SwsPtr sws_;
    std::int64_t lastPts_ = -1;
    bool discontinuity_ = true;
};

// The formats an audio compressor offers: WAVEFORMATEX (with the MP3 block
// behind it for MPEG Layer-3).
std::vector<CMediaType> AudioCompressorFormats(const AudioCompressorEntry& entry);

class CAvAudioEncoder;

class CAudioEncoderOutputPin final : public CTransformOutputPin, public IAMStreamConfig {
public:
    CAudioEncoderOutputPin(CAvAudioEncoder* filter, HRESULT* phr);
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    ULONG AddRef() override { return NonDelegatingAddRef(); }
    ULONG Release() override { return NonDelegatingRelease(); }
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT SetFormat(AM_MEDIA_TYPE* pmt) override;
    HRESULT GetFormat(AM_MEDIA_TYPE** pmt) override;
    HRESULT GetNumberOfCapabilities(int* count, int* size) override;
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** pmt, BYTE* caps) override;

private:
    CAvAudioEncoder* encoder_;
};

class CAvAudioEncoder final : public CTransformFilter {
public:
    CAvAudioEncoder(const AudioCompressorEntry& entry, IUnknown* outer, HRESULT* phr);
    ~CAvAudioEncoder() override;

    HRESULT CreatePins() override;
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;

    const std::vector<CMediaType>& Formats() const { return formats_; }
    // The format SetFormat chose (invalid when none).
    HRESULT ChooseFormat(const AM_MEDIA_TYPE& mt);
    CMediaType CurrentOutputFormat();

private:
    HRESULT EncodeAvailable(bool flush);
    HRESULT DeliverPacket(const std::uint8_t* data, long length, std::int64_t firstSample, std::int64_t samples);

    AudioCompressorEntry entry_;
    std::vector<CMediaType> formats_;
    std::mutex formatMutex_;
    CMediaType chosen_;
    avm::CodecContextPtr codec_;
    avm::SwrPtr swr_;
    AVAudioFifo* fifo_ = nullptr;
    WAVEFORMATEX out_{};
    AVSampleFormat outFormat_ = AV_SAMPLE_FMT_S16;
    REFERENCE_TIME anchor_ = 0;      // time of output sample 0
    std::int64_t samplesOut_ = 0;    // output samples delivered (PCM) or fed to the codec
    bool anchored_ = false;
    bool discontinuity_ = true;
};

}  // namespace media
