/*
 * Starts a helper program that sits beside the test binaries, with pipes connected to its standard
 * input and output. The caller gets a HostProcess holding the child's pid and the parent's ends of
 * both pipes. PrivateRuntimeDir points XDG_RUNTIME_DIR at a new temporary directory for its
 * lifetime, then restores the old value and deletes the directory. Because the spawn passes on the
 * current environment, a helper started while a PrivateRuntimeDir exists inherits that directory.
 */
#include "IpcProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/base/Module.h"

// The child is given the parent's current environment, including any XDG_RUNTIME_DIR set by
// PrivateRuntimeDir.
extern char** environ;

std::unique_ptr<HostProcess> StartHelper(const std::vector<std::string>& args, const std::string& helper) {
    // The helper is built beside the test binaries.
    std::string program = std::filesystem::path(ModulePath()).parent_path() / helper;
    int in[2], out[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child. dup2 onto descriptors 0 and 1 gives
    // the child copies without that flag.
    if (pipe2(in, O_CLOEXEC) != 0) return nullptr;
    if (pipe2(out, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv{program.data()};
    // argv needs mutable char pointers, so the arguments are copied and pointers into the copies
    // are passed.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends right away, so the helper sees end of input once the
    // parent closes in[1].
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return nullptr;
    }
    return std::make_unique<HostProcess>(pid, in[1], out[0]);
}

PrivateRuntimeDir::PrivateRuntimeDir() {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
        old_ = old;
        hadOld_ = true;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "lxipc-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
    // The 1 overwrites any value already set, so code run after this uses only the private
    // directory.
    setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

PrivateRuntimeDir::~PrivateRuntimeDir() {
    if (hadOld_)
        setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // The error_code form reports failure without throwing, which matters inside a destructor.
    std::filesystem::remove_all(path_, ec);
}
