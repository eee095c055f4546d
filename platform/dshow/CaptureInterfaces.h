// Interfaces of capture filters and of the capture graph builder: stream
// configuration (IAMStreamConfig), allocator suggestions (IAMBufferNegotiation),
// a pin's category (IKsPropertySet with AMPROPSETID_Pin), property pages
// (ISpecifyPropertyPages), the dialogs and controls a capture device may offer
// (IAMVfwCaptureDialogs, IAMCrossbar, IAMTVTuner, IAMTVAudio) and
// ICaptureGraphBuilder2, all with the platform's GUID values.
#pragma once
#include "platform/dshow/GraphInterfaces.h"
#include "platform/dshow/MediaType.h"

LX_IID(IID_IAMStreamConfig, 0xC6E13340, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56);
LX_IID(IID_IAMBufferNegotiation, 0x56ED71A0, 0xAF5F, 0x11D0, 0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5);
LX_IID(IID_IKsPropertySet, 0x31EFAC30, 0x515C, 0x11D0, 0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93);
LX_IID(AMPROPSETID_Pin, 0x9B00F101, 0x1567, 0x11D1, 0xB3, 0xF1, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5);
LX_IID(IID_ISpecifyPropertyPages, 0xB196B28B, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
LX_IID(IID_IAMVfwCaptureDialogs, 0xD8D715A0, 0x6E5E, 0x11D0, 0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5);
LX_IID(IID_IAMCrossbar, 0xC6E13380, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56);
LX_IID(IID_IAMTVTuner, 0x211A8766, 0x03AC, 0x11D1, 0x8D, 0x13, 0x00, 0xAA, 0x00, 0xBD, 0x83, 0x39);
LX_IID(IID_IAMTVAudio, 0x83EC1C30, 0x23D1, 0x11D1, 0x99, 0xE6, 0x00, 0xA0, 0xC9, 0x56, 0x02, 0x66);
LX_IID(IID_ICaptureGraphBuilder2, 0x93E5A4E0, 0x2D50, 0x11D2, 0xAB, 0xFA, 0x00, 0xA0, 0xC9, 0xC6, 0xE3, 0x8D);
LX_IID(CLSID_CaptureGraphBuilder2, 0xBF87B6E1, 0x8C27, 0x11D0, 0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5);
// Search directions of ICaptureGraphBuilder2::FindInterface.
LX_IID(LOOK_UPSTREAM_ONLY, 0xAC798BE0, 0x98E3, 0x11D1, 0xB3, 0xF1, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5);
LX_IID(LOOK_DOWNSTREAM_ONLY, 0xAC798BE1, 0x98E3, 0x11D1, 0xB3, 0xF1, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5);

// IKsPropertySet: a property set or id the object does not have.
constexpr HRESULT E_PROP_ID_UNSUPPORTED = MakeHResult(0x80070490);
// A capture or playback device that another program holds (ERROR_BUSY).
constexpr HRESULT E_DEVICE_BUSY = MakeHResult(0x800700AA);

// An audio renderer without a device to play on.
constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = MakeHResult(0x80040256);

// Written by the file writer's helper (defined with the writers).
struct IFileSinkFilter;

struct VIDEO_STREAM_CONFIG_CAPS {
    GUID guid;  // format type
    ULONG VideoStandard = 0;
    SIZE InputSize;
    SIZE MinCroppingSize;
    SIZE MaxCroppingSize;
    int CropGranularityX = 1;
    int CropGranularityY = 1;
    int CropAlignX = 1;
    int CropAlignY = 1;
    SIZE MinOutputSize;
    SIZE MaxOutputSize;
    int OutputGranularityX = 1;
    int OutputGranularityY = 1;
    int StretchTapsX = 0;
    int StretchTapsY = 0;
    int ShrinkTapsX = 0;
    int ShrinkTapsY = 0;
    LONGLONG MinFrameInterval = 0;
    LONGLONG MaxFrameInterval = 0;
    LONG MinBitsPerSecond = 0;
    LONG MaxBitsPerSecond = 0;
};

struct AUDIO_STREAM_CONFIG_CAPS {
    GUID guid;  // format type
    ULONG MinimumChannels = 0;
    ULONG MaximumChannels = 0;
    ULONG ChannelsGranularity = 1;
    ULONG MinimumBitsPerSample = 0;
    ULONG MaximumBitsPerSample = 0;
    ULONG BitsPerSampleGranularity = 8;
    ULONG MinimumSampleFrequency = 0;
    ULONG MaximumSampleFrequency = 0;
    ULONG SampleFrequencyGranularity = 1;
};

struct IAMStreamConfig : IUnknown {
    // The format the pin connects with next (while unconnected) or reconnects with.
    virtual HRESULT SetFormat(AM_MEDIA_TYPE* pmt) = 0;
    // A copy of the current format (DeleteMediaType frees it).
    virtual HRESULT GetFormat(AM_MEDIA_TYPE** pmt) = 0;
    virtual HRESULT GetNumberOfCapabilities(int* count, int* size) = 0;
    // caps receives a VIDEO_ or AUDIO_STREAM_CONFIG_CAPS of the size GetNumberOfCapabilities gave.
    virtual HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** pmt, BYTE* caps) = 0;

protected:
    ~IAMStreamConfig() = default;
};

