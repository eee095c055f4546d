// The capture graph builder (CLSID_CaptureGraphBuilder2): builds capture and
// preview streams in a filter graph. A capture filter without a preview pin
// gets its preview from an infinite tee on the capture pin (the capture
// stream then takes another output of the same tee). SetOutputFileName adds
// the AVI multiplexer ("Mux") and the file writer ("File Writer") of the
// media platform, connected, with the writer's file set.
#pragma once
#include "platform/dshow/CaptureInterfaces.h"

namespace video {

class CCaptureGraphBuilder : public CUnknown, public ICaptureGraphBuilder2 {
public:
    explicit CCaptureGraphBuilder(IUnknown* outer);
    ~CCaptureGraphBuilder() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT SetFiltergraph(IGraphBuilder* graph) override;
    HRESULT GetFiltergraph(IGraphBuilder** graph) override;
    HRESULT SetOutputFileName(const GUID* type, LPCWSTR file, IBaseFilter** mux, IFileSinkFilter** sink) override;
    HRESULT FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID riid, void** ppv) override;
    HRESULT RenderStream(const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* compressor, IBaseFilter* renderer) override;
    HRESULT ControlStream(const GUID*, const GUID*, IBaseFilter*, REFERENCE_TIME*, REFERENCE_TIME*, WORD, WORD) override { return E_NOTIMPL; }
    HRESULT AllocCapFile(LPCWSTR, std::uint64_t) override { return E_NOTIMPL; }
    HRESULT CopyCaptureFile(LPWSTR, LPWSTR, int, void*) override { return E_NOTIMPL; }
    HRESULT FindPin(IUnknown* source, PIN_DIRECTION dir, const GUID* category, const GUID* type, BOOL unconnected, int num, IPin** pin) override;

private:
    HRESULT EnsureGraph();
    HRESULT SourcePin(const GUID* category, const GUID* type, IUnknown* source, ComPtr<IPin>* out);
    HRESULT ConnectOnwards(ComPtr<IPin>* current, IBaseFilter* next);

    std::mutex mutex_;
    ComPtr<IGraphBuilder> graph_;
};

// Registers CLSID_CaptureGraphBuilder2 as an in-process class (once).
void RegisterCaptureGraphBuilder();

}  // namespace video
