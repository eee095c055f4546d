/*
 * Reads, edits and writes the text registry file. RegistryData keeps keys in a map indexed by the
 * case-folded path, and each key keeps its values indexed by the folded name. Parse and Serialize
 * convert between that map and lines of "[key]" headers and name=value entries. ReadRegistry
 * parses the file without locking. UpdateRegistry takes an flock on a side file, rereads and
 * parses the file, lets the caller change the data, and writes the result through a temporary file
 * renamed over the original.
 */
#include "platform/com/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/base/UniqueFd.h"

namespace com {

namespace {

constexpr std::string_view kHeader = "LXREG 1";

// Returns -1 for anything but a hex digit; every caller treats that as a parse failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Escapes backslash, quote and control bytes, so the text stays on one line; bytes from 0x80 up
// pass through unchanged. A byte 0x01 becomes \x01, which ReadQuoted turns back into 0x01.
void AppendQuoted(std::string& out, std::string_view text) {
    static const char* kHex = "0123456789ABCDEF";
    out.push_back('"');
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

// Reads a quoted text at the start of s; advances s past it.
bool ReadQuoted(std::string_view& s, std::string& out) {
    if (s.empty() || s.front() != '"') return false;
    out.clear();
    std::size_t i = 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        // A raw control byte inside quotes is refused, since AppendQuoted never writes one.
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (c != '\\') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 >= s.size()) return false;
        char e = s[i + 1];
        switch (e) {
        case '\\': out.push_back('\\'); i += 2; break;
        case '"': out.push_back('"'); i += 2; break;
        case 'n': out.push_back('\n'); i += 2; break;
        case 'r': out.push_back('\r'); i += 2; break;
        case 't': out.push_back('\t'); i += 2; break;
        case 'x': {
            // \x needs exactly two more characters, at i+2 and i+3, before the end of the text.
            if (i + 3 >= s.size()) return false;
            int hi = HexDigit(s[i + 2]), lo = HexDigit(s[i + 3]);
            if (hi < 0 || lo < 0) return false;
            out.push_back(static_cast<char>(hi << 4 | lo));
            i += 4;
            break;
        }
        default: return false;
        }
    }
    return false;  // no closing quote
}

bool ParseValue(std::string_view s, RegistryValue& v) {
    if (!s.empty() && s.front() == '"') {
        std::string text;
        // The quoted text must be the whole value; anything after the closing quote fails the
        // line.
        if (!ReadQuoted(s, text) || !s.empty()) return false;
        v = RegistryValue::String(std::move(text));
        return true;
    }
    if (s.starts_with("dword:")) {
        s.remove_prefix(6);
        // At most eight hex digits, so the number fits in 32 bits; "dword:00600000" gives
        // 0x600000.
        if (s.empty() || s.size() > 8) return false;
        std::uint32_t n = 0;
        for (char c : s) {
            int d = HexDigit(c);
            if (d < 0) return false;
            n = n << 4 | static_cast<std::uint32_t>(d);
        }
        v = RegistryValue::Dword(n);
        return true;
    }
    if (s.starts_with("hex:")) {
        s.remove_prefix(4);
        // An odd digit count, or more bytes than kMaxBinaryBytes, is refused before anything is
        // allocated; a bare "hex:" is an empty binary value.
        if (s.size() % 2 != 0 || s.size() / 2 > RegistryData::kMaxBinaryBytes) return false;
        std::vector<std::uint8_t> bytes;
        bytes.reserve(s.size() / 2);
        for (std::size_t i = 0; i < s.size(); i += 2) {
            int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
        }
        v = RegistryValue::Binary(std::move(bytes));
        return true;
    }
    return false;
}

// Control bytes and brackets are refused, because they would break the "[key]" header line that
// Serialize writes.
bool ValidKeyText(std::string_view key) {
    for (char c : key)
        if (static_cast<unsigned char>(c) < 0x20 || c == '[' || c == ']') return false;
    return true;
}

// A missing file (ENOENT) counts as success with empty text and exists false; any other open
// failure returns false. Text beyond kMaxFileBytes is cut off.
bool ReadWholeFile(const std::string& path, std::string& out, bool& exists) {
    out.clear();
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        exists = errno != ENOENT;
        return errno == ENOENT;
    }
    exists = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::size_t room = RegistryData::kMaxFileBytes - out.size();
        out.append(buf, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
        if (out.size() >= RegistryData::kMaxFileBytes) break;
    }
    return true;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Replaces path with data: a temporary file beside it, flushed, renamed over it.
bool WriteFileAtomically(const std::string& path, std::string_view data) {
    static std::atomic<unsigned> counter{0};
    // The pid and a per-process counter keep temporary names apart across processes and threads;
    // O_EXCL refuses a name that already exists.
    std::string tmp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd) return false;
    // The fsync comes before the rename, so the new content is on disk before the path shows it; a
    // failed close also counts as failure.
    bool ok = WriteAll(fd.Get(), data) && ::fsync(fd.Get()) == 0;
    ok = fd.Close() && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    std::string dir = std::filesystem::path(path).parent_path().string();
    UniqueFd dfd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The directory fsync makes the rename itself durable; its failure is ignored, since the file
    // has already been replaced.
    if (dfd) ::fsync(dfd.Get());
    return true;
}

