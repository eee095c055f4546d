/*
 * Implements CMixer over a replaceable mixer system: each public call resolves the current system
 * (ALSA unless SetSystem installed another), opens one device by number, works on it through the
 * helpers below and lets the unique_ptr close it on return. The helpers find the recording
 * destination (DstWaveIn) or the playback destination (DstSpeakers), walk their source lines in
 * connection order, look up controls by type and write values. Recording sources are chosen
 * through the destination's selector control, a Mixer control before a Mux one, written as one
 * flag per item. Calls that take no mixer number use mixer 0.
 */
#include "media/mixer/CMixer.h"

#include <algorithm>
#include <atomic>

#include "platform/base/DebugLog.h"
#include "platform/sound/mixer/AlsaMixer.h"

using mixer::ControlType;
using mixer::IMixerDevice;
using mixer::Line;
using mixer::LineType;

namespace {

// Atomic, so a SetSystem on one thread and calls on others see a whole pointer; null stands for
// ALSA, and the object pointed to is not owned here.
std::atomic<mixer::IMixerSystem*> g_system{nullptr};

mixer::IMixerSystem& System() {
    mixer::IMixerSystem* s = g_system.load();
    return s ? *s : mixer::AlsaMixers();
}

std::unique_ptr<IMixerDevice> OpenMixer(int number) {
    // Numbers outside 0..count-1 give null, which every caller takes as "no mixer" and returns
    // quietly.
    if (number < 0 || number >= System().DeviceCount()) return nullptr;
    return System().Open(number);
}

// The source line of a destination with that type (first in order).
std::optional<Line> SourceOfType(IMixerDevice& dev, const Line& dst, LineType type) {
    // A source query that fails ends the search with nothing instead of skipping that line.
    for (std::uint32_t i = 0; i < dst.connections; ++i) {
        const auto line = dev.Source(dst, i);
        if (!line) return std::nullopt;
        if (line->type == type) return line;
    }
    return std::nullopt;
}

// Any missing piece gives -1, which SetValueOn ignores, so callers can chain a lookup and a write
// without checks.
int FindControlOn(IMixerDevice& dev, LineType destination, const LineType* source, ControlType type) {
    const auto dst = dev.Destination(destination);
    if (!dst) return -1;
    std::optional<Line> line = dst;
    // With a source type the control is sought on the first source line of that type; without one,
    // on the destination line itself.
    if (source) line = SourceOfType(dev, *dst, *source);
    if (!line) return -1;
    const auto control = dev.FindControl(*line, type);
    return control ? control->id : -1;
}

void SetValueOn(IMixerDevice& dev, int controlId, std::int32_t value) {
    if (controlId < 0) return;
    const auto control = dev.ControlById(controlId);
    if (!control) return;
    // All channel values are read first so the control's first value can be replaced; an empty or
    // failed read writes nothing.
    auto values = dev.GetValues(*control);
    if (!values || values->empty()) return;
    (*values)[0] = value;
    // Only one value is written back: a two-channel read of {30000, 40000} set to 65535 is written
    // as {65535}.
    values->resize(1);
    dev.SetValues(*control, *values);
}

std::optional<mixer::Control> SelectorOn(IMixerDevice& dev) {
    const auto dst = dev.Destination(LineType::DstWaveIn);
    if (!dst) return std::nullopt;
    // The multiple-select Mixer control is preferred; Mux is tried only when none exists.
    if (auto c = dev.FindControl(*dst, ControlType::Mixer)) return c;
    return dev.FindControl(*dst, ControlType::Mux);
}

std::vector<WString> SelectorNamesOn(IMixerDevice& dev) {
    std::vector<WString> out;
    const auto dst = dev.Destination(LineType::DstWaveIn);
    // A destination with no source lines yields no names even when a selector exists.
    if (!dst || dst->connections == 0) return out;
    const auto selector = SelectorOn(dev);
    if (!selector) return out;
    const auto texts = dev.ListTexts(*selector);
    if (!texts) return out;
    for (const std::string& t : *texts) out.push_back(FromUtf8(t));
    return out;
}

void SelectOn(IMixerDevice& dev, unsigned index) {
    const auto dst = dev.Destination(LineType::DstWaveIn);
    if (!dst || dst->connections == 0) return;
    const auto selector = SelectorOn(dev);
    // The selector's own item count: its items need not match the source lines one to one.
    if (!selector || selector->items == 0) return;
    const unsigned n = selector->items;
    // Clamps to the last item: with 4 items, index 7 and the unsigned form of -1 both become 3.
    if (index >= n - 1) index = n - 1;
    // Exactly one flag is set, so on a multiple-select control this also clears every other item.
    std::vector<std::int32_t> flags(n, 0);
    flags[index] = 1;
    dev.SetValues(*selector, flags);
}

// Index of the selector item that belongs to the first source line of the type.
std::optional<int> ItemOfType(IMixerDevice& dev, int kind) {
    // Microphone is the default, covering kMic and any unknown code.
    LineType wanted = LineType::SrcMicrophone;
    switch (kind) {
    case CMixer::kWaveIn: wanted = LineType::SrcWaveOut; break;
    case CMixer::kLineIn: wanted = LineType::SrcLine; break;
    case CMixer::kCdAudio: wanted = LineType::SrcCompactDisc; break;
    default: break;
    }
    // The match is by name: the first source line of the wanted type whose name equals some
    // selector item text (no regard to case) gives that item's position, which need not equal the
    // line's position.
    const std::vector<WString> names = SelectorNamesOn(dev);
    const auto dst = dev.Destination(LineType::DstWaveIn);
    if (!dst) return std::nullopt;
    for (std::uint32_t i = 0; i < dst->connections; ++i) {
        const auto line = dev.Source(*dst, i);
        // A failed source query ends the search with nothing found.
        if (!line) return std::nullopt;
        if (line->type != wanted) continue;
        const WString lineName = FromUtf8(line->name);
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (EqualsNoCase(lineName, names[k])) return static_cast<int>(k);
        }
    }
    return std::nullopt;
}

}  // namespace

