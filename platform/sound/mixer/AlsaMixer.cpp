/*
 * Maps one ALSA card's simple mixer elements onto destination lines, source lines and numbered
 * controls. Load opens and loads the card's mixer, then Build walks the active elements once: a
 * master playback element becomes the speakers destination with every other playback-volume
 * element as its source, and the recording side becomes a wave-in destination driven by an
 * enumerated capture selector if there is one, else by capture switches. Lines and controls live
 * in vectors indexed by their ids, and lineControls_ finds a control from a line and control type.
 * GetValues and SetValues convert between ALSA ranges and a 0 to 65535 fader scale or one flag per
 * item.
 */
#include "platform/sound/mixer/AlsaMixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <cctype>
#include <string>

namespace mixer {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Indexes of the cards ALSA knows, in order.
std::vector<int> Cards() {
    std::vector<int> cards;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) cards.push_back(card);
    return cards;
}

// Picks how a control reads and writes its ALSA elements.
enum class Kind { PlaybackVolume, PlaybackSwitch, CaptureVolume, CaptureEnum, CaptureSwitches };

struct ControlImpl {
    Control control;
    Kind kind;
    std::vector<snd_mixer_elem_t*> elems;  // one, or the capture switches in item order
};

// A line's id is its index in lines_.
struct LineImpl {
    Line line;
    snd_mixer_elem_t* elem = nullptr;      // playback lines, capture switch lines
    snd_mixer_elem_t* volumeElem = nullptr;  // capture volume of a recording source
    std::vector<int> sources;              // destinations: line ids
};

// Maps v in min..max to 0..65535, rounded: with 0..31, v 16 gives (1048560 + 15) / 31 = 33825; an
// empty range gives 0.
std::int32_t ToFader(long v, long min, long max) {
    if (max <= min) return 0;
    return static_cast<std::int32_t>(((v - min) * 65535 + (max - min) / 2) / (max - min));
}
// Clamps, then rounds back: 33825 with 0..31 gives (1048575 + 32767) / 65535 = 16, the value it
// came from.
long FromFader(std::int32_t v, long min, long max) {
    // long long keeps f times the range from overflowing.
    const long long f = std::clamp<std::int32_t>(v, 0, 65535);
    return min + static_cast<long>((f * (max - min) + 32767) / 65535);
}

class AlsaMixerDevice final : public IMixerDevice {
public:
    ~AlsaMixerDevice() override {
        if (handle_) snd_mixer_close(handle_);
    }

    bool Load(int card) {
        // A failure after the open leaves handle_ set, so the destructor closes it.
        if (snd_mixer_open(&handle_, 0) < 0) return false;
        // "hw:N" names the card's own mixer.
        const std::string name = "hw:" + std::to_string(card);
        if (snd_mixer_attach(handle_, name.c_str()) < 0 || snd_mixer_selem_register(handle_, nullptr, nullptr) < 0 ||
            snd_mixer_load(handle_) < 0)
            return false;
        Build();
        return true;
    }

    std::optional<Line> Destination(LineType type) override {
        for (const LineImpl& l : lines_) {
            // Only the speakers and wave-in types are looked for; the first line of that type is
            // returned.
            if (l.line.type == type && (type == LineType::DstSpeakers || type == LineType::DstWaveIn)) return l.line;
        }
        return std::nullopt;
    }

    std::optional<Line> Source(const Line& destination, std::uint32_t index) override {
        const LineImpl* d = LineOf(destination.id);
        // An index past the destination's sources yields nothing.
        if (!d || index >= d->sources.size()) return std::nullopt;
        return lines_[d->sources[index]].line;
    }

    std::optional<Control> FindControl(const Line& line, ControlType type) override {
        const auto it = lineControls_.find(Key(line.id, type));
        if (it == lineControls_.end()) return std::nullopt;
        return controls_[it->second].control;
    }

    std::optional<Control> ControlById(int id) override {
        // Control ids are indexes into controls_.
        if (id < 0 || id >= static_cast<int>(controls_.size())) return std::nullopt;
        return controls_[id].control;
    }

