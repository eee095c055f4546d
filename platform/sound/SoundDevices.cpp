/*
 * Registers the two sound filter classes once and lists ALSA devices as members of the audio input
 * and audio renderer categories. The providers call DevicesOf each time the list is asked for, so
 * it follows the devices present then; each entry's bind builds a filter of the given type on that
 * device's ALSA id.
 */
#include "platform/sound/SoundDevices.h"

#include <mutex>

#include "platform/com/Categories.h"
#include "platform/com/DeviceEnumerator.h"
#include "platform/com/InProcessClasses.h"
#include "platform/sound/AlsaDevices.h"
#include "platform/sound/AudioCaptureFilter.h"
#include "platform/sound/AudioRenderer.h"

namespace sound {

namespace {

CFactoryTemplate g_SoundTemplates[] = {
    {u"Default Audio Renderer", &CLSID_DSoundRender, CAudioRenderer::CreateInstance, nullptr, &g_AudioRendererSetup},
    {u"Audio Capture Filter", &CLSID_AudioRecord, CAudioCaptureFilter::CreateInstance, nullptr, &g_AudioCaptureSetup},
};

template <typename Filter>
std::vector<com::DeviceInfo> DevicesOf(PcmDirection direction) {
    std::vector<com::DeviceInfo> out;
    for (const AlsaDevice& d : ListAlsaDevices(direction)) {
        com::DeviceInfo info;
        info.friendlyName = FromUtf8(d.name);
        info.id = FromUtf8(d.id);
        // DevicePath holds the same string as the id.
        info.properties[u"DevicePath"].value = info.id;
        // The id is copied into the lambda, so binding still works after the device list is gone.
        const std::string id = d.id;
        info.bind = [id](REFIID riid, void** ppv) { return CreateFilterObject<Filter>(riid, ppv, std::string(id)); };
        out.push_back(std::move(info));
    }
    return out;
}

}  // namespace

void RegisterSoundDevices() {
    static std::once_flag once;
    // call_once makes repeated or concurrent calls register the classes and providers a single
    // time.
    std::call_once(once, [] {
        com::RegisterInProcessClasses(g_SoundTemplates, static_cast<int>(std::size(g_SoundTemplates)));
        com::RegisterDeviceProvider(CLSID_AudioInputDeviceCategory,
                                    [] { return DevicesOf<CAudioCaptureFilter>(PcmDirection::Capture); });
        com::RegisterDeviceProvider(CLSID_AudioRendererCategory,
                                    [] { return DevicesOf<CAudioRenderer>(PcmDirection::Playback); });
    });
}

}  // namespace sound