void CMixer::SetSystem(mixer::IMixerSystem* system) { g_system = system; }

bool CMixer::HasMixer() { return System().DeviceCount() > 0; }

int CMixer::GetMixerCount() { return System().DeviceCount(); }

WString CMixer::GetProductName(int mixer) {
    if (mixer < 0 || mixer >= System().DeviceCount()) return {};
    return FromUtf8(System().ProductName(mixer));
}

int CMixer::PercentToValue(int percent) {
    const int p = std::clamp(percent, 0, 100);
    // Rounds to nearest: 50 gives (50 * 65535 + 50) / 100 = 3276800 / 100 = 32768; 100 gives 65535
    // and 0 gives 0.
    return (p * 65535 + 50) / 100;
}

void CMixer::GetRecordSourceNames(std::vector<WString>& names) {
    // Names are appended, so the caller clears the vector when it wants only these.
    if (auto dev = OpenMixer(0)) {
        for (WString& n : SelectorNamesOn(*dev)) names.push_back(std::move(n));
    }
}

void CMixer::GetRecordSourceNames(std::vector<WString>& names, int mixer) {
    auto dev = OpenMixer(mixer);
    if (!dev) return;
    int index = 0;
    for (WString& n : SelectorNamesOn(*dev)) {
        // The traced number is the item position, padded to two digits.
        DebugLogf("mixer", "(%02d)%s", index++, ToUtf8(n).c_str());
        names.push_back(std::move(n));
    }
}

void CMixer::SelectRecordSource(unsigned index) { SelectRecordSourceOn(0, index); }

void CMixer::SelectRecordSourceOn(int mixer, unsigned index) {
    if (auto dev = OpenMixer(mixer)) SelectOn(*dev, index);
}

int CMixer::GetRecordSourceIndex(int kind) {
    auto dev = OpenMixer(0);
    if (!dev) return 0;
    // Not found and item 0 both return 0, so callers cannot tell them apart.
    return ItemOfType(*dev, kind).value_or(0);
}

void CMixer::SelectRecordSourceByType(int kind) {
    auto dev = OpenMixer(0);
    if (!dev) return;
    // Unlike GetRecordSourceIndex, nothing is selected when the kind is not found.
    if (const auto item = ItemOfType(*dev, kind)) SelectOn(*dev, static_cast<unsigned>(*item));
}

