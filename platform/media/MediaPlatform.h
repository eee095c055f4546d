// The media platform: file source, splitter, decoders, writers, encoders
// and the media detector on FFmpeg. RegisterMediaPlatform() (once per
// process, later calls do nothing) makes every class creatable by CLSID,
// lists the filters for intelligent connection (decoders and splitter with
// normal merit), installs the source handler of AddSourceFilter/RenderFile
// and the video and audio compressor categories of the device enumerator.
#pragma once
#include <string>

#include "platform/base/HResult.h"
#include "platform/base/Text.h"

namespace media {

void RegisterMediaPlatform();

// The file kinds no filter here plays: MIDI (".mid", ".rmi"), CD tracks
// (".cda") and play lists (".m3u", ".asx", ".ram"). S_OK for any other
// path; else VFW_E_UNSUPPORTED_STREAM with the reason in *why.
HRESULT CheckPlayableKind(WStringView path, std::string* why);

}  // namespace media
