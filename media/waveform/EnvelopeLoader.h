// Loading the envelope of a media file into a block: its ".wfm" is read
// when it exists and is not older than the media file; otherwise (or when
// forced) it is made through the envelope writer and normalised first.
// Media larger than MediaLimitSize MB get a flat envelope. The block's
// length comes from the media length, held to the block's capacity.
#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "media/waveform/EnvelopeAnalyser.h"
#include "media/waveform/EnvelopeBlock.h"
#include "media/waveform/EnvelopeSettings.h"

namespace waveform {

struct EnvelopeLoad {
    std::string mediaPath;          // native
    float lengthMs = 0;             // as the media window probed it
    bool force = false;             // make the ".wfm" again
    std::string tempFolder;         // the control's temporary folder
    std::string tempDir;            // TempDir, for a bare file name
    int width = 0, height = 0;      // handed to the writer, which ignores them
    std::chrono::milliseconds analyseBound{std::chrono::minutes(10)};
};

// Texts the caller shows (keys of language.ini), in this order when both come.
enum class EnvelopeNotice { AnalyseFlux, AdjustWaveform };

struct EnvelopeLoadResult {
    bool ok = false;
    bool analysed = false;          // the writer's graph ran
    bool fromFile = false;          // an envelope file was read
    AnalyseResult analyse = AnalyseResult::Ok;
    std::string envelopePath;
    int scale = 150;                // amplitude scale
    int offset = 0;                 // audio offset in ms
    int secondOffset = 0;
};

EnvelopeLoadResult LoadEnvelope(const EnvelopeLoad& load, const EnvelopeSettings& settings, EnvelopeBlock& block,
                                const std::function<void(EnvelopeNotice)>& notice = {});

}  // namespace waveform