void CMixer::SetVolume(int kind, int percent) {
    // Out-of-range codes return before the unmute, so they touch nothing.
    if (kind < 0 || kind > 5) return;
    // The unmute opens and closes mixer 0 on its own before the device for the volume is opened.
    if (kind == kMasterVolume || kind == kWaveVolume) UnmuteMasterAndWave();
    auto dev = OpenMixer(0);
    if (!dev) return;
    const auto find = [&](LineType dst, std::optional<LineType> src) {
        return FindControlOn(*dev, dst, src ? &*src : nullptr, ControlType::Volume);
    };
    // Stays -1 when every lookup fails; SetValueOn then writes nothing.
    int id = -1;
    switch (kind) {
    case kMasterVolume: id = find(LineType::DstSpeakers, std::nullopt); break;
    case kWaveVolume: id = find(LineType::DstSpeakers, LineType::SrcWaveOut); break;
    case kMic: id = find(LineType::DstWaveIn, LineType::SrcMicrophone); break;
    case kWaveIn:
        id = find(LineType::DstWaveIn, LineType::SrcUndefined);
        if (id < 0) id = find(LineType::DstWaveIn, LineType::SrcWaveOut);
        break;
    case kLineIn:
        id = find(LineType::DstWaveIn, LineType::SrcLine);
        if (id < 0) id = find(LineType::DstWaveIn, LineType::SrcAuxiliary);
        if (id < 0) id = find(LineType::DstWaveIn, LineType::SrcUndefined);
        break;
    case kCdAudio: id = find(LineType::DstWaveIn, LineType::SrcCompactDisc); break;
    default: break;
    }
    SetValueOn(*dev, id, PercentToValue(percent));
}

void CMixer::SetRecordLineVolume(WStringView lineName, int mixer, int percent) {
    auto dev = OpenMixer(mixer);
    if (!dev) return;
    const auto dst = dev->Destination(LineType::DstWaveIn);
    if (!dst) return;
    // Only the first source line with a matching name is touched; the loop ends there even when
    // that line has no volume control.
    for (std::uint32_t i = 0; i < dst->connections; ++i) {
        const auto line = dev->Source(*dst, i);
        if (!line) return;
        if (!EqualsNoCase(FromUtf8(line->name), lineName)) continue;
        if (const auto volume = dev->FindControl(*line, ControlType::Volume))
            SetValueOn(*dev, volume->id, PercentToValue(percent));
        return;
    }
}

int CMixer::LineNameToType(WStringView name) {
    // Each name's position in the array is its SourceKind code.
    static const char16_t* const kNames[] = {u"MasterVolume", u"WaveVolume", u"MIC", u"WAVEIN", u"LINEIN", u"CDAUDIO"};
    for (int i = 0; i < 6; ++i) {
        if (EqualsNoCase(name, kNames[i])) return i;
    }
    // Unknown names map to 0, the same code as "MasterVolume".
    return 0;
}

int CMixer::FindLineControl(int mixer, LineType destination, const LineType* source, ControlType control) {
    auto dev = OpenMixer(mixer);
    return dev ? FindControlOn(*dev, destination, source, control) : -1;
}

void CMixer::SetControlValue(int mixer, int controlId, int value) {
    if (controlId < 0) return;
    if (auto dev = OpenMixer(mixer)) SetValueOn(*dev, controlId, value);
}

void CMixer::UnmuteMasterAndWave() {
    auto dev = OpenMixer(0);
    if (!dev) return;
    // Writes 0 to the mute of the destination, then to that of its wave-out source; a missing
    // control gives -1 and is skipped.
    SetValueOn(*dev, FindControlOn(*dev, LineType::DstSpeakers, nullptr, ControlType::Mute), 0);
    const LineType wave = LineType::SrcWaveOut;
    SetValueOn(*dev, FindControlOn(*dev, LineType::DstSpeakers, &wave, ControlType::Mute), 0);
}

int CMixer::GetRecordSelectControl(int mixer) {
    auto dev = OpenMixer(mixer);
    if (!dev) return -1;
    const auto selector = SelectorOn(*dev);
    return selector ? selector->id : -1;
}

int CMixer::GetRecordSourceCount(int mixer) {
    auto dev = OpenMixer(mixer);
    if (!dev) return 0;
    const auto dst = dev->Destination(LineType::DstWaveIn);
    // Counts source lines, which may differ from the selector's item count used by SelectOn.
    return dst ? static_cast<int>(dst->connections) : 0;
}
