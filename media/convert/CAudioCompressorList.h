// The audio compressors of the system (filled when made) and the three
// conversions that run a graph to its end: to WAV through a compressor, to
// AVI with a video compressor and an audio compressor, to Windows Media by
// system profile.
//
// Threads: a list is made, used and destroyed on one thread (the job's
// worker); only m_bCancel may be set from any thread. A conversion waits on
// its graph in slices of 100 ms and, when m_bCancel is set, stops the graph
// within that slice, removes the unfinished destination and returns false.
// Every conversion returns true only when the graph ran to its end without
// an error; a failure shows its message box (from the calling thread,
// through win::MessageBox) before returning false.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "media/convert/CAudioCompressor.h"
#include "platform/base/Event.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/media/AsfProfiles.h"

class CAudioCompressorList {
public:
    using ProgressFn = std::function<void(int percent)>;

    // Lists the audio compressor category and a legacy "LAME Audio Encoder"
    // filter when one is registered, each with its formats. Stays empty when
    // there is no device enumerator.
    CAudioCompressorList();
    ~CAudioCompressorList();
    CAudioCompressorList(const CAudioCompressorList&) = delete;
    CAudioCompressorList& operator=(const CAudioCompressorList&) = delete;

    int GetSize() const { return static_cast<int>(m_compressors.size()); }
    const CAudioCompressor* GetAt(int index) const {
        return index >= 0 && index < GetSize() ? m_compressors[std::size_t(index)].get() : nullptr;
    }

    // The source's audio through compressor/format into a RIFF WAVE file.
    // Sets the finishing event (when given) once the graph has run.
    bool ConvertToWav(WStringView source, WStringView dest, int compressor, int format, const ProgressFn& progress,
                      Event* finished = nullptr);
    // Video through the named video compressor, audio (when the source has
    // any) through the compressor's own output format, into an AVI file.
    bool ConvertToAvi(WStringView source, WStringView dest, WStringView videoCompressor, int compressor, int format,
                      const ProgressFn& progress);
    // The source through Windows Media system profile profileId; above 14
    // (the audio-only profiles) the video branch is removed first.
    bool ConvertToWm(WStringView source, WStringView dest, DWORD profileId, const ProgressFn& progress);

    std::atomic<bool> m_bCancel{false};
    ComPtr<IGraphBuilder> m_pGraph;  // of the running conversion, null between jobs

private:
    void AddCompressor(ComPtr<IMoniker> moniker, WString name);
    // Runs the built graph until a terminal event or cancel; true on EC_COMPLETE.
    // fallback gives the progress when the position says nothing (-1: none).
    bool RunGraph(const ProgressFn& progress, const std::function<int(int waits)>& fallback, bool runNow);
    void ReleaseGraph();

    std::vector<std::unique_ptr<CAudioCompressor>> m_compressors;
};

// Loads Windows Media system profile number profileId at g_dwWmProfileVersion:
// E_INVALIDARG when the number is not below the profile count, E_UNEXPECTED
// without the second-version manager interface, else the failing result.
HRESULT LoadWmSystemProfile(DWORD profileId, IWMProfile** profile);
