// The classes this layer itself provides (the system device enumerator).
#pragma once
#include "platform/com/FactoryTemplate.h"

namespace com {

const CFactoryTemplate* FindSystemClass(REFCLSID clsid);

}  // namespace com
