// Registration data and factory-template table of the Marrowick plug-in.
#include <iterator>

#include "filters/Marrowick/MarrowickIds.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/MediaGuids.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Audio, &GUID_NULL}};

const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, u"Output", 1, sudPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, u"Input", 1, sudPinTypes},
};

const AMOVIESETUP_FILTER sudFilter = {&CLSID_Marrowick, u"Advanced Kestrune", MERIT_DO_NOT_USE, std::size(sudPins), sudPins};

}  // namespace

// A class whose creation function is still null is registered but cannot
// be created yet (DllGetClassObject answers CLASS_E_CLASSNOTAVAILABLE).
CFactoryTemplate g_Templates[] = {
    {u"Advanced Kestrune", &CLSID_Marrowick, nullptr, nullptr, &sudFilter},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
