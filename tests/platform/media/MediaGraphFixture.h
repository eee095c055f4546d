// A graph fixture with the media platform registered, a temporary registry
// and folder, fixture files made on demand and the catcher renderers.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "MediaFixtures.h"
#include "TestRenderers.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/media/MediaPlatform.h"
#include "support/TempDir.h"

// SetUp sets the registry variable before the platform registers and the graph is created.
class MediaGraphFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LX_COM_REGISTRY", tmp_.File("registry").c_str(), 1);
        media::RegisterMediaPlatform();
        NewGraph();
    }
    void TearDown() override { ReleaseGraph(); }

    // Any previous graph is dropped first. The control, event and seeking interfaces are all
    // queried from the new graph.
    void NewGraph() {
        ReleaseGraph();
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph_.ReleaseAndGetVoidAddress()),
                  S_OK);
        control_ = graph_.As<IMediaControl>();
        events_ = graph_.As<IMediaEventEx>();
        seeking_ = graph_.As<IMediaSeeking>();
    }
    // The graph is stopped before anything is released. The raw catcher pointers are cleared
    // before the references that own them, and the graph goes last.
    void ReleaseGraph() {
        if (control_) control_->Stop();
        pcm_ = nullptr;
        rgb_ = nullptr;
        pcmFilter_.Reset();
        rgbFilter_.Reset();
        seeking_.Reset();
        events_.Reset();
        control_.Reset();
        graph_.Reset();
    }

    // Writes the fixture once per test into the temporary folder.
    std::string Fixture(const std::string& name, const FixtureSpec& spec) {
        const std::string path = tmp_.File(name);
        std::string error;
        EXPECT_TRUE(WriteMediaFixture(path, spec, &error)) << name << ": " << error;
        return path;
    }

    // Adds both catchers, renders the file, removes a catcher left unconnected.
    HRESULT RenderWithCatchers(const std::string& path) {
        HRESULT hr = S_OK;
        pcm_ = new CPcmCatcher(&hr);
        pcm_->NonDelegatingQueryInterface(IID_IBaseFilter, pcmFilter_.ReleaseAndGetVoidAddress());
        rgb_ = new CRgbCatcher(&hr);
        rgb_->NonDelegatingQueryInterface(IID_IBaseFilter, rgbFilter_.ReleaseAndGetVoidAddress());
        graph_->AddFilter(pcmFilter_.Get(), u"PCM catcher");
        graph_->AddFilter(rgbFilter_.Get(), u"RGB catcher");
        const WString file = FromUtf8(path);
        hr = graph_->RenderFile(file.c_str(), nullptr);
        if (!pcm_->InputPin()->IsConnected()) {
            graph_->RemoveFilter(pcmFilter_.Get());
            pcm_ = nullptr;
        }
        if (!rgb_->InputPin()->IsConnected()) {
            graph_->RemoveFilter(rgbFilter_.Get());
            rgb_ = nullptr;
        }
        return hr;
    }

    // Runs without a clock (as fast as the filters go) until completion.
    long RunToEnd(bool withClock = false) {
        // Removing the sync source takes away the reference clock, so samples are delivered
        // without waiting for their times.
        if (!withClock) graph_.As<IMediaFilter>()->SetSyncSource(nullptr);
        EXPECT_EQ(control_->Run(), S_OK);
        long code = 0;
        // The wait allows 60000 ms. The event code it reports is returned, after the graph has
        // been stopped.
        EXPECT_EQ(events_->WaitForCompletion(60000, &code), S_OK);
        control_->Stop();
        return code;
    }

    TempDir tmp_;
    ComPtr<IGraphBuilder> graph_;
    ComPtr<IMediaControl> control_;
    ComPtr<IMediaEventEx> events_;
    ComPtr<IMediaSeeking> seeking_;
    // These pointers are valid only while the matching IBaseFilter references are held. Both are
    // cleared together in RenderWithCatchers and ReleaseGraph.
    CPcmCatcher* pcm_ = nullptr;  // owned through pcmFilter_
    CRgbCatcher* rgb_ = nullptr;
    ComPtr<IBaseFilter> pcmFilter_;
    ComPtr<IBaseFilter> rgbFilter_;
};

// The kinds of the playback tests.
struct FixtureKind {
    const char* file;
    FixtureSpec spec;
};

// Apart from container and codecs, every kind keeps the FixtureSpec defaults: 4 s of 440 Hz at
// 44100 Hz stereo, and 160x120 at 25 fps where there is video.
inline std::vector<FixtureKind> PlaybackKinds() {
    auto spec = [](const char* container, AVCodecID audio, AVCodecID video) {
        FixtureSpec s;
        s.container = container;
        s.audio = audio;
        s.video = video;
        return s;
    };
    return {
        {"tone.wav", spec("wav", AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_NONE)},
        {"tone.mp3", spec("mp3", AV_CODEC_ID_MP3, AV_CODEC_ID_NONE)},
        {"clip.avi", spec("avi", AV_CODEC_ID_MP3, AV_CODEC_ID_MSMPEG4V3)},
        {"clip.wmv", spec("asf", AV_CODEC_ID_WMAV2, AV_CODEC_ID_WMV2)},
        {"tone.wma", spec("asf", AV_CODEC_ID_WMAV2, AV_CODEC_ID_NONE)},
        {"clip.mp4", spec("mp4", AV_CODEC_ID_AAC, AV_CODEC_ID_MPEG4)},
        {"clip.mpg", spec("mpeg", AV_CODEC_ID_MP2, AV_CODEC_ID_MPEG1VIDEO)},
        {"clip.mov", spec("mov", AV_CODEC_ID_AAC, AV_CODEC_ID_MPEG4)},
        {"tone.au", spec("au", AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_NONE)},
        {"tone.aif", spec("aiff", AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_NONE)},
    };
}