    std::optional<std::vector<std::string>> ListTexts(const Control& control) override {
        const ControlImpl* c = ImplOf(control);
        if (!c) return std::nullopt;
        std::vector<std::string> names;
        // Selector items are named by ALSA's item names and switch items by their elements' names;
        // other kinds have no texts.
        if (c->kind == Kind::CaptureEnum) {
            for (std::uint32_t i = 0; i < c->control.items; ++i) {
                // Zeroed so the text is terminated even if ALSA writes nothing.
                char text[64] = {};
                if (snd_mixer_selem_get_enum_item_name(c->elems[0], i, sizeof text, text) < 0) return std::nullopt;
                names.emplace_back(text);
            }
        } else if (c->kind == Kind::CaptureSwitches) {
            for (snd_mixer_elem_t* e : c->elems) names.emplace_back(snd_mixer_selem_get_name(e));
        } else {
            return std::nullopt;
        }
        return names;
    }

    std::optional<std::vector<std::int32_t>> GetValues(const Control& control) override {
        const ControlImpl* c = ImplOf(control);
        if (!c) return std::nullopt;
        snd_mixer_elem_t* e = c->elems.empty() ? nullptr : c->elems[0];
        // Reads come from the front-left channel only, while writes below set every channel.
        const auto ch = SND_MIXER_SCHN_FRONT_LEFT;
        switch (c->kind) {
        case Kind::PlaybackVolume: {
            long v = 0, min = 0, max = 0;
            if (snd_mixer_selem_get_playback_volume_range(e, &min, &max) < 0 ||
                snd_mixer_selem_get_playback_volume(e, ch, &v) < 0)
                return std::nullopt;
            return std::vector<std::int32_t>{ToFader(v, min, max)};
        }
        case Kind::CaptureVolume: {
            long v = 0, min = 0, max = 0;
            if (snd_mixer_selem_get_capture_volume_range(e, &min, &max) < 0 ||
                snd_mixer_selem_get_capture_volume(e, ch, &v) < 0)
                return std::nullopt;
            return std::vector<std::int32_t>{ToFader(v, min, max)};
        }
        case Kind::PlaybackSwitch: {
            int on = 0;
            if (snd_mixer_selem_get_playback_switch(e, ch, &on) < 0) return std::nullopt;
            // Mute reads 1 when the ALSA switch is off.
            return std::vector<std::int32_t>{on ? 0 : 1};  // mute is the switch turned off
        }
        case Kind::CaptureEnum: {
            unsigned item = 0;
            if (snd_mixer_selem_get_enum_item(e, SND_MIXER_SCHN_MONO, &item) < 0) return std::nullopt;
            // One flag per item with only the selected one set: item 2 of 4 gives {0,0,1,0}.
            std::vector<std::int32_t> flags(c->control.items, 0);
            if (item < flags.size()) flags[item] = 1;
            return flags;
        }
        case Kind::CaptureSwitches: {
            std::vector<std::int32_t> flags;
            for (snd_mixer_elem_t* s : c->elems) {
                int on = 0;
                if (snd_mixer_selem_get_capture_switch(s, ch, &on) < 0) return std::nullopt;
                flags.push_back(on ? 1 : 0);
            }
            return flags;
        }
        }
        return std::nullopt;
    }

    bool SetValues(const Control& control, std::span<const std::int32_t> values) override {
        const ControlImpl* c = ImplOf(control);
        // An empty value list is refused.
        if (!c || values.empty()) return false;
        snd_mixer_elem_t* e = c->elems.empty() ? nullptr : c->elems[0];
        switch (c->kind) {
        case Kind::PlaybackVolume: {
            long min = 0, max = 0;
            return snd_mixer_selem_get_playback_volume_range(e, &min, &max) >= 0 &&
                   snd_mixer_selem_set_playback_volume_all(e, FromFader(values[0], min, max)) >= 0;
        }
        case Kind::CaptureVolume: {
            long min = 0, max = 0;
            return snd_mixer_selem_get_capture_volume_range(e, &min, &max) >= 0 &&
                   snd_mixer_selem_set_capture_volume_all(e, FromFader(values[0], min, max)) >= 0;
        }
        case Kind::PlaybackSwitch:
            // A nonzero value means mute, so the switch is turned off.
            return snd_mixer_selem_set_playback_switch_all(e, values[0] ? 0 : 1) >= 0;
        case Kind::CaptureEnum: {
            // The first 1 picks the item: {0,1,0} selects item 1; no 1, or more values than items,
            // is refused.
            const auto it = std::find(values.begin(), values.end(), 1);
            if (it == values.end() || values.size() > c->control.items) return false;
            const auto item = static_cast<unsigned>(it - values.begin());
            return snd_mixer_selem_set_enum_item(e, SND_MIXER_SCHN_MONO, item) >= 0;
        }
        case Kind::CaptureSwitches: {
            // Fewer values than switches sets only the first ones; more are refused; the loop
            // stops at the first ALSA failure.
            bool ok = values.size() <= c->elems.size();
            for (std::size_t i = 0; ok && i < values.size(); ++i)
                ok = snd_mixer_selem_set_capture_switch_all(c->elems[i], values[i] ? 1 : 0) >= 0;
            return ok;
        }
        }
        return false;
    }

private:
    static long Key(int line, ControlType type) { return line * 8L + static_cast<long>(type); }

