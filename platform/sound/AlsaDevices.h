// The ALSA PCM devices a user would pick: "default" when the configuration
// gives one that opens, then every PCM device of every card, by name.
#pragma once
#include <string>
#include <vector>

#include "platform/sound/AlsaPcm.h"

namespace sound {

struct AlsaDevice {
    std::string id;    // ALSA device name: "default", "plughw:1,0"
    std::string name;  // "Default audio device", "USB Headset: USB Audio"
};

std::vector<AlsaDevice> ListAlsaDevices(PcmDirection direction);

// Friendly name of the "default" entry.
inline constexpr const char* kDefaultDeviceName = "Default audio device";

}  // namespace sound
