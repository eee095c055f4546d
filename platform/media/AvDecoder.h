// The decoder filters on libavcodec ("XForm In" -> "XForm Out"):
//   CAvAudioDecoder: any compressed (or non-16-bit) audio FFmpeg decodes ->
//     16-bit PCM (WAVEFORMATEX), same rate, at most two channels;
//   CAvVideoDecoder: any compressed video FFmpeg decodes -> RGB24 (or
//     RGB32) bottom-up frames with a VIDEOINFOHEADER.
// Both are registered with normal merit so intelligent connection puts them
// between the splitter and a renderer. A packet may give several frames or
// none; at end of stream the decoder is drained. Output times follow the
// input times (already divided by the rate); what ends before 0 (decoded
// from before a seek position) is dropped, audio to the sample.
#pragma once
#include "platform/dshow/TransformFilter.h"
#include "platform/media/AvCommon.h"

LX_IID(CLSID_AvAudioDecoder, 0x8D2B6E11, 0x4C1F, 0x4E5A, 0xA9, 0x3B, 0x61, 0x0F, 0x2C, 0x7D, 0x55, 0x01);
LX_IID(CLSID_AvVideoDecoder, 0x8D2B6E12, 0x4C1F, 0x4E5A, 0xA9, 0x3B, 0x61, 0x0F, 0x2C, 0x7D, 0x55, 0x01);

class CAvDecoder : public CTransformFilter {
public:
    CAvDecoder(const char* name, IUnknown* outer, REFCLSID clsid);

    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

protected:
    // A decoded frame (streaming thread, receive lock held).
    virtual HRESULT OnFrame(AVFrame* frame) = 0;
    virtual void OnRestart() {}
    // The time of the first packet of a new timeline.
    virtual void OnAnchor(REFERENCE_TIME) {}
    // A delivery buffer from the output pin with times and flags set.
    HRESULT DeliverBytes(const std::uint8_t* data, long length, REFERENCE_TIME start, REFERENCE_TIME stop, bool sync);

    HRESULT SendAndReceive(const AVPacket* packet);

    avm::CodecContextPtr codec_;
    avm::FramePtr frame_;
    bool needAnchor_ = true;     // the next frame starts a new timeline
    bool discontinuity_ = true;  // the next output sample is a discontinuity
    double rate_ = 1.0;
};

class CAvAudioDecoder final : public CAvDecoder {
public:
    CAvAudioDecoder(IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    const AMOVIESETUP_FILTER* GetSetupData() override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT StopStreaming() override;

protected:
    HRESULT OnFrame(AVFrame* frame) override;
    void OnRestart() override { next_ = 0; }
    // Audio decoders give contiguous samples: the timeline starts at the
    // packet's time, however many packets the codec holds back.
    void OnAnchor(REFERENCE_TIME t) override {
        next_ = t;
        needAnchor_ = false;
    }

private:
    avm::SwrPtr swr_;
    int swrFormat_ = -1, swrRate_ = 0, swrChannels_ = 0;
    std::vector<std::uint8_t> pcm_;
    REFERENCE_TIME next_ = 0;
};

class CAvVideoDecoder final : public CAvDecoder {
public:
    CAvVideoDecoder(IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    const AMOVIESETUP_FILTER* GetSetupData() override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT StopStreaming() override;

protected:
    HRESULT OnFrame(AVFrame* frame) override;
    void OnRestart() override { next_ = 0; }

private:
    avm::SwsPtr sws_;
    std::vector<std::uint8_t> picture_;
    REFERENCE_TIME next_ = 0;
};

extern const AMOVIESETUP_FILTER g_AvAudioDecoderSetup;
extern const AMOVIESETUP_FILTER g_AvVideoDecoderSetup;
