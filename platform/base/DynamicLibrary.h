// A shared object loaded by path (plug-ins and the outside libraries).
#pragma once
#include <string>

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { Unload(); }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

    bool Load(const std::string& path);
    // True when the library was unloaded (or none was loaded).
    bool Unload();
    bool Loaded() const { return handle_ != nullptr; }
    void* Resolve(const char* name) const;
    template <typename F>
    F ResolveAs(const char* name) const { return reinterpret_cast<F>(Resolve(name)); }
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};
