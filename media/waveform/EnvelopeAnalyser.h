// Making the raw envelope of a media file: a private graph renders the file
// into the envelope writer (filter "Waveshow"), with the video filters
// removed so that only the audio is decoded, and runs until the writer
// signals the end of the stream. The writer's plug-in must be registered.
// The wait is bounded: a file whose audio never ends the stream (no audio
// stream, a graph that stalls) fails instead of blocking for ever.
#pragma once
#include <chrono>
#include <string>

namespace waveform {

enum class AnalyseResult {
    Ok,
    CreateFileFailed,  // the writer cannot create the envelope file
    NoWriter,          // no graph, or the writer's plug-in is not registered
    RenderFailed,      // the file does not render into the writer
    TimedOut,          // no end of stream within the bound (the partial file is removed)
};

AnalyseResult AnalyseMedia(const std::string& mediaPath, const std::string& envelopePath, int width, int height,
                           std::chrono::milliseconds bound);

}  // namespace waveform
