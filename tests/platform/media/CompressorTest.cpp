// The compressor categories: the friendly-name table, the compressors found
// by the device enumerator and by AddCompressorByName, a conversion to AVI
// with the default video compressor and MPEG Layer-3, and the PCM
// converter's formats chosen through IAMStreamConfig.
#include "MediaGraphFixture.h"

#include "media/graph/GraphHelpers.h"
#include "platform/com/Categories.h"
#include "platform/com/DeviceEnumerator.h"
#include "platform/dshow/CaptureInterfaces.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/WriterInterfaces.h"
#include "platform/media/AvDecoder.h"
#include "platform/media/CompressorTable.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Helpers for graphs built by hand: BindCompressor finds a compressor through the system device
// enumerator, and Add and AddWriter add filters by CLSID and expect success.
class CompressorTest : public MediaGraphFixture {
protected:
    // Walks the category's monikers and returns the first whose FriendlyName equals name exactly;
    // it returns null if the enumerator call gives anything but S_OK, which includes an empty
    // category, or if no entry matches.
    ComPtr<IBaseFilter> BindCompressor(REFCLSID category, WStringView name) {
        ComPtr<ICreateDevEnum> devEnum;
        EXPECT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                   devEnum.ReleaseAndGetVoidAddress()),
                  S_OK);
        ComPtr<IEnumMoniker> e;
        if (devEnum->CreateClassEnumerator(category, e.ReleaseAndGetAddressOf(), 0) != S_OK) return nullptr;
        IMoniker* m = nullptr;
        while (e->Next(1, &m, nullptr) == S_OK) {
            // Attach takes over the reference Next returned, so each moniker is released on every
            // path out of the loop body.
            auto moniker = ComPtr<IMoniker>::Attach(m);
            ComPtr<IPropertyBag> bag;
            moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress());
            PropertyValue v;
            // Entries without a property bag or without a text FriendlyName are skipped, not
            // treated as errors.
            if (!bag || FAILED(bag->Read(u"FriendlyName", &v)) || !v.Text() || *v.Text() != name) continue;
            ComPtr<IBaseFilter> f;
            moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, f.ReleaseAndGetVoidAddress());
            return f;
        }
        return nullptr;
    }
    ComPtr<IBaseFilter> Add(REFCLSID clsid, const char16_t* name) {
        ComPtr<IBaseFilter> f;
        EXPECT_EQ(media::AddFilterByCLSID(graph_.Get(), clsid, name, &f), 1);
        return f;
    }
    ComPtr<IBaseFilter> AddWriter(const std::string& path) {
        // The writer's file name is set right after adding it, before it is connected.
        ComPtr<IBaseFilter> writer = Add(CLSID_FileWriter, u"File Writer");
        const WString file = FromUtf8(path);
        EXPECT_EQ(writer.As<IFileSinkFilter>()->SetFileName(file.c_str(), nullptr), S_OK);
        return writer;
    }
};

