// The per-user folder of the process-to-process objects (named mutexes,
// local pipes): $XDG_RUNTIME_DIR/lexaria, else /tmp/lexaria-<uid>, mode 0700,
// so that only this user's processes can meet in it.
#pragma once
#include <string>
#include <string_view>

namespace ipc {

// The folder, ending in '/', created when missing; empty when it cannot be
// made safe (not a folder, or owned by another user).
std::string RuntimeFolder();

// A file name for an object name: letters, digits, '_', '-' and '.' stay,
// anything else becomes '_'; a changed or long name gets a hash of the
// original appended, so different names never share a file.
std::string SanitiseName(std::string_view name);

}  // namespace ipc
