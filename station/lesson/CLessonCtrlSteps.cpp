// Exercise sequencing of the class-room channel: the method catalogue, the
// running step list, the queue of step records and the play ranges.
#include <filesystem>
#include <system_error>

#include "platform/win/Messages.h"
#include "station/lesson/CLessonCtrl.h"
#include "station/lesson/StepRecordBuilder.h"
#include "station/common/NativePath.h"

// Rebuilds the catalogue and refills methodNames_ in the same order, so methodNames_[i] always
// names methods_[i].
void CLessonCtrl::BuildMethodCatalogue() {
    methods_ = ::BuildMethodCatalogue(translate_);
    methodNames_.clear();
    for (const auto& method : methods_) methodNames_.push_back(method.name);
}

// An out-of-range method gets a shared empty vector, so callers can iterate the result without
// checking it. The reference stays valid after the call.
const std::vector<std::int32_t>& CLessonCtrl::MethodCodes(int method) const {
    static const std::vector<std::int32_t> kNone;
    if (method < 0 || method >= kMethodCount) return kNone;
    return methods_[static_cast<std::size_t>(method)].codes;
}

// The expansion uses the station's repeat counts, and a student in class sees Record named as
// Listen. stepIndex_ returns to -1 so that the first opening record makes it 0. The expanded list
// is sent out only while teacherFlag_ is set.
void CLessonCtrl::BuildStepList(std::span<const std::int32_t> codes) {
    StepListContext context;
    context.studentInClass = role_ == Role::Student && InClass();
    context.repeatReadTimes = settings_.repeatReadTimes;
    context.repeatRecordTimes = settings_.repeatRecordTimes;
    StepList list = ExpandStepCodes(codes, context, translate_);
    runningCodes_ = std::move(list.codes);
    stepNames_ = std::move(list.names);
    stepIndex_ = -1;
    if (teacherFlag_) SendStepList(runningCodes_);
}

// Playing restarts at the first range. QueueRecordsOf reads ranges_[rangeIndex_], and NextItem
// advances it.
void CLessonCtrl::SetPlayRanges(std::vector<PlayRange> ranges) {
    ranges_ = std::move(ranges);
    rangeIndex_ = 0;
}

std::unique_ptr<StepRecord> CLessonCtrl::NewStepRecord() { return std::make_unique<StepRecord>(); }

// Null records are dropped, so PopStepRecord returns null only when the queue is empty.
void CLessonCtrl::QueueStepRecord(std::unique_ptr<StepRecord> record) {
    if (record) queue_.push_back(std::move(record));
}

std::unique_ptr<StepRecord> CLessonCtrl::PopStepRecord() {
    if (queue_.empty()) return nullptr;
    auto record = std::move(queue_.front());
    queue_.pop_front();
    return record;
}

void CLessonCtrl::FreeSteps() {
    queue_.clear();
    stepIndex_ = -1;
}

// Copies the controller state into a build context and appends one owned copy of each built
// record. captureFileExists is probed only when a capture file is named. If exists reports an
// error through ec, the result is false.
void CLessonCtrl::QueueRecordsOf(std::int32_t code) {
    StepBuildContext context;
    context.teachMode = teachMode_;
    context.classState = classState_;
    context.masterFile = masterFile_;
    context.slaveFile = slaveFile_;
    context.captureFile = captureFile_;
    if (!captureFile_.empty()) {
        std::error_code ec;
        context.captureFileExists = std::filesystem::exists(ToNativePath(captureFile_), ec);
    }
    context.captureMode = settings_.captureMode;
    context.captureCounterSwitch = captureCounterSwitch_;
    context.captureCounter = captureCounter_;
    context.noReencode = noReencode_;
    context.livePreviewSource = settings_.livePreviewSource;
    context.materialPreviewSource = settings_.materialPreviewSource;
    context.monitoredStudent = monitored_;
    context.hasVideoCapture = videoCaptureProbe_ ? videoCaptureProbe_() : false;
    // Without ranges a range step plays the player's stored range (0, 0).
    if (rangeIndex_ >= 0 && static_cast<std::size_t>(rangeIndex_) < ranges_.size())
        context.range = ranges_[static_cast<std::size_t>(rangeIndex_)];

    StepBuild build = BuildStepRecords(code, context);
    // A live Record step clears captureMode when no video capture is present, and this keeps that
    // change in the settings.
    settings_.captureMode = context.captureMode;
    // explain_ is only ever raised here. StartSteps is where it is cleared.
    if (build.explain) explain_ = true;
    for (const StepRecord& record : build.records) queue_.push_back(std::make_unique<StepRecord>(record));
}

// FreeSteps must run first, so that the old queue is dropped and stepIndex_ is back at -1 before
// the records of every running code are queued. The result is always 1.
int CLessonCtrl::StartSteps() {
    FreeSteps();
    explain_ = false;
    positionTimerOff_ = false;
    for (std::int32_t code : runningCodes_) QueueRecordsOf(code);
    return 1;
}

// Records go to the owner one at a time through SendMessage, and the record is destroyed at the
// end of each pass, so the owner must not keep the pointer after the call. A record that opens a
// player begins a new step, and stepIndex_ is clamped to the last running code. Records with chain
// 1 are followed at once. For example, Listen queues an open record with chain 1 and a play record
// with chain 0, so one call sends both: stepIndex_ goes from -1 to 0, and the call returns 1. The
// result is 0 only when the queue runs dry.
int CLessonCtrl::NextStep() {
    while (!queue_.empty()) {
        std::unique_ptr<StepRecord> record = PopStepRecord();
        if (record->Opens()) ++stepIndex_;
        int last = static_cast<int>(runningCodes_.size()) - 1;
        if (stepIndex_ > last) stepIndex_ = last;
        record->stepIndex = stepIndex_;
        win::SendMessage(owner_, WM_LM_STEP, 0, reinterpret_cast<LPARAM>(record.get()));
        if (record->chain != 1) return 1;
    }
    return 0;
}

// With continue play the next range is taken, wrapping to 0 at the end, where playing stops unless
// loop play is set. Without continue play, only loop play goes on, replaying the same range. For
// example, with 3 ranges at index 2, continue on and loop off, the index wraps to 0 and the call
// returns 0. Otherwise the item itemBase_ + rangeIndex_ is posted.
int CLessonCtrl::NextItem() {
    stepIndex_ = -1;
    if (m_bContinuePlay) {
        ++rangeIndex_;
        if (rangeIndex_ >= static_cast<int>(ranges_.size())) {
            rangeIndex_ = 0;
            if (!m_bLoopPlay) return 0;
        }
    } else if (!m_bLoopPlay) {
        return 0;
    }
    win::PostMessage(owner_, WM_LM_NEXTITEM, 0, static_cast<LPARAM>(itemBase_ + rangeIndex_));
    return 1;
}
