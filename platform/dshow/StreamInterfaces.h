// The streaming interfaces of the media framework: filters, pins, media
// samples, allocators, clocks and their enumerators, with the platform's IIDs.
#pragma once
#include <cstdint>

#include "platform/base/Event.h"
#include "platform/com/Persist.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/MediaType.h"

using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;

// Forward declarations, so the interfaces below can name each other through pointers before they
// are defined.
struct IFilterGraph;
struct IBaseFilter;
struct IPin;

// Each id becomes an inline constexpr IID built by MakeGuid, so the header can be included in many
// files without duplicate definitions.
#define LX_IID(name, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
    inline constexpr IID name = MakeGuid(d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)

// QueryInterface implementations compare the requested id against these constants.
LX_IID(IID_IMediaFilter, 0x56A86899, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IBaseFilter, 0x56A86895, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IPin, 0x56A86891, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IEnumPins, 0x56A86892, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IEnumFilters, 0x56A86893, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IEnumMediaTypes, 0x89C31040, 0x846B, 0x11CE, 0x97, 0xD3, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
LX_IID(IID_IReferenceClock, 0x56A86897, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IMediaSample, 0x56A8689A, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IMediaSample2, 0x36B73884, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60);
LX_IID(IID_IMemAllocator, 0x56A8689C, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IMemInputPin, 0x56A8689D, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IMediaEventSink, 0x56A868A2, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IAMFilterMiscFlags, 0x2DD74950, 0xA890, 0x11D1, 0xAB, 0xE8, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75);
LX_IID(IID_IAMovieSetup, 0xA3D8CEC0, 0x7E5A, 0x11CF, 0xBB, 0xC5, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x20);

// Class ids of the framework's own objects.
LX_IID(CLSID_MemoryAllocator, 0x1E651CC0, 0xB199, 0x11D0, 0x82, 0x12, 0x00, 0xC0, 0x4F, 0xC3, 0x2C, 0x45);
LX_IID(CLSID_SystemClock, 0xE436EBB1, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);

// The explicit values order the states as Stopped, Paused, then Running.
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// The capacity, in WCHAR elements, of the achName arrays below.
constexpr int MAX_PIN_NAME = 128;
constexpr int MAX_FILTER_NAME = 128;

// QueryPinInfo adds a reference to pFilter; QueryFilterInfo to pGraph.
struct PIN_INFO {
    // A counted reference that ReleasePinInfo drops.
    IBaseFilter* pFilter;
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
};
struct FILTER_INFO {
    WCHAR achName[MAX_FILTER_NAME];
    // A counted reference that ReleasePinInfo does not touch, so the caller of QueryFilterInfo
    // must release it.
    IFilterGraph* pGraph;
};

// The buffer count, the bytes per buffer, the alignment and the prefix bytes, all zero by default.
// IMemAllocator::SetProperties takes a request and fills actual with what was granted, which can
// differ.
struct ALLOCATOR_PROPERTIES {
    long cBuffers = 0;
    long cbBuffer = 0;
    long cbAlign = 0;
    long cbPrefix = 0;
};

// Sample flags of IMediaSample2.
enum : DWORD {
    // These are bits combined in AM_SAMPLE2_PROPERTIES::dwSampleFlags.
    AM_SAMPLE_SPLICEPOINT = 0x1,
    AM_SAMPLE_PREROLL = 0x2,
    AM_SAMPLE_DATADISCONTINUITY = 0x4,
    AM_SAMPLE_TYPECHANGED = 0x8,
    // Under the standard sample contract, tStart is valid only with TIMEVALID, and tStop also
    // needs STOPVALID.
    AM_SAMPLE_TIMEVALID = 0x10,
    AM_SAMPLE_TIMEDISCONTINUITY = 0x40,
    AM_SAMPLE_FLUSH_ON_PAUSE = 0x80,
    AM_SAMPLE_STOPVALID = 0x100,
    AM_SAMPLE_ENDOFSTREAM = 0x200,
};
// Values for AM_SAMPLE2_PROPERTIES::dwStreamId.
enum : DWORD { AM_STREAM_MEDIA = 0, AM_STREAM_CONTROL = 1 };

// GetProperties copies only the first size bytes, so a caller can pass a size that ends at any
// field boundary and read just the leading fields.
struct AM_SAMPLE2_PROPERTIES {
    DWORD cbData;
    DWORD dwTypeSpecificFlags;
    DWORD dwSampleFlags;
    LONG lActual;
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    DWORD dwStreamId;
    AM_MEDIA_TYPE* pMediaType;
    BYTE* pbBuffer;
    LONG cbBuffer;
};

// GetBuffer flags.
enum : DWORD {
    // GetBuffer flag bits, which can be combined.
    AM_GBF_PREVFRAMESKIPPED = 1,
    AM_GBF_NOTASYNCPOINT = 2,
    AM_GBF_NOWAIT = 4,
};

// Bits that IAMFilterMiscFlags::GetMiscFlags returns, combined with OR.
enum : ULONG { AM_FILTER_MISC_FLAGS_IS_RENDERER = 1, AM_FILTER_MISC_FLAGS_IS_SOURCE = 2 };

// Times are REFERENCE_TIME values. Each Advise call returns a cookie that Unadvise takes.
struct IReferenceClock : IUnknown {
    virtual HRESULT GetTime(REFERENCE_TIME* time) = 0;
    // Sets event once the clock reaches baseTime + streamTime.
    virtual HRESULT AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, Event* event, DWORD_PTR* cookie) = 0;
    // Sets event at startTime and every period after it, until Unadvise.
    virtual HRESULT AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, Event* event, DWORD_PTR* cookie) = 0;
    // Cancels a one-time or periodic advise by its cookie.
    virtual HRESULT Unadvise(DWORD_PTR cookie) = 0;

