// Server registration of a class in the registry:
//     CLSID\{clsid}                  @ = display name
//     CLSID\{clsid}\InprocServer32   @ = path of the shared object, "ThreadingModel" = "Both"
#pragma once
#include <optional>
#include <string>

#include "platform/base/Guid.h"
#include "platform/com/Registry.h"

namespace com {

std::string ClassKey(REFCLSID clsid);  // "CLSID\{...}"

void RegisterServer(RegistryData& reg, REFCLSID clsid, const std::string& name, const std::string& modulePath,
                    const std::string& threadingModel = "Both");
// Removes the class key; false when it was not there.
bool UnregisterServer(RegistryData& reg, REFCLSID clsid);
// The registered shared object of the class, if any.
std::optional<std::string> ServerPath(const RegistryData& reg, REFCLSID clsid);

}  // namespace com
