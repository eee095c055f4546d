// CBrindlow ("Filter Tracer"): a diagnostic in-place filter put between two
// filters of any graph. It passes every sample unchanged and, on request,
// stalls the stream, releases it one sample at a time or slows it down,
// clears the time stamps, writes what passes to files (raw bytes, a line of
// timing per sample, the format block, the measured rate, one frame as a
// bitmap), shows a live window, hides seeking on its output, lets one chosen
// media type through, and offers graph tools (IBrindlow.h).
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "filters/Brindlow/IBrindlow.h"
#include "filters/Brindlow/TracerWindow.h"
#include "platform/dshow/CaptureInterfaces.h"
#include "platform/dshow/TransInPlaceFilter.h"

extern const AMOVIESETUP_FILTER g_BrindlowSetup;

class CBrindlow;

// The output pin: no seeking interface while the tracer hides it.
class CBrindlowOutputPin final : public CTransInPlaceOutputPin {
public:
    CBrindlowOutputPin(CBrindlow* filter, HRESULT* phr);
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

private:
    CBrindlow* m_pBrindlow;
};

class CBrindlow final : public CTransInPlaceFilter,
                        public ISpecifyPropertyPages,
                        public IBrindlowSettings,
                        public IBrindlowGraphInfo,
                        public IBrindlowOutput {
public:
    CBrindlow(IUnknown* outer, HRESULT* phr);
    ~CBrindlow() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override { return &g_BrindlowSetup; }

    HRESULT CreatePins() override;
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT Transform(IMediaSample* sample) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT StartStreaming() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

    // ISpecifyPropertyPages: graph information, settings, output.
    HRESULT GetPages(CAUUID* pages) override;

    // IBrindlowSettings
    HRESULT SetBlock(int block) override;
    HRESULT GetBlock(int* block) override;
    HRESULT SetClearTime(int clear) override;
    HRESULT GetClearTime(int* clear) override;
    HRESULT SetNotify(int notify) override;
    HRESULT GetNotify(int* notify) override;
    HRESULT ShowTracerWindow(int show) override;
    HRESULT IsTracerWindowVisible(int* visible) override;
    HRESULT SetNoSeeking(int noSeeking) override;
    HRESULT GetNoSeeking(int* noSeeking) override;
    HRESULT SetBmpOutput(int on, const char* path, int sampleIndex) override;
    HRESULT GetBmpOutput(int* on, char* path, int* sampleIndex) override;
    HRESULT SetRawDataOutput(int on, const char* path) override;
    HRESULT GetRawDataOutput(int* on, char* path) override;
    HRESULT SetSampleInfoOutput(int on, const char* path) override;
    HRESULT GetSampleInfoOutput(int* on, char* path) override;
    HRESULT SetMediaFormatOutput(int on, const char* path) override;
    HRESULT GetMediaFormatOutput(int* on, char* path) override;
    HRESULT SetFrameRateOutput(int on, const char* path) override;
    HRESULT GetFrameRateOutput(int* on, char* path) override;
    HRESULT ShowPosition() override;
    HRESULT ResetPosition() override;
    HRESULT ResetGraph() override;
    HRESULT AddFilter(const char* clsid) override;
    HRESULT GetFilterMerit(const char* clsid, int* merit) override;
    HRESULT GetFilterName(const char* clsid, char* name) override;
    HRESULT SetFilterMerit(const char* clsid, int merit) override;
    HRESULT GetStepMode(int* step) override;
    HRESULT SetStepMode(int step) override;
    HRESULT StepSample() override;

    // IBrindlowGraphInfo
    HRESULT GetGraph(IFilterGraph** graph) override;

    // IBrindlowOutput
    HRESULT SetOutputType(const AM_MEDIA_TYPE* type) override;
    HRESULT GetOutputType(const AM_MEDIA_TYPE** type) override;
    HRESULT GetUpstreamPin(IPin** pin) override;
    HRESULT GetFilterState(int* state) override;

    bool NoSeeking();
    // The window, or null before the tracer joined a graph.
    CTracerWindow* TracerWindow() { return m_pTracerWindow.get(); }

private:
    struct FileOutput {
        int on = 0;
        std::string path;
    };
    static HRESULT SetOutput(FileOutput& out, int on, const char* path);
    static HRESULT GetOutput(const FileOutput& out, int* on, char* path);
    // The pins without the filter lock GetPin takes (made by the first GetPin).
    CTransInPlaceInputPin* In() { return static_cast<CTransInPlaceInputPin*>(m_pInput); }
    CTransInPlaceOutputPin* Out() { return static_cast<CTransInPlaceOutputPin*>(m_pOutput); }
    // The upstream pin's seeking interface, or the text of the failure.
    ComPtr<IMediaSeeking> UpstreamSeeking(const char16_t** failure);

    CCritSec m_csSettings;  // flags and paths
    CCritSec m_csOutput;    // m_mtOutput
    int m_bBlock = 0;
    int m_bClearTime = 0;
    int m_bNotify = 0;
    int m_nSample = 0;  // streaming thread
    int m_nBmpSample = 0;
    FileOutput m_bmp{0, "C:\\sample.bmp"};
    FileOutput m_rawData{0, "C:\\raw_data.dat"};
    FileOutput m_sampleInfo{0, "C:\\sample_info.txt"};
    FileOutput m_mediaFormat{0, "C:\\format.dat"};
    FileOutput m_frameRate{0, "C:\\framerate.txt"};
    std::int64_t m_dwFirstSampleTime = 0;  // ms of sample 0 (streaming thread)
    std::unique_ptr<CTracerWindow> m_pTracerWindow;
    std::atomic<std::int64_t> m_nProgressRange{0};  // upstream stop position at the start
    int m_bNoSeeking = 0;
    std::atomic<int> m_bStepMode{0};
    Event m_hStepEvent{false, false};
    CMediaType m_mtOutput;  // majortype GUID_NULL: any type
};
