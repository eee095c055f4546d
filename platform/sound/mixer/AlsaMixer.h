// The mixers of the ALSA sound cards ("hw:N" for card N), mapped onto the
// program's mixer model:
// - playback destination: the "Master" element (else the first element with a
//   playback volume); its sources are the other playback elements;
// - recording destination: when the card has a capture source selector (an
//   enumerated capture element such as "Capture Source" or "Input Source"),
//   its items are the source lines and it is the single-select selector;
//   otherwise the elements with a capture switch are the source lines and
//   their switches together form the multiple-select selector. A source line's
//   volume is the capture volume of the element of the same name.
// Line types come from the names ("Mic", "PCM"/"Wave", "Line", "Aux", "CD").
// Without a card the device count is 0 and nothing opens.
#pragma once
#include <string_view>

#include "platform/sound/mixer/MixerBackend.h"

namespace mixer {

// The line type an element or selector item of that name stands for.
LineType LineTypeFromName(std::string_view name);

class AlsaMixerSystem final : public IMixerSystem {
public:
    int DeviceCount() override;
    std::unique_ptr<IMixerDevice> Open(int device) override;
    std::string ProductName(int device) override;
};

// The process's ALSA mixer system.
IMixerSystem& AlsaMixers();

}  // namespace mixer
