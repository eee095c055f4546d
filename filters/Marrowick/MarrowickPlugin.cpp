// Factory-template table of the Marrowick plug-in; its registration data is
// g_MarrowickSetup beside the filter.
#include <iterator>

#include "filters/Marrowick/Marrowick.h"
#include "platform/com/PluginEntry.h"

CFactoryTemplate g_Templates[] = {
    {u"Advanced Kestrune", &CLSID_Marrowick, CMarrowick::CreateInstance, nullptr, &g_MarrowickSetup},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
