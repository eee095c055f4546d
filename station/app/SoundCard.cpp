/*
 * Asks ALSA for the card after index -1; with no card the index stays -1.
 */
#include "station/app/SoundCard.h"

#include <alsa/asoundlib.h>

bool HasSoundCard() {
    int card = -1;
    return snd_card_next(&card) == 0 && card >= 0;
}
