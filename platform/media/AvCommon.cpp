/*
 * Turns FFmpeg error codes into text, and sets FFmpeg's log level once per process from the
 * LX_DEBUG environment variable.
 */
#include "platform/media/AvCommon.h"

#include <cstdlib>
#include <mutex>

namespace avm {

std::string ErrorText(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return text;
}

void InitFfmpegLogging() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* debug = std::getenv("LX_DEBUG");
        av_log_set_level(debug && *debug ? AV_LOG_WARNING : AV_LOG_QUIET);
    });
}

}  // namespace avm
