#include "Profile.h"
#include "platform/base/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <ctime>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "AtomicFile.h"
#include "IniDocument.h"

namespace ini {

namespace {

// Files larger than this are not settings files; they read as empty and are never rewritten.
constexpr off_t kMaxFileBytes = 64 * 1024 * 1024;
// Parsed files kept between calls.
constexpr std::size_t kMaxCachedFiles = 64;

// What identifies one version of a file on disk: a rewrite through rename
// gives a new inode, an edit in place a new change time or size.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    static FileStamp Of(const struct stat& st) {
        return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// File times are taken from a coarse clock: two edits in one tick can leave
// the same stamp. A cached copy is trusted only when it was read clearly
// after the file's last change, so such an edit is never missed.
constexpr std::int64_t kRacyNs = 100'000'000;

std::int64_t Ns(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Ns(now);
}

struct CachedFile {
    FileStamp stamp;
    std::shared_ptr<const IniDocument> doc;
    std::int64_t readAtNs = 0;

    bool Trusted(const FileStamp& current) const {
        return stamp == current && readAtNs - std::max(Ns(stamp.mtime), Ns(stamp.ctime)) > kRacyNs;
    }
};

std::mutex g_mutex;
std::unordered_map<std::string, CachedFile> g_cache;

enum class LoadResult { Ok, Missing, Failed };

bool ReadAll(int fd, std::string& out, off_t size) {
    out.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < out.size()) {
        ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

// The parsed file, from the cache when the file did not change on disk.
// Caller holds g_mutex.
LoadResult Load(const std::string& file, std::shared_ptr<const IniDocument>& doc) {
    struct stat st{};
    if (stat(file.c_str(), &st) != 0) {
        g_cache.erase(file);
        return errno == ENOENT || errno == ENOTDIR ? LoadResult::Missing : LoadResult::Failed;
    }
    auto it = g_cache.find(file);
    if (it != g_cache.end() && it->second.Trusted(FileStamp::Of(st))) {
        doc = it->second.doc;
        return LoadResult::Ok;
    }
    std::int64_t readAt = NowNs();
    UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return errno == ENOENT ? LoadResult::Missing : LoadResult::Failed;
    bool ok = fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes;
    std::string bytes;
    if (ok) ok = ReadAll(fd.Get(), bytes, st.st_size);
    fd.Reset();
    if (!ok) {
        g_cache.erase(file);
        return LoadResult::Failed;
    }
    doc = std::make_shared<const IniDocument>(IniDocument::Parse(bytes));
    if (g_cache.size() >= kMaxCachedFiles) g_cache.clear();
    g_cache[file] = CachedFile{FileStamp::Of(st), doc, readAt};
    return LoadResult::Ok;
}

std::optional<WString> Lookup(const std::string& file, WStringView section, WStringView key) {
    std::lock_guard lock(g_mutex);
    std::shared_ptr<const IniDocument> doc;
    if (Load(file, doc) != LoadResult::Ok) return std::nullopt;
    auto value = doc->Find(section, key);
    if (!value) return std::nullopt;
    return WString(*value);
}

// Cuts text to at most bufferChars-1 characters without splitting a surrogate pair.
WString CutToBuffer(WStringView text, std::size_t bufferChars) {
    if (bufferChars == 0) return {};
    std::size_t n = std::min(text.size(), bufferChars - 1);
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    return WString(text.substr(0, n));
}

// Loads the file (an empty document when it is missing), lets change modify
// it and writes it back when change reports a modification.
template <typename Change>
bool Modify(const std::string& file, Change change) {
    std::lock_guard lock(g_mutex);
    std::shared_ptr<const IniDocument> current;
    IniDocument doc;
    switch (Load(file, current)) {
        case LoadResult::Ok: doc = *current; break;
        case LoadResult::Missing: break;
        case LoadResult::Failed: return false;
    }
    if (!change(doc)) return true;
    std::int64_t writtenAt = NowNs();
    if (!WriteFileAtomically(file, doc.Serialize())) return false;
    struct stat st{};
    if (stat(file.c_str(), &st) == 0)
        g_cache[file] = CachedFile{FileStamp::Of(st), std::make_shared<const IniDocument>(std::move(doc)), writtenAt};
    else
        g_cache.erase(file);
    return true;
}

}  // namespace

WString ReadString(const std::string& file, WStringView section, WStringView key, WStringView def,
                   std::size_t bufferChars) {
    auto value = Lookup(file, section, key);
    return CutToBuffer(value ? WStringView(*value) : def, bufferChars);
}

int ReadInt(const std::string& file, WStringView section, WStringView key, int def) {
    auto value = Lookup(file, section, key);
    if (!value) return def;
    WStringView v = *value;
    std::size_t i = 0;
    while (i < v.size() && (v[i] == u' ' || v[i] == u'\t')) ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) negative = v[i++] == u'-';
    std::int64_t n = 0;
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) {
        n = n * 10 + (v[i] - u'0');
        if (n > static_cast<std::int64_t>(INT_MAX) + 1) n = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (negative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    return static_cast<int>(n);
}

bool WriteString(const std::string& file, WStringView section, WStringView key, WStringView value) {
    if (!IniDocument::ValidSection(section) || !IniDocument::ValidKey(key) || !IniDocument::ValidValue(value))
        return false;
    return Modify(file, [&](IniDocument& doc) { return doc.Set(section, key, value); });
}

bool WriteInt(const std::string& file, WStringView section, WStringView key, int value) {
    return WriteString(file, section, key, FromUtf8(std::to_string(value)));
}

bool DeleteKey(const std::string& file, WStringView section, WStringView key) {
    return Modify(file, [&](IniDocument& doc) { return doc.DeleteKey(section, key); });
}

bool DeleteSection(const std::string& file, WStringView section) {
    return Modify(file, [&](IniDocument& doc) { return doc.DeleteSection(section); });
}

std::vector<WString> ReadKeys(const std::string& file, WStringView section) {
    std::lock_guard lock(g_mutex);
    std::shared_ptr<const IniDocument> doc;
    if (Load(file, doc) != LoadResult::Ok) return {};
    return doc->Keys(section);
}

std::vector<WString> ReadSections(const std::string& file) {
    std::lock_guard lock(g_mutex);
    std::shared_ptr<const IniDocument> doc;
    if (Load(file, doc) != LoadResult::Ok) return {};
    return doc->Sections();
}

}  // namespace ini