protected:
    ~IReferenceClock() = default;
};

struct IMediaFilter : IPersist {
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    // Under the standard filter contract, tStart is the clock time that maps to stream time 0.
    virtual HRESULT Run(REFERENCE_TIME tStart) = 0;
    // Waits up to msTimeout for the filter to finish a state change before it reports the state.
    virtual HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) = 0;
    virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;
    // The clock comes back with a reference added, or null when the filter has no clock.
    virtual HRESULT GetSyncSource(IReferenceClock** clock) = 0;

protected:
    ~IMediaFilter() = default;
};

struct IEnumPins : IUnknown {
    // Under the usual enumerator contract, Next returns up to count pins, each with a reference
    // added. It stores the number fetched and returns S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumPins** out) = 0;

protected:
    ~IEnumPins() = default;
};

// Next hands out types made with CreateMediaType; free them with DeleteMediaType.
struct IEnumMediaTypes : IUnknown {
    virtual HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMediaTypes** out) = 0;

protected:
    ~IEnumMediaTypes() = default;
};

struct IBaseFilter : IMediaFilter {
    virtual HRESULT EnumPins(IEnumPins** out) = 0;
    // Looks a pin up by the id that IPin::QueryId gives.
    virtual HRESULT FindPin(LPCWSTR id, IPin** pin) = 0;
    virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
    // The graph passes a null graph when it removes the filter.
    virtual HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
    virtual HRESULT QueryVendorInfo(LPWSTR* vendorInfo) = 0;

protected:
    ~IBaseFilter() = default;
};

struct IPin : IUnknown {
    // Called on the output pin, which offers the connection to receivePin through
    // ReceiveConnection. A null or partial pmt leaves the type open.
    virtual HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT Disconnect() = 0;
    // Gives the peer with a reference added, or fails when not connected. CPosPassThru uses this
    // to find the upstream pin.
    virtual HRESULT ConnectedTo(IPin** pin) = 0;
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* dir) = 0;
    // The id is allocated with CoTaskMemAlloc.
    virtual HRESULT QueryId(LPWSTR* id) = 0;
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT EnumMediaTypes(IEnumMediaTypes** out) = 0;
    virtual HRESULT QueryInternalConnections(IPin** pins, ULONG* count) = 0;
    virtual HRESULT EndOfStream() = 0;
    // BeginFlush and EndFlush pass downstream, bracketing a flush that discards samples in flight.
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;

protected:
    ~IPin() = default;
};

struct IMediaSample : IUnknown {
    virtual HRESULT GetPointer(BYTE** buffer) = 0;
    // The buffer's capacity. GetActualDataLength gives the valid bytes, which CSampleGrabber
    // copies.
    virtual long GetSize() = 0;
    // Stream times in REFERENCE_TIME. CSampleGrabber turns the start time into seconds for its
    // callbacks.
    virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
    virtual HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
    virtual HRESULT IsSyncPoint() = 0;
    virtual HRESULT SetSyncPoint(BOOL sync) = 0;
    virtual HRESULT IsPreroll() = 0;
    virtual HRESULT SetPreroll(BOOL preroll) = 0;
    virtual long GetActualDataLength() = 0;
    virtual HRESULT SetActualDataLength(long length) = 0;
    // *pmt is made with CreateMediaType (S_OK) or null (S_FALSE: no change of type).
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE** pmt) = 0;
    virtual HRESULT SetMediaType(AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT IsDiscontinuity() = 0;
    virtual HRESULT SetDiscontinuity(BOOL discontinuity) = 0;
    // Media times are kept separately from the stream times of GetTime.
    virtual HRESULT GetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
    virtual HRESULT SetMediaTime(LONGLONG* start, LONGLONG* end) = 0;

protected:
    ~IMediaSample() = default;
};

