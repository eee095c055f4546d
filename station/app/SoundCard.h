// Whether the system has a sound card: the start-up check that warns
// "Cannot find audio card!" and goes on without one.
#pragma once

// True when ALSA reports at least one card.
bool HasSoundCard();
