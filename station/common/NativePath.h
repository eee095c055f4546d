// How the station's wide paths reach the file system. Paths are native with
// '/', but Windows paths still arrive from settings files and built-in
// defaults: a drive path "X:\A\B" names "$HOME/A/B" (the drive becomes the
// user's home), and '\' counts as a separator like '/'.
#pragma once
#include <string>

#include "platform/base/Text.h"

// True for '\' and '/'.
bool IsPathSeparator(char16_t c);
// True when the path starts with a drive letter and a colon.
bool HasDrive(WStringView path);

// The user's home folder without a trailing '/' ($HOME, else the account's).
WString HomeFolder();

// "X:\A\B" -> "$HOME/A/B", "X:" -> "$HOME", "X:\" -> "$HOME/"; the separators of
// a mapped path become '/'. A path without a drive is returned unchanged.
WString MapWindowsPath(WStringView path);

// A path's bytes as the OS gave them, as a wide path that keeps them:
// UTF-8 is decoded; each byte that is not part of valid UTF-8 becomes the
// lone code unit U+DC00 + byte (0xDC80..0xDCFF), which NativeBytes turns
// back into that byte. File names need not be UTF-8 on Linux.
WString FromNativeBytes(std::string_view bytes);
// The wide path as bytes: UTF-8, with the code units 0xDC80..0xDCFF that
// FromNativeBytes made written as the bytes they stand for.
std::string NativeBytes(WStringView path);

// The path as the OS takes it: drive mapped, every '\' turned into '/', its
// bytes as NativeBytes gives them.
std::string ToNativePath(WStringView path);

// The native path of an existing file or folder whose components match the
// given ones without regard to letter case (an exact match is preferred).
// Components that cannot be matched are kept as given.
std::string ResolvePathNoCase(WStringView path);
std::string ResolvePathNoCase(const std::string& nativePath);
