#include "platform/base/PathNoCase.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace pathcase {

std::string ToNative(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

namespace {

bool ExistsNoThrow(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// The entry of folder whose name equals name without regard to case; empty
// when none. Names are compared as UTF-16 with the system's case folding.
std::string MatchInFolder(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) return {};
    const WString wanted = FromUtf8(name);
    for (const fs::directory_entry& entry : it) {
        std::string candidate = entry.path().filename().string();
        if (EqualsNoCase(FromUtf8(candidate), wanted)) return candidate;
    }
    return {};
}

}  // namespace

std::string Resolve(std::string_view path) {
    const std::string native = ToNative(path);
    if (native.empty() || ExistsNoThrow(native)) return native;

    // Split into components, keeping a leading '/' as the root.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= native.size()) {
        std::size_t slash = native.find('/', start);
        if (slash == std::string::npos) slash = native.size();
        parts.emplace_back(native.substr(start, slash - start));
        start = slash + 1;
    }
    fs::path resolved;
    std::size_t i = 0;
    if (!native.empty() && native.front() == '/') {
        resolved = "/";
        i = 1;  // parts[0] is the empty text before the root
    }
    for (; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty() || part == "." || part == "..") {
            if (!part.empty()) resolved /= part;
            continue;
        }
        fs::path exact = resolved / part;
        if (ExistsNoThrow(exact)) {
            resolved = exact;
            continue;
        }
        const std::string match = MatchInFolder(resolved, part);
        if (match.empty()) break;
        resolved /= match;
    }
    // Append the components that matched nothing, as given.
    for (; i < parts.size(); ++i) {
        if (!parts[i].empty()) resolved /= parts[i];
    }
    std::string out = resolved.string();
    if (!native.empty() && native.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
    return out;
}

std::string Resolve(WStringView path) { return Resolve(ToUtf8(path)); }

bool Exists(std::string_view path) { return ExistsNoThrow(Resolve(path)); }

bool IsFolder(std::string_view path) {
    std::error_code ec;
    return fs::is_directory(Resolve(path), ec);
}

}  // namespace pathcase
