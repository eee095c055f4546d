// Helpers of the station tests: copies of the built program folder, the
// record files the stand-ins and the recording message boxes write, and a
// private runtime folder for the named mutexes and the pipe.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "support/TempDir.h"

// The built program folder (LX_PROGRAM_DIR).
std::string BuiltProgramFolder();
// Copies the named files of the built program folder into folder.
void CopyProgramFiles(const TempDir& folder, std::initializer_list<const char*> names);
// The lines of a text file (none when it is missing).
std::vector<std::string> ReadLines(const std::string& path);
// How many lines of the file equal line.
int CountLines(const std::string& path, const std::string& line);
// Points XDG_RUNTIME_DIR of this process (and of the processes it starts)
// at a private folder, so that the station's named mutexes and its pipe
// meet no other test's.
void UsePrivateRuntimeFolder(const TempDir& folder);
// Where screenshots go ($LX_BUILD_DIR/artifacts), created; empty without LX_BUILD_DIR.
std::string ArtifactFolder();
