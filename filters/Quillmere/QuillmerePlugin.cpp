// Factory-template table of the Quillmere plug-in; its registration data is
// g_QuillmereSetup beside the filter.
#include <iterator>

#include "filters/Quillmere/Quillmere.h"
#include "platform/com/PluginEntry.h"

CFactoryTemplate g_Templates[] = {
    {u"Advanced AudioEffect", &CLSID_Quillmere, CQuillmere::CreateInstance, nullptr, &g_QuillmereSetup},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));
