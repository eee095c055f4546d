/*
 * Binds each of the tracer's three page class IDs to a factory that makes a new page object, so
 * the property frame can build any of them on demand.
 */
#include "filters/Brindlow/pages/TracerPages.h"

#include "filters/Brindlow/pages/BrindlowPage.h"
#include "filters/Brindlow/pages/GraphInfoPage.h"
#include "filters/Brindlow/pages/MyOutputPage.h"

namespace tracerpages {

void RegisterTracerPages() {
    video::RegisterPropertyPage(CLSID_GraphInfoPropertyPage, [] { return new CGraphInfoPage; });
    video::RegisterPropertyPage(CLSID_BrindlowPropertyPage, [] { return new CBrindlowPage; });
    video::RegisterPropertyPage(CLSID_MyOutputPropertyPage, [] { return new CMyOutputPage; });
}

}  // namespace tracerpages
