// Starts a test helper (the IPC one unless named) as a second process.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "support/NetHosts.h"

std::unique_ptr<HostProcess> StartHelper(const std::vector<std::string>& args,
                                         const std::string& helper = "lx_ipc_test_helper");

// Points XDG_RUNTIME_DIR at a fresh folder for one test (the helper
// processes inherit it), so tests never meet each other's objects.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir();
    ~PrivateRuntimeDir();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string old_;
    bool hadOld_ = false;
};
