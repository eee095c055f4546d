/*
 * Wraps a dlopen handle so it is closed once, by whichever owner holds it last; failures keep the
 * dl error text in Error().
 */
#include "DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        Unload();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::Load(const std::string& path) {
    // The old library is closed first, so a failed Load leaves nothing loaded.
    Unload();
    // RTLD_NOW makes an unresolved symbol fail Load at once instead of at first call; RTLD_LOCAL
    // keeps this library's symbols out of the lookups of libraries loaded later.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = e ? e : "dlopen failed";
        return false;
    }
    error_.clear();
    return true;
}

bool DynamicLibrary::Unload() {
    if (!handle_) return true;
    int r = dlclose(handle_);
    handle_ = nullptr;
    if (r != 0) {
        const char* e = dlerror();
        error_ = e ? e : "dlclose failed";
        return false;
    }
    return true;
}

void* DynamicLibrary::Resolve(const char* name) const {
    if (!handle_) return nullptr;
    return dlsym(handle_, name);
}