// The registry's lock: an flock on "<file>.lock", held for one read-modify-write.
class RegistryLock {
public:
    explicit RegistryLock(const std::string& path) {
        // The lock lives on a separate file because the data file is replaced by rename, which
        // gives the path a new file that an flock on the old one would not cover.
        fd_.Reset(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    }
    ~RegistryLock() {
        if (fd_ && held_) ::flock(fd_.Get(), LOCK_UN);
    }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

    bool Opened() const { return fd_.Valid(); }
    // Polls a non-blocking flock every 2 ms until the deadline; EINTR retries, and any other error
    // fails at once.
    bool Acquire(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0) return held_ = true;
            if (errno != EWOULDBLOCK && errno != EINTR) return false;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    UniqueFd fd_;
    bool held_ = false;
};

}  // namespace

// Lowercases only ASCII letters, so case-insensitive matching covers ASCII only, and the folded
// text keeps its length.
std::string RegistryData::Fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Turns slashes into backslashes and drops leading, doubled and trailing separators:
// "/CLSID//{x}/" becomes "CLSID\{x}".
std::string RegistryData::Normalize(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (c == '/') c = '\\';
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

// Replaces all current content and returns how many lines were dropped as unreadable.
std::size_t RegistryData::Parse(std::string_view text) {
    keys_.clear();
    std::size_t skipped = 0;
    Key* current = nullptr;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Handles a last line with no newline by consuming the rest of the text.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#' || line.front() == ';' || line == kHeader) continue;

        if (line.front() == '[') {
            // A header with no closing bracket, or "[]", gives an empty key and is skipped.
            std::string key = line.back() == ']' ? Normalize(line.substr(1, line.size() - 2)) : std::string();
            if (key.empty() || !ValidKeyText(key)) {
                ++skipped;
                // Every value line up to the next good header is then counted as skipped.
                current = nullptr;  // its values have no key to go to
                continue;
            }
            CreateKey(key);
            // The pointer stays valid while later headers insert keys, because std::map nodes do
            // not move.
            current = &keys_[Fold(key)];
            continue;
        }

        // name=value
        std::string_view rest = line;
        std::string name;
        bool ok = true;
        // "@" names the default value, which is stored under the empty name.
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else {
            // A quoted name must not be empty; the only way to write the empty name is "@".
            ok = ReadQuoted(rest, name) && !name.empty();
        }
        RegistryValue value;
        ok = ok && !rest.empty() && rest.front() == '=' && ParseValue(rest.substr(1), value);
        if (!ok || !current) {
            ++skipped;
            continue;
        }
        // A later line with the same folded name replaces the earlier one, keeping the spelling of
        // the later line.
        current->values[Fold(name)] = {name, std::move(value)};
    }
    return skipped;
}

// Writes keys in folded-path order, each header after a blank line, so that Parse reads the output
// back to the same data.
std::string RegistryData::Serialize() const {
    static const char* kHex = "0123456789ABCDEF";
    std::string out(kHeader);
    out.push_back('\n');
    for (const auto& [folded, key] : keys_) {
        out += '\n';
        out += '[';
        out += key.path;
        out += "]\n";
        for (const auto& [fname, entry] : key.values) {
            const auto& [name, value] = entry;
            if (name.empty())
                out += '@';
            else
                AppendQuoted(out, name);
            out += '=';
            switch (value.type) {
            case RegistryValue::Type::String: AppendQuoted(out, value.text); break;
            case RegistryValue::Type::Dword: {
                char buf[16];
                // Eight uppercase hex digits: 0x600000 is written as dword:00600000.
                std::snprintf(buf, sizeof buf, "dword:%08X", value.number);
                out += buf;
                break;
            }
            case RegistryValue::Type::Binary:
                out += "hex:";
                for (std::uint8_t b : value.bytes) {
                    out.push_back(kHex[b >> 4]);
                    out.push_back(kHex[b & 15]);
                }
                break;
            }
            out += '\n';
        }
    }
    return out;
}

// A key counts as present when it is stored or when any key below it is; the empty path means the
// root, which exists once anything is stored.
bool RegistryData::HasKey(std::string_view key) const {
    std::string f = Fold(Normalize(key));
    if (f.empty()) return !keys_.empty();
    if (keys_.count(f)) return true;
    std::string prefix = f + '\\';
    // All keys that start with "path\" sort as one run beginning at its lower bound, so checking
    // the first entry is enough.
    auto it = keys_.lower_bound(prefix);
    return it != keys_.end() && it->first.starts_with(prefix);
}

