/*
 * Defines the two shared media flags, both starting false, and recognises audio-only material by
 * its file extension.
 */
#include "station/controller/MediaFlags.h"

#include "station/common/PathUtils.h"

std::atomic<bool> g_bAudioOnlyMaterial{false};
std::atomic<bool> g_bLiveRecording{false};

bool IsAudioOnlyMaterial(WStringView path) {
    const WString ext = GetFileExt(path);
    return EqualsNoCase(ext, u".mp3") || EqualsNoCase(ext, u".wav");
}
