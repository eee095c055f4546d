// Lookups in this module's table of in-process classes (used by the
// runtime, the filter mapper and the device enumerator).
#pragma once
#include <vector>

#include "platform/com/FactoryTemplate.h"

namespace com {

const CFactoryTemplate* FindInProcessClass(REFCLSID clsid);
// A snapshot of the table in registration order.
std::vector<const CFactoryTemplate*> InProcessTemplates();

}  // namespace com
