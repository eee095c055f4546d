// Factory-template table of the Kestrune plug-in; its registration data is
// g_KestruneSetup beside the filter.
#include <iterator>

#include "filters/Kestrune/Kestrune.h"
#include "platform/com/PluginEntry.h"

CFactoryTemplate g_Templates[] = {
    {u"Kestrune", &CLSID_Kestrune, CKestrune::CreateInstance, nullptr, &g_KestruneSetup},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
