// CMixer against a mixer in memory (volumes, selector, fallbacks, every open
// closed again) and against the real ALSA of a machine without a card.
#include <gtest/gtest.h>

#include <climits>

#include "FakeMixer.h"
#include "media/mixer/CMixer.h"
#include "platform/sound/mixer/AlsaMixer.h"

namespace {

using mixer::ControlType;
using mixer::LineType;
using mixertest::FakeCard;
using mixertest::FakeMixerSystem;

// The usual card: master and PCM with mute, a recording selector of four
// items over five source lines (the selector's own count is what counts).
struct Card {
    // Use copies this member into the fake system, so changes made to a Card after Use do not
    // reach the card that CMixer sees.
    FakeCard card;
    // These are the control ids returned by AddControl and AddSource. The tests index
    // card.controls with them and compare them with the ids CMixer reports.
    int masterVolume, masterMute, pcmVolume, pcmMute, playLineVolume;
    int mic, line, cd, mix, aux, selector;

    // Mux is the default selector type. MultipleSelectListIsPreferred passes Mixer instead to test
    // which control CMixer prefers.
    explicit Card(ControlType selectorType = ControlType::Mux) {
        card.product = "Fake Card";
        card.destinations[LineType::DstSpeakers] = {LineType::DstSpeakers, "Master", {}};
        masterVolume = card.AddControl(ControlType::Volume);
        masterMute = card.AddControl(ControlType::Mute);
        card.destinations[LineType::DstSpeakers].controls = {{ControlType::Volume, masterVolume},
                                                             {ControlType::Mute, masterMute}};
        // The true argument gives PCM a mute control as well. The call's result is kept as the
        // volume id, and the mute id is read back from the line just added.
        pcmVolume = card.AddSource(LineType::DstSpeakers, LineType::SrcWaveOut, "PCM", true);
        pcmMute = card.sources[LineType::DstSpeakers].back().controls[ControlType::Mute];
        playLineVolume = card.AddSource(LineType::DstSpeakers, LineType::SrcLine, "Line");

        card.destinations[LineType::DstWaveIn] = {LineType::DstWaveIn, "Capture", {}};
        // The selector has four items, but five lines are added below. Selecting is bounded by
        // these four items, while GetRecordSourceCount reports the five lines.
        selector = card.AddControl(selectorType, {"Mic", "Line", "CD", "Stereo Mix"});
        card.destinations[LineType::DstWaveIn].controls = {{selectorType, selector}};
        mic = card.AddSource(LineType::DstWaveIn, LineType::SrcMicrophone, "Mic");
        line = card.AddSource(LineType::DstWaveIn, LineType::SrcLine, "Line");
        cd = card.AddSource(LineType::DstWaveIn, LineType::SrcCompactDisc, "CD");
        // An undefined source type is the fallback line for both the wavein and the linein volumes
        // in VolumesWithFallbacksAndClampedPercent.
        mix = card.AddSource(LineType::DstWaveIn, LineType::SrcUndefined, "Stereo Mix");
        aux = card.AddSource(LineType::DstWaveIn, LineType::SrcAuxiliary, "Aux");
    }
};

class MixerTest : public ::testing::Test {
protected:
    // Every static CMixer call in a test goes to system_ until TearDown removes it again.
    void SetUp() override { CMixer::SetSystem(&system_); }
    void TearDown() override {
        CMixer::SetSystem(nullptr);
        // The fake counts opens and closes, so a CMixer call that leaves a mixer open fails
        // whichever test made it.
        EXPECT_EQ(system_.opened, system_.closed) << "every mixer opened is closed again";
    }
    // The returned reference points into system_.cards, and a later Use may move the elements.
    // Tests therefore keep only the latest reference and reach earlier cards through
    // system_.cards.
    FakeCard& Use(const Card& c) {
        system_.cards.push_back(c.card);
        return system_.cards.back();
    }
    // Flags returns every value of a control, one per selector item. Value below returns only the
    // first, which is the level of a volume or mute.
    static std::vector<std::int32_t> Flags(const FakeCard& card, int control) { return card.controls[control].values; }
    static std::int32_t Value(const FakeCard& card, int control) { return card.controls[control].values[0]; }