    const LineImpl* LineOf(int id) const {
        return id >= 0 && id < static_cast<int>(lines_.size()) ? &lines_[id] : nullptr;
    }
    const ControlImpl* ImplOf(const Control& control) const {
        return control.id >= 0 && control.id < static_cast<int>(controls_.size()) ? &controls_[control.id] : nullptr;
    }

    int AddLine(LineType type, std::string name) {
        LineImpl l;
        l.line.id = static_cast<int>(lines_.size());
        l.line.type = type;
        l.line.name = std::move(name);
        lines_.push_back(std::move(l));
        return static_cast<int>(lines_.size()) - 1;
    }
    void AddControl(int line, ControlType type, Kind kind, std::vector<snd_mixer_elem_t*> elems, std::uint32_t items = 0) {
        ControlImpl c;
        c.control.id = static_cast<int>(controls_.size());
        c.control.type = type;
        c.control.items = items;
        c.kind = kind;
        c.elems = std::move(elems);
        // A second control of the same type on a line takes the map entry, though ControlById
        // still reaches both.
        lineControls_[Key(line, type)] = c.control.id;
        controls_.push_back(std::move(c));
    }

    void Build() {
        std::vector<snd_mixer_elem_t*> elems;
        // Inactive elements are left out of every line and control.
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle_); e; e = snd_mixer_elem_next(e)) {
            if (snd_mixer_selem_is_active(e)) elems.push_back(e);
        }
        const auto name = [](snd_mixer_elem_t* e) { return std::string(snd_mixer_selem_get_name(e)); };

        // Playback.
        snd_mixer_elem_t* master = nullptr;
        for (snd_mixer_elem_t* e : elems) {
            // A case-insensitive "master" with playback volume is preferred, the last such element
            // winning.
            if (Lower(name(e)) == "master" && snd_mixer_selem_has_playback_volume(e)) master = e;
        }
        for (snd_mixer_elem_t* e : elems) {
            // Failing that, the first element with playback volume serves as master.
            if (!master && snd_mixer_selem_has_playback_volume(e)) master = e;
        }
        if (master) {
            const int dst = AddLine(LineType::DstSpeakers, name(master));
            AddPlaybackControls(dst, master);
            for (snd_mixer_elem_t* e : elems) {
                if (e == master || !snd_mixer_selem_has_playback_volume(e)) continue;
                // A source's line type comes from its element's name.
                const int src = AddLine(LineTypeFromName(name(e)), name(e));
                lines_[src].elem = e;
                AddPlaybackControls(src, e);
                lines_[dst].sources.push_back(src);
            }
            // The destination's connections equal its source count.
            lines_[dst].line.connections = static_cast<std::uint32_t>(lines_[dst].sources.size());
        }

        // Recording.
        snd_mixer_elem_t* selector = nullptr;
        for (snd_mixer_elem_t* e : elems) {
            // The first enumerated capture element becomes the selector.
            if (!selector && snd_mixer_selem_is_enumerated(e) && snd_mixer_selem_is_enum_capture(e)) selector = e;
        }
        const auto captureVolumeOf = [&](const std::string& n) -> snd_mixer_elem_t* {
            for (snd_mixer_elem_t* e : elems) {
                // A recording source's volume is the capture-volume element with the same name,
                // ignoring case.
                if (Lower(name(e)) == Lower(n) && snd_mixer_selem_has_capture_volume(e)) return e;
            }
            return nullptr;
        };
        if (selector) {
            const int count = snd_mixer_selem_get_enum_items(selector);
            // A selector without items gives no recording destination.
            if (count <= 0) return;
            const int dst = AddLine(LineType::DstWaveIn, name(selector));
            AddControl(dst, ControlType::Mux, Kind::CaptureEnum, {selector}, static_cast<std::uint32_t>(count));
            for (int i = 0; i < count; ++i) {
                char text[64] = {};
                // An item whose name cannot be read gets no source line.
                if (snd_mixer_selem_get_enum_item_name(selector, static_cast<unsigned>(i), sizeof text, text) < 0) continue;
                const int src = AddLine(LineTypeFromName(text), text);
                if (snd_mixer_elem_t* v = captureVolumeOf(text)) AddControl(src, ControlType::Volume, Kind::CaptureVolume, {v});
                lines_[dst].sources.push_back(src);
            }
            lines_[dst].line.connections = static_cast<std::uint32_t>(lines_[dst].sources.size());
            // With a selector present, capture switches are not looked at.
            return;
        }
        std::vector<snd_mixer_elem_t*> switches;
        for (snd_mixer_elem_t* e : elems) {
            // Switch elements named "capture" in any case are left out.
            if (snd_mixer_selem_has_capture_switch(e) && Lower(name(e)) != "capture") switches.push_back(e);
        }
        if (switches.empty()) return;
        const int dst = AddLine(LineType::DstWaveIn, "Capture");
        // One Mixer control covers all switches, its items in the same order as the source lines.
        AddControl(dst, ControlType::Mixer, Kind::CaptureSwitches, switches, static_cast<std::uint32_t>(switches.size()));
        for (snd_mixer_elem_t* e : switches) {
            const int src = AddLine(LineTypeFromName(name(e)), name(e));
            lines_[src].elem = e;
            if (snd_mixer_selem_has_capture_volume(e)) AddControl(src, ControlType::Volume, Kind::CaptureVolume, {e});
            lines_[dst].sources.push_back(src);
        }
        lines_[dst].line.connections = static_cast<std::uint32_t>(lines_[dst].sources.size());
    }

    void AddPlaybackControls(int line, snd_mixer_elem_t* e) {
        AddControl(line, ControlType::Volume, Kind::PlaybackVolume, {e});
        // A Mute control is added only when the element has a playback switch.
        if (snd_mixer_selem_has_playback_switch(e)) AddControl(line, ControlType::Mute, Kind::PlaybackSwitch, {e});
    }

    snd_mixer_t* handle_ = nullptr;
    std::vector<LineImpl> lines_;
    std::vector<ControlImpl> controls_;
    std::map<long, int> lineControls_;
};

}  // namespace

