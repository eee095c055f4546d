/*
 * Translates English interface texts through language.ini in the program folder. LanguageFilePath
 * finds the file with case-insensitive matching and caches the result. Translate reads the chosen
 * language from [Language] Default and looks the English text up as a key in that language's
 * section. LanguageList reads the offered languages from the same section, and g_mutex guards the
 * current language name and the cache.
 */
#include "Translation.h"

#include <sys/stat.h>

#include <mutex>

#include "NativePath.h"
#include "platform/base/Module.h"
#include "platform/ini/Profile.h"

namespace {

constexpr char kLanguageFileName[] = "language.ini";
constexpr char16_t kSection[] = u"Language";
constexpr char16_t kEnglish[] = u"English";
// Buffers of the fixed text fields: the language name keeps 127
// characters, a translation 255.
constexpr std::size_t kLanguageNameBuffer = 128;
constexpr std::size_t kTranslationBuffer = 256;

std::mutex g_mutex;
WString g_currentLanguage = kEnglish;

// The resolved file name, kept while the program folder does not change.
struct ResolvedFile {
    std::string folder;
    timespec folderMtime{};
    ino_t folderIno = 0;
    std::string path;
} g_resolved;

}  // namespace

std::string LanguageFilePath() {
    std::string folder = ProgramFolder();
    struct stat st{};
    // stat runs before the lock is taken; only the comparison with the cache and its update are
    // guarded.
    bool folderOk = stat(folder.c_str(), &st) == 0;
    std::lock_guard lock(g_mutex);
    // Adding, removing or renaming an entry changes the folder's mtime, and a folder replaced at
    // the same path has another inode, so either case resolves the name again.
    if (folderOk && g_resolved.folder == folder && g_resolved.folderIno == st.st_ino &&
        g_resolved.folderMtime.tv_sec == st.st_mtim.tv_sec && g_resolved.folderMtime.tv_nsec == st.st_mtim.tv_nsec)
        return g_resolved.path;
    std::string path = ResolvePathNoCase(folder + kLanguageFileName);
    // Only a file that is there is remembered: a missing one is looked for again.
    struct stat file{};
    if (folderOk && stat(path.c_str(), &file) == 0) g_resolved = ResolvedFile{folder, st.st_mtim, st.st_ino, path};
    return path;
}

WString CurrentLanguageName() {
    std::lock_guard lock(g_mutex);
    return g_currentLanguage;
}

void SetCurrentLanguageName(WStringView name) {
    std::lock_guard lock(g_mutex);
    g_currentLanguage = WString(name);
}

namespace {

WString Translate(WStringView englishText, bool remember) {
    std::string file = LanguageFilePath();
    WString language = ini::ReadString(file, kSection, u"Default", kEnglish, kLanguageNameBuffer);
    if (language.empty()) language = kEnglish;
    // Only GetLangString records the language; GetLangStringV leaves CurrentLanguageName as it
    // was.
    if (remember) SetCurrentLanguageName(language);
    // A missing key gives the English text whole, not cut to the buffer.
    WString text = ini::ReadString(file, language, englishText, u"", kTranslationBuffer);
    // The English text itself is the key in the language's section; with English chosen the
    // [English] section is read, and an empty or missing entry gives the text back.
    return text.empty() ? WString(englishText) : text;
}

}  // namespace

WString GetLangString(WStringView englishText) { return Translate(englishText, true); }

WString GetLangStringV(WStringView englishText) { return Translate(englishText, false); }

bool FindSubFolder(WStringView folder, WStringView name) {
    if (folder.empty() || name.empty()) return false;
    struct stat st{};
    // Any entry that stat reaches counts, folder or not, with its name matched without regard to
    // case.
    return stat(ResolvePathNoCase(ToUtf8(folder) + "/" + ToUtf8(name)).c_str(), &st) == 0;
}

bool SkinExists(WStringView skinName) {
    if (skinName.empty()) return false;
    return FindSubFolder(FromUtf8(ProgramFolder() + "skins"), skinName);
}

void LanguageList::LoadLanguageList() { LoadLanguageList(LanguageFilePath()); }

void LanguageList::LoadLanguageList(const std::string& languageFile) {
    entries_.clear();
    int count = ini::ReadInt(languageFile, kSection, u"VersionNum", 0);
    // A negative count reads nothing, and a count above kMaxEntries is capped.
    if (count > kMaxEntries) count = kMaxEntries;
    for (int i = 0; i < count; ++i) {
        // Each VersionN key gives a display name ("English" when the key is absent); the display
        // name is then itself a key whose value is the language name, which falls back to the
        // display name.
        WString display = ini::ReadString(languageFile, kSection, FormatW("Version%d", i), kEnglish, kNameChars);
        if (display.empty()) continue;
        WString name = ini::ReadString(languageFile, kSection, display, u"", kNameChars);
        if (name.empty()) name = display;
        Entry entry;
        CopyU16(entry.displayName, display);
        CopyU16(entry.languageName, name);
        entries_.push_back(entry);
    }
}

// Returns the first match without regard to case, or -1 when nothing matches; FindByLanguageName
// works the same way.
int LanguageList::FindByDisplayName(WStringView name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (EqualsNoCase(entries_[i].DisplayName(), name)) return static_cast<int>(i);
    return -1;
}

int LanguageList::FindByLanguageName(WStringView name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (EqualsNoCase(entries_[i].LanguageName(), name)) return static_cast<int>(i);
    return -1;
}
