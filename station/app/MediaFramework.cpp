/*
 * Registers the media platform's classes, file and sound support, video devices, capture graph
 * builder and video renderer, then installs a poster that hands graph notifications to windows
 * through win::PostMessage. RemoveMediaFramework swaps in an empty function, so no graph event is
 * posted to a window once the program is ending.
 */
#include "station/app/MediaFramework.h"

#include "platform/dshow/GraphInterfaces.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/media/MediaPlatform.h"
#include "platform/sound/SoundDevices.h"
#include "platform/video/CaptureGraphBuilder.h"
#include "platform/video/VideoDevices.h"
#include "platform/video/qt/VideoRenderer.h"
#include "platform/win/Messages.h"

void InstallMediaFramework() {
    dshow::RegisterPlatformClasses();
    // Files, sound, cameras and the video window: the filters every graph of the station may use.
    media::RegisterMediaPlatform();
    sound::RegisterSoundDevices();
    video::RegisterVideoDevices();
    video::RegisterCaptureGraphBuilder();
    video::RegisterVideoRenderer();
    // The graph's window handle is cast to a native window, so events reach the window the graph
    // was told to notify.
    SetGraphWindowPoster([](OAHWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return win::PostMessage(static_cast<HWND>(hwnd), message, wParam, lParam);
    });
}

void RemoveMediaFramework() { SetGraphWindowPoster({}); }
