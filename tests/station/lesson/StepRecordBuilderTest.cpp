// The records each step code turns into, live and material.
#include <gtest/gtest.h>

#include "station/lesson/StepRecordBuilder.h"

namespace {

using Chains = std::vector<int>;

// Fills every file name and the range 10,000–20,000, so each test sets only the flags it varies.
// Range records copy this range into their start and stop.
StepBuildContext Context(TeachMode mode, ClassState state) {
    StepBuildContext c;
    c.teachMode = mode;
    c.classState = state;
    c.masterFile = u"c:\\media\\lesson.avi";
    c.slaveFile = u"c:\\work\\StudentTrack.wav";
    c.captureFile = u"c:\\work\\capture.avi";
    c.range = {10'000, 20'000};
    return c;
}

// Reduces a build to one chain flag per record, so the length also gives the record count. {1} is
// an open record only, {1,0} is open then range, and {} is no records.
Chains ChainsOf(const StepBuild& b) {
    Chains out;
    for (const auto& r : b.records) out.push_back(r.chain);
    return out;
}

// Every code handled gives an open record (chain 1) followed by a range record (chain 0), except
// 1000, which only opens. Live mode gives nothing for 1007 or an unknown code. Material and None
// modes give nothing for 1002. hasVideoCapture is set so the live 1002 row builds its records.
TEST(StepRecordBuilder, RecordsAndChainsPerCode) {
    struct Row {
        TeachMode mode;
        std::int32_t code;
        Chains chains;
    };
    const Row rows[] = {
        {TeachMode::Live, 1000, {1}}, {TeachMode::Live, 1001, {1, 0}}, {TeachMode::Live, 1002, {1, 0}},
        {TeachMode::Live, 1003, {1, 0}}, {TeachMode::Live, 1004, {1, 0}}, {TeachMode::Live, 1005, {1, 0}},
        {TeachMode::Live, 1006, {1, 0}}, {TeachMode::Live, 1013, {1, 0}}, {TeachMode::Live, 1007, {}},
        {TeachMode::Live, 42, {}},
        {TeachMode::Material, 1000, {1}}, {TeachMode::Material, 1001, {1, 0}},
        {TeachMode::Material, 1002, {}},  // a Record step has no record in material mode
        {TeachMode::Material, 1003, {1, 0}}, {TeachMode::Material, 1004, {1, 0}},
        {TeachMode::Material, 1005, {1, 0}}, {TeachMode::Material, 1006, {1, 0}},
        {TeachMode::Material, 1013, {1, 0}}, {TeachMode::None, 1001, {1, 0}}, {TeachMode::None, 1002, {}},
    };
    for (const Row& row : rows) {
        auto c = Context(row.mode, ClassState::InClass);
        c.hasVideoCapture = true;
        EXPECT_EQ(ChainsOf(BuildStepRecords(row.code, c)), row.chains)
            << "mode " << static_cast<int>(row.mode) << " code " << row.code;
    }
}

// The open record plays the master file with action 1000, grabs its audio and copies noReencode
// from the context. In class it sends audio and video on ports 62 and 64. The range record carries
// action 1001, the context's range, and an empty cast.
TEST(StepRecordBuilder, ListenOpensThenPlaysTheRange) {
    auto c = Context(TeachMode::Material, ClassState::InClass);
    c.noReencode = true;
    auto b = BuildStepRecords(1001, c);
    ASSERT_EQ(b.records.size(), 2u);
    const StepRecord& open = b.records[0];
    EXPECT_EQ(open.masterActive, 1);
    EXPECT_EQ(open.masterAction, 1000);
    EXPECT_EQ(open.slaveActive, 0);
    const CastRequest& m = open.masterCast;
    EXPECT_EQ(m.playFile, 1);
    EXPECT_EQ(m.grabAudio, 1);
    EXPECT_EQ(m.noReencode, 1);
    EXPECT_EQ(m.File(), u"c:\\media\\lesson.avi");
    EXPECT_EQ(m.sendAudio, 1);  // in class the teacher's streams go out
    EXPECT_EQ(m.sendVideo, 1);
    EXPECT_EQ(m.audioPort, 62);
    EXPECT_EQ(m.videoPort, 64);
    const StepRecord& range = b.records[1];
    EXPECT_EQ(range.masterActive, 1);
    EXPECT_EQ(range.masterAction, 1001);
    EXPECT_EQ(range.masterStart, 10'000);
    EXPECT_EQ(range.masterStop, 20'000);
    EXPECT_EQ(range.masterCast, CastRequest{});
    EXPECT_FALSE(b.explain);
}

// After class nothing is sent, no ports are set, and noReencode keeps the context's default of 0.
TEST(StepRecordBuilder, OpenMasterOutOfClassSendsNothing) {
    auto c = Context(TeachMode::Material, ClassState::AfterClass);
    auto b = BuildStepRecords(1001, c);
    const CastRequest& m = b.records[0].masterCast;
    EXPECT_EQ(m.sendAudio | m.sendVideo, 0);
    EXPECT_EQ(m.audioPort, 0);
    EXPECT_EQ(m.noReencode, 0);
}

// The capture file replaces the master file only when captureMode is 1 and the file exists. Either
// way the slave plays the student track, and the range record plays it with slave action 1001.
TEST(StepRecordBuilder, LiveOpenMasterTakesTheCaptureFileWhenItExists) {
    struct Row {
        int captureMode;
        bool exists;
        const char16_t* file;
    };
    const Row rows[] = {
        {1, true, u"c:\\work\\capture.avi"},
        {1, false, u"c:\\media\\lesson.avi"},
        {0, true, u"c:\\media\\lesson.avi"},
    };
    for (const Row& row : rows) {
        auto c = Context(TeachMode::Live, ClassState::AfterClass);
        c.captureMode = row.captureMode;
        c.captureFileExists = row.exists;
        auto b = BuildStepRecords(1005, c);
        const CastRequest& m = b.records[0].masterCast;
        EXPECT_EQ(m.File(), row.file);
        EXPECT_EQ(m.noReencode, 1);  // live material is never re-encoded
        EXPECT_EQ(b.records[0].slaveCast.playFile, 1);
        EXPECT_EQ(b.records[0].slaveCast.File(), u"c:\\work\\StudentTrack.wav");
        EXPECT_EQ(b.records[1].slaveAction, 1001);
    }
}

// A nonzero monitored student in class makes the slave receive that student's audio and pass it on
// through port 61 instead of capturing the local microphone. A zero address, or any state but
// InClass, falls back to the microphone. The range record only drives the slave.
TEST(StepRecordBuilder, RecordSlaveUsesTheMonitoredStudentsVoiceInClass) {
    struct Row {
        ClassState state;
        std::uint32_t monitored;
        bool ownMicrophone;
    };
    const Row rows[] = {
        {ClassState::InClass, 0x0A000001, false},
        {ClassState::InClass, 0, true},
        {ClassState::Paused, 0x0A000001, true},
    };
    for (const Row& row : rows) {
        auto c = Context(TeachMode::Material, row.state);
        c.monitoredStudent = row.monitored;
        auto b = BuildStepRecords(1004, c);
        const CastRequest& s = b.records[0].slaveCast;
        EXPECT_EQ(b.records[0].slaveAction, 1000);
        EXPECT_EQ(s.grabAudio, 1);
        EXPECT_EQ(s.File(), u"c:\\work\\StudentTrack.wav");
        EXPECT_EQ(s.captureAudio, row.ownMicrophone ? 1 : 0);
        EXPECT_EQ(s.recvAudio, row.ownMicrophone ? 0 : 1);
        EXPECT_EQ(s.sendAudio, row.ownMicrophone ? 0 : 1);
        EXPECT_EQ(s.audioPort, row.ownMicrophone ? 0 : 61);
        EXPECT_EQ(b.records[1].slaveStart, 10'000);
        EXPECT_EQ(b.records[1].masterActive, 0);
    }
}

// With a video device and capture mode 1, the master captures audio and video to an AVI file named
// from captureFile and the counter: capture.avi with counter 3 gives capture3.avi, as in
// NumberedFileName.
TEST(StepRecordBuilder, LiveRecordCapturesToTheNumberedCaptureFile) {
    auto c = Context(TeachMode::Live, ClassState::InClass);
    c.hasVideoCapture = true;
    c.captureMode = 1;
    c.captureCounter = 3;
    auto b = BuildStepRecords(1002, c);
    const CastRequest& m = b.records[0].masterCast;
    EXPECT_EQ(m.captureAudio, 1);
    EXPECT_EQ(m.captureVideo, 1);
    EXPECT_EQ(m.grabAudio, 1);
    EXPECT_EQ(m.captureToAvi, 1);
    EXPECT_EQ(m.sendAudio, 1);
    EXPECT_EQ(m.File(), u"c:\\work\\capture3.avi");
    EXPECT_EQ(c.captureMode, 1);

    // With captureCounterSwitch at 0 the counter is not added to the name.
    c.captureCounterSwitch = 0;
    EXPECT_EQ(BuildStepRecords(1002, c).records[0].masterCast.File(), u"c:\\work\\capture.avi");
}

// Without a video device the builder writes captureMode back to 0 in the caller's context. It
// records the master file with no AVI capture and, after class, sends nothing.
TEST(StepRecordBuilder, LiveRecordWithoutVideoDeviceRecordsTheMasterFile) {
    auto c = Context(TeachMode::Live, ClassState::AfterClass);
    c.hasVideoCapture = false;
    c.captureMode = 1;
    auto b = BuildStepRecords(1002, c);
    EXPECT_EQ(c.captureMode, 0);  // capture to file is switched off for good
    const CastRequest& m = b.records[0].masterCast;
    EXPECT_EQ(m.captureToAvi, 0);
    EXPECT_EQ(m.File(), u"c:\\media\\lesson.avi");
    EXPECT_EQ(m.sendAudio, 0);
}

// The stop of 108,000,000,000 matches the three hours of the name at 10,000,000 units per second
// (10,800 s). Both players start at the context's 10,000. Video is captured only when the mode's
// preview source is nonzero. The slave receives on port 61 only in class, and sends only in
// material mode in class.
TEST(StepRecordBuilder, ExplainRunsThreeHoursOnBothPlayers) {
    struct Row {
        TeachMode mode;
        ClassState state;
        int preview;
        std::uint8_t video;
        std::uint8_t slaveSends;
    };
    const Row rows[] = {
        {TeachMode::Live, ClassState::InClass, 0, 0, 0},
        {TeachMode::Live, ClassState::InClass, 2, 1, 0},
        {TeachMode::Material, ClassState::InClass, 1, 1, 1},
        {TeachMode::Material, ClassState::AfterClass, 1, 1, 0},
    };
    for (const Row& row : rows) {
        auto c = Context(row.mode, row.state);
        // Only the preview source of the row's mode is set, and the other stays 0, so the row's
        // value is the one the builder reads for that mode.
        c.livePreviewSource = row.mode == TeachMode::Live ? row.preview : 0;
        c.materialPreviewSource = row.mode == TeachMode::Material ? row.preview : 0;
        auto b = BuildStepRecords(1013, c);
        ASSERT_EQ(b.records.size(), 2u);
        EXPECT_TRUE(b.explain);
        const StepRecord& open = b.records[0];
        bool inClass = row.state == ClassState::InClass;
        EXPECT_EQ(open.masterCast.captureAudio, 1);
        EXPECT_EQ(open.masterCast.captureVideo, row.video);
        EXPECT_EQ(open.masterCast.sendAudio, inClass ? 1 : 0);
        EXPECT_EQ(open.masterCast.sendVideo, inClass ? row.video : 0);
        EXPECT_EQ(open.slaveActive, inClass ? 1 : 0);
        EXPECT_EQ(open.slaveCast.recvAudio, inClass ? 1 : 0);
        EXPECT_EQ(open.slaveCast.sendAudio, row.slaveSends);
        EXPECT_EQ(open.slaveCast.audioPort, inClass ? 61 : 0);
        const StepRecord& range = b.records[1];
        EXPECT_EQ(range.masterStart, 10'000);
        EXPECT_EQ(range.masterStop, 108'000'000'000);
        EXPECT_EQ(range.slaveStart, 10'000);
        EXPECT_EQ(range.slaveStop, 108'000'000'000);
    }
}

// Opening live captures audio and video and sends video in class, with no slave. Opening material
// plays the file without sending audio even in class, unlike Listen's open, and opens the slave to
// capture into the student track.
TEST(StepRecordBuilder, OpenStepPerMode) {
    auto live = Context(TeachMode::Live, ClassState::InClass);
    StepRecord r = BuildStepRecords(1000, live).records.at(0);
    EXPECT_EQ(r.masterCast.captureAudio, 1);
    EXPECT_EQ(r.masterCast.captureVideo, 1);
    EXPECT_EQ(r.masterCast.sendVideo, 1);
    EXPECT_EQ(r.slaveActive, 0);

    auto material = Context(TeachMode::Material, ClassState::InClass);
    r = BuildStepRecords(1000, material).records.at(0);
    EXPECT_EQ(r.masterCast.playFile, 1);
    EXPECT_EQ(r.masterCast.File(), u"c:\\media\\lesson.avi");
    EXPECT_EQ(r.masterCast.sendAudio, 0);
    EXPECT_EQ(r.slaveActive, 1);
    EXPECT_EQ(r.slaveAction, 1000);
    EXPECT_EQ(r.slaveCast.captureAudio, 1);
    EXPECT_EQ(r.slaveCast.grabAudio, 1);
    EXPECT_EQ(r.slaveCast.File(), u"c:\\work\\StudentTrack.wav");
}

// The number goes before the last extension of the leaf only. The dot in the folder a.b is
// skipped, a leaf without an extension gets the number appended, and c:cap.x.avi puts it before
// .avi.
TEST(StepRecordBuilder, NumberedFileNames) {
    EXPECT_EQ(NumberedFileName(u"c:\\work\\cap.avi", 2), u"c:\\work\\cap2.avi");
    EXPECT_EQ(NumberedFileName(u"/home/a.b/cap", 11), u"/home/a.b/cap11");
    EXPECT_EQ(NumberedFileName(u"c:cap.x.avi", 1), u"c:cap.x1.avi");
    EXPECT_EQ(NumberedFileName(u"cap.avi", 0), u"cap0.avi");
}

}  // namespace
