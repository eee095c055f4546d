// DirectShow graph helpers of the media engine: free functions that create
// and take apart graphs, find pins and filters, read the formats of media
// files, build PCM formats and audio media types. They keep no state. The
// pumped waits are platform/win's WaitWithMessageLoop and
// WaitForObjectWithMessageLoop (with a deadline).
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "platform/dshow/CaptureInterfaces.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/MediaType.h"

namespace media {

// Filled by GetMediaFileAudioFormat (zeroed first).
struct MediaFileAudioRecord {
    std::int64_t duration = 0;  // 100-ns units
    WAVEFORMATEX format{};
    std::array<char16_t, 260> path{};
};

// Filled by GetMediaFileInfo (zeroed first).
struct MediaFileVideoRecord {
    std::uint8_t compressed = 0;  // the header's compression is not 0
    BITMAPINFOHEADER header{};
};

constexpr std::size_t kAudioBlockSize = 300;
constexpr std::size_t kVideoBlockSize = 1600;

// PCM preset 0 to 15: rate {8000, 11025, 22050, 44100}[i / 4], layout [i % 4]:
// 8-bit mono, 16-bit mono, 8-bit stereo, 16-bit stereo. An index outside
// 0..15 keeps the default for what it does not select (11,025 Hz 16-bit mono).
WAVEFORMATEX MakePcmFormat(int preset);
// The audio media type of the format as a MediaTypeBlock (72-byte image, the
// 18 format bytes at 72) in a zeroed 300-byte block. Returns 1.
int MakeAudioMediaType(const WAVEFORMATEX& wfx, std::span<std::uint8_t, kAudioBlockSize> block);

// 1 when a graph exists afterwards (one is created when null).
int CreateFilterGraph(ComPtr<IGraphBuilder>& graph);
// The same for the capture graph builder.
int CreateCaptureGraphBuilder(ComPtr<ICaptureGraphBuilder2>& builder);
// Creates the filter and adds it under the name: 1, or 0 (no graph, creation
// failed, AddFilter not S_OK). out may be null.
int AddFilterByCLSID(IGraphBuilder* graph, REFCLSID clsid, LPCWSTR name, ComPtr<IBaseFilter>* out);
// The first compressor of the video compressor category whose "FriendlyName"
// equals the name without regard to case, added as "Video Compressor".
int AddCompressorByName(IGraphBuilder* graph, ComPtr<IBaseFilter>* out, WStringView friendlyName);

HRESULT CountPinsByDirection(IBaseFilter* filter, int* inputs, int* outputs);
HRESULT CountAllPins(IBaseFilter* filter, int* count);
// The index-th pin of the direction; E_FAIL (and a null pin) when there is none.
HRESULT FindPinByDirection(IBaseFilter* filter, PIN_DIRECTION dir, int index, ComPtr<IPin>* pin);
ComPtr<IPin> InputPinAt(IBaseFilter* filter, int index);
ComPtr<IPin> OutputPinAt(IBaseFilter* filter, int index);

// The first filter with exactly one input pin, no output pin, and input pin 0
// connected with the major type.
HRESULT FindRendererOfType(IGraphBuilder* graph, const GUID* majorType, ComPtr<IBaseFilter>* filter);
HRESULT FindAudioRendererFilter(IGraphBuilder* graph, ComPtr<IBaseFilter>* filter);
HRESULT FindVideoRendererFilter(IGraphBuilder* graph, ComPtr<IBaseFilter>* filter);
// Walks upstream from the output pin to the index-th output pin whose first
// offered type has the major type.
HRESULT FindUpstreamSplitterPin(IPin* output, const GUID& majorType, int index, ComPtr<IPin>* pin);
// Removes everything downstream of the filter (the filter stays).
void RemoveFiltersDownstream(IGraphBuilder* graph, IBaseFilter* filter);
// Removes every filter with an input pin connected with video.
bool RemoveVideoFilters(IGraphBuilder* graph);

// Stream flags from the media detector: 1, or 0 with the flags found so far.
int ProbeMediaStreams(WStringView path, bool* hasAudio, bool* hasVideo);
// The format and duration of the file's audio as the audio renderer would get it.
bool GetMediaFileAudioFormat(WStringView path, MediaFileAudioRecord* record);
// The bitmap header of the file's video from the splitter's video pin. Returns 0.
int GetMediaFileInfo(WStringView path, MediaFileVideoRecord* record);
// The connection type of the filter's output pin 0 as a MediaTypeBlock: 1, or
// 0 without filter, pin or connection, or when the format does not fit the
// block (nothing is written past it; the block is left zero).
int CopyOutputMediaType(IBaseFilter* filter, std::span<std::uint8_t> block);

}  // namespace media