struct IAMBufferNegotiation : IUnknown {
    // Fields left negative are the pin's choice.
    virtual HRESULT SuggestAllocatorProperties(const ALLOCATOR_PROPERTIES* props) = 0;
    virtual HRESULT GetAllocatorProperties(ALLOCATOR_PROPERTIES* props) = 0;

protected:
    ~IAMBufferNegotiation() = default;
};

constexpr DWORD AMPROPERTY_PIN_CATEGORY = 0;
constexpr DWORD KSPROPERTY_SUPPORT_GET = 1;

struct IKsPropertySet : IUnknown {
    virtual HRESULT Set(REFGUID set, DWORD id, void* instance, DWORD instanceLength, void* data, DWORD dataLength) = 0;
    virtual HRESULT Get(REFGUID set, DWORD id, void* instance, DWORD instanceLength, void* data, DWORD dataLength, DWORD* returned) = 0;
    virtual HRESULT QuerySupported(REFGUID set, DWORD id, DWORD* support) = 0;

protected:
    ~IKsPropertySet() = default;
};

// Counted array of page class ids, pElems allocated with CoTaskMemAlloc.
struct CAUUID {
    ULONG cElems = 0;
    GUID* pElems = nullptr;
};

struct ISpecifyPropertyPages : IUnknown {
    virtual HRESULT GetPages(CAUUID* pages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};

enum VfwCaptureDialogs { VfwCaptureDialog_Source = 1, VfwCaptureDialog_Format = 2, VfwCaptureDialog_Display = 4 };

struct IAMVfwCaptureDialogs : IUnknown {
    virtual HRESULT HasDialog(int dialog) = 0;
    virtual HRESULT ShowDialog(int dialog, HWND owner) = 0;
    virtual HRESULT SendDriverMessage(int dialog, int message, long data1, long data2) = 0;

protected:
    ~IAMVfwCaptureDialogs() = default;
};

struct IAMCrossbar : IUnknown {
    virtual HRESULT get_PinCounts(long* outputs, long* inputs) = 0;
    virtual HRESULT CanRoute(long output, long input) = 0;
    virtual HRESULT Route(long output, long input) = 0;
    virtual HRESULT get_IsRoutedTo(long output, long* input) = 0;

protected:
    ~IAMCrossbar() = default;
};

struct IAMTVTuner : IUnknown {
    virtual HRESULT put_Channel(long channel, long videoSubChannel, long audioSubChannel) = 0;
    virtual HRESULT get_Channel(long* channel, long* videoSubChannel, long* audioSubChannel) = 0;

protected:
    ~IAMTVTuner() = default;
};

struct IAMTVAudio : IUnknown {
    virtual HRESULT put_TVAudioMode(long mode) = 0;
    virtual HRESULT get_TVAudioMode(long* mode) = 0;

protected:
    ~IAMTVAudio() = default;
};

struct ICaptureGraphBuilder2 : IUnknown {
    virtual HRESULT SetFiltergraph(IGraphBuilder* graph) = 0;
    // Makes a filter graph manager on first use when none was set.
    virtual HRESULT GetFiltergraph(IGraphBuilder** graph) = 0;
    // Adds a multiplexer for the subtype (MEDIASUBTYPE_Avi) and a file writer
    // writing to file, connected; mux and sink may be null.
    virtual HRESULT SetOutputFileName(const GUID* type, LPCWSTR file, IBaseFilter** mux, IFileSinkFilter** sink) = 0;
    // Looks for riid on the filter, then on the pin of the category and type,
    // then downstream and upstream (or only as LOOK_UPSTREAM_ONLY /
    // LOOK_DOWNSTREAM_ONLY as category say).
    virtual HRESULT FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID riid, void** ppv) = 0;
    // Connects the source's unconnected output pin of the category and type
    // (source may be a pin) through the compressor to the renderer (null:
    // the default renderer for the type, through intelligent connection).
    virtual HRESULT RenderStream(const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* compressor, IBaseFilter* renderer) = 0;
    virtual HRESULT ControlStream(const GUID* category, const GUID* type, IBaseFilter* filter, REFERENCE_TIME* start, REFERENCE_TIME* stop, WORD startCookie, WORD stopCookie) = 0;
    virtual HRESULT AllocCapFile(LPCWSTR file, std::uint64_t size) = 0;
    virtual HRESULT CopyCaptureFile(LPWSTR oldFile, LPWSTR newFile, int allowEscAbort, void* callback) = 0;
    // The num-th pin of the direction, category and type (each null: any).
    virtual HRESULT FindPin(IUnknown* source, PIN_DIRECTION dir, const GUID* category, const GUID* type, BOOL unconnected, int num, IPin** pin) = 0;

protected:
    ~ICaptureGraphBuilder2() = default;
};

LX_DECLARE_IID(IAMStreamConfig, IID_IAMStreamConfig);
LX_DECLARE_IID(IAMBufferNegotiation, IID_IAMBufferNegotiation);
LX_DECLARE_IID(IKsPropertySet, IID_IKsPropertySet);
LX_DECLARE_IID(ISpecifyPropertyPages, IID_ISpecifyPropertyPages);
LX_DECLARE_IID(IAMVfwCaptureDialogs, IID_IAMVfwCaptureDialogs);
LX_DECLARE_IID(IAMCrossbar, IID_IAMCrossbar);
LX_DECLARE_IID(IAMTVTuner, IID_IAMTVTuner);
LX_DECLARE_IID(IAMTVAudio, IID_IAMTVAudio);
LX_DECLARE_IID(ICaptureGraphBuilder2, IID_ICaptureGraphBuilder2);
