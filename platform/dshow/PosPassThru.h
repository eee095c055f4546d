// CPosPassThru: IMediaSeeking of a filter that does not seek by itself. Every
// call goes to the output pin connected to the filter's input pin, so a seek
// of the graph travels upstream to the source.
#pragma once
#include "platform/dshow/GraphInterfaces.h"

class CPosPassThru : public CUnknown, public IMediaSeeking {
public:
    // outer: the pin or filter that answers IMediaSeeking with this object.
    CPosPassThru(const char* name, IUnknown* outer, HRESULT* phr, IPin* inputPin);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT GetCapabilities(DWORD* capabilities) override;
    HRESULT CheckCapabilities(DWORD* capabilities) override;
    HRESULT IsFormatSupported(const GUID* format) override;
    HRESULT QueryPreferredFormat(GUID* format) override;
    HRESULT GetTimeFormat(GUID* format) override;
    HRESULT IsUsingTimeFormat(const GUID* format) override;
    HRESULT SetTimeFormat(const GUID* format) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetStopPosition(LONGLONG* stop) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;
    HRESULT GetPreroll(LONGLONG* preroll) override;

protected:
    // The upstream IMediaSeeking (counted), or an error.
    virtual HRESULT GetPeerSeeking(IMediaSeeking** seeking);

private:
    IPin* inputPin_;  // not counted: it belongs to the same filter
};
