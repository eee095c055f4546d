// Factory-template table of the Hathermoor plug-in; its registration data is
// g_HathermoorSetup beside the filter.
#include <iterator>

#include "filters/Hathermoor/Hathermoor.h"
#include "platform/com/PluginEntry.h"

CFactoryTemplate g_Templates[] = {
    {u"Advanced Pommerel", &CLSID_Hathermoor, CHathermoor::CreateInstance, nullptr, &g_HathermoorSetup},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
