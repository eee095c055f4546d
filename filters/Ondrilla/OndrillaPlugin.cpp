// Registration data and factory-template table of the Ondrilla plug-in.
#include <iterator>

#include "filters/Ondrilla/OndrillaIds.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/MediaGuids.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Audio, &GUID_NULL}};

const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, sudPinTypes},
};

const AMOVIESETUP_FILTER sudFilter = {&CLSID_Ondrilla, u"Devezare Ridadove", MERIT_DO_NOT_USE, std::size(sudPins), sudPins};

}  // namespace

// A class whose creation function is still null is registered but cannot
// be created yet (DllGetClassObject answers CLASS_E_CLASSNOTAVAILABLE).
CFactoryTemplate g_Templates[] = {
    {u"Devezare Ridadove", &CLSID_Ondrilla, nullptr, nullptr, &sudFilter},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