struct IMediaSample2 : IMediaSample {
    // Copies the first size bytes of the sample's AM_SAMPLE2_PROPERTIES.
    virtual HRESULT GetProperties(DWORD size, BYTE* properties) = 0;
    // Writes the leading size bytes of AM_SAMPLE2_PROPERTIES, matching GetProperties.
    virtual HRESULT SetProperties(DWORD size, const BYTE* properties) = 0;

protected:
    ~IMediaSample2() = default;
};

struct IMemAllocator : IUnknown {
    virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
    virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) = 0;
    // Commit must follow SetProperties before GetBuffer can hand out samples.
    virtual HRESULT Commit() = 0;
    virtual HRESULT Decommit() = 0;
    // Waits for a free sample unless AM_GBF_NOWAIT; VFW_E_NOT_COMMITTED once decommitted.
    virtual HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) = 0;
    virtual HRESULT ReleaseBuffer(IMediaSample* sample) = 0;

protected:
    ~IMemAllocator() = default;
};

struct IMemInputPin : IUnknown {
    // The output pin can take the input pin's allocator from here, or choose its own. Either way
    // it reports the choice through NotifyAllocator, where readOnly marks samples that must not be
    // changed.
    virtual HRESULT GetAllocator(IMemAllocator** allocator) = 0;
    virtual HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
    virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) = 0;
    virtual HRESULT Receive(IMediaSample* sample) = 0;
    // processed gets how many of the count samples were accepted.
    virtual HRESULT ReceiveMultiple(IMediaSample** samples, long count, long* processed) = 0;
    // Under the standard contract, S_OK means Receive may block, so the sender should not call it
    // from a thread that must not wait.
    virtual HRESULT ReceiveCanBlock() = 0;

protected:
    ~IMemInputPin() = default;
};

// Filters report events to their graph through this interface.
struct IMediaEventSink : IUnknown {
    // CSourceStream reports EC_ERRORABORT here with the failing code as param1.
    virtual HRESULT Notify(long eventCode, LONG_PTR param1, LONG_PTR param2) = 0;

protected:
    ~IMediaEventSink() = default;
};

struct IAMFilterMiscFlags : IUnknown {
    // Returns a combination of the AM_FILTER_MISC_FLAGS bits.
    virtual ULONG GetMiscFlags() = 0;

protected:
    ~IAMFilterMiscFlags() = default;
};

// Self-registration of a filter (its setup data into the filter records).
struct IAMovieSetup : IUnknown {
    virtual HRESULT Register() = 0;
    virtual HRESULT Unregister() = 0;

protected:
    ~IAMovieSetup() = default;
};

LX_DECLARE_IID(IMediaFilter, IID_IMediaFilter);
LX_DECLARE_IID(IBaseFilter, IID_IBaseFilter);
LX_DECLARE_IID(IPin, IID_IPin);
LX_DECLARE_IID(IEnumPins, IID_IEnumPins);
LX_DECLARE_IID(IEnumMediaTypes, IID_IEnumMediaTypes);
LX_DECLARE_IID(IReferenceClock, IID_IReferenceClock);
LX_DECLARE_IID(IMediaSample, IID_IMediaSample);
LX_DECLARE_IID(IMediaSample2, IID_IMediaSample2);
LX_DECLARE_IID(IMemAllocator, IID_IMemAllocator);
LX_DECLARE_IID(IMemInputPin, IID_IMemInputPin);
LX_DECLARE_IID(IMediaEventSink, IID_IMediaEventSink);
LX_DECLARE_IID(IAMFilterMiscFlags, IID_IAMFilterMiscFlags);
LX_DECLARE_IID(IAMovieSetup, IID_IAMovieSetup);

// Frees the strings and releases the references that Query*Info handed out.
inline void ReleasePinInfo(PIN_INFO& info) {
    // Clears the pointer after releasing it, so a second call does nothing.
    if (info.pFilter) {
        info.pFilter->Release();
        info.pFilter = nullptr;
    }
}
