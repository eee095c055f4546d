/*
 * Deletes a media file's ".wfm" waveform cache from a list of folders. Before any folder is
 * touched, the name from the network is cut down to its last component, so no separator, drive
 * colon or dot name can send the removal outside those folders. NativeFolderOf turns a file path
 * into the folder form that callers pass in.
 */
#include "station/lesson/WaveformCache.h"

#include <filesystem>
#include <system_error>

#include "station/common/PathUtils.h"

std::optional<WString> SafeLeafName(WStringView name) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // start moves past every separator or colon, so only the text after the last one is kept;
        // for example, "C:..\a\b.avi" sets start to 2, then 5, then 7, which leaves "b.avi".
        if (IsPathSeparator(name[i]) || name[i] == u':') start = i + 1;
    }
    WString leaf(name.substr(start));
    if (leaf.empty() || leaf == u"." || leaf == u"..") return std::nullopt;
    // An embedded NUL would cut the native path short of the name that was checked here.
    if (leaf.find(u'\0') != WString::npos) return std::nullopt;
    return leaf;
}

int DeleteWaveformCache(WStringView mediaName, const std::vector<std::string>& folders) {
    auto leaf = SafeLeafName(mediaName);
    if (!leaf) return 0;
    std::string fileName = ToUtf8(*leaf + u".wfm");
    int removed = 0;
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        std::filesystem::path path = std::filesystem::path(folder) / fileName;
        std::error_code ec;
        // symlink_status inspects a link itself and not its target, so a link is removed as a
        // link; folders, devices and other file kinds are skipped.
        auto status = std::filesystem::symlink_status(path, ec);
        if (ec) continue;
        if (status.type() != std::filesystem::file_type::regular &&
            status.type() != std::filesystem::file_type::symlink)
            continue;
        if (std::filesystem::remove(path, ec) && !ec) ++removed;
    }
    return removed;
}

std::string NativeFolderOf(WStringView path) {
    WString dir = GetFileDir(path);
    if (dir.empty()) return {};
    // A trailing separator is dropped except on a one-character folder or a three-character drive
    // root such as "C:\"; for example, "a\b\" becomes "a\b".
    if (dir.size() > 1 && IsPathSeparator(dir.back()) && !(dir.size() == 3 && HasDrive(dir))) dir.pop_back();
    return ToNativePath(dir);
}
