/*
 * Adds the runner's option entries for the Feldspire, Grisolde, Hathermoor, Tolvane, Zandrel and
 * Pommerel interfaces. Each entry pairs an option name, the IID the runner queries on the filter,
 * an exact argument count and a usage line with a lambda that converts the text arguments and
 * makes one call on that interface. The runner checks the count and does the QueryInterface before
 * apply runs, so each lambda indexes its arguments and casts the pointer without checks. The two
 * pin entries first pack a media type into a zero-filled, fixed-size block and pass that block's
 * bytes to the filter.
 */
#include "CastGraphOptions.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "filters/Feldspire/IFeldspire.h"
#include "filters/Grisolde/IGrisolde.h"
#include "filters/Hathermoor/IHathermoor.h"
#include "filters/Pommerel/IPommerel.h"
#include "filters/Tolvane/ITolvane.h"
#include "filters/Zandrel/IZandrel.h"
#include "platform/dshow/MediaType.h"

namespace {

// Base 10, stopping at the first non-digit: "12x" gives 12, and "abc" or "" gives 0 with no error,
// so malformed numbers reach the filter as 0 or as a numeric prefix.
long ToLong(const std::string& s) { return std::strtol(s.c_str(), nullptr, 10); }
// Any nonzero number is TRUE, so "2" and "-1" both enable, while "yes" parses as 0 and disables.
BOOL ToBool(const std::string& s) { return ToLong(s) != 0 ? TRUE : FALSE; }
// These static_casts rely on apply receiving the pointer that QueryInterface returned for the
// entry's own iid, so each entry's iid and its cast must name the same interface.
IFeldspire* Feldspire(IUnknown* itf) { return static_cast<IFeldspire*>(itf); }
IGrisolde* Grisolde(IUnknown* itf) { return static_cast<IGrisolde*>(itf); }
IHathermoor* Hathermoor(IUnknown* itf) { return static_cast<IHathermoor*>(itf); }
ITolvane* Tolvane(IUnknown* itf) { return static_cast<ITolvane*>(itf); }
IZandrel* Zandrel(IUnknown* itf) { return static_cast<IZandrel*>(itf); }
IPommerel* Pommerel(IUnknown* itf) { return static_cast<IPommerel*>(itf); }

// The program's blocks: 300 bytes for audio, 1600 for video.
using AudioBlock = std::array<std::uint8_t, 300>;
using VideoBlock = std::array<std::uint8_t, 1600>;

}  // namespace

