// The entries of the talk engine library "audio.so", as the station calls
// them: plain C functions, results one-byte flags (true = success).
#pragma once

extern "C" {
// Prepares sending the local microphone (capture device index) to the group.
using AudioCreate_TalkToFn = bool (*)(int device, const char* group, int port, int option);
// Prepares receiving and playing the voice of the group.
using AudioCreate_ListenFromFn = bool (*)(const char* group, int port);
// Switches an existing connection to talking or to listening.
using AudioTurn_TalkToFn = bool (*)(int a, int b);
using AudioTurn_ListenFromFn = bool (*)(int a, int b, int c, int d);
// Starts, stops and ends the prepared connection.
using AudioStartFn = bool (*)();
using AudioStopFn = bool (*)();
using AudioCloseFn = bool (*)();
// Names a file (UTF-8 path) the voice is saved to.
using SetSaveFileNameFn = bool (*)(const char* fileName);
}

namespace talkengine {
inline constexpr const char* kCreateTalkTo = "AudioCreate_TalkTo";
inline constexpr const char* kCreateListenFrom = "AudioCreate_ListenFrom";
inline constexpr const char* kTurnTalkTo = "AudioTurn_TalkTo";
inline constexpr const char* kTurnListenFrom = "AudioTurn_ListenFrom";
inline constexpr const char* kStart = "AudioStart";
inline constexpr const char* kStop = "AudioStop";
inline constexpr const char* kClose = "AudioClose";
inline constexpr const char* kSetSaveFileName = "SetSaveFileName";
}  // namespace talkengine
