// The wrappers of the outside libraries against the real stand-ins copied
// into a program folder of the test's own: the talk engine (loading on first
// use, missing library and missing entries, the student's talk commands),
// the mirror driver control and the keyboard hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "StationFixtures.h"
#include "platform/base/Module.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "station/outside/CHookLibrary.h"
#include "station/outside/CRemoteScreen.h"
#include "station/outside/CTalkCommands.h"
#include "station/outside/CTalkEngine.h"
#include "support/TempDir.h"

namespace {

class OutsideLibraries : public testing::Test {
protected:
    void SetUp() override {
        OverrideProgramFolder(folder_.Str());
        log_ = folder_.File("outside.log");
        ::setenv("LX_OUTSIDE_LOG", log_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("LX_OUTSIDE_LOG");
        OverrideProgramFolder("");
    }
    std::vector<std::string> Log() const { return ReadLines(log_); }
    // The log lines written since the last call.
    std::vector<std::string> NewLines() {
        std::vector<std::string> all = Log();
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    TempDir folder_;
    std::string log_;
    std::size_t seen_ = 0;
    win::ScriptedMessageBoxes boxes_;
};

using Lines = std::vector<std::string>;

TEST_F(OutsideLibraries, TalkCallsThatNeverLoadFailUntilACreateLoadedTheLibrary) {
    CopyProgramFiles(folder_, {"audio.so"});
    CTalkEngine engine;
    EXPECT_FALSE(engine.Start());
    EXPECT_FALSE(engine.Stop());
    EXPECT_FALSE(engine.Close());
    EXPECT_FALSE(engine.SetSaveFileName(u"/tmp/voice.wav"));
    EXPECT_FALSE(CTalkEngine::IsLoaded());
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(boxes_.Count(), 0u);

    EXPECT_TRUE(engine.CreateListenFrom(CTalkEngine::kTalkGroup, CTalkEngine::kTalkPort));
    EXPECT_TRUE(CTalkEngine::IsLoaded());
    EXPECT_TRUE(engine.Start());
    EXPECT_EQ(Log(), (Lines{"audio AudioCreate_ListenFrom 236.2.1.44 7000 -> 1", "audio AudioStart -> 1"}));
}

TEST_F(OutsideLibraries, MissingTalkEngineIsReportedAtEveryCreateOrTurn) {
    CTalkEngine engine;
    EXPECT_FALSE(engine.CreateListenFrom(CTalkEngine::kTalkGroup, CTalkEngine::kTalkPort));
    EXPECT_FALSE(engine.TurnTalkTo(1, 2));
    EXPECT_FALSE(engine.Start());
    EXPECT_FALSE(engine.Load());
    EXPECT_EQ(boxes_.Texts(), (std::vector<WString>(3, u"Load audio.dll library failed!")));
    EXPECT_FALSE(CTalkEngine::IsLoaded());
}

TEST_F(OutsideLibraries, TalkWrappersPassTheirArgumentsThrough) {
    CopyProgramFiles(folder_, {"audio.so"});
    CTalkEngine engine;
    EXPECT_TRUE(engine.Load());
    EXPECT_TRUE(engine.CreateTalkTo(2, u"236.2.1.44", 7000, 1));
    EXPECT_TRUE(engine.TurnListenFrom(1, 2, 3, 4));
    EXPECT_TRUE(engine.TurnTalkTo(5, 6));
    EXPECT_TRUE(engine.SetSaveFileName(u"/tmp/voice.wav"));
    EXPECT_TRUE(engine.Start());
    EXPECT_TRUE(engine.Stop());
    EXPECT_FALSE(engine.Stop());  // not running any more
    // A group text keeps 14 characters (a 15-byte buffer).
    EXPECT_TRUE(engine.CreateListenFrom(u"236.222.111.123456", 7000));
    EXPECT_EQ(Log(), (Lines{
                         "audio AudioCreate_TalkTo 2 236.2.1.44 7000 1 -> 1",
                         "audio AudioTurn_ListenFrom 1 2 3 4 -> 1",
                         "audio AudioTurn_TalkTo 5 6 -> 1",
                         "audio SetSaveFileName /tmp/voice.wav -> 1",
                         "audio AudioStart -> 1",
                         "audio AudioStop -> 1",
                         "audio AudioStop -> 0",
                         "audio AudioCreate_ListenFrom 236.222.111.12 7000 -> 1",
                     }));
}

TEST_F(OutsideLibraries, ALibraryWithoutSomeEntriesFailsOnlyTheirWrappers) {
    std::filesystem::copy_file(LX_PARTIAL_AUDIO_PATH, folder_.Path() / "audio.so");
    CTalkEngine engine;
    EXPECT_FALSE(engine.Load());  // loaded, but not complete
    EXPECT_TRUE(CTalkEngine::IsLoaded());
    EXPECT_TRUE(engine.CreateListenFrom(CTalkEngine::kTalkGroup, CTalkEngine::kTalkPort));
    EXPECT_TRUE(engine.Start());
    EXPECT_TRUE(engine.Close());
    EXPECT_FALSE(engine.CreateTalkTo(0, CTalkEngine::kTalkGroup, CTalkEngine::kTalkPort, 0));
    EXPECT_FALSE(engine.TurnTalkTo(1, 2));
    EXPECT_FALSE(engine.TurnListenFrom(1, 2, 3, 4));
    EXPECT_FALSE(engine.Stop());
    EXPECT_FALSE(engine.SetSaveFileName(u"x.wav"));
    EXPECT_EQ(boxes_.Count(), 0u);
    EXPECT_EQ(Log(), (Lines{"partial AudioCreate_ListenFrom", "partial AudioStart", "partial AudioClose"}));
}

TEST_F(OutsideLibraries, TheLibraryStaysWhileAnyWrapperLives) {
    CopyProgramFiles(folder_, {"audio.so"});
    auto first = std::make_unique<CTalkEngine>();
    CTalkEngine second;
    EXPECT_TRUE(first->CreateListenFrom(CTalkEngine::kTalkGroup, CTalkEngine::kTalkPort));
    first.reset();
    EXPECT_TRUE(CTalkEngine::IsLoaded());
    EXPECT_TRUE(second.Start());
    second.Unload();
    EXPECT_FALSE(CTalkEngine::IsLoaded());
    EXPECT_FALSE(second.Start());
}

// A student's talk commands: each arrives several times; repeats of the
// listen pair and of the close pair are ignored.
TEST_F(OutsideLibraries, StudentTalkCommandsListenAndCloseOnce) {
    CopyProgramFiles(folder_, {"audio.so"});
    CTalkEngine engine;
    CTalkCommands commands(engine);
    const Lines listen = {"audio AudioClose -> 1", "audio AudioCreate_ListenFrom 236.2.1.44 7000 -> 1",
                          "audio AudioStart -> 1"};
    const Lines close = {"audio AudioClose -> 1"};
    struct Case {
        std::uint32_t word, a, b;
        bool acted;
        Lines log;
    };
    const Case cases[] = {
        // The first listen finds no library: its close does nothing, the create loads it.
        {10006, 33554433, 14089, true, {listen[1], listen[2]}},
        {10006, 33554433, 14089, false, {}},
        {10007, 33554438, 14089, true, close},
        {10007, 33554438, 14089, false, {}},
        // Another pair is not a repeat: every copy acts.
        {10006, 5, 14089, true, listen},
        {10006, 5, 14089, true, listen},
        {10006, 33554433, 14089, true, listen},
        // The close acts even though it carries the listen command's values...
        {10007, 33554433, 14089, true, close},
        // ...and the pair it leaves behind is the listen pair: a listen is a repeat now.
        {10006, 33554433, 14089, false, {}},
        {4242, 33554438, 14089, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.word << " (" << c.a << ", " << c.b << ")");
        EXPECT_EQ(commands.OnCommand(classroom::CommandWord{c.word}, c.a, c.b), c.acted);
        EXPECT_EQ(NewLines(), c.log);
    }
    EXPECT_EQ(commands.LastA(), CTalkCommands::kListenPairA);
}

TEST_F(OutsideLibraries, MirrorDriverIsLoadedAndUnloadedThroughPelrigo) {
    CopyProgramFiles(folder_, {"Pelrigo.so"});
    CRemoteScreen remote;
    EXPECT_FALSE(remote.FreeDriverModule());
    ASSERT_TRUE(remote.LoadDriverModule());
    EXPECT_EQ(remote.MirrorDriver(false), 0);
    EXPECT_EQ(remote.MirrorDriver(true), 1);
    EXPECT_TRUE(remote.FreeDriverModule());
    EXPECT_FALSE(remote.FreeDriverModule());

    remote.SwitchMirrorDriver(false, 0);
    remote.SwitchMirrorDriver(true, 0);
    EXPECT_FALSE(remote.DriverModuleLoaded());
    EXPECT_EQ(Log(), (Lines{"Pelrigo UnloadDriver", "Pelrigo LoadDriver", "Pelrigo UnloadDriver", "Pelrigo LoadDriver"}));
    EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(OutsideLibraries, PelrigoMissingOrWithoutItsEntriesDoesNotLoad) {
    CRemoteScreen remote;
    EXPECT_FALSE(remote.LoadDriverModule());
    EXPECT_EQ(remote.MirrorDriver(true), 1);  // nothing to call, nothing happens
    // A library of that name without LoadDriver and UnloadDriver.
    std::filesystem::copy_file(BuiltProgramFolder() + "Wardhelm.so", folder_.Path() / "Pelrigo.so");
    EXPECT_FALSE(remote.LoadDriverModule());
    EXPECT_TRUE(Log().empty());
}

TEST_F(OutsideLibraries, HookLibraryIsLoadedOnceAndFreed) {
    EXPECT_FALSE(CHookLibrary::Load());
    CopyProgramFiles(folder_, {"Wardhelm.so"});
    ASSERT_TRUE(CHookLibrary::Load());
    ASSERT_TRUE(CHookLibrary::Load());
    CHookLibrary::StartHook();
    CHookLibrary::StopHook();
    CHookLibrary::Free();
    EXPECT_FALSE(CHookLibrary::IsLoaded());
    CHookLibrary::StartHook();  // nothing loaded: nothing happens
    EXPECT_EQ(Log(), (Lines{"Wardhelm StartHook", "Wardhelm StopHook"}));
}

}  // namespace