TEST_F(CompressorTest, FriendlyNamesMapToFfmpegEncoders) {
    // The table lookup ignores case: this lower-case name and the upper-case one given to
    // AddCompressorByName below both match.
    auto v3 = media::FindVideoCompressor(u"microsoft mpeg-4 video codec v3");
    ASSERT_TRUE(v3);
    EXPECT_STREQ(v3->encoder, "msmpeg4");
    EXPECT_EQ(v3->fourcc, MakeFourCC('M', 'P', '4', '3'));
    auto pcm = media::FindAudioCompressor(u"PCM");
    ASSERT_TRUE(pcm);
    // PCM is in the table but has no FFmpeg encoder, shown by a null encoder.
    EXPECT_EQ(pcm->encoder, nullptr);
    auto mp3 = media::FindAudioCompressor(u"MPEG Layer-3");
    ASSERT_TRUE(mp3);
    EXPECT_STREQ(mp3->encoder, "libmp3lame");
    EXPECT_FALSE(media::FindVideoCompressor(u"Cinepak Codec"));
    EXPECT_FALSE(media::FindAudioCompressor(u"GSM 6.10"));
    EXPECT_FALSE(media::FindVideoCompressor(u""));

    // BindCompressor compares exactly, so these names use the casing the enumerator lists.
    EXPECT_TRUE(BindCompressor(CLSID_VideoCompressorCategory, u"Microsoft MPEG-4 Video Codec V3"));
    EXPECT_TRUE(BindCompressor(CLSID_AudioCompressorCategory, u"PCM"));
    EXPECT_TRUE(BindCompressor(CLSID_AudioCompressorCategory, u"MPEG Layer-3"));
    ComPtr<IBaseFilter> added;
    EXPECT_EQ(media::AddCompressorByName(graph_.Get(), &added, u"MICROSOFT MPEG-4 VIDEO CODEC V3"), 1);
    ComPtr<IBaseFilter> byName;
    // AddCompressorByName puts the filter in the graph as "Video Compressor", whatever name was
    // asked for.
    EXPECT_EQ(graph_->FindFilterByName(u"Video Compressor", byName.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(byName.Get(), added.Get());
    EXPECT_EQ(media::AddCompressorByName(graph_.Get(), &added, u"No Such Codec"), 0);
    // For an unknown name it returns 0 and leaves the out pointer empty.
    EXPECT_FALSE(added);
}

TEST_F(CompressorTest, ConvertsToAviWithTheDefaultVideoCompressorAndMpegLayer3) {
    FixtureSpec spec;
    spec.container = "mp4";
    spec.audio = AV_CODEC_ID_AAC;
    spec.video = AV_CODEC_ID_MPEG4;
    spec.sampleRate = 22050;
    const std::string in = Fixture("in.mp4", spec);
    const std::string out = tmp_.File("out.avi");
    // The source is added by file; connecting its output to the compressor lets the graph put the
    // splitter and decoder between them.
    ComPtr<IBaseFilter> source;
    const WString file = FromUtf8(in);
    ASSERT_EQ(graph_->AddSourceFilter(file.c_str(), u"Source", source.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IBaseFilter> video;
    ASSERT_EQ(media::AddCompressorByName(graph_.Get(), &video, u"Microsoft MPEG-4 Video Codec V3"), 1);
    ComPtr<IBaseFilter> audio = BindCompressor(CLSID_AudioCompressorCategory, u"MPEG Layer-3");
    ASSERT_TRUE(audio);
    // The audio compressor comes from the enumerator, not from AddCompressorByName, and is added
    // as "ACM Codec".
    ASSERT_TRUE(SUCCEEDED(graph_->AddFilter(audio.Get(), u"ACM Codec")));
    ComPtr<IBaseFilter> mux = Add(CLSID_AviDest, u"Mux");
    ComPtr<IBaseFilter> writer = AddWriter(out);
    ASSERT_EQ(graph_->Connect(media::OutputPinAt(mux.Get(), 0).Get(), media::InputPinAt(writer.Get(), 0).Get()), S_OK);
    // Source -> splitter -> video decoder -> compressor -> mux input 0.
    ASSERT_EQ(graph_->Connect(media::OutputPinAt(source.Get(), 0).Get(), media::InputPinAt(video.Get(), 0).Get()), S_OK);
    ASSERT_EQ(graph_->Connect(media::OutputPinAt(video.Get(), 0).Get(), media::InputPinAt(mux.Get(), 0).Get()), S_OK);
    // The splitter's audio pin, found upstream of the compressor, -> decoder -> MP3 -> mux input 1.
    ComPtr<IPin> audioPin;
    // The splitter is found by walking upstream from the compressor's output, and its first audio
    // output feeds the MP3 compressor.
    ASSERT_EQ(media::FindUpstreamSplitterPin(media::OutputPinAt(video.Get(), 0).Get(), MEDIATYPE_Audio, 0, &audioPin), S_OK);
    ASSERT_EQ(graph_->Connect(audioPin.Get(), media::InputPinAt(audio.Get(), 0).Get()), S_OK);
    ASSERT_EQ(graph_->Connect(media::OutputPinAt(audio.Get(), 0).Get(), media::InputPinAt(mux.Get(), 1).Get()), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    ReleaseGraph();

    AVFormatContext* fmt = nullptr;
    ASSERT_EQ(avformat_open_input(&fmt, out.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
    ASSERT_EQ(fmt->nb_streams, 2u);
    EXPECT_EQ(fmt->streams[0]->codecpar->codec_id, AV_CODEC_ID_MSMPEG4V3);
    EXPECT_EQ(fmt->streams[0]->codecpar->width, 160);
    EXPECT_EQ(fmt->streams[1]->codecpar->codec_id, AV_CODEC_ID_MP3);
    EXPECT_EQ(fmt->streams[1]->codecpar->sample_rate, 22050);
    EXPECT_NEAR(double(fmt->duration) / AV_TIME_BASE, 4.0, 0.15);
    avformat_close_input(&fmt);

    // A fresh graph plays the written file back through the catchers.
    NewGraph();
    ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(out)));
    ASSERT_NE(pcm_, nullptr);
    ASSERT_NE(rgb_, nullptr);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    EXPECT_NEAR(pcm_->Frequency(), 440.0, 4.4);
    // Two lossy generations (AAC, then MP3 in AVI, which keeps no trim) each add a codec delay.
    EXPECT_NEAR(pcm_->Seconds(), 4.0, 0.15);
    // About 100 frames over the 4-second clip means 25 a second, with three either way.
    EXPECT_NEAR(rgb_->Frames(), 100, 3);
}

TEST_F(CompressorTest, PcmConverterOffersThePresetsAndWritesTheChosenOne) {
    FixtureSpec spec;  // 44.1 kHz 16-bit stereo WAV
    // A 2-second source; the written file must keep that length.
    spec.seconds = 2.0;
    const std::string in = Fixture("in.wav", spec);
    const std::string out = tmp_.File("out.wav");
    ComPtr<IBaseFilter> source;
    const WString file = FromUtf8(in);
    ASSERT_EQ(graph_->AddSourceFilter(file.c_str(), u"Source", source.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IBaseFilter> codec = BindCompressor(CLSID_AudioCompressorCategory, u"PCM");
    ASSERT_TRUE(codec);
    ASSERT_TRUE(SUCCEEDED(graph_->AddFilter(codec.Get(), u"ACM Codec")));
    ComPtr<IBaseFilter> wav = Add(CLSID_WavDest, u"Parser");
    ComPtr<IBaseFilter> writer = AddWriter(out);
    ASSERT_EQ(graph_->Connect(media::OutputPinAt(source.Get(), 0).Get(), media::InputPinAt(codec.Get(), 0).Get()), S_OK);
    ASSERT_EQ(graph_->Connect(media::OutputPinAt(codec.Get(), 0).Get(), media::InputPinAt(wav.Get(), 0).Get()), S_OK);
    ASSERT_EQ(graph_->Connect(media::OutputPinAt(wav.Get(), 0).Get(), media::InputPinAt(writer.Get(), 0).Get()), S_OK);

    // IAMStreamConfig comes from the converter's output pin, which is already connected.
    auto config = media::OutputPinAt(codec.Get(), 0).As<IAMStreamConfig>();
    ASSERT_TRUE(config);
    int count = 0, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    // Sixteen preset formats, each described by one AUDIO_STREAM_CONFIG_CAPS block.
    EXPECT_EQ(count, 16);
    EXPECT_EQ(size, static_cast<int>(sizeof(AUDIO_STREAM_CONFIG_CAPS)));
    // GetStreamCaps allocates the media type, which is freed with DeleteMediaType once SetFormat
    // has used it.
    AM_MEDIA_TYPE* chosen = nullptr;
    AUDIO_STREAM_CONFIG_CAPS caps;
    ASSERT_EQ(config->GetStreamCaps(9, &chosen, reinterpret_cast<BYTE*>(&caps)), S_OK);  // 22,050 Hz 16-bit mono
    EXPECT_EQ(caps.MinimumSampleFrequency, 22050u);
    EXPECT_EQ(caps.MinimumChannels, 1u);
    EXPECT_EQ(config->SetFormat(chosen), S_OK);  // reconnects the connected output
    DeleteMediaType(chosen);
    // GetFormat allocates its own copy too, freed after the check.
    AM_MEDIA_TYPE* current = nullptr;
    ASSERT_EQ(config->GetFormat(&current), S_OK);
    // The pin reports 22,050 Hz before the graph runs, so the reconnection has already taken
    // effect.
    EXPECT_EQ(WaveFormatOf(*current)->nSamplesPerSec, 22050u);
    DeleteMediaType(current);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    ReleaseGraph();

    const std::string bytes = ReadFile(out);
    ASSERT_GE(bytes.size(), 44u);
    // In the 44-byte WAV header written here, byte 22 is the low byte of the channel count.
    EXPECT_EQ(bytes[22], 1);  // mono
    // Bytes 24 and 25 are the low 16 bits of the little-endian sample rate; 22,050 is 0x5622, so
    // they hold 0x22 and 0x56.
    EXPECT_EQ(std::uint8_t(bytes[24]) | std::uint8_t(bytes[25]) << 8, 22050);
    NewGraph();
    ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(out)));
    ASSERT_NE(pcm_, nullptr);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    EXPECT_NEAR(pcm_->Frequency(), 440.0, 4.4);
    // Converting to 22,050 Hz mono keeps the tone and keeps the 2-second length to within 20 ms.
    EXPECT_NEAR(pcm_->Seconds(), 2.0, 0.02);
}

}  // namespace
