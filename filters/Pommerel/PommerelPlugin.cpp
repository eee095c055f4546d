// Registration data and factory-template table of the Pommerel plug-in.
#include <iterator>

#include "filters/Pommerel/PommerelIds.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/MediaGuids.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudVideoType[] = {{&MEDIATYPE_Video, &GUID_NULL}};
const AMOVIESETUP_MEDIATYPE sudAudioType[] = {{&MEDIATYPE_Audio, &GUID_NULL}};

// Registration names only: the pins made at run time are "Video" and "Audio".
const AMOVIESETUP_PIN sudPins[] = {
    {u"VideoOutput", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, sudVideoType},
    {u"AudioOutput", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, sudAudioType},
};

const AMOVIESETUP_FILTER sudFilter = {&CLSID_Pommerel, u"Pommerel", MERIT_DO_NOT_USE, std::size(sudPins), sudPins};

}  // namespace

// A class whose creation function is still null is registered but cannot
// be created yet (DllGetClassObject answers CLASS_E_CLASSNOTAVAILABLE).
CFactoryTemplate g_Templates[] = {
    {u"Pommerel", &CLSID_Pommerel, nullptr, nullptr, &sudFilter},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
