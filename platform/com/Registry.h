// The file-based registry of classes and filters: a tree of keys
// ("CLSID\{...}\InprocServer32") holding named values (text, 32-bit number
// or bytes), kept in one text file.
//
// File: $LX_COM_REGISTRY when set, else $XDG_CONFIG_HOME/lexaria/registry,
// else $HOME/.config/lexaria/registry. Every change is a locked
// read-modify-write ("<file>.lock", flock) that replaces the file atomically
// (temporary file, fsync, rename), so concurrent registrations from threads
// or processes never lose each other's keys and a reader never sees half a
// file. Lines that cannot be read are skipped; the next change writes a clean
// file and keeps the unreadable one as "<file>.bad".
//
// Text layout (UTF-8, one item per line):
//     LXREG 1
//     [CLSID\{10A65942-FC64-4808-8E3B-84E26BE4D28C}]
//     @="Advanced AudioEffect"
//     "ThreadingModel"="Both"
//     "Count"=dword:00200000
//     "FilterData"=hex:0200000000002000...
// "@" is the key's default value; in quoted texts \\ \" \n \r \t and \xHH
// stand for the characters they name.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/HResult.h"

namespace com {

struct RegistryValue {
    enum class Type : std::uint8_t { String, Dword, Binary };
    Type type = Type::String;
    std::string text;                 // String (UTF-8)
    std::uint32_t number = 0;         // Dword
    std::vector<std::uint8_t> bytes;  // Binary

    static RegistryValue String(std::string s) { RegistryValue v; v.type = Type::String; v.text = std::move(s); return v; }
    static RegistryValue Dword(std::uint32_t n) { RegistryValue v; v.type = Type::Dword; v.number = n; return v; }
    static RegistryValue Binary(std::vector<std::uint8_t> b) { RegistryValue v; v.type = Type::Binary; v.bytes = std::move(b); return v; }
    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// The registry in memory. Key paths use '\' between parts; keys and value
// names compare without regard to ASCII case; "" names the default value.
class RegistryData {
public:
    // Reads the text layout; returns the number of lines that were skipped
    // because they could not be read.
    std::size_t Parse(std::string_view text);
    std::string Serialize() const;

    bool HasKey(std::string_view key) const;
    void CreateKey(std::string_view key);
    // Removes the key with all keys below it; false when it did not exist.
    bool DeleteTree(std::string_view key);
    std::optional<RegistryValue> Get(std::string_view key, std::string_view name) const;
    std::optional<std::string> GetString(std::string_view key, std::string_view name) const;
    // Creates the key when needed.
    void Set(std::string_view key, std::string_view name, RegistryValue value);
    bool DeleteValue(std::string_view key, std::string_view name);
    // Names (last part) of the keys directly below key, in stored order.
    std::vector<std::string> SubKeys(std::string_view key) const;
    std::vector<std::string> ValueNames(std::string_view key) const;
    bool Empty() const { return keys_.empty(); }

    // Largest file and value sizes read; larger ones count as corrupt.
    static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxBinaryBytes = 64 * 1024;

private:
    struct Key {
        std::string path;  // as first written
        std::map<std::string, std::pair<std::string, RegistryValue>> values;  // folded name -> (name, value)
    };
    static std::string Fold(std::string_view s);
    static std::string Normalize(std::string_view key);
    std::map<std::string, Key> keys_;  // folded path -> key
};

// Path of the registry file (see above).
std::string RegistryPath();

// Reads the registry file; a missing file is an empty registry.
RegistryData ReadRegistry();

// Runs change on the current registry under the registry lock and writes the
// result back when change returns true. E_ACCESSDENIED when the folder or the
// file cannot be written, E_FAIL when the lock cannot be had within 10 s.
HRESULT UpdateRegistry(const std::function<bool(RegistryData&)>& change);

}  // namespace com
