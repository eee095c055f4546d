// RenderFile with the real ALSA audio renderer: the generated kinds play
// through ALSA's file device, which receives the tone at its frequency for
// the file's length, at the graph's own pace (the renderer is the clock).
#include "MediaGraphFixture.h"

#include "platform/sound/SoundDevices.h"
#include "support/AlsaFileDevice.h"

namespace {

class AlsaPlaybackTest : public MediaGraphFixture {
protected:
    void SetUp() override {
        alsa_ = std::make_unique<AlsaFileDevice>(tmp_.Path().string());
        sound::RegisterSoundDevices();
        MediaGraphFixture::SetUp();
    }
    void TearDown() override {
        MediaGraphFixture::TearDown();
        alsa_.reset();
    }
    std::unique_ptr<AlsaFileDevice> alsa_;
};

TEST_F(AlsaPlaybackTest, KindsPlayTheToneThroughAlsaForTheFilesLength) {
    for (const FixtureKind& kind : {PlaybackKinds()[0], PlaybackKinds()[1], PlaybackKinds()[2], PlaybackKinds()[4], PlaybackKinds()[5]}) {
        SCOPED_TRACE(kind.file);
        const std::string path = Fixture(kind.file, kind.spec);
        NewGraph();
        alsa_->ClearPlayed();
        const WString file = FromUtf8(path);
        ASSERT_TRUE(SUCCEEDED(graph_->RenderFile(file.c_str(), nullptr)));
        LONGLONG duration = 0;
        ASSERT_EQ(seeking_->GetDuration(&duration), S_OK);
        EXPECT_EQ(RunToEnd(true), EC_COMPLETE);
        ReleaseGraph();
        const std::vector<std::uint8_t> played = alsa_->Played();
        const double seconds = double(played.size()) / (44100 * 4);
        EXPECT_NEAR(MeasureFrequencyS16(played, 44100, 2), 440.0, 4.4);
        const double fileSeconds = double(duration) / UNITS;
        EXPECT_TRUE(std::abs(seconds - kind.spec.seconds) <= kind.spec.seconds * 0.01 || std::abs(seconds - fileSeconds) <= fileSeconds * 0.01)
            << seconds << " s played, file " << fileSeconds << " s";
    }
}

}  // namespace
