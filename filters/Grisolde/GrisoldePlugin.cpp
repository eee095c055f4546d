// Factory-template table of the Grisolde plug-in; its registration data is
// g_GrisoldeSetup beside the filter.
#include <iterator>

#include "filters/Grisolde/Grisolde.h"
#include "platform/com/PluginEntry.h"

CFactoryTemplate g_Templates[] = {
    {u"Advanced Zandrel", &CLSID_Grisolde, CGrisolde::CreateInstance, nullptr, &g_GrisoldeSetup},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
