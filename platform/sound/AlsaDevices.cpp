/*
 * Lists the ALSA PCM devices for one direction. "default" comes first when it opens. After it
 * comes one plughw:card,device entry for each device of each card that supports the direction,
 * named "card: device".
 */
#include "platform/sound/AlsaDevices.h"

#include <cstdlib>

namespace sound {

std::vector<AlsaDevice> ListAlsaDevices(PcmDirection direction) {
    std::vector<AlsaDevice> out;
    if (AlsaPcm::CanOpen("default", direction)) out.push_back({"default", kDefaultDeviceName});
    const auto stream = direction == PcmDirection::Playback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        char* cardName = nullptr;
        // snd_card_next has already moved card forward, so skipping here goes on to the next card.
        if (snd_card_get_name(card, &cardName) < 0) continue;
        const std::string cardText = cardName;
        // snd_card_get_name returns a malloc'd string, so it is copied into cardText and then
        // freed.
        free(cardName);
        snd_ctl_t* ctl = nullptr;
        const std::string ctlName = "hw:" + std::to_string(card);
        if (snd_ctl_open(&ctl, ctlName.c_str(), 0) < 0) continue;
        int device = -1;
        while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
            snd_pcm_info_t* info = nullptr;
            snd_pcm_info_alloca(&info);
            snd_pcm_info_set_device(info, static_cast<unsigned>(device));
            snd_pcm_info_set_subdevice(info, 0);
            snd_pcm_info_set_stream(info, stream);
            // The info query fails for a device with no stream in this direction, so that device
            // is left out.
            if (snd_ctl_pcm_info(ctl, info) < 0) continue;  // no such direction
            // plughw is used rather than hw, so ALSA converts any format or rate the hardware
            // lacks.
            out.push_back({"plughw:" + std::to_string(card) + "," + std::to_string(device),
                           cardText + ": " + snd_pcm_info_get_name(info)});
        }
        snd_ctl_close(ctl);
    }
    return out;
}

}  // namespace sound
