/*
 * Fills a SetupContext from the program folder and holds the compare-then-write helpers that pages
 * use to save only what changed.
 */
#include "tools/setup/SetupContext.h"

#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "station/common/Translation.h"

SetupContext SetupContext::ForProgram() {
    SetupContext c;
    c.dllIni = ProgramFolder() + "dll.ini";
    c.languageIni = LanguageFilePath();
    // Any nonzero JapanVersion sets the flag; a missing key reads as 0.
    c.japanVersion = ini::ReadInt(c.dllIni, u"Setting", u"JapanVersion", 0) != 0;
    return c;
}

WString SetupContext::CurrentLanguage() const {
    WString language = ini::ReadString(languageIni, u"Language", u"Default", u"English", 128);
    // An empty Default value also falls back to "English".
    return language.empty() ? WString(u"English") : language;
}

namespace setup {

bool WriteIfChanged(const std::string& file, WStringView section, WStringView key, WStringView before,
                    WStringView value) {
    // Equal values skip the write and return false; otherwise the ini write's own result is
    // returned.
    if (before == value) return false;
    return ini::WriteString(file, section, key, value);
}

bool WriteIntIfChanged(const std::string& file, WStringView section, WStringView key, int before, int value) {
    if (before == value) return false;
    return ini::WriteInt(file, section, key, value);
}

}  // namespace setup
