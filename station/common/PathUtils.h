// Path and file helpers on wide paths, used by every part of the station.
// Splitting treats '\' and '/' alike, so Windows paths from files and peers
// still split; paths handed to the file system go through ToNativePath, so a
// drive path "X:\A" names "$HOME/A". Appending a separator appends '/'.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "NativePath.h"
#include "platform/base/Text.h"

// The longest path the station's fixed path fields hold (260 with the NUL).
// A path that gets a separator appended must fit in it with the separator.
inline constexpr std::size_t kMaxPathChars = 259;

// Drive ("c:" when the second character is a colon), folder (up to and
// including the last separator), name, and extension (from the last dot
// behind the folder, dot included).
struct PathParts {
    WString drive;
    WString dir;
    WString name;
    WString ext;
};
PathParts SplitPath(WStringView path);

WString GetFileExt(WStringView path);          // ".wav", or empty
WString GetFileNameWithExt(WStringView path);  // "x.wav"
WString GetFileTitle(WStringView path);        // "x"
WString GetFileDir(WStringView path);          // drive and folder with its separator, or empty

// Appends '/' unless the text already ends with '\' or '/'. An empty text
// stays empty (it is no folder). False, text unchanged, when the result would
// be longer than kMaxPathChars.
bool AppendBackslash(WString& path);
// Removes one trailing separator ('\' or '/').
void RemoveBackslash(WString& path);
// Removes one trailing '/'.
void RemoveSlash(WString& path);

// Strips every trailing separator in place and returns the result. A text
// of fewer than two characters is left alone and gives the default folder
// "c:\temp" mapped to the home folder ("$HOME/temp").
WString NormalizeDirectory(WString& folder);
WString DefaultTempFolder();

// Creates every level of the folder path (its last component is a folder
// too). Failures of single levels are ignored; false only when the path is
// too long (longer than kMaxPathChars with its separator) and nothing was made.
bool CreateDirectories(WStringView path);

// Adds to total the sizes of the files the path or mask names, folders
// recursively ("X:" alone is the whole mapped drive). False, total
// unchanged, when the first search finds nothing or the path is too long.
bool GetDirectorySize(WStringView pathOrMask, std::uint64_t& total);

// True when at least one file or folder matches (a trailing separator names
// the folder itself).
bool FileExists(WStringView pathOrMask);

// Equal extensions without regard to case; two paths without one are equal.
bool IsSameFileExt(WStringView a, WStringView b);

// -1 without a stream; else the stream's length in bytes, the stream left at its start.
std::int64_t GetStreamLength(std::FILE* stream);
// The file's length; 0 for an empty name or a file that cannot be opened for
// reading and writing (missing, read-only, a folder).
std::int64_t GetFileLength(WStringView fileName);

// Deletes the files in folder matching mask (read-only ones too); subfolders
// stay. With removeFolder the folder is removed afterwards when it is empty.
void DeleteFilesInDir(WStringView folder, WStringView mask, bool removeFolder);

// Creates the file anew (creating its folders), with setSize pre-sized to
// size bytes. False when the file cannot be created or sized.
bool CreateFileOfSize(WStringView path, bool setSize, std::int32_t size);

// Deletes one file; false for an empty name or when the delete fails.
bool DeleteFileSafe(WStringView fileName);

// The number the text starts with (C decimal rules, leading white space
// skipped, no digits give 0), as single precision, whatever the locale.
float WideToDouble(WStringView text);
