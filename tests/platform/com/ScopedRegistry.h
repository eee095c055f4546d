// Points the component registry at a file in a fresh temporary folder for
// the lifetime of the object.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

#include "support/TempDir.h"

class ScopedRegistry {
public:
    ScopedRegistry() {
        if (const char* old = std::getenv("LX_COM_REGISTRY")) old_ = old;
        setenv("LX_COM_REGISTRY", Path().c_str(), 1);
    }
    ~ScopedRegistry() {
        if (old_)
            setenv("LX_COM_REGISTRY", old_->c_str(), 1);
        else
            unsetenv("LX_COM_REGISTRY");
    }
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

    std::string Path() const { return dir_.File("config/registry"); }
    const TempDir& Dir() const { return dir_; }

private:
    TempDir dir_;
    std::optional<std::string> old_;
};
