// Where the program lives: the folder of the running executable, which holds
// dll.ini, language.ini, the skins, the plug-ins and the stand-ins.
#pragma once
#include <string>

#include "Text.h"

// Native path of the program folder, ending in '/'.
std::string ProgramFolder();
WString ProgramFolderW();
// Native path of the running executable.
std::string ModulePath();
// Tests point the program folder at a temporary folder; empty restores it.
void OverrideProgramFolder(const std::string& folder);