// Tests run in order and the first match wins: "Front Mic" is a microphone, "PCM" or "Wave" wave
// output, "Line In" a line.
LineType LineTypeFromName(std::string_view raw) {
    const std::string n = Lower(raw);
    if (Contains(n, "mic")) return LineType::SrcMicrophone;
    if (Contains(n, "pcm") || Contains(n, "wave")) return LineType::SrcWaveOut;
    if (Contains(n, "line")) return LineType::SrcLine;
    if (Contains(n, "aux")) return LineType::SrcAuxiliary;
    // CD matches only as the whole name or followed by a space or hyphen, so names merely
    // containing the two letters do not count.
    if (n == "cd" || Contains(n, "cd ") || Contains(n, "cd-")) return LineType::SrcCompactDisc;
    return LineType::SrcUndefined;
}

// Device numbers are positions in the card list, not ALSA card numbers.
int AlsaMixerSystem::DeviceCount() { return static_cast<int>(Cards().size()); }

std::unique_ptr<IMixerDevice> AlsaMixerSystem::Open(int device) {
    const auto cards = Cards();
    // The cards are listed anew on each call.
    if (device < 0 || device >= static_cast<int>(cards.size())) return nullptr;
    auto mixer = std::make_unique<AlsaMixerDevice>();
    // On a failed load the unique_ptr destroys the device, closing any opened handle.
    if (!mixer->Load(cards[device])) return nullptr;
    return mixer;
}

std::string AlsaMixerSystem::ProductName(int device) {
    const auto cards = Cards();
    if (device < 0 || device >= static_cast<int>(cards.size())) return {};
    char* name = nullptr;
    // ALSA allocates the name with malloc, so it is released with free after copying.
    if (snd_card_get_name(cards[device], &name) < 0 || !name) return {};
    std::string out(name);
    std::free(name);
    return out;
}

IMixerSystem& AlsaMixers() {
    // One shared instance, created on first use.
    static AlsaMixerSystem system;
    return system;
}

}  // namespace mixer
