// Factory-template table of the Brindlow plug-in: the filter; its property
// pages are shown by the host's property frame (filters/Brindlow/pages), so
// their classes are registered without a factory here.
#include <iterator>

#include "filters/Brindlow/Brindlow.h"
#include "platform/com/PluginEntry.h"

CFactoryTemplate g_Templates[] = {
    {u"Filter Tracer", &CLSID_Brindlow, CBrindlow::CreateInstance, nullptr, &g_BrindlowSetup},
    {u"Brindlow Property Page", &CLSID_BrindlowPropertyPage, nullptr, nullptr, nullptr},
    {u"GraphInfo Property Page", &CLSID_GraphInfoPropertyPage, nullptr, nullptr, nullptr},
    {u"MyOutput Property Page", &CLSID_MyOutputPropertyPage, nullptr, nullptr, nullptr},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