void RegistryData::CreateKey(std::string_view key) {
    std::string n = Normalize(key);
    if (n.empty()) return;
    auto [it, inserted] = keys_.try_emplace(Fold(n));
    // A key that already exists keeps its first spelling.
    if (inserted) it->second.path = n;
}

bool RegistryData::DeleteTree(std::string_view key) {
    std::string f = Fold(Normalize(key));
    // The empty path is refused, so this never clears the whole registry.
    if (f.empty()) return false;
    bool removed = keys_.erase(f) > 0;
    std::string prefix = f + '\\';
    auto it = keys_.lower_bound(prefix);
    // Erases the key and every key below it; the result is true if anything at all was removed.
    while (it != keys_.end() && it->first.starts_with(prefix)) {
        it = keys_.erase(it);
        removed = true;
    }
    return removed;
}

std::optional<RegistryValue> RegistryData::Get(std::string_view key, std::string_view name) const {
    auto k = keys_.find(Fold(Normalize(key)));
    if (k == keys_.end()) return std::nullopt;
    auto v = k->second.values.find(Fold(name));
    if (v == k->second.values.end()) return std::nullopt;
    return v->second.second;
}

std::optional<std::string> RegistryData::GetString(std::string_view key, std::string_view name) const {
    auto v = Get(key, name);
    if (!v || v->type != RegistryValue::Type::String) return std::nullopt;
    return v->text;
}

void RegistryData::Set(std::string_view key, std::string_view name, RegistryValue value) {
    std::string n = Normalize(key);
    if (n.empty()) return;
    CreateKey(n);
    // Replaces any value with the same folded name and stores the new spelling.
    keys_[Fold(n)].values[Fold(name)] = {std::string(name), std::move(value)};
}

bool RegistryData::DeleteValue(std::string_view key, std::string_view name) {
    auto k = keys_.find(Fold(Normalize(key)));
    if (k == keys_.end()) return false;
    return k->second.values.erase(Fold(name)) > 0;
}

// The empty path lists top-level names; each child is listed once, in the spelling of the first
// stored path that holds it.
std::vector<std::string> RegistryData::SubKeys(std::string_view key) const {
    std::string n = Normalize(key);
    std::string prefix = n.empty() ? std::string() : Fold(n) + '\\';
    std::vector<std::string> out;
    std::set<std::string> seen;  // children of one name need not be adjacent ("a-b" sorts before "a\\b")
    for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix); ++it) {
        std::string_view restFolded = std::string_view(it->first).substr(prefix.size());
        // Slicing the original path at the folded prefix length works because folding keeps every
        // byte in place.
        std::string_view rest = std::string_view(it->second.path).substr(prefix.size());
        std::size_t slash = restFolded.find('\\');
        std::string childFolded(restFolded.substr(0, slash));
        if (childFolded.empty() || !seen.insert(childFolded).second) continue;
        out.emplace_back(rest.substr(0, slash));
    }
    return out;
}

std::vector<std::string> RegistryData::ValueNames(std::string_view key) const {
    std::vector<std::string> out;
    auto k = keys_.find(Fold(Normalize(key)));
    if (k == keys_.end()) return out;
    for (const auto& [f, entry] : k->second.values) out.push_back(entry.first);
    return out;
}

std::string RegistryPath() {
    // LX_COM_REGISTRY wins; XDG_CONFIG_HOME is used only when it is an absolute path.
    if (const char* env = std::getenv("LX_COM_REGISTRY"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/lexaria/registry";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/lexaria/registry";
}

// Takes no lock; a file that cannot be read gives empty data. Since writers rename a complete file
// into place, a reader sees either the old or the new file whole.
RegistryData ReadRegistry() {
    RegistryData data;
    std::string text;
    bool exists = false;
    if (ReadWholeFile(RegistryPath(), text, exists)) data.Parse(text);
    return data;
}

HRESULT UpdateRegistry(const std::function<bool(RegistryData&)>& change) {
    const std::string path = RegistryPath();
    std::error_code ec;
    auto folder = std::filesystem::path(path).parent_path();
    // Errors here are ignored; if the folder cannot be made, opening the lock file fails and the
    // call returns E_ACCESSDENIED.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);

    RegistryLock lock(path);
    if (!lock.Opened()) return E_ACCESSDENIED;
    if (!lock.Acquire(std::chrono::seconds(10))) return E_FAIL;

    std::string text;
    bool exists = false;
    // The file is reread under the lock, so changes other processes wrote since any earlier read
    // are kept.
    if (!ReadWholeFile(path, text, exists)) return E_ACCESSDENIED;
    RegistryData data;
    std::size_t skipped = data.Parse(text);
    // A change that returns false leaves the file untouched and still reports S_OK.
    if (!change(data)) return S_OK;
    // Keep what could not be read for a person to look at.
    if (skipped > 0) WriteFileAtomically(path + ".bad", text);
    return WriteFileAtomically(path, data.Serialize()) ? S_OK : E_ACCESSDENIED;
}

}  // namespace com
