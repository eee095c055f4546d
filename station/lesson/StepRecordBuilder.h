// Turns one running step code into the step records that carry it out, for
// the live and the material teaching mode.
#pragma once
#include <cstdint>
#include <vector>

#include "station/lesson/LessonTypes.h"
#include "station/lesson/StepRecord.h"

// What the records of a step depend on. captureMode may be changed by a
// Record step (no video capture device: capture to file is switched off).
struct StepBuildContext {
    TeachMode teachMode = TeachMode::None;
    ClassState classState = ClassState::AfterClass;
    WString masterFile;
    WString slaveFile;
    WString captureFile;
    bool captureFileExists = false;
    int captureMode = 1;
    int captureCounterSwitch = 1;
    int captureCounter = 0;
    bool noReencode = false;
    int livePreviewSource = 0;
    int materialPreviewSource = 0;
    std::uint32_t monitoredStudent = 0;
    bool hasVideoCapture = false;
    PlayRange range;  // the play range at the range index
};

struct StepBuild {
    std::vector<StepRecord> records;
    bool explain = false;  // an Explain step was queued
};

// Records of one code: teach mode 101 gives the live records, 100 and 102
// the material records.
StepBuild BuildStepRecords(std::int32_t code, StepBuildContext& context);

// "%s%s%s%d%s" of drive, folder, name, counter and extension: the counter
// goes between the file's name and its extension ('\' and '/' both separate).
WString NumberedFileName(WStringView path, int counter);
