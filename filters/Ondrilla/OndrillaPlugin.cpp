// Factory-template table of the Ondrilla plug-in; its registration data is
// g_OndrillaSetup beside the filter.
#include <iterator>

#include "filters/Ondrilla/Ondrilla.h"
#include "platform/com/PluginEntry.h"

CFactoryTemplate g_Templates[] = {
    {u"Devezare Ridadove", &CLSID_Ondrilla, COndrilla::CreateInstance, nullptr, &g_OndrillaSetup},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
