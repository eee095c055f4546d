/*
 * Builds the class key from the GUID's text and writes, deletes or reads the server entries under
 * it in the given RegistryData.
 */
#include "platform/com/ClassRegistry.h"

namespace com {

std::string ClassKey(REFCLSID clsid) { return "CLSID\\" + GuidToString(clsid); }

void RegisterServer(RegistryData& reg, REFCLSID clsid, const std::string& name, const std::string& modulePath,
                    const std::string& threadingModel) {
    const std::string key = ClassKey(clsid);
    // The empty value name sets the key's default value.
    reg.Set(key, "", RegistryValue::String(name));
    reg.Set(key + "\\InprocServer32", "", RegistryValue::String(modulePath));
    reg.Set(key + "\\InprocServer32", "ThreadingModel", RegistryValue::String(threadingModel));
}

bool UnregisterServer(RegistryData& reg, REFCLSID clsid) { return reg.DeleteTree(ClassKey(clsid)); }

std::optional<std::string> ServerPath(const RegistryData& reg, REFCLSID clsid) {
    auto path = reg.GetString(ClassKey(clsid) + "\\InprocServer32", "");
    // A missing and an empty default value both count as no server.
    if (!path || path->empty()) return std::nullopt;
    return path;
}

}  // namespace com
