// Factory-template table of the Pommerel plug-in; its registration data is
// g_PommerelSetup beside the filter.
#include <iterator>

#include "filters/Pommerel/Pommerel.h"
#include "platform/com/PluginEntry.h"

CFactoryTemplate g_Templates[] = {
    {u"Pommerel", &CLSID_Pommerel, CPommerel::CreateInstance, nullptr, &g_PommerelSetup},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
