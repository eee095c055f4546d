// The ASF writer with the two system profiles: 20 writes audio only, 10
// audio and video at the profile's size and rate; FFmpeg reads both back and
// they play again. The profile manager knows exactly those two.
#include "MediaGraphFixture.h"

#include "media/graph/GraphHelpers.h"
#include "platform/dshow/WriterInterfaces.h"
#include "platform/media/AsfProfiles.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Convert builds and runs one conversion in graph_; Clip makes the 4-second AVI source with MP3
// audio at 22,050 Hz and MSMPEG4V3 video.
class AsfWriterTest : public MediaGraphFixture {
protected:
    // What the conversion does: the writer as "Mux" with the loaded profile,
    // RenderFile of the source, the video branch removed for audio-only.
    void Convert(const std::string& in, const std::string& out, DWORD profileId) {
        // A fresh profile manager is made for each conversion, and version 8.0 is selected on it
        // before the profile is loaded.
        ComPtr<IWMProfileManager> manager;
        ASSERT_EQ(WMCreateProfileManager(manager.ReleaseAndGetAddressOf()), S_OK);
        auto manager2 = manager.As<IWMProfileManager2>();
        ASSERT_TRUE(manager2);
        ASSERT_EQ(manager2->SetSystemProfileVersion(WMT_VER_8_0), S_OK);
        ComPtr<IWMProfile> profile;
        ASSERT_EQ(manager->LoadSystemProfile(profileId, profile.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IBaseFilter> writer;
        // AddFilterByCLSID returns 1 when it added the filter.
        ASSERT_EQ(media::AddFilterByCLSID(graph_.Get(), CLSID_WMAsfWriter, u"Mux", &writer), 1);
        const WString file = FromUtf8(out), source = FromUtf8(in);
        // The file name and profile go on the writer before RenderFile connects the source to it.
        ASSERT_EQ(writer.As<IFileSinkFilter>()->SetFileName(file.c_str(), nullptr), S_OK);
        ASSERT_EQ(writer.As<IConfigAsfWriter>()->ConfigureFilterUsingProfile(profile.Get()), S_OK);
        ASSERT_TRUE(SUCCEEDED(graph_->RenderFile(source.c_str(), nullptr)));
        // Of the two ids used, only 20 is above 14; its profile has a single audio stream, so the
        // video branch RenderFile built is removed, and that removal must succeed.
        if (profileId > 14) EXPECT_TRUE(media::RemoveVideoFilters(graph_.Get()));
        DWORD caps = 0;
        // Only the call's success is checked, not the capability bits.
        EXPECT_EQ(seeking_->GetCapabilities(&caps), S_OK);
        LONGLONG duration = 0;
        EXPECT_EQ(seeking_->GetDuration(&duration), S_OK);
        EXPECT_NEAR(double(duration) / UNITS, 4.0, 0.1);
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        // The graph is released before FFmpeg opens the output file.
        ReleaseGraph();
    }
    std::string Clip() {
        FixtureSpec spec;
        spec.container = "avi";
        spec.audio = AV_CODEC_ID_MP3;
        spec.video = AV_CODEC_ID_MSMPEG4V3;
        spec.sampleRate = 22050;
        return Fixture("clip.avi", spec);
    }
};

TEST_F(AsfWriterTest, ProfileManagerKnowsProfilesTenAndTwenty) {
    ComPtr<IWMProfileManager> manager;
    ASSERT_EQ(WMCreateProfileManager(manager.ReleaseAndGetAddressOf()), S_OK);
    auto manager2 = manager.As<IWMProfileManager2>();
    ASSERT_TRUE(manager2);
    EXPECT_EQ(manager2->SetSystemProfileVersion(WMT_VER_8_0), S_OK);
    // A version other than 8.0 is rejected with E_INVALIDARG.
    EXPECT_EQ(manager2->SetSystemProfileVersion(0x00070000), E_INVALIDARG);
    DWORD version = 0, count = 0;
    EXPECT_EQ(manager2->GetSystemProfileVersion(&version), S_OK);
    EXPECT_EQ(version, WMT_VER_8_0);
    EXPECT_EQ(manager->GetSystemProfileCount(&count), S_OK);
    // The manager counts 21 profiles, yet of the ids tried here only 10 and 20 load.
    EXPECT_EQ(count, 21u);
    for (DWORD id : {10u, 20u}) {
        ComPtr<IWMProfile> p;
        ASSERT_EQ(manager->LoadSystemProfile(id, p.ReleaseAndGetAddressOf()), S_OK);
        DWORD got = 0, streams = 0;
        EXPECT_EQ(p->GetProfileId(&got), S_OK);
        EXPECT_EQ(got, id);
        EXPECT_EQ(p->GetStreamCount(&streams), S_OK);
        // Profile 10 has two streams, video and audio; profile 20 has one.
        EXPECT_EQ(streams, id == 10 ? 2u : 1u);
    }
    for (DWORD id : {0u, 5u, 21u, 1000u}) {
        ComPtr<IWMProfile> p;
        EXPECT_EQ(manager->LoadSystemProfile(id, p.ReleaseAndGetAddressOf()), E_INVALIDARG) << id;
        // A failed load leaves the out pointer null.
        EXPECT_FALSE(p);
    }
}

TEST_F(AsfWriterTest, ProfileTwentyWritesAudioOnlyWma) {
    const std::string out = tmp_.File("out.wma");
    Convert(Clip(), out, 20);
    AVFormatContext* fmt = nullptr;
    ASSERT_EQ(avformat_open_input(&fmt, out.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
    ASSERT_EQ(fmt->nb_streams, 1u);
    EXPECT_EQ(fmt->streams[0]->codecpar->codec_id, AV_CODEC_ID_WMAV2);
    // The profile sets the format, not the 22,050 Hz source: the output is 44,100 Hz stereo WMA.
    EXPECT_EQ(fmt->streams[0]->codecpar->sample_rate, 44100);
    EXPECT_EQ(fmt->streams[0]->codecpar->ch_layout.nb_channels, 2);
    avformat_close_input(&fmt);

    NewGraph();
    ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(out)));
    ASSERT_NE(pcm_, nullptr);
    // No video catcher appears, since the file has no video stream.
    EXPECT_EQ(rgb_, nullptr);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    EXPECT_NEAR(pcm_->Frequency(), 440.0, 4.4);
    EXPECT_NEAR(pcm_->Seconds(), 4.0, 0.15);
}

TEST_F(AsfWriterTest, ProfileTenWritesVideoAtTheProfilesSizeAndRateWithAudio) {
    const std::string out = tmp_.File("out.wmv");
    Convert(Clip(), out, 10);
    AVFormatContext* fmt = nullptr;
    ASSERT_EQ(avformat_open_input(&fmt, out.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
    ASSERT_EQ(fmt->nb_streams, 2u);
    bool video = false, audio = false;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters* par = fmt->streams[i]->codecpar;
        if (par->codec_id == AV_CODEC_ID_WMV2) {
            video = true;
            EXPECT_EQ(par->width, 320);
            // 320 by 240 is the size the profile writes.
            EXPECT_EQ(par->height, 240);
        }
        if (par->codec_id == AV_CODEC_ID_WMAV2) audio = true;
    }
    EXPECT_TRUE(video);
    EXPECT_TRUE(audio);
    avformat_close_input(&fmt);

    NewGraph();
    ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(out)));
    ASSERT_NE(pcm_, nullptr);
    ASSERT_NE(rgb_, nullptr);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    EXPECT_NEAR(pcm_->Frequency(), 440.0, 4.4);
    // Four seconds at the profile's 15 frames a second gives about 60 frames, with three either
    // way.
    EXPECT_NEAR(rgb_->Frames(), 4 * 15, 3);
    EXPECT_EQ(rgb_->Header().biWidth, 320);
}

}  // namespace
