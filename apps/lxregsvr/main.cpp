// lxregsvr: registers or unregisters the classes of plug-in shared objects
// by running their DllRegisterServer or DllUnregisterServer.
//
//   lxregsvr [-u] [-s] <plugin.so>...
//   -u  unregister   -s  silent (no message on success)
//
// Exit status: 0 success, 1 bad arguments, 3 the file could not be loaded,
// 4 the entry point is missing, 5 the entry point reported a failure.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/DynamicLibrary.h"
#include "platform/base/HResult.h"

namespace {

constexpr int kBadArguments = 1;
constexpr int kLoadFailed = 3;
constexpr int kNoEntryPoint = 4;
constexpr int kCallFailed = 5;

void Usage() {
    std::fprintf(stderr,
                 "Usage: lxregsvr [-u] [-s] <plugin.so>...\n"
                 "  -u  unregister the plug-in's classes\n"
                 "  -s  no message on success\n");
}

// A bare file name would make dlopen search the library path.
std::string LoadPath(const std::string& arg) { return arg.find('/') == std::string::npos ? "./" + arg : arg; }

int Run(const std::string& file, bool unregister, bool silent) {
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    DynamicLibrary library;
    if (!library.Load(LoadPath(file))) {
        std::fprintf(stderr, "LoadLibrary(\"%s\") failed - %s\n", file.c_str(), library.Error().c_str());
        return kLoadFailed;
    }
    auto fn = library.ResolveAs<HRESULT (*)()>(entry);
    if (!fn) {
        std::fprintf(stderr, "%s was loaded, but the %s entry point was not found.\n", file.c_str(), entry);
        return kNoEntryPoint;
    }
    HRESULT hr = fn();
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s in %s failed.\nReturn code was: 0x%08x\n", entry, file.c_str(),
                     static_cast<unsigned>(hr));
        return kCallFailed;
    }
    if (!silent) std::printf("%s in %s succeeded.\n", entry, file.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false, silent = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-u" || a == "/u") {
            unregister = true;
        } else if (a == "-s" || a == "/s") {
            silent = true;
        } else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "Unrecognized flag: %s\n", a.c_str());
            Usage();
            return kBadArguments;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "No plug-in name was given.\n");
        Usage();
        return kBadArguments;
    }
    int status = 0;
    for (const std::string& f : files) {
        int rc = Run(f, unregister, silent);
        if (rc != 0 && status == 0) status = rc;
    }
    return status;
}
