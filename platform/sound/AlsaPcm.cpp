/*
 * Wraps an ALSA PCM handle opened non-blocking, so each transfer either moves frames at once,
 * waits a bounded time on the device, or returns. Open maps a WAVEFORMATEX to an ALSA format,
 * negotiates buffer and period sizes and records what the device granted. Write and Read then move
 * whole frames, calling Recover once on an error before giving up. Playback progress is frames
 * written minus the device's reported delay, and Drop resets that count along with the device.
 */
#include "platform/sound/AlsaPcm.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/base/DebugLog.h"

namespace sound {

// Only 32-bit float and 8/16/24/32-bit integer PCM map; 8-bit PCM is unsigned and 24-bit is packed
// three bytes per sample, as in WAVEFORMATEX data.
snd_pcm_format_t AlsaFormatOf(const WAVEFORMATEX& wfx) {
    if (wfx.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && wfx.wBitsPerSample == 32) return SND_PCM_FORMAT_FLOAT_LE;
    if (wfx.wFormatTag != WAVE_FORMAT_PCM) return SND_PCM_FORMAT_UNKNOWN;
    switch (wfx.wBitsPerSample) {
        case 8: return SND_PCM_FORMAT_U8;
        case 16: return SND_PCM_FORMAT_S16_LE;
        case 24: return SND_PCM_FORMAT_S24_3LE;
        case 32: return SND_PCM_FORMAT_S32_LE;
        default: return SND_PCM_FORMAT_UNKNOWN;
    }
}

namespace {

// ALSA's own complaints (a missing card, an unknown PCM) go to the debug log, not stderr.
void AlsaErrorToLog(const char* file, int line, const char* function, int, const char* format, ...) {
    if (!DebugEnabled("sound")) return;
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugLogf("sound", "alsa %s:%d (%s) %s", file, line, function, text);
}

void QuietAlsa() {
    static std::once_flag once;
    // call_once installs the handler a single time per process even when several threads open
    // devices together; each open calls this first so ALSA's messages during snd_pcm_open already
    // reach the log.
    std::call_once(once, [] { snd_lib_error_set_handler(AlsaErrorToLog); });
}

// The busy text is a fixed string because the capture pin compares it with "device busy" to choose
// its error code.
std::string OpenErrorText(int err) {
    if (err == -EBUSY) return "device busy";
    if (err == -ENOENT || err == -ENODEV) return "no such device";
    return snd_strerror(err);
}

}  // namespace

AlsaPcm::~AlsaPcm() {
    if (pcm_) {
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }
}

bool AlsaPcm::CanOpen(const std::string& device, PcmDirection direction) {
    QuietAlsa();
    snd_pcm_t* pcm = nullptr;
    const auto stream = direction == PcmDirection::Playback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    // Opened non-blocking so a device held elsewhere fails at once instead of waiting; the handle
    // is closed again straight away.
    if (snd_pcm_open(&pcm, device.c_str(), stream, SND_PCM_NONBLOCK) < 0) return false;
    snd_pcm_close(pcm);
    return true;
}

std::unique_ptr<AlsaPcm> AlsaPcm::Open(const std::string& device, PcmDirection direction, const WAVEFORMATEX& wfx,
                                       unsigned long bufferFrames, unsigned long periodFrames, std::string* error) {
    QuietAlsa();
    std::string scratch;
    std::string& err = error ? *error : scratch;
    const snd_pcm_format_t format = AlsaFormatOf(wfx);
    if (format == SND_PCM_FORMAT_UNKNOWN || wfx.nChannels == 0 || wfx.nSamplesPerSec == 0 || wfx.nBlockAlign == 0) {
        err = "format not supported";
        return nullptr;
    }
    std::unique_ptr<AlsaPcm> p(new AlsaPcm);
    p->direction_ = direction;
    const auto stream = direction == PcmDirection::Playback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    // From here on, returning nullptr destroys p, whose destructor drops and closes the handle, so
    // the failure paths need no cleanup of their own.
    int rc = snd_pcm_open(&p->pcm_, device.c_str(), stream, SND_PCM_NONBLOCK);
    if (rc < 0) {
        p->pcm_ = nullptr;
        err = OpenErrorText(rc);
        return nullptr;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned rate = wfx.nSamplesPerSec;
    // The ring is at least 64 frames and the period between 16 frames and half the ring, so two
    // periods always fit; bufferFrames 30 and periodFrames 100 become 64 and 32.
    snd_pcm_uframes_t buffer = std::max<unsigned long>(bufferFrames, 64);
    snd_pcm_uframes_t period = std::clamp<unsigned long>(periodFrames, 16, buffer / 2);
    // Each step runs only if the one before succeeded, and rc keeps the first failing code for the
    // message; the rate must match exactly, while buffer and period take the nearest size the
    // device allows.
    if ((rc = snd_pcm_hw_params_any(p->pcm_, hw)) < 0 ||
        (rc = snd_pcm_hw_params_set_access(p->pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (rc = snd_pcm_hw_params_set_format(p->pcm_, hw, format)) < 0 ||
        (rc = snd_pcm_hw_params_set_channels(p->pcm_, hw, wfx.nChannels)) < 0 ||
        (rc = snd_pcm_hw_params_set_rate(p->pcm_, hw, rate, 0)) < 0 ||
        (rc = snd_pcm_hw_params_set_buffer_size_near(p->pcm_, hw, &buffer)) < 0 ||
        (rc = snd_pcm_hw_params_set_period_size_near(p->pcm_, hw, &period, nullptr)) < 0 ||
        (rc = snd_pcm_hw_params(p->pcm_, hw)) < 0) {
        err = std::string("format not accepted: ") + snd_strerror(rc);
        return nullptr;
    }
    // The granted sizes are read back from the installed parameters, since they can differ from
    // what was asked.
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(p->pcm_, sw);
    // Playback starts once a period is queued; capture with Start or the first read.
    snd_pcm_sw_params_set_start_threshold(p->pcm_, sw, direction == PcmDirection::Playback ? period : 1);
    snd_pcm_sw_params_set_avail_min(p->pcm_, sw, period);
    snd_pcm_sw_params(p->pcm_, sw);
    if ((rc = snd_pcm_prepare(p->pcm_)) < 0) {
        err = snd_strerror(rc);
        return nullptr;
    }
    p->bufferFrames_ = buffer;
    p->periodFrames_ = period;
    p->frameBytes_ = wfx.nBlockAlign;
    p->rate_ = rate;
    DebugLogf("sound", "opened %s for %s: %u Hz, buffer %lu, period %lu", device.c_str(),
              direction == PcmDirection::Playback ? "playback" : "capture", rate, p->bufferFrames_, p->periodFrames_);
    return p;
}

bool AlsaPcm::Recover(int err) {
    DebugLogf("sound", "recovering from %s", snd_strerror(err));
    return snd_pcm_recover(pcm_, err, 1) >= 0;
}

long AlsaPcm::Write(std::span<const std::uint8_t> bytes, int timeoutMs) {
    const snd_pcm_uframes_t frames = bytes.size() / frameBytes_;
    if (frames == 0) return 0;
    snd_pcm_sframes_t n = snd_pcm_writei(pcm_, bytes.data(), frames);
    // The handle is non-blocking, so EAGAIN means no room yet: wait up to timeoutMs and try
    // exactly once more.
    if (n == -EAGAIN) {
        if (timeoutMs <= 0) return 0;
        snd_pcm_wait(pcm_, timeoutMs);
        n = snd_pcm_writei(pcm_, bytes.data(), frames);
        if (n == -EAGAIN) return 0;
    }
    // Other errors, such as an underrun, go through Recover and one retry; a second failure
    // returns -1.
    if (n < 0) {
        if (!Recover(static_cast<int>(n))) return -1;
        n = snd_pcm_writei(pcm_, bytes.data(), frames);
        if (n == -EAGAIN) return 0;
        if (n < 0) return -1;
    }
    written_ += static_cast<std::uint64_t>(n);
    return static_cast<long>(n) * frameBytes_;
}

long AlsaPcm::Read(std::span<std::uint8_t> bytes, int timeoutMs) {
    const snd_pcm_uframes_t frames = bytes.size() / frameBytes_;
    if (frames == 0) return 0;
    snd_pcm_sframes_t n = snd_pcm_readi(pcm_, bytes.data(), frames);
    if (n == -EAGAIN) {
        snd_pcm_wait(pcm_, timeoutMs);
        n = snd_pcm_readi(pcm_, bytes.data(), frames);
        if (n == -EAGAIN) return 0;
    }
    if (n < 0) {
        if (!Recover(static_cast<int>(n))) return -1;
        return 0;
    }
    return static_cast<long>(n) * frameBytes_;
}

long AlsaPcm::QueuedFrames() {
    snd_pcm_sframes_t delay = 0;
    // A failed query or a negative delay counts as nothing queued; capping at written_ keeps
    // PlayedFrames from going below zero, so 1000 frames written with a delay of 1200 give 1000
    // queued and 0 played.
    if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) return 0;
    return static_cast<long>(std::min<std::uint64_t>(static_cast<std::uint64_t>(delay), written_));
}

std::uint64_t AlsaPcm::PlayedFrames() {
    const std::uint64_t played = written_ - static_cast<std::uint64_t>(QueuedFrames());
    // The cursor never goes back, whatever the device reports.
    maxPlayed_ = std::max(maxPlayed_, played);
    return maxPlayed_;
}

bool AlsaPcm::Start() {
    // Only a prepared stream is started; any other state, a running one included, returns true
    // without a call.
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED) return true;
    return snd_pcm_start(pcm_) >= 0;
}

void AlsaPcm::Drop() {
    // Prepare follows the drop so the stream accepts writes again, and both counters restart at
    // zero so the cursors count from here.
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
    written_ = 0;
    maxPlayed_ = 0;
}

}  // namespace sound
