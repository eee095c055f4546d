// A mixer system in memory for the CMixer tests: cards built from lines and
// controls, every value kept, every open and close counted.
#pragma once
#include <map>

#include "platform/sound/mixer/MixerBackend.h"

namespace mixertest {

// A line of a fake card; controls maps each control type the line has to an index in
// FakeCard::controls.
struct FakeLine {
    mixer::LineType type;
    std::string name;
    std::map<mixer::ControlType, int> controls;  // control ids
};

// texts is empty for a plain control and lists the items of a list control; writes counts accepted
// SetValues calls.
struct FakeControl {
    mixer::ControlType type;
    std::vector<std::string> texts;   // list controls
    std::vector<std::int32_t> values;  // one, or one flag per item
    int writes = 0;
};

struct FakeCard {
    std::string product;
    // Destinations (speakers, wave in) with their source lines.
    std::map<mixer::LineType, FakeLine> destinations;
    std::map<mixer::LineType, std::vector<FakeLine>> sources;
    std::vector<FakeControl> controls;
    // Setting opens to false makes Open return a null device for this card.
    bool opens = true;

    // Adds a control with every value zero and returns its index, which serves as its id: one
    // value for a plain control, one per text for a list, so three texts give {0,0,0}.
    int AddControl(mixer::ControlType type, std::vector<std::string> texts = {}) {
        FakeControl c{type, std::move(texts), {}, 0};
        c.values.assign(c.texts.empty() ? 1 : c.texts.size(), 0);
        controls.push_back(std::move(c));
        return static_cast<int>(controls.size()) - 1;
    }
    // Adds a line with a volume (and optionally mute) control; returns the volume id.
    int AddSource(mixer::LineType dst, mixer::LineType type, std::string name, bool mute = false) {
        FakeLine line{type, std::move(name), {}};
        const int volume = AddControl(mixer::ControlType::Volume);
        line.controls[mixer::ControlType::Volume] = volume;
        // The mute control is added right after the volume, so its id is the volume id plus one.
        if (mute) line.controls[mixer::ControlType::Mute] = AddControl(mixer::ControlType::Mute);
        sources[dst].push_back(std::move(line));
        return volume;
    }
};

// Device counts and product names come straight from cards; opened and closed are bumped by each
// device's constructor and destructor, so a test can check that every open was matched by a close.
class FakeMixerSystem : public mixer::IMixerSystem {
public:
    std::vector<FakeCard> cards;
    int opened = 0;
    int closed = 0;

    int DeviceCount() override { return static_cast<int>(cards.size()); }
    std::string ProductName(int device) override { return cards.at(device).product; }
    std::unique_ptr<mixer::IMixerDevice> Open(int device) override;
};

class FakeMixerDevice : public mixer::IMixerDevice {
public:
    FakeMixerDevice(FakeMixerSystem& system, FakeCard& card) : system_(system), card_(card) { ++system_.opened; }
    ~FakeMixerDevice() override { ++system_.closed; }

    std::optional<mixer::Line> Destination(mixer::LineType type) override {
        const auto it = card_.destinations.find(type);
        if (it == card_.destinations.end()) return std::nullopt;
        // The destination's source count is the size of its source list; operator[] makes an empty
        // list for a type with no sources.
        return mixer::Line{Id(type, -1), type, it->second.name,
                           static_cast<std::uint32_t>(card_.sources[type].size())};
    }
    std::optional<mixer::Line> Source(const mixer::Line& dst, std::uint32_t index) override {
        auto& list = card_.sources[dst.type];
        if (index >= list.size()) return std::nullopt;
        // Sources report no lines of their own.
        return mixer::Line{Id(dst.type, static_cast<int>(index)), list[index].type, list[index].name, 0};
    }
    std::optional<mixer::Control> FindControl(const mixer::Line& line, mixer::ControlType type) override {
        const FakeLine* l = LineOf(line.id);
        if (!l) return std::nullopt;
        const auto it = l->controls.find(type);
        if (it == l->controls.end()) return std::nullopt;
        return ControlById(it->second);
    }
    std::optional<mixer::Control> ControlById(int id) override {
        // Out-of-range ids give no control, while ListTexts, GetValues and SetValues use at, which
        // throws for a bad id.
        if (id < 0 || id >= static_cast<int>(card_.controls.size())) return std::nullopt;
        const FakeControl& c = card_.controls[id];
        return mixer::Control{id, c.type, static_cast<std::uint32_t>(c.texts.size())};
    }
    std::optional<std::vector<std::string>> ListTexts(const mixer::Control& control) override {
        return card_.controls.at(control.id).texts;
    }
    std::optional<std::vector<std::int32_t>> GetValues(const mixer::Control& control) override {
        return card_.controls.at(control.id).values;
    }
    bool SetValues(const mixer::Control& control, std::span<const std::int32_t> values) override {
        FakeControl& c = card_.controls.at(control.id);
        if (values.size() != c.values.size()) return false;  // a wrong item count is refused, as a card would
        c.values.assign(values.begin(), values.end());
        ++c.writes;
        return true;
    }

private:
    // Line ids pack the destination type times 1000 plus the source index plus one, so a
    // destination itself ends in 000. Example: source 3 of type 2 is 2004, and LineOf gives type
    // 2004/1000 = 2 and index 2004%1000-1 = 3.
    static int Id(mixer::LineType dst, int index) { return static_cast<int>(dst) * 1000 + index + 1; }
    const FakeLine* LineOf(int id) {
        const auto dst = static_cast<mixer::LineType>(id / 1000);
        const int index = id % 1000 - 1;
        if (index < 0) {
            const auto it = card_.destinations.find(dst);
            return it == card_.destinations.end() ? nullptr : &it->second;
        }
        auto& list = card_.sources[dst];
        return index < static_cast<int>(list.size()) ? &list[index] : nullptr;
    }

    FakeMixerSystem& system_;
    FakeCard& card_;
};

// cards.at throws for a device number out of range; a card with opens set to false yields nullptr
// and counts no open.
inline std::unique_ptr<mixer::IMixerDevice> FakeMixerSystem::Open(int device) {
    FakeCard& card = cards.at(device);
    if (!card.opens) return nullptr;
    return std::make_unique<FakeMixerDevice>(*this, card);
}

}  // namespace mixertest
