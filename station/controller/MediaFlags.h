// Two process-wide flags the controller shares with its media windows. Both
// are read on the media windows' position-timer threads as well.
#pragma once
#include <atomic>

#include "platform/base/Text.h"

// The opened material is an .mp3 or .wav file (no video of its own).
extern std::atomic<bool> g_bAudioOnlyMaterial;
// A capture graph grabs the teacher's voice into the recording; set by the
// graph building, read and cleared by the controller.
extern std::atomic<bool> g_bLiveRecording;

// True for a path whose extension is ".mp3" or ".wav" (any letter case).
bool IsAudioOnlyMaterial(WStringView path);
