// Factory-template table of the Feldspire plug-in; its registration data is
// g_FeldspireSetup beside the filter.
#include <iterator>

#include "filters/Feldspire/Feldspire.h"
#include "platform/com/PluginEntry.h"

CFactoryTemplate g_Templates[] = {
    {u"Advanced Tolvane", &CLSID_Feldspire, CFeldspire::CreateInstance, nullptr, &g_FeldspireSetup},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
