// Capture to AVI with the capture graph builder: the synthetic camera through
// the default video compressor and the ALSA capture filter (reading the
// tone from ALSA's file device) into the AVI mux and the file writer; FFmpeg
// reads the file back with both streams and the tone.
#include "MediaGraphFixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "media/graph/GraphHelpers.h"
#include "platform/dshow/CaptureInterfaces.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/WriterInterfaces.h"
#include "platform/sound/AudioCaptureFilter.h"
#include "platform/sound/SoundDevices.h"
#include "platform/video/CaptureGraphBuilder.h"
#include "support/AlsaFileDevice.h"
#include "support/SyntheticCamera.h"
#include "support/WaitUntil.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

TEST_F(MediaGraphFixture, CaptureGraphBuilderWritesAnAviFfmpegReadsWithBothStreams) {
    AlsaFileDevice alsa(tmp_.Path().string());
    alsa.SetCaptureData(MakeToneS16(22050, 2, 440.0, 10.0));
    sound::RegisterSoundDevices();
    video::RegisterCaptureGraphBuilder();
    ComPtr<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                               builder.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_EQ(builder->SetFiltergraph(graph_.Get()), S_OK);

    ComPtr<IBaseFilter> camera;
    ASSERT_EQ(CreateSyntheticCamera(IID_IBaseFilter, camera.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph_->AddFilter(camera.Get(), nullptr)));
    ComPtr<IBaseFilter> mic;
    ASSERT_EQ(media::AddFilterByCLSID(graph_.Get(), CLSID_AudioRecord, u"Microphone", &mic), 1);

    const std::string out = tmp_.File("capture.avi");
    const WString file = FromUtf8(out);
    ComPtr<IBaseFilter> mux;
    ComPtr<IFileSinkFilter> sink;
    ASSERT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, file.c_str(), mux.ReleaseAndGetAddressOf(), sink.ReleaseAndGetAddressOf()), S_OK);
    auto config = mux.As<IConfigAviMux>();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->SetOutputCompatibilityIndex(TRUE), S_OK);
    EXPECT_EQ(config->SetMasterStream(1), S_OK);
    ComPtr<IBaseFilter> compressor;
    ASSERT_EQ(media::AddCompressorByName(graph_.Get(), &compressor, u"Microsoft MPEG-4 Video Codec V3"), 1);
    ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera.Get(), compressor.Get(), mux.Get()), S_OK);
    ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, mic.Get(), nullptr, mux.Get()), S_OK);

    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    // Two seconds of the camera's 25 frames a second (ALSA's file device gives
    // its audio faster than real time, so the file's size says nothing of the video).
    testwait::WaitUntil([&] {
        LONGLONG position = 0;
        seeking_->GetCurrentPosition(&position);
        return position >= 2 * UNITS;
    });
    control_->Stop();  // the mux finishes the file when it stops
    ReleaseGraph();
    builder.Reset();

    AVFormatContext* fmt = nullptr;
    ASSERT_EQ(avformat_open_input(&fmt, out.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
    ASSERT_EQ(fmt->nb_streams, 2u);
    EXPECT_EQ(fmt->streams[0]->codecpar->codec_id, AV_CODEC_ID_MSMPEG4V3);
    EXPECT_EQ(fmt->streams[0]->codecpar->width, 320);
    EXPECT_EQ(fmt->streams[1]->codecpar->codec_id, AV_CODEC_ID_PCM_S16LE);
    EXPECT_EQ(fmt->streams[1]->codecpar->sample_rate, 22050);
    EXPECT_GT(double(fmt->duration) / AV_TIME_BASE, 1.0);
    avformat_close_input(&fmt);

    NewGraph();
    ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(out)));
    ASSERT_NE(pcm_, nullptr);
    ASSERT_NE(rgb_, nullptr);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    // ALSA's file device reads past the end of its input file whatever it has: measure the first seconds.
    std::vector<std::uint8_t> pcm = pcm_->Bytes();
    ASSERT_GE(pcm.size(), 2u * 22050 * 4);
    pcm.resize(2u * 22050 * 4);
    EXPECT_NEAR(MeasureFrequencyS16(pcm, 22050, 2), 440.0, 4.4);
    EXPECT_GT(rgb_->Frames(), 10);
}

}  // namespace
