// Settings files with the rules of the Windows profile-string functions:
// sections and keys without regard to case, a default at every read, values
// cut to the caller's buffer, one key rewritten in place. UTF-16LE (with
// byte-order mark) and UTF-8 files are read; a file is written back in the
// encoding it was found in, new files as UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/Text.h"

namespace ini {

// The value of [section] key, or def when the section or key is missing.
// At most bufferChars-1 characters are returned (bufferChars 0 gives "").
// Surrounding blanks are trimmed and one pair of enclosing quotes removed.
WString ReadString(const std::string& file, WStringView section, WStringView key, WStringView def,
                   std::size_t bufferChars = 256);
// The leading decimal integer of the value (sign allowed), def when the key
// is missing; a value without digits gives 0.
int ReadInt(const std::string& file, WStringView section, WStringView key, int def);

// Writes [section] key=value, creating section, key or file as needed.
// False when the value or key contains a line break, or the file can't be written.
bool WriteString(const std::string& file, WStringView section, WStringView key, WStringView value);
bool WriteInt(const std::string& file, WStringView section, WStringView key, int value);
bool DeleteKey(const std::string& file, WStringView section, WStringView key);
bool DeleteSection(const std::string& file, WStringView section);

// Names of the keys of a section in file order (empty when missing).
std::vector<WString> ReadKeys(const std::string& file, WStringView section);
std::vector<WString> ReadSections(const std::string& file);

// Wide-path overloads (the path crosses to the OS as UTF-8).
inline WString ReadString(WStringView file, WStringView section, WStringView key, WStringView def,
                          std::size_t bufferChars = 256) {
    return ReadString(ToUtf8(file), section, key, def, bufferChars);
}
inline int ReadInt(WStringView file, WStringView section, WStringView key, int def) {
    return ReadInt(ToUtf8(file), section, key, def);
}
inline bool WriteString(WStringView file, WStringView section, WStringView key, WStringView value) {
    return WriteString(ToUtf8(file), section, key, value);
}
inline bool WriteInt(WStringView file, WStringView section, WStringView key, int value) {
    return WriteInt(ToUtf8(file), section, key, value);
}
inline bool DeleteKey(WStringView file, WStringView section, WStringView key) {
    return DeleteKey(ToUtf8(file), section, key);
}
inline bool DeleteSection(WStringView file, WStringView section) { return DeleteSection(ToUtf8(file), section); }
inline std::vector<WString> ReadKeys(WStringView file, WStringView section) {
    return ReadKeys(ToUtf8(file), section);
}
inline std::vector<WString> ReadSections(WStringView file) { return ReadSections(ToUtf8(file)); }

}  // namespace ini
