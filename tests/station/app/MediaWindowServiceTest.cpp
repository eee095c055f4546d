// The media window as the controller's service: the recording format in
// the window's terms, the teacher's play state (its position the master's
// target, a refused record changing nothing), the caller's request losing
// the streams that cannot be sent, and the controller values the position timer
// reads (the continue flag, also while a slave records, and the slave's master).
#include <gtest/gtest.h>

#include <optional>

#include "StationFixtures.h"
#include "filters/cast/CastTestSupport.h"
#include "media/devices/CCaptureDevices.h"
#include "support/AlsaFileDevice.h"
#include "support/MediaFixtures.h"
#include "platform/base/Module.h"
#include "station/app/CMediaWindowService.h"
#include "station/app/MediaFramework.h"
#include "station/app/ProgramServices.h"
#include "station/controller/CLangMachine.h"
#include "station/controller/MediaFlags.h"
#include "station/controller/PlayStateFields.h"
#include "support/NetHosts.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace {

TEST(MediaWindowServiceMapping, RecordingFormatFieldsLandInTheirPlaces) {
    // Every field distinct, so that a swap shows.
    const classroom::WaveFormatEx in{.formatTag = 0x55, .channels = 3, .samplesPerSec = 11025, .avgBytesPerSec = 99999,
                                     .blockAlign = 6, .bitsPerSample = 24, .extraSize = 7};
    const WAVEFORMATEX out = CMediaWindowService::ToWaveFormat(in);
    EXPECT_EQ(out.wFormatTag, 0x55);
    EXPECT_EQ(out.nChannels, 3);
    EXPECT_EQ(out.nSamplesPerSec, 11025u);
    EXPECT_EQ(out.nAvgBytesPerSec, 99999u);
    EXPECT_EQ(out.nBlockAlign, 6);
    EXPECT_EQ(out.wBitsPerSample, 24);
    EXPECT_EQ(out.cbSize, 7);
}

// A controller of its own (no class-room sockets) owning two real media windows.
class MediaWindowService : public testing::Test {
protected:
    void SetUp() override {
        UsePrivateRuntimeFolder(runtime_);
        OverrideProgramFolder(program_.Str());
        machine_ = std::make_unique<CLangMachine>(nullptr, MediaStationServices(program_.File("dll.ini"), nullptr));
    }
    void TearDown() override {
        machine_.reset();
        devices_.reset();
        alsa_.reset();
        if (plugins_) RemoveMediaFramework();
        plugins_.reset();
        OverrideProgramFolder("");
    }
    CMediaWindowService& Master() { return dynamic_cast<CMediaWindowService&>(*machine_->Master()); }
    CMediaWindowService& Slave() { return dynamic_cast<CMediaWindowService&>(*machine_->Slave()); }
    // The plug-ins, the program's media framework and ALSA's file devices.
    void UseMedia() {
        plugins_.emplace(std::initializer_list<const char*>{"Feldspire", "Grisolde", "Marrowick", "Quillmere"});
        ASSERT_TRUE(plugins_->Ok()) << plugins_->Error();
        InstallMediaFramework();
        alsa_.emplace(program_.Str());
    }
    void InitBoth() {
        Master().Init(Role::Teacher, CMediaWnd::kPlayerMaster, nullptr, machine_.get(), 1, nullptr);
        Slave().Init(Role::Teacher, CMediaWnd::kPlayerSlave, nullptr, machine_.get(), 1, nullptr);
    }

    TempDir runtime_;
    TempDir program_;
    std::optional<casttest::CastPlugins> plugins_;
    std::optional<AlsaFileDevice> alsa_;
    std::optional<CCaptureDevices> devices_;  // outlives the controller
    std::unique_ptr<CLangMachine> machine_;
};

TEST_F(MediaWindowService, TheTimerReadsTheControllersContinueFlagAndTheSlaveItsMaster) {
    InitBoth();
    EXPECT_EQ(Master().MasterWindow(), nullptr);
    EXPECT_EQ(Slave().MasterWindow(), &Master().Window());
    EXPECT_FALSE(Slave().ContinuePlay());
    machine_->LessonCtrl().m_bContinuePlay = true;
    EXPECT_TRUE(Master().ContinuePlay());
    EXPECT_TRUE(Slave().ContinuePlay());
    machine_->LessonCtrl().SetClassState(ClassState::Paused);
    EXPECT_EQ(Master().ClassState(), 102);
}

classroom::WavePlayStateBytes Record(const waveform::WavePlayState& state) {
    classroom::WavePlayStateBytes bytes{};
    state.WriteTo(bytes);
    return bytes;
}

