// CMixer: the program's thin layer over the sound card mixers. It tells
// whether the machine has a mixer, lists and selects recording sources,
// finds the source of a kind (microphone, wave, line-in, CD) and sets the
// volumes of the master output, the wave output and the recording sources.
// It keeps no state: every operation opens the mixer it works on and closes
// it again before it returns. All operations are synchronous and may run on
// any thread. Without a card every operation quietly does nothing.
//
// Source-kind codes (LineNameToType turns the names into codes):
//   0 "MasterVolume"  playback destination's own volume (master and wave unmuted first)
//   1 "WaveVolume"    playback destination's wave-out source (master and wave unmuted first)
//   2 "MIC"           recording source: microphone
//   3 "WAVEIN"        recording source: undefined, else wave-out (selection: wave-out)
//   4 "LINEIN"        recording source: line-in, else auxiliary, else undefined (selection: line-in)
//   5 "CDAUDIO"       recording source: compact disc
#pragma once
#include <vector>

#include "platform/base/Text.h"
#include "platform/sound/mixer/MixerBackend.h"

class CMixer {
public:
    enum SourceKind { kMasterVolume = 0, kWaveVolume = 1, kMic = 2, kWaveIn = 3, kLineIn = 4, kCdAudio = 5 };

    CMixer() = delete;

    // True when at least one mixer exists.
    static bool HasMixer();
    static int GetMixerCount();
    // The product name of a mixer's card; empty when unknown.
    static WString GetProductName(int mixer);

    // Appends the names of the recording-source selector's items, in item
    // order; nothing when the mixer has no recording destination or selector.
    // The form with a mixer number writes the trace "(%02d)%s" per item.
    static void GetRecordSourceNames(std::vector<WString>& names);
    static void GetRecordSourceNames(std::vector<WString>& names, int mixer);

    // Selects one item of the recording-source selector (mixer 0, or the given
    // mixer). An index past the end, or a negative one taken as unsigned (an
    // empty combo box's -1), selects the last item.
    static void SelectRecordSource(unsigned index);
    static void SelectRecordSourceOn(int mixer, unsigned index);

    // Selector item of a source kind on mixer 0 (codes other than 2 to 5
    // count as 2); 0 when it cannot be found.
    static int GetRecordSourceIndex(int kind);
    // Selects the item of a source kind on mixer 0; nothing when not found.
    static void SelectRecordSourceByType(int kind);

    // Sets the volume named by the code (table above) on mixer 0 to a
    // percentage of full scale (clamped to 0..100); codes above 5 do nothing.
    static void SetVolume(int kind, int percent);
    // Sets the volume of the recording source line with that name (no regard
    // to case) on the given mixer; nothing when no line has that name.
    static void SetRecordLineVolume(WStringView lineName, int mixer, int percent);

    // "MasterVolume", "WaveVolume", "MIC", "WAVEIN", "LINEIN", "CDAUDIO" (no
    // regard to case) to 0..5; 0 for any other name.
    static int LineNameToType(WStringView name);

    // The control of a destination line (source null) or of one of its source
    // lines of that type; -1 when something is missing or a query fails.
    static int FindLineControl(int mixer, mixer::LineType destination, const mixer::LineType* source,
                               mixer::ControlType control);
    // Reads the control's value, replaces it with value and writes it back;
    // nothing for a negative id.
    static void SetControlValue(int mixer, int controlId, int value);
    static void UnmuteMasterAndWave();
    // The recording-source selector (multiple-select first, then single-select); -1 when none.
    static int GetRecordSelectControl(int mixer);
    // Source lines of the recording destination, 0 when there is none.
    static int GetRecordSourceCount(int mixer);

    // Percent (clamped to 0..100) to a fader value 0..65535, rounded to nearest.
    static int PercentToValue(int percent);

    // The mixers to work on; null restores ALSA. For tests.
    static void SetSystem(mixer::IMixerSystem* system);
};