void AppendCastGraphOptions(std::vector<GraphOption>& options) {
    options.push_back({"audio-address", IID_IFeldspire, 2, "audio-address GROUP PORT (sends to PORT+4000)",
                       [](IUnknown* itf, const std::vector<std::string>& a) {
                           return Feldspire(itf)->SetMulticastAddress(a[0].c_str(), static_cast<int>(ToLong(a[1])));
                       }});
    options.push_back({"enable", IID_IFeldspire, 1, "enable 0|1",
                       [](IUnknown* itf, const std::vector<std::string>& a) { return Feldspire(itf)->SetEnable(ToBool(a[0])); }});
    options.push_back({"split", IID_IFeldspire, 1, "split 0|1",
                       [](IUnknown* itf, const std::vector<std::string>& a) { return Feldspire(itf)->SetSplitMode(ToBool(a[0])); }});
    options.push_back({"pcm-only", IID_IFeldspire, 1, "pcm-only 0|1",
                       [](IUnknown* itf, const std::vector<std::string>& a) { return Feldspire(itf)->SetPcmOnly(ToBool(a[0])); }});
    options.push_back({"video-address", IID_IGrisolde, 2, "video-address GROUP PORT (sends to PORT+4000)",
                       [](IUnknown* itf, const std::vector<std::string>& a) {
                           return Grisolde(itf)->SetMulticastAddress(a[0].c_str(), static_cast<int>(ToLong(a[1])));
                       }});
    options.push_back({"pins", IID_IHathermoor, 1, "pins COUNT",
                       [](IUnknown* itf, const std::vector<std::string>& a) {
                           return Hathermoor(itf)->SetPinCount(static_cast<int>(ToLong(a[0])));
                       }});
    options.push_back({"audio-pin", IID_IHathermoor, 5, "audio-pin GROUP PORT RATE CHANNELS BITS (PCM, receives PORT+4000)",
                       [](IUnknown* itf, const std::vector<std::string>& a) {
                           // RATE, CHANNELS and BITS are a[2], a[3] and a[4], while GROUP and PORT
                           // are read only after the block is built; "audio-pin G 5000 48000 2 16"
                           // asks for 48000 Hz, 2-channel, 16-bit PCM.
                           const WAVEFORMATEX wfx = MakePcmWaveFormat(static_cast<DWORD>(ToLong(a[2])),
                                                                      static_cast<WORD>(ToLong(a[3])),
                                                                      static_cast<WORD>(ToLong(a[4])));
                           AudioBlock block{};
                           // A false from MediaTypeToBlock returns E_INVALIDARG before
                           // AddAudioPin, so the filter is never handed a block that was not
                           // filled.
                           if (!MediaTypeToBlock(MakeAudioType(wfx), block)) return E_INVALIDARG;
                           return Hathermoor(itf)->AddAudioPin(block.data(), a[0].c_str(), static_cast<int>(ToLong(a[1])));
                       }});
    options.push_back({"video-pin", IID_IHathermoor, 6, "video-pin GROUP PORT WIDTH HEIGHT BITS FPS (RGB, receives PORT+4000)",
                       [](IUnknown* itf, const std::vector<std::string>& a) {
                           // The !(fps > 0) form rejects NaN (what "nan" parses to), 0 from
                           // unparsable text and negative rates, any of which would make the frame
                           // duration below infinite or negative.
                           const double fps = std::strtod(a[5].c_str(), nullptr);
                           if (!(fps > 0)) return E_INVALIDARG;
                           VideoBlock block{};
                           // The frame duration is in UNITS per second, DirectShow's 100-ns ticks:
                           // FPS 25 gives 10000000 / 25 = 400000.
                           const CMediaType type = MakeRgbVideoType(ToLong(a[2]), ToLong(a[3]), static_cast<WORD>(ToLong(a[4])),
                                                                    static_cast<REFERENCE_TIME>(UNITS / fps));
                           if (!MediaTypeToBlock(type, block)) return E_INVALIDARG;
                           return Hathermoor(itf)->AddVideoPin(block.data(), a[0].c_str(), static_cast<int>(ToLong(a[1])));
                       }});
    options.push_back({"receiving", IID_IHathermoor, 1, "receiving 0|1",
                       [](IUnknown* itf, const std::vector<std::string>& a) { return Hathermoor(itf)->SetReceiving(ToBool(a[0])); }});

    // The channel-numbered filters.
    options.push_back({"audio-channel", IID_ITolvane, 1, "audio-channel N (sends on channel N, 1..250)",
                       [](IUnknown* itf, const std::vector<std::string>& a) {
                           // The 1..250 range appears only in the usage text; the number is passed
                           // to put_Channel unchecked.
                           return Tolvane(itf)->put_Channel(static_cast<int>(ToLong(a[0])));
                       }});
    options.push_back({"video-channel", IID_IZandrel, 1, "video-channel N (sends on channel N, 1..250)",
                       [](IUnknown* itf, const std::vector<std::string>& a) {
                           return Zandrel(itf)->SetChannel(static_cast<int>(ToLong(a[0])));
                       }});
    options.push_back({"receive-channel", IID_IPommerel, 1, "receive-channel N (for the pins made after it)",
                       [](IUnknown* itf, const std::vector<std::string>& a) {
                           // The usage text ties this to pins made after it, so in a script it
                           // must come before the channel-pins statement it is meant for.
                           return Pommerel(itf)->SetChannel(static_cast<int>(ToLong(a[0])));
                       }});
    options.push_back({"channel-pins", IID_IPommerel, 2, "channel-pins AUDIO VIDEO (0|1 each)",
                       [](IUnknown* itf, const std::vector<std::string>& a) {
                           // Each flag is converted on its own, so "channel-pins 1 0" passes TRUE
                           // for AUDIO and FALSE for VIDEO.
                           return Pommerel(itf)->CreatePins(ToBool(a[0]), ToBool(a[1]));
                       }});
}
