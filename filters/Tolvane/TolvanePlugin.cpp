// Factory-template table of the Tolvane plug-in; its registration data is
// g_TolvaneSetup beside the filter.
#include <iterator>

#include "filters/Tolvane/Tolvane.h"
#include "platform/com/PluginEntry.h"

CFactoryTemplate g_Templates[] = {
    {u"Tolvane", &CLSID_Tolvane, CTolvane::CreateInstance, nullptr, &g_TolvaneSetup},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
