// The sound card mixers as the program sees them: each mixer has a playback
// destination (speakers) and a recording destination (wave in); each
// destination has source lines addressed by index; lines have controls
// (volume, mute, and on the recording destination a selector of the
// recording source, single- or multiple-select). Values are read and written
// as one channel. The ALSA backend (AlsaMixer.h) maps ALSA's simple mixer
// elements onto this; tests provide their own backend.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mixer {

enum class LineType {
    DstSpeakers,
    DstWaveIn,
    SrcUndefined,
    SrcMicrophone,
    SrcWaveOut,
    SrcLine,
    SrcAuxiliary,
    SrcCompactDisc,
};

enum class ControlType {
    Volume,  // unsigned fader, 0 .. 65535
    Mute,    // boolean
    Mixer,   // multiple-select list: one flag per item
    Mux,     // single-select list: one flag per item, exactly one set
};

struct Line {
    int id = 0;
    LineType type = LineType::SrcUndefined;
    std::string name;
    std::uint32_t connections = 0;  // source lines of a destination
};

struct Control {
    int id = -1;
    ControlType type = ControlType::Volume;
    std::uint32_t items = 0;  // list controls: number of items
};

// One open mixer; closed when destroyed.
class IMixerDevice {
public:
    virtual ~IMixerDevice() = default;
    virtual std::optional<Line> Destination(LineType type) = 0;
    // Source line index (0 .. connections - 1) of a destination.
    virtual std::optional<Line> Source(const Line& destination, std::uint32_t index) = 0;
    // The line's control of that type.
    virtual std::optional<Control> FindControl(const Line& line, ControlType type) = 0;
    virtual std::optional<Control> ControlById(int id) = 0;
    // The item names of a list control, in item order.
    virtual std::optional<std::vector<std::string>> ListTexts(const Control& control) = 0;
    // One value (volume, mute) or one flag per item (lists).
    virtual std::optional<std::vector<std::int32_t>> GetValues(const Control& control) = 0;
    virtual bool SetValues(const Control& control, std::span<const std::int32_t> values) = 0;
};

class IMixerSystem {
public:
    virtual ~IMixerSystem() = default;
    virtual int DeviceCount() = 0;
    // Null when the mixer cannot be opened.
    virtual std::unique_ptr<IMixerDevice> Open(int device) = 0;
    // The card's product name; empty when unknown.
    virtual std::string ProductName(int device) = 0;
};

}  // namespace mixer
