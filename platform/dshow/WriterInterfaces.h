// Interfaces and class ids of the file-writing filters: the file writer and
// the file sinks (IFileSinkFilter), the AVI multiplexer (IConfigAviMux,
// IConfigInterleaving), the WAV writer and the Windows Media ASF writer
// (IConfigAsfWriter). The filters themselves are in platform/media.
#pragma once
#include "platform/dshow/GraphInterfaces.h"
#include "platform/dshow/MediaType.h"

LX_IID(CLSID_AviDest, 0xE2510970, 0xF137, 0x11CE, 0x8B, 0x67, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6);
LX_IID(CLSID_FileWriter, 0x8596E5F0, 0x0DA5, 0x11D0, 0xBD, 0x21, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86);
LX_IID(CLSID_WavDest, 0x3C78B8E2, 0x6C4D, 0x11D1, 0xAD, 0xE2, 0x00, 0x00, 0xF8, 0x75, 0x4B, 0x99);
LX_IID(CLSID_WMAsfWriter, 0x7C23220E, 0x55BB, 0x11D3, 0x8B, 0x16, 0x00, 0xC0, 0x4F, 0xB6, 0xBD, 0x3D);

LX_IID(IID_IFileSinkFilter, 0xA2104830, 0x7C70, 0x11CF, 0x8B, 0xCE, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6);
LX_IID(IID_IFileSinkFilter2, 0x00855B90, 0xCE1B, 0x11D0, 0xBD, 0x4F, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86);
LX_IID(IID_IConfigAviMux, 0x5ACD6AA0, 0xF482, 0x11CE, 0x8B, 0x67, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6);
LX_IID(IID_IConfigInterleaving, 0xBEE3D220, 0x157B, 0x11D0, 0xBD, 0x23, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86);
LX_IID(IID_IConfigAsfWriter, 0x45086030, 0xF7E4, 0x486A, 0xB5, 0x04, 0x82, 0x6B, 0xB5, 0x79, 0x2A, 0x3B);

// A filter that writes one file. The name is UTF-16 (converted to UTF-8 for
// the OS); pmt may be null. GetCurFile hands out a CoTaskMemAlloc copy.
struct IFileSinkFilter : IUnknown {
    virtual HRESULT SetFileName(LPCWSTR fileName, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT GetCurFile(LPWSTR* fileName, AM_MEDIA_TYPE* pmt) = 0;

protected:
    ~IFileSinkFilter() = default;
};

constexpr DWORD AM_FILE_OVERWRITE = 0x1;

struct IFileSinkFilter2 : IFileSinkFilter {
    virtual HRESULT SetMode(DWORD flags) = 0;
    virtual HRESULT GetMode(DWORD* flags) = 0;

protected:
    ~IFileSinkFilter2() = default;
};

struct IConfigAviMux : IUnknown {
    // The stream the others follow for their length (-1: none).
    virtual HRESULT SetMasterStream(LONG stream) = 0;
    virtual HRESULT GetMasterStream(LONG* stream) = 0;
    // Writes an old-style index as well, for older readers.
    virtual HRESULT SetOutputCompatibilityIndex(BOOL oldIndex) = 0;
    virtual HRESULT GetOutputCompatibilityIndex(BOOL* oldIndex) = 0;

protected:
    ~IConfigAviMux() = default;
};

enum InterleavingMode { INTERLEAVE_NONE = 0, INTERLEAVE_CAPTURE = 1, INTERLEAVE_FULL = 2, INTERLEAVE_NONE_BUFFERED = 3 };

struct IConfigInterleaving : IUnknown {
    virtual HRESULT put_Mode(InterleavingMode mode) = 0;
    virtual HRESULT get_Mode(InterleavingMode* mode) = 0;
    virtual HRESULT put_Interleaving(const REFERENCE_TIME* leaveTime, const REFERENCE_TIME* preroll) = 0;
    virtual HRESULT get_Interleaving(REFERENCE_TIME* leaveTime, REFERENCE_TIME* preroll) = 0;

protected:
    ~IConfigInterleaving() = default;
};

struct IWMProfile;

struct IConfigAsfWriter : IUnknown {
    // A system profile by number (see platform/media/AsfProfiles.h).
    virtual HRESULT ConfigureFilterUsingProfileId(DWORD profileId) = 0;
    virtual HRESULT GetCurrentProfileId(DWORD* profileId) = 0;
    // A profile object loaded from the profile manager.
    virtual HRESULT ConfigureFilterUsingProfile(IWMProfile* profile) = 0;

protected:
    ~IConfigAsfWriter() = default;
};

LX_DECLARE_IID(IFileSinkFilter, IID_IFileSinkFilter);
LX_DECLARE_IID(IFileSinkFilter2, IID_IFileSinkFilter2);
LX_DECLARE_IID(IConfigAviMux, IID_IConfigAviMux);
LX_DECLARE_IID(IConfigInterleaving, IID_IConfigInterleaving);
LX_DECLARE_IID(IConfigAsfWriter, IID_IConfigAsfWriter);
