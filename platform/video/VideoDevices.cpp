/*
 * Registers, once per process, a provider for the video input category that lists the V4L2 capture
 * nodes and binds each one to a new CV4l2CaptureFilter for its path.
 */
#include "platform/video/VideoDevices.h"

#include <mutex>

#include "platform/com/Categories.h"
#include "platform/com/DeviceEnumerator.h"
#include "platform/video/V4l2CaptureFilter.h"

namespace video {

namespace {

HRESULT BindCamera(const std::string& path, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    auto* f = new (std::nothrow) CV4l2CaptureFilter(path, nullptr, &hr);
    if (!f) return E_OUTOFMEMORY;
    // The temporary reference keeps the filter alive through the query; releasing it deletes the
    // filter if construction or the query failed, otherwise only the query's reference remains.
    f->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = f->NonDelegatingQueryInterface(riid, ppv);
    f->NonDelegatingRelease();
    return hr;
}

std::vector<com::DeviceInfo> Cameras() {
    std::vector<com::DeviceInfo> out;
    for (const V4l2DeviceInfo& d : ListV4l2Devices()) {
        com::DeviceInfo info;
        info.friendlyName = FromUtf8(d.name);
        info.id = FromUtf8(d.path);
        info.properties[u"DevicePath"].value = info.id;
        const std::string path = d.path;
        info.bind = [path](REFIID riid, void** ppv) { return BindCamera(path, riid, ppv); };
        out.push_back(std::move(info));
    }
    return out;
}

}  // namespace

void RegisterVideoDevices() {
    static std::once_flag once;
    std::call_once(once, [] { com::RegisterDeviceProvider(CLSID_VideoInputDeviceCategory, Cameras); });
}

}  // namespace video
