// Factory-template table of the Zandrel plug-in; its registration data is
// g_ZandrelSetup beside the filter.
#include <iterator>

#include "filters/Zandrel/Zandrel.h"
#include "platform/com/PluginEntry.h"

CFactoryTemplate g_Templates[] = {
    {u"Zandrel", &CLSID_Zandrel, CZandrel::CreateInstance, nullptr, &g_ZandrelSetup},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
