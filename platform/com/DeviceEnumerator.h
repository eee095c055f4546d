// The system device enumerator: lists the members of a category as monikers.
// A category's members are, in this order: the devices of the in-process
// device providers registered for it (capture devices, compressors, audio
// renderers: supplied by the platform layers), the in-process filters of the
// category, then the filter records of the category in the registry file.
//
//     ComPtr<ICreateDevEnum> devEnum;
//     CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
//                      IID_ICreateDevEnum, devEnum.ReleaseAndGetVoidAddress());
//     ComPtr<IEnumMoniker> e;
//     if (devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, e.ReleaseAndGetAddressOf(), 0) == S_OK) ...
#pragma once
#include <functional>
#include <map>
#include <vector>

#include "platform/com/Moniker.h"

// {62BE5D10-60EB-11D0-BD3B-00A0C911CE86}
inline constexpr CLSID CLSID_SystemDeviceEnum = MakeGuid(0x62BE5D10, 0x60EB, 0x11D0, 0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86);
// {29840822-5B84-11D0-BD3B-00A0C911CE86}
inline constexpr IID IID_ICreateDevEnum = MakeGuid(0x29840822, 0x5B84, 0x11D0, 0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86);

struct ICreateDevEnum : IUnknown {
    // S_OK with an enumerator; S_FALSE with *out null when the category has
    // no member; E_POINTER for a null out. flags are accepted and ignored.
    virtual HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD flags) = 0;

protected:
    ~ICreateDevEnum() = default;
};
LX_DECLARE_IID(ICreateDevEnum, IID_ICreateDevEnum);

namespace com {

// One device of a provider.
struct DeviceInfo {
    WString friendlyName;                          // the bag's "FriendlyName"
    WString id;                                    // unique within the category (e.g. "/dev/video0"); display name part
    std::map<WString, PropertyValue> properties;   // further bag entries ("DevicePath", "CLSID", ...)
    // Creates the device's object (normally its capture filter) for riid.
    std::function<HRESULT(REFIID riid, void** ppv)> bind;
};

// Lists the devices of a category at the moment it is asked (called on the
// enumerating thread, at every CreateClassEnumerator).
using DeviceProvider = std::function<std::vector<DeviceInfo>()>;

// Returns a cookie for UnregisterDeviceProvider (never 0).
int RegisterDeviceProvider(REFCLSID category, DeviceProvider provider);
void UnregisterDeviceProvider(int cookie);

}  // namespace com
