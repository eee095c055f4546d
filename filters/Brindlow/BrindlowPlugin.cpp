// Registration data and factory-template table of the Brindlow plug-in.
#include <iterator>

#include "filters/Brindlow/BrindlowIds.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/MediaGuids.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&GUID_NULL, &GUID_NULL}};

const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, u"Output", 1, sudPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, u"Input", 1, sudPinTypes},
};

const AMOVIESETUP_FILTER sudFilter = {&CLSID_Brindlow, u"Filter Tracer", MERIT_DO_NOT_USE, std::size(sudPins), sudPins};

}  // namespace

// A class whose creation function is still null is registered but cannot
// be created yet (DllGetClassObject answers CLASS_E_CLASSNOTAVAILABLE).
CFactoryTemplate g_Templates[] = {
    {u"Filter Tracer", &CLSID_Brindlow, nullptr, nullptr, &sudFilter},
    {u"Brindlow Property Page", &CLSID_BrindlowPropertyPage, nullptr, nullptr, nullptr},
    {u"GraphInfo Property Page", &CLSID_GraphInfoPropertyPage, nullptr, nullptr, nullptr},
    {u"MyOutput Property Page", &CLSID_MyOutputPropertyPage, nullptr, nullptr, nullptr},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
