// Classes built into the program (the platform's graph manager and filters):
// creatable by CLSID without a plug-in or a registry entry. Templates with
// filter setup data also appear in EnumerateFilters/MatchFilters and in the
// device enumerator's list of their category (legacy filters when the
// template names none).
#pragma once
#include "platform/com/FactoryTemplate.h"

namespace com {

// The table must outlive its registration. A CLSID registered again replaces
// the earlier entry.
void RegisterInProcessClasses(const CFactoryTemplate* templates, int count);
void UnregisterInProcessClasses(const CFactoryTemplate* templates, int count);

}  // namespace com
