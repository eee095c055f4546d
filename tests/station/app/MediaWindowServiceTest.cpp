// The media window as the controller's service: the recording format and
// the play state in the window's terms (the position travelling in the
// record, a refused record changing nothing), the request the builder may
// change kept by the window, and the controller values the position timer
// reads (the continue flag, the slave's master).
#include <gtest/gtest.h>

#include "StationFixtures.h"
#include "platform/base/Bytes.h"
#include "platform/base/Module.h"
#include "station/app/CMediaWindowService.h"
#include "station/app/ProgramServices.h"
#include "station/controller/CLangMachine.h"
#include "support/TempDir.h"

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

TEST(MediaWindowServiceMapping, PlayStateRecordCarriesTheFieldsAndThePosition) {
    waveform::WavePlayState state;
    state.currentMark = 2;
    state.lastMark = 5;
    state.lengthMs = 6000;
    state.caret = 1500;
    state.lead = 40;
    for (const std::int64_t position : {std::int64_t{0}, std::int64_t{15'000'000}, std::int64_t{0x1'2345'6789},
                                        std::int64_t{-1}}) {
        SCOPED_TRACE(position);
        classroom::WavePlayStateBytes bytes;
        bytes.fill(0xAB);
        CMediaWindowService::WritePlayState(state, position, bytes);
        EXPECT_EQ(CMediaWindowService::PlayStatePosition(bytes), position);
        EXPECT_EQ(LoadU64(bytes.data() + 64), static_cast<std::uint64_t>(position));
        EXPECT_EQ(LoadU32(bytes.data() + 60), 0u);  // unused, zero
        const auto back = waveform::WavePlayState::ReadFrom(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->currentMark, 2);
        EXPECT_EQ(back->lastMark, 5);
        EXPECT_EQ(back->lengthMs, 6000.0f);
        EXPECT_EQ(back->caret, 1500.0f);
        EXPECT_EQ(back->lead, 40);
    }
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
        OverrideProgramFolder("");
    }
    CMediaWindowService& Master() { return dynamic_cast<CMediaWindowService&>(*machine_->Master()); }
    CMediaWindowService& Slave() { return dynamic_cast<CMediaWindowService&>(*machine_->Slave()); }
    void InitBoth() {
        Master().Init(Role::Teacher, CMediaWnd::kPlayerMaster, nullptr, machine_.get(), 1, nullptr);
        Slave().Init(Role::Teacher, CMediaWnd::kPlayerSlave, nullptr, machine_.get(), 1, nullptr);
    }

    TempDir runtime_;
    TempDir program_;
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
