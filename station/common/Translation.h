// Translation of the station's English texts through language.ini beside the
// program: [Language] Default names the current language, whose section maps
// each English text to its translation. The file is found without regard to
// letter case and read on every call, so a change on disk shows at once.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/Text.h"

// Native path of language.ini in the program folder ("Language.ini" and other
// spellings are found too); the lower-case name when there is none.
std::string LanguageFilePath();

// The translation of englishText in the current language, or englishText
// itself when there is none or it is empty. Translations keep at most 255
// characters. Rereads the current language name first.
WString GetLangString(WStringView englishText);
// The same translation without touching the process-wide current language
// name (start-up texts before the main dialog exists).
WString GetLangStringV(WStringView englishText);

// True when an entry named name exists in folder (both non-empty); the name
// is found without regard to letter case.
bool FindSubFolder(WStringView folder, WStringView name);
// True when "skins/<name>" exists in the program folder.
bool SkinExists(WStringView skinName);

// The current language name as last read by GetLangString or set by a
// language change ("English" before any read).
WString CurrentLanguageName();
void SetCurrentLanguageName(WStringView name);

// The languages the user can choose, in file order: [Language] VersionNum
// entries Version0..; each display name's key in [Language] gives its
// language name (the translation section and skin folder).
class LanguageList {
public:
    static constexpr std::size_t kNameChars = 260;
    // More than this many entries are not read (a bad VersionNum).
    static constexpr int kMaxEntries = 1000;

    struct Entry {
        std::array<char16_t, kNameChars> displayName{};
        std::array<char16_t, kNameChars> languageName{};
        WString DisplayName() const { return U16FromArray(displayName); }
        WString LanguageName() const { return U16FromArray(languageName); }
    };

    // Reads the list from language.ini, replacing what was there.
    void LoadLanguageList();
    // Reads the list from the given file.
    void LoadLanguageList(const std::string& languageFile);

    std::size_t Size() const { return entries_.size(); }
    const Entry& At(std::size_t i) const { return entries_.at(i); }
    // Index of the entry whose display name equals name without regard to case, or -1.
    int FindByDisplayName(WStringView name) const;
    // Index of the first entry whose language name equals name without regard to case, or -1.
    int FindByLanguageName(WStringView name) const;

private:
    std::vector<Entry> entries_;
};
