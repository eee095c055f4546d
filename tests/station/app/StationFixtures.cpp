/*
 * Helpers for the station tests. They find the built program through LX_PROGRAM_DIR and copy its
 * files into a test folder. They read text files line by line and give this process and its
 * children a private XDG runtime folder. ArtifactFolder finds and creates the screenshot folder
 * under LX_BUILD_DIR.
 */
#include "StationFixtures.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

std::string BuiltProgramFolder() {
    const char* dir = std::getenv("LX_PROGRAM_DIR");
    // Without LX_PROGRAM_DIR the prefix is empty, so file names resolve against the current
    // working folder.
    return dir != nullptr ? std::string(dir) + "/" : std::string();
}

void CopyProgramFiles(const TempDir& folder, std::initializer_list<const char*> names) {
    for (const char* name : names)
        std::filesystem::copy_file(BuiltProgramFolder() + name, folder.Path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    // A missing file fails the first getline, so the result is an empty vector.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int CountLines(const std::string& path, const std::string& line) {
    int n = 0;
    for (const std::string& l : ReadLines(path)) n += l == line ? 1 : 0;
    return n;
}

void UsePrivateRuntimeFolder(const TempDir& folder) {
    const std::string runtime = folder.File("runtime");
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

std::string ArtifactFolder() {
    const char* build = std::getenv("LX_BUILD_DIR");
    if (build == nullptr) return {};
    const std::string folder = std::string(build) + "/artifacts";
    std::filesystem::create_directories(folder);
    // The trailing slash lets callers append a file name directly.
    return folder + "/";
}
