/*
 * Turns one step code into the step records for the current teach mode. A Builder holds one record
 * in progress: setup calls fill its master and slave parts, Then closes it with chain 1 so the
 * next record follows at once, and Finish closes the last record with the chain the caller picks
 * and hands all records back. Live mode captures from devices and material mode plays files, while
 * the steps built alike in both go through BuildSharedStep. The context is taken by reference, and
 * a live Record step may clear its captureMode.
 */
#include "station/lesson/StepRecordBuilder.h"

#include "station/common/PathUtils.h"

namespace {

class Builder {
public:
    explicit Builder(StepBuildContext& c) : c_(c) { Begin(); }

    StepRecord& Current() { return current_; }

    // The current record goes into the queue with chain 1 and a new record
    // with chain 0 is begun.
    void Then() {
        current_.chain = 1;
        out_.records.push_back(current_);
        current_ = StepRecord{};
    }
    // out_ is moved away, so Finish is called once per Builder.
    StepBuild Finish(std::uint8_t chain) {
        current_.chain = chain;
        out_.records.push_back(current_);
        return std::move(out_);
    }
    void SetExplain() { out_.explain = true; }

    bool InClass() const { return c_.classState == ClassState::InClass; }

    void SendTeacherStreams(CastRequest& cast) const {
        cast.sendAudio = 1;
        cast.sendVideo = 1;
        cast.audioPort = kTeacherAudioPort;
        cast.videoPort = kTeacherVideoPort;
    }

    // In live mode re-encoding is always off, and the capture file replaces masterFile only when
    // captureMode is 1 and the file exists. In class the teacher streams go out on ports 62 and
    // 64.
    void OpenMaster() {
        StepRecord& r = current_;
        r.masterActive = 1;
        r.masterAction = action::kOpen;
        CastRequest& m = r.masterCast;
        m.playFile = 1;
        m.grabAudio = 1;
        m.noReencode = c_.noReencode ? 1 : 0;
        m.SetFile(c_.masterFile);
        if (c_.teachMode == TeachMode::Live) {
            m.noReencode = 1;
            if (c_.captureMode == 1 && c_.captureFileExists) m.SetFile(c_.captureFile);
        }
        if (InClass()) SendTeacherStreams(m);
    }
    void PlaySlave() {
        StepRecord& r = current_;
        r.slaveActive = 1;
        r.slaveAction = action::kOpen;
        r.slaveCast.playFile = 1;
        r.slaveCast.SetFile(c_.slaveFile);
    }
    // A monitored student in class receives and sends audio on port 61. Otherwise the audio is
    // captured locally.
    void RecordSlave() {
        StepRecord& r = current_;
        r.slaveActive = 1;
        r.slaveAction = action::kOpen;
        CastRequest& s = r.slaveCast;
        s.SetFile(c_.slaveFile);
        s.grabAudio = 1;
        if (InClass() && c_.monitoredStudent != 0) {
            s.recvAudio = 1;
            s.sendAudio = 1;
            s.audioPort = kStudentAudioPort;
        } else {
            s.captureAudio = 1;
        }
    }
    // The start always comes from the context range, and only the stop can be overridden, as
    // Explain does with kOpenEnd.
    void RangeMaster(std::int64_t stop) {
        current_.masterActive = 1;
        current_.masterAction = action::kPlay;
        current_.masterStart = c_.range.start;
        current_.masterStop = stop;
    }
    void RangeMaster() { RangeMaster(c_.range.stop); }
    void RangeSlave(std::int64_t stop) {
        current_.slaveActive = 1;
        current_.slaveAction = action::kPlay;
        current_.slaveStart = c_.range.start;
        current_.slaveStop = stop;
    }
    void RangeSlave() { RangeSlave(c_.range.stop); }

    // The capture record of a live Open or Record step.
    void CaptureMaster() {
        StepRecord& r = current_;
        r.masterActive = 1;
        r.masterAction = action::kOpen;
        r.masterCast.captureAudio = 1;
        r.masterCast.captureVideo = 1;
        if (InClass()) SendTeacherStreams(r.masterCast);
    }

    // The record of an Explain step: the teacher's live sound (and pictures
    // when the preview source is set), and in class the monitored voice back.
    void Explain(int previewSource, bool slaveSends) {
        // Builds two records: the open record with chain 1, then one playing both players from the
        // range start to kOpenEnd. The second record activates the slave even out of class, though
        // only in class does the first record set up its receiver.
        SetExplain();
        StepRecord& r = current_;
        r.masterActive = 1;
        r.masterAction = action::kOpen;
        CastRequest& m = r.masterCast;
        m.captureAudio = 1;
        m.captureVideo = previewSource > 0 ? 1 : 0;
        if (InClass()) {
            m.sendVideo = previewSource > 0 ? 1 : 0;
            m.sendAudio = 1;
            m.audioPort = kTeacherAudioPort;
            m.videoPort = kTeacherVideoPort;
            r.slaveActive = 1;
            r.slaveAction = action::kOpen;
            r.slaveCast.recvAudio = 1;
            if (slaveSends) r.slaveCast.sendAudio = 1;
            r.slaveCast.audioPort = kStudentAudioPort;
        }
        Then();
        RangeMaster(kOpenEnd);
        RangeSlave(kOpenEnd);
    }

