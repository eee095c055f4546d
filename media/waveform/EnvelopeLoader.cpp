#include "media/waveform/EnvelopeLoader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "media/waveform/WfmFile.h"
#include "station/common/NativePath.h"

namespace waveform {
namespace {

constexpr int kDefaultScale = 150;
constexpr int kDefaultOffset = 400;

// The envelope file exists and is at least as new as the media file.
bool IsFresh(const std::string& envelope, const struct stat& media) {
    struct stat st {};
    if (::stat(envelope.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Seconds are compared first and nanoseconds only on a tie, so an envelope with exactly the
    // media's mtime counts as fresh.
    if (st.st_mtim.tv_sec != media.st_mtim.tv_sec) return st.st_mtim.tv_sec > media.st_mtim.tv_sec;
    return st.st_mtim.tv_nsec >= media.st_mtim.tv_nsec;
}

}  // namespace

EnvelopeLoadResult LoadEnvelope(const EnvelopeLoad& load, const EnvelopeSettings& settings, EnvelopeBlock& block,
                                const std::function<void(EnvelopeNotice)>& notice) {
    EnvelopeLoadResult r;
    auto tell = [&](EnvelopeNotice n) {
        if (notice) notice(n);
    };
    if (load.mediaPath.empty()) return r;
    struct stat media {};
    if (::stat(load.mediaPath.c_str(), &media) != 0 || !S_ISREG(media.st_mode) ||
        ::access(load.mediaPath.c_str(), R_OK) != 0)
        return r;

    const MediaOffsets table = OffsetsForMedia(load.mediaPath);
    r.offset = table.offset;
    r.secondOffset = table.secondOffset;

    // The limit in bytes: the default of 400 MB gives 419430400.
    const long long limit = static_cast<long long>(settings.mediaLimitSizeMb) * 1048576LL;
    std::optional<WfmContent> file;
    // Oversized media are neither analysed nor read, so the block stays zeroed at the media's
    // length with the default scale.
    if (static_cast<long long>(media.st_size) > limit) {
        if (!table.listed) tell(EnvelopeNotice::AnalyseFlux);
    } else {
        r.envelopePath = EnvelopeFileName(load.mediaPath, load.tempFolder, load.tempDir);
        if (load.force || !IsFresh(r.envelopePath, media)) {
            r.analysed = true;
            r.analyse = AnalyseMedia(load.mediaPath, r.envelopePath, load.width, load.height, load.analyseBound);
            if (r.analyse != AnalyseResult::Ok) return r;
            // When both notices are sent, AnalyseFlux comes before AdjustWaveform, as the header
            // promises.
            if (!table.listed && load.lengthMs >= 4000) tell(EnvelopeNotice::AnalyseFlux);
            tell(EnvelopeNotice::AdjustWaveform);
            // Normalised with the table offset, which is 0 for an unlisted type.
            NormaliseEnvelopeFile(r.envelopePath, static_cast<std::uint32_t>(r.offset), kEnvelopeCapacity);
        }
        file = ReadWfmFile(r.envelopePath, kEnvelopeCapacity);
        if (!file) return r;
        r.fromFile = true;
    }

    // The length comes from lengthMs: 60000 ms gives 6000 bytes.
    block.Reset(static_cast<std::uint32_t>(media.st_size), FromNativeBytes(load.mediaPath),
                MsToEnvelopeLength(load.lengthMs));
    if (file) {
        const auto mean = static_cast<std::int32_t>(file->header.mean);
        const auto fileOffset = static_cast<std::int32_t>(file->header.offsetMs);
        // A header mean or offset below 1 falls back to 150 or 400 ms. A listed type keeps its
        // table offset whatever the file says.
        r.scale = mean < 1 ? kDefaultScale : mean;
        const int offsetFromFile = fileOffset < 1 ? kDefaultOffset : fileOffset;
        if (!table.listed) r.offset = offsetFromFile;
        std::copy(file->bytes.begin(), file->bytes.end(), block.bytes.begin());
    } else {
        r.scale = kDefaultScale;
        if (r.offset < 1) r.offset = kDefaultOffset;
    }
    r.ok = true;
    return r;
}

}  // namespace waveform
