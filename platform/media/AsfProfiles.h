// The Windows Media system profiles this platform makes, and the profile
// manager that loads them by number (system profile version 8.0).
//
// Only two profiles exist, the two the conversions use:
//   10  audio and video: video WMV 8 (FFmpeg wmv2), 320 x 240 pixels,
//       15 frames a second, 250 kbit/s, a key frame every 5 s; audio WMA 2
//       (wmav2), 44,100 Hz stereo, 64 kbit/s.
//   20  audio only: WMA 2 (wmav2), 44,100 Hz stereo, 64 kbit/s.
// Inputs are scaled and resampled to the profile. Every other number below
// the count is refused with E_INVALIDARG.
#pragma once
#include <optional>

#include "platform/com/Unknown.h"
#include "platform/dshow/StreamInterfaces.h"

namespace media {

struct AsfProfile {
    DWORD id = 0;
    bool video = false;
    int width = 0, height = 0;
    int fps = 0;
    long videoBitRate = 0;
    int keyFrameSeconds = 0;
    int sampleRate = 0;
    int channels = 0;
    long audioBitRate = 0;
};

std::optional<AsfProfile> FindAsfProfile(DWORD id);
// One more than the highest profile number.
DWORD AsfProfileCount();

}  // namespace media

LX_IID(IID_IWMProfile, 0x96406BDB, 0x2B2B, 0x11D3, 0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF);
LX_IID(IID_IWMProfileManager, 0xD16679F2, 0x6CA0, 0x472D, 0x8D, 0x31, 0x2F, 0x5D, 0x55, 0xAE, 0xE1, 0x55);
LX_IID(IID_IWMProfileManager2, 0x7A924E51, 0x73C1, 0x4D87, 0xBF, 0xEC, 0x8F, 0x3E, 0x3F, 0x1A, 0x5D, 0x91);

constexpr DWORD WMT_VER_8_0 = 0x00080000;

// A loaded system profile.
struct IWMProfile : IUnknown {
    virtual HRESULT GetProfileId(DWORD* id) = 0;
    virtual HRESULT GetStreamCount(DWORD* count) = 0;

protected:
    ~IWMProfile() = default;
};

struct IWMProfileManager : IUnknown {
    virtual HRESULT GetSystemProfileCount(DWORD* count) = 0;
    // E_INVALIDARG for a number this platform has no profile for.
    virtual HRESULT LoadSystemProfile(DWORD index, IWMProfile** profile) = 0;

protected:
    ~IWMProfileManager() = default;
};

struct IWMProfileManager2 : IWMProfileManager {
    // Only version 8.0 is known (E_INVALIDARG for others).
    virtual HRESULT SetSystemProfileVersion(DWORD version) = 0;
    virtual HRESULT GetSystemProfileVersion(DWORD* version) = 0;

protected:
    ~IWMProfileManager2() = default;
};

LX_DECLARE_IID(IWMProfile, IID_IWMProfile);
LX_DECLARE_IID(IWMProfileManager, IID_IWMProfileManager);
LX_DECLARE_IID(IWMProfileManager2, IID_IWMProfileManager2);

// Creates a profile manager with one reference.
HRESULT WMCreateProfileManager(IWMProfileManager** manager);
