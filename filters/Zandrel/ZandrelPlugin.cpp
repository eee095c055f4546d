// Registration data and factory-template table of the Zandrel plug-in.
#include <iterator>

#include "filters/Zandrel/ZandrelIds.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/MediaGuids.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Video, &GUID_NULL}};

const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, u"Output", 1, sudPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, u"Input", 1, sudPinTypes},
};

const AMOVIESETUP_FILTER sudFilter = {&CLSID_Zandrel, u"Zandrel", MERIT_DO_NOT_USE, std::size(sudPins), sudPins};

}  // namespace

// A class whose creation function is still null is registered but cannot
// be created yet (DllGetClassObject answers CLASS_E_CLASSNOTAVAILABLE).
CFactoryTemplate g_Templates[] = {
    {u"Zandrel", &CLSID_Zandrel, nullptr, nullptr, &sudFilter},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
