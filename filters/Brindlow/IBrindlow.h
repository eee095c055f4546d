// The tracer's three private interfaces, used by its property pages and by
// tools: settings and diagnostics, the graph it is in, the output type.
// Paths are 8-bit texts of at most 260 bytes (including the terminator);
// "C:\..." paths name files under the user's home (see NativePath.h).
#pragma once
#include "filters/Brindlow/BrindlowIds.h"
#include "platform/dshow/GraphInterfaces.h"
#include "platform/dshow/MediaType.h"

inline constexpr int kTracerPathChars = 260;

// Every method takes the tracer's settings lock; S_OK unless stated.
struct IBrindlowSettings : IUnknown {
    virtual HRESULT SetBlock(int block) = 0;  // stall the stream while 1
    virtual HRESULT GetBlock(int* block) = 0;
    virtual HRESULT SetClearTime(int clear) = 0;  // clear the samples' time stamps
    virtual HRESULT GetClearTime(int* clear) = 0;
    virtual HRESULT SetNotify(int notify) = 0;  // stored only
    virtual HRESULT GetNotify(int* notify) = 0;
    virtual HRESULT ShowTracerWindow(int show) = 0;
    // 1 when the window exists, is visible and is not minimised.
    virtual HRESULT IsTracerWindowVisible(int* visible) = 0;
    virtual HRESULT SetNoSeeking(int noSeeking) = 0;  // output pin answers no seeking interface
    virtual HRESULT GetNoSeeking(int* noSeeking) = 0;
    // The file outputs: E_FAIL for a null path; getters copy up to 260 bytes.
    virtual HRESULT SetBmpOutput(int on, const char* path, int sampleIndex) = 0;
    virtual HRESULT GetBmpOutput(int* on, char* path, int* sampleIndex) = 0;
    virtual HRESULT SetRawDataOutput(int on, const char* path) = 0;
    virtual HRESULT GetRawDataOutput(int* on, char* path) = 0;
    virtual HRESULT SetSampleInfoOutput(int on, const char* path) = 0;
    virtual HRESULT GetSampleInfoOutput(int* on, char* path) = 0;
    virtual HRESULT SetMediaFormatOutput(int on, const char* path) = 0;
    virtual HRESULT GetMediaFormatOutput(int* on, char* path) = 0;
    virtual HRESULT SetFrameRateOutput(int on, const char* path) = 0;
    virtual HRESULT GetFrameRateOutput(int* on, char* path) = 0;
    // Graph tools; they report in message boxes titled "Filter Tracer".
    virtual HRESULT ShowPosition() = 0;
    virtual HRESULT ResetPosition() = 0;
    virtual HRESULT ResetGraph() = 0;
    virtual HRESULT AddFilter(const char* clsid) = 0;
    // A registered filter's record; E_FAIL when it cannot be read (or written).
    virtual HRESULT GetFilterMerit(const char* clsid, int* merit) = 0;
    virtual HRESULT GetFilterName(const char* clsid, char* name) = 0;  // up to 260 bytes
    virtual HRESULT SetFilterMerit(const char* clsid, int merit) = 0;
    virtual HRESULT GetStepMode(int* step) = 0;
    virtual HRESULT SetStepMode(int step) = 0;  // 0 also releases a held sample
    virtual HRESULT StepSample() = 0;            // step mode on, one sample released

protected:
    ~IBrindlowSettings() = default;
};
LX_DECLARE_IID(IBrindlowSettings, IID_IBrindlowSettings);

struct IBrindlowGraphInfo : IUnknown {
    // The graph the tracer is in, with a reference added (null when none).
    virtual HRESULT GetGraph(IFilterGraph** graph) = 0;

protected:
    ~IBrindlowGraphInfo() = default;
};
LX_DECLARE_IID(IBrindlowGraphInfo, IID_IBrindlowGraphInfo);

struct IBrindlowOutput : IUnknown {
    // The one type the tracer lets through; null allows any. E_UNEXPECTED
    // unless stopped; VFW_E_TYPE_NOT_ACCEPTED (after a message box) when the
    // upstream or downstream pin refuses it, the stored type then unchanged.
    virtual HRESULT SetOutputType(const AM_MEDIA_TYPE* type) = 0;
    // The chosen type (majortype GUID_NULL when any type is allowed); valid
    // while the tracer lives and until the next SetOutputType.
    virtual HRESULT GetOutputType(const AM_MEDIA_TYPE** type) = 0;
    // The output pin connected to the tracer's input, with a reference, or null.
    virtual HRESULT GetUpstreamPin(IPin** pin) = 0;
    virtual HRESULT GetFilterState(int* state) = 0;  // 0 stopped, 1 paused, 2 running

protected:
    ~IBrindlowOutput() = default;
};
LX_DECLARE_IID(IBrindlowOutput, IID_IBrindlowOutput);