TEST_F(MediaWindowService, TheTeachersPlayStateReachesTheViewAndTheMastersTargetOnly) {
    InitBoth();
    waveform::WavePlayState state;
    state.currentMark = 1;
    state.lastMark = 1;
    state.caret = 1500;
    state.lengthMs = 6000;
    state.position = 15'000'000;
    Master().SetWaveState(Record(state));
    Slave().SetWaveState(Record(state));
    EXPECT_EQ(Master().Window().TargetPosition(), 15'000'000);
    EXPECT_EQ(Slave().Window().TargetPosition(), 0);
    classroom::WavePlayStateBytes shown{};
    Master().GetPlayInfo(shown);
    EXPECT_EQ(playstate::CursorMs(shown), 1500.0f);

    // A record out of range (no samples per pixel) changes neither.
    waveform::WavePlayState bad = state;
    bad.samplesPerPixel = 0;
    bad.caret = 3000;
    bad.position = 30'000'000;
    Master().SetWaveState(Record(bad));
    EXPECT_EQ(Master().Window().TargetPosition(), 15'000'000);
    Master().GetPlayInfo(shown);
    EXPECT_EQ(playstate::CursorMs(shown), 1500.0f);
}

// The graph building changes the caller's request: a stream it cannot send
// is cleared there (the step record the teacher sends on), and a built
// window keeps the request as built.
TEST_F(MediaWindowService, TheCallersRequestLosesTheStreamsThatCannotBeSent) {
    UseMedia();
    InitBoth();

    // A WAV has no video to send.
    CastRequest request;
    request.playFile = 1;
    request.sendAudio = 1;
    request.sendVideo = 1;
    request.audioPort = 7100;
    request.videoPort = 7200;
    request.SetFile(FromUtf8(fixtures::WriteToneWav(program_.File("tone.wav"), 22050, 2, 16, 1.0)));
    CastRequest probed = request;
    Master().ProbeCastFormats(probed);
    EXPECT_EQ(probed.sendAudio, 1);
    EXPECT_EQ(probed.sendVideo, 0);
    EXPECT_EQ(Master().Window().Graph(), nullptr);

    if (!InPrivateNetns()) GTEST_SKIP() << "the built graph sends: needs the private network namespace";
    CastRequest built = request;
    Master().BuildCastGraph(built);
    EXPECT_TRUE(Master().IsOpen());
    EXPECT_EQ(built.sendVideo, 0);
    EXPECT_EQ(Master().GetCastRequest(), built);
    Master().ReleaseGraph();
    EXPECT_FALSE(Master().IsOpen());
}

// A slave recording the microphone: the graph building tells the controller
// of the live recording, and the position timer reads the continue flag and
// the master on its own thread while the user switches the flag.
TEST_F(MediaWindowService, ARecordingSlavesTimerReadsTheControllerWhileTheFlagIsSwitched) {
    if (!InPrivateNetns()) GTEST_SKIP() << "needs the private network namespace (scripts/netns-run.sh)";
    UseMedia();
    alsa_->SetCaptureData(fixtures::TonePcm(22050, 2, 16, 4.0));
    devices_.emplace(program_.File("devices.ini"));
    devices_->EnumDevices();
    ASSERT_FALSE(devices_->m_AudioInputNames.empty());
    machine_ = std::make_unique<CLangMachine>(nullptr, MediaStationServices(program_.File("dll.ini"), &*devices_));
    InitBoth();
    g_bLiveRecording = false;

    const WString track = FromUtf8(program_.File("StudentTrack.wav"));
    Slave().SetTrackPath(track);
    Slave().StartRecordFile(track, 0, {.formatTag = 1, .channels = 2, .samplesPerSec = 22050, .avgBytesPerSec = 88200,
                                       .blockAlign = 4, .bitsPerSample = 16});
    CastRequest request;
    request.captureAudio = 1;
    request.grabAudio = 1;
    Slave().BuildCastGraph(request);
    ASSERT_NE(Slave().Window().Graph(), nullptr);
    EXPECT_TRUE(g_bLiveRecording);
    Slave().PlayGraph(0, 20'000'000);
    int switches = 0;
    EXPECT_TRUE(testwait::WaitUntil([&] {
        machine_->LessonCtrl().m_bContinuePlay = ++switches % 2 == 1;
        return Slave().Window().Position() > 5'000'000;
    }));
    Slave().StopPlay();
    Slave().ReleaseGraph();
    devices_->ReleaseMonikers();
    devices_->ResetAudioCaptureFilter();
    devices_->ResetVideoCaptureFilter();
}

// Without the controller as owner the window reads the idle values.
TEST_F(MediaWindowService, AnotherOwnerGivesTheIdleValues) {
    win::FunctionTarget other([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    Slave().Init(Role::Student, CMediaWnd::kPlayerSlave, nullptr, &other, 1, nullptr);
    machine_->LessonCtrl().m_bContinuePlay = true;
    EXPECT_FALSE(Slave().ContinuePlay());
    EXPECT_EQ(Slave().MasterWindow(), nullptr);
    EXPECT_EQ(Slave().LessonMode(), 100);
    EXPECT_EQ(Slave().ClassState(), 100);
    EXPECT_TRUE(Slave().LessonItems(102).empty());
}

}  // namespace
