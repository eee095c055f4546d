// A talk engine that offers only three of the eight entries, for the test of
// a library with entries missing. It records its calls as the stand-in does.
#include "outside/common/OutsideLog.h"

LX_OUTSIDE_EXPORT bool AudioStart() {
    outside::LogCall("partial", "AudioStart");
    return true;
}

LX_OUTSIDE_EXPORT bool AudioClose() {
    outside::LogCall("partial", "AudioClose");
    return true;
}

LX_OUTSIDE_EXPORT bool AudioCreate_ListenFrom(const char*, int) {
    outside::LogCall("partial", "AudioCreate_ListenFrom");
    return true;
}