    StepBuildContext& Context() { return c_; }

private:
    void Begin() { current_ = StepRecord{}; }

    StepBuildContext& c_;
    StepRecord current_;
    StepBuild out_;
};

// The steps that build alike in live and material teaching.
StepBuild BuildSharedStep(std::int32_t code, Builder& b) {
    // Each step is an open record with chain 1 and then a play record with chain 0. For example,
    // Compare opens the slave on slaveFile and then plays the slave's range. An unknown code gives
    // an empty build: no records and explain false.
    switch (code) {
    case step::kListen:
        b.OpenMaster();
        b.Then();
        b.RangeMaster();
        return b.Finish(0);
    case step::kCompare:
        b.PlaySlave();
        b.Then();
        b.RangeSlave();
        return b.Finish(0);
    case step::kSpeak:
        b.RecordSlave();
        b.Then();
        b.RangeSlave();
        return b.Finish(0);
    case step::kSynCompare:
        b.OpenMaster();
        b.PlaySlave();
        b.Then();
        b.RangeMaster();
        b.RangeSlave();
        return b.Finish(0);
    case step::kSynFollow:
        b.OpenMaster();
        b.RecordSlave();
        b.Then();
        b.RangeMaster();
        b.RangeSlave();
        return b.Finish(0);
    default:
        return {};
    }
}

// A live Open is a single capture record with chain 1, so NextStep runs straight on into the next
// step's records.
StepBuild BuildLive(std::int32_t code, StepBuildContext& c) {
    Builder b(c);
    switch (code) {
    case step::kOpen:
        b.CaptureMaster();
        return b.Finish(1);
    case step::kRecord: {
        b.CaptureMaster();
        CastRequest& m = b.Current().masterCast;
        m.grabAudio = 1;
        m.SetFile(c.masterFile);
        // Without video capture the AVI path below is skipped, and the cleared mode reaches the
        // settings through QueueRecordsOf.
        if (!c.hasVideoCapture) c.captureMode = 0;
        if (c.captureMode == 1) {
            m.captureToAvi = 1;
            m.SetFile(c.captureFile);
            if (c.captureCounterSwitch == 1 && c.captureCounter > 0)
                m.SetFile(NumberedFileName(c.captureFile, c.captureCounter));
        }
        b.Then();
        b.RangeMaster();
        return b.Finish(0);
    }
    case step::kExplain:
        b.Explain(c.livePreviewSource, false);
        return b.Finish(0);
    default:
        return BuildSharedStep(code, b);
    }
}

// A material Open opens both players at once: the master plays masterFile while the slave captures
// and grabs audio into slaveFile.
StepBuild BuildMaterial(std::int32_t code, StepBuildContext& c) {
    Builder b(c);
    switch (code) {
    case step::kOpen: {
        StepRecord& r = b.Current();
        r.masterActive = 1;
        r.masterAction = action::kOpen;
        r.masterCast.playFile = 1;
        r.masterCast.SetFile(c.masterFile);
        r.slaveActive = 1;
        r.slaveAction = action::kOpen;
        r.slaveCast.captureAudio = 1;
        r.slaveCast.grabAudio = 1;
        r.slaveCast.SetFile(c.slaveFile);
        return b.Finish(1);
    }
    case step::kExplain:
        b.Explain(c.materialPreviewSource, true);
        return b.Finish(0);
    case step::kRecord:  // a Record step has no records in material mode
        return {};
    default:
        return BuildSharedStep(code, b);
    }
}

}  // namespace

// Any mode other than Live, TeachMode::None included, builds as material.
StepBuild BuildStepRecords(std::int32_t code, StepBuildContext& context) {
    if (context.teachMode == TeachMode::Live) return BuildLive(code, context);
    return BuildMaterial(code, context);
}

// The counter is placed after the name part and before the extension, as SplitPath divides the
// path.
WString NumberedFileName(WStringView path, int counter) {
    PathParts parts = SplitPath(path);
    return FormatW("%s%s%s%d%s", parts.drive.c_str(), parts.dir.c_str(), parts.name.c_str(), counter,
                   parts.ext.c_str());
}