    FakeMixerSystem system_;
};

TEST_F(MixerTest, NamesAndProductOfEachMixer) {
    Card c;
    Use(c);
    Card second;
    second.card.product = "USB Headset";
    // The second card's selector is cut to one item with one flag, so its name list differs from
    // the first card's.
    second.card.controls[second.selector].texts = {"Headset Mic"};
    second.card.controls[second.selector].values = {0};
    Use(second);
    EXPECT_TRUE(CMixer::HasMixer());
    EXPECT_EQ(CMixer::GetMixerCount(), 2);
    EXPECT_EQ(CMixer::GetProductName(1), u"USB Headset");
    // Index 2 is past the two cards and gives an empty name, not an error.
    EXPECT_EQ(CMixer::GetProductName(2), u"");

    std::vector<WString> names{u"kept"};
    CMixer::GetRecordSourceNames(names);
    // The names are appended: the entry already in the vector stays in front.
    EXPECT_EQ(names, (std::vector<WString>{u"kept", u"Mic", u"Line", u"CD", u"Stereo Mix"}));
    names.clear();
    CMixer::GetRecordSourceNames(names, 1);
    EXPECT_EQ(names, std::vector<WString>{u"Headset Mic"});
    names.clear();
    // A mixer index with no card leaves the vector untouched.
    CMixer::GetRecordSourceNames(names, 7);
    EXPECT_TRUE(names.empty());
    // The count is five, from the five source lines, although the selector has only four items.
    EXPECT_EQ(CMixer::GetRecordSourceCount(0), 5);
    EXPECT_EQ(CMixer::GetRecordSelectControl(0), c.selector);
}

TEST_F(MixerTest, SelectingTakesTheSelectorsOwnItemCount) {
    Card c;
    FakeCard& card = Use(c);
    struct Case {
        unsigned index;
        std::vector<std::int32_t> flags;
    };
    // Any index from 4 upward, including UINT_MAX, lands on item 3, the last of the selector's
    // four items.
    const Case cases[] = {
        {0, {1, 0, 0, 0}}, {2, {0, 0, 1, 0}}, {3, {0, 0, 0, 1}},
        {4, {0, 0, 0, 1}},         // past the items (though within the five lines): the last item
        {UINT_MAX, {0, 0, 0, 1}},  // an empty combo box's -1: the last item
    };
    for (const Case& k : cases) {
        CMixer::SelectRecordSource(k.index);
        EXPECT_EQ(Flags(card, c.selector), k.flags) << k.index;
    }
    // There is one write per case, including both clamped ones.
    EXPECT_EQ(card.controls[c.selector].writes, 5);  // every write had the selector's item count
    CMixer::SelectRecordSourceOn(3, 0);              // no such mixer: nothing
    EXPECT_EQ(card.controls[c.selector].writes, 5);
}

TEST_F(MixerTest, MultipleSelectListIsPreferred) {
    // The card gets a multiple-select Mixer selector and also a Mux. CMixer reports and writes the
    // Mixer one, and the Mux keeps zero writes.
    Card c(ControlType::Mixer);
    const int mux = c.card.AddControl(ControlType::Mux, {"Only"});
    c.card.destinations[LineType::DstWaveIn].controls[ControlType::Mux] = mux;
    FakeCard& card = Use(c);
    EXPECT_EQ(CMixer::GetRecordSelectControl(0), c.selector);
    CMixer::SelectRecordSource(1);
    EXPECT_EQ(Flags(card, c.selector), (std::vector<std::int32_t>{0, 1, 0, 0}));
    EXPECT_EQ(card.controls[mux].writes, 0);
}

TEST_F(MixerTest, SourceOfEachKind) {
    Card c;
    // The wave-out line "Stereo Mix" is there only for WAVEIN's selection.
    c.card.sources[LineType::DstWaveIn][3].type = LineType::SrcWaveOut;
    FakeCard& card = Use(c);
    struct Case {
        int kind;
        int index;
    };
    // kMic, kLineIn, kCdAudio and kWaveIn map to items 0 to 3. Any other code, negative ones
    // included, maps to item 0.
    const Case cases[] = {
        {CMixer::kMic, 0}, {CMixer::kLineIn, 1}, {CMixer::kCdAudio, 2}, {CMixer::kWaveIn, 3},
        {0, 0}, {1, 0}, {9, 0}, {-3, 0},  // any other code stands for the microphone
    };
    for (const Case& k : cases) {
        // For each kind the index lookup and the select-by-type must agree on the same item.
        EXPECT_EQ(CMixer::GetRecordSourceIndex(k.kind), k.index) << k.kind;
        CMixer::SelectRecordSourceByType(k.kind);
        EXPECT_EQ(Flags(card, c.selector)[k.index], 1) << k.kind;
    }
}

TEST_F(MixerTest, SourceWithoutMatchingItemIsNotSelected) {
    Card c;
    // With no CD item, the index lookup for kCdAudio falls back to 0. Selecting by type then
    // changes nothing, so item 1, chosen just before, stays set.
    c.card.controls[c.selector].texts = {"Mic", "Line", "Video", "Phone"};  // no CD item
    FakeCard& card = Use(c);
    CMixer::SelectRecordSource(1);
    EXPECT_EQ(CMixer::GetRecordSourceIndex(CMixer::kCdAudio), 0);
    CMixer::SelectRecordSourceByType(CMixer::kCdAudio);
    EXPECT_EQ(Flags(card, c.selector), (std::vector<std::int32_t>{0, 1, 0, 0}));
}

TEST_F(MixerTest, VolumesWithFallbacksAndClampedPercent) {
    struct Case {
        const char* name;
        int kind;
        int percent;
        int Card::*control;
        int value;
        bool unmutes;
        std::vector<LineType> removed;  // source types removed from the recording destination first
    };
    // Each value is percent times 65535 over 100, rounded. For example, 50 gives 32767.5, which
    // becomes 32768, and 30 gives 19660.5, which becomes 19661. The linein rows show the fallback
    // order Line, then Aux, then the undefined line, each reached by removing the lines before it.
    const Case cases[] = {
        {"master", 0, 100, &Card::masterVolume, 65535, true, {}},
        {"wave", 1, 50, &Card::pcmVolume, 32768, true, {}},  // rounded to nearest
        {"mic", 2, 30, &Card::mic, 19661, false, {}},
        {"wavein: undefined", 3, 10, &Card::mix, 6554, false, {}},
        {"linein", 4, 1, &Card::line, 655, false, {}},
        {"linein: aux", 4, 1, &Card::aux, 655, false, {LineType::SrcLine}},
        {"linein: undefined", 4, 1, &Card::mix, 655, false, {LineType::SrcLine, LineType::SrcAuxiliary}},
        {"cd", 5, 150, &Card::cd, 65535, false, {}},   // above 100 %: full scale, never more
        {"mic below 0", 2, -20, &Card::mic, 0, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from a single fresh card, so the default mixer is always this one.
        system_.cards.clear();
        Card c;
        // Both mutes start on, so an unmute shows as 0.
        for (int id : {c.masterMute, c.pcmMute}) c.card.controls[id].values = {1};
        // Every volume starts at 7, so a write to the wrong control shows. playLineVolume is left
        // at 0, which shows that linein picks the recording Line and not the playback one.
        for (int id : {c.masterVolume, c.pcmVolume, c.mic, c.line, c.cd, c.mix, c.aux}) c.card.controls[id].values = {7};
        auto& sources = c.card.sources[LineType::DstWaveIn];
        for (LineType t : k.removed)
            std::erase_if(sources, [t](const mixertest::FakeLine& l) { return l.type == t; });
        FakeCard& card = Use(c);
        CMixer::SetVolume(k.kind, k.percent);
        for (int id : {c.masterVolume, c.pcmVolume, c.mic, c.line, c.cd, c.mix, c.aux, c.playLineVolume})
            EXPECT_EQ(Value(card, id), id == c.*k.control ? k.value : (id == c.playLineVolume ? 0 : 7)) << id;
        // Only the master and wave cases unmute, and they clear both the master and the PCM mute.
        EXPECT_EQ(Value(card, c.masterMute), k.unmutes ? 0 : 1);
        EXPECT_EQ(Value(card, c.pcmMute), k.unmutes ? 0 : 1);
    }
}

TEST_F(MixerTest, WaveInFallsBackToWaveOutAndMissingControlsChangeNothing) {
    Card c;
    // With the undefined line retyped as wave-out, kWaveIn still reaches it.
    c.card.sources[LineType::DstWaveIn][3].type = LineType::SrcWaveOut;
    FakeCard& card = Use(c);
    CMixer::SetVolume(CMixer::kWaveIn, 100);
    EXPECT_EQ(Value(card, c.mix), 65535);
    // Codes outside 0 to 5, here 6 and -1, write nothing.
    CMixer::SetVolume(6, 100);  // no such code
    CMixer::SetVolume(-1, 100);
    // With its controls cleared, the CD line has no volume, so the kCdAudio call below writes
    // nothing.
    card.sources[LineType::DstWaveIn][2].controls.clear();  // CD without a volume
    CMixer::SetVolume(CMixer::kCdAudio, 100);
    for (int id : {c.masterVolume, c.pcmVolume, c.mic, c.line, c.cd, c.aux}) EXPECT_EQ(Value(card, id), 0) << id;
}

TEST_F(MixerTest, NamedRecordLineVolume) {
    Card c;
    Use(c);
    Card second;
    FakeCard& card = Use(second);
    // The name matches "Stereo Mix" despite the different case. The 1 picks the second card.
    CMixer::SetRecordLineVolume(u"stereo MIX", 1, 100);
    EXPECT_EQ(Value(card, second.mix), 65535);
    // An unknown line name and a mixer index past the cards both leave every volume untouched.
    CMixer::SetRecordLineVolume(u"Phone", 1, 100);
    CMixer::SetRecordLineVolume(u"Mic", 5, 100);
    for (int id : {second.mic, second.line, second.cd, second.aux}) EXPECT_EQ(Value(card, id), 0);
    // The first card's line of the same name is not written.
    EXPECT_EQ(Value(system_.cards[0], c.mix), 0);
}

TEST_F(MixerTest, MixerThatCannotOpenOrHasNoRecordingSide) {
    Card c;
    // A card that fails to open still counts as present for HasMixer. Every read then gives an
    // empty or default answer.
    c.card.opens = false;
    Use(c);
    EXPECT_TRUE(CMixer::HasMixer());
    std::vector<WString> names;
    CMixer::GetRecordSourceNames(names, 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(CMixer::GetRecordSourceIndex(CMixer::kCdAudio), 0);
    EXPECT_EQ(CMixer::GetRecordSelectControl(0), -1);
    // This checks only that the call returns. TearDown's open/close balance still covers it.
    CMixer::SetVolume(0, 50);

    system_.cards.clear();
    Card playOnly;
    playOnly.card.destinations.erase(LineType::DstWaveIn);
    Use(playOnly);
    CMixer::GetRecordSourceNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(CMixer::GetRecordSourceCount(0), 0);
    CMixer::SelectRecordSource(0);
    const LineType mic = LineType::SrcMicrophone;
    // With the recording destination gone, there is no microphone line to search.
    EXPECT_EQ(CMixer::FindLineControl(0, LineType::DstWaveIn, &mic, ControlType::Volume), -1);
    // A null line pointer asks for the destination's own control, here the master volume.
    EXPECT_EQ(CMixer::FindLineControl(0, LineType::DstSpeakers, nullptr, ControlType::Volume), playOnly.masterVolume);
    // Control id -1 is the not-found result above. Passing it back must change nothing.
    CMixer::SetControlValue(0, -1, 5);
}

TEST_F(MixerTest, NameToCodeAndPercent) {
    struct Case {
        const char16_t* name;
        int code;
    };
    // Names match in any case. Unknown names and the empty string give 0, the master code.
    const Case cases[] = {{u"MasterVolume", 0}, {u"wavevolume", 1}, {u"Mic", 2}, {u"WAVEIN", 3},
                          {u"LineIn", 4},       {u"cdaudio", 5},    {u"Phone", 0}, {u"", 0}};
    for (const Case& k : cases) EXPECT_EQ(CMixer::LineNameToType(k.name), k.code) << ToUtf8(k.name);
    EXPECT_EQ(CMixer::PercentToValue(0), 0);
    EXPECT_EQ(CMixer::PercentToValue(1), 655);
    // 99 times 65535 over 100 is 64879.65, which rounds to 64880.
    EXPECT_EQ(CMixer::PercentToValue(99), 64880);
    EXPECT_EQ(CMixer::PercentToValue(100), 65535);
    EXPECT_EQ(CMixer::PercentToValue(1000), 65535);
    // INT_MIN clamps to 0, like any percent below zero.
    EXPECT_EQ(CMixer::PercentToValue(INT_MIN), 0);
}

TEST(AlsaMixerTest, ElementNamesToLineTypes) {
    struct Case {
        const char* name;
        LineType type;
    };
    const Case cases[] = {
        {"Mic", LineType::SrcMicrophone}, {"Front Mic", LineType::SrcMicrophone}, {"Internal Mic", LineType::SrcMicrophone},
        {"PCM", LineType::SrcWaveOut},    {"Wave", LineType::SrcWaveOut},         {"Line", LineType::SrcLine},
        {"Line In", LineType::SrcLine},   {"Aux", LineType::SrcAuxiliary},        {"CD", LineType::SrcCompactDisc},
        {"Stereo Mix", LineType::SrcUndefined}, {"Capture", LineType::SrcUndefined},
    };
    for (const Case& c : cases) EXPECT_EQ(mixer::LineTypeFromName(c.name), c.type) << c.name;
}

// Real ALSA: on a machine without a sound card every operation is quiet.
TEST(AlsaMixerTest, NoCardPathIsQuiet) {
    // This test only means something with no device present, so it skips on machines with a sound
    // card.
    if (mixer::AlsaMixers().DeviceCount() > 0) GTEST_SKIP() << "this machine has a sound card";
    // Clearing any installed system leaves CMixer on its default one.
    CMixer::SetSystem(nullptr);
    EXPECT_FALSE(CMixer::HasMixer());
    EXPECT_EQ(CMixer::GetMixerCount(), 0);
    EXPECT_EQ(CMixer::GetProductName(0), u"");
    // With no device, opening index 0 gives a null mixer.
    EXPECT_EQ(mixer::AlsaMixers().Open(0), nullptr);
    std::vector<WString> names;
    CMixer::GetRecordSourceNames(names);
    CMixer::GetRecordSourceNames(names, 0);
    EXPECT_TRUE(names.empty());
    CMixer::SelectRecordSource(0);
    CMixer::SelectRecordSourceOn(1, 2);
    CMixer::SelectRecordSourceByType(CMixer::kMic);
    EXPECT_EQ(CMixer::GetRecordSourceIndex(CMixer::kLineIn), 0);
    // This covers every valid volume code once, 0 through 5.
    for (int kind = 0; kind <= 5; ++kind) CMixer::SetVolume(kind, 50);
    CMixer::SetRecordLineVolume(u"Mic", 0, 50);
    CMixer::UnmuteMasterAndWave();
    EXPECT_EQ(CMixer::GetRecordSelectControl(0), -1);
    EXPECT_EQ(CMixer::GetRecordSourceCount(0), 0);
}

}  // namespace
