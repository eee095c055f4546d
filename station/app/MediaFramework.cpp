#include "station/app/MediaFramework.h"

#include "platform/dshow/GraphInterfaces.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/win/Messages.h"

void InstallMediaFramework() {
    dshow::RegisterPlatformClasses();
    SetGraphWindowPoster([](OAHWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return win::PostMessage(static_cast<HWND>(hwnd), message, wParam, lParam);
    });
}

void RemoveMediaFramework() { SetGraphWindowPoster({}); }
