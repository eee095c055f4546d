/*
 * Looks up the program's texts by resource id in a small fixed table. It chooses English or
 * Chinese by a process-wide setting that either follows the locale variables or is forced by
 * SetLanguage. LoadString joins the current language to FindString.
 */
#include "StringResources.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <string_view>

namespace res {
namespace {

struct Entry {
    UINT id;
    const char16_t* english;
    const char16_t* chinese;  // nullptr: the English text
};

constexpr std::array<Entry, 2> kTable{{
    {IDS_CAPTION_TEACHER, u"Lexaria - Teacher", u"Lexaria - \u6559\u5e08\u7aef"},
    {IDS_CAPTION_STUDENT, u"Lexaria - Student", u"Lexaria - \u5b66\u751f\u7aef"},
}};

// 0 follows the locale, 1 English, 2 Chinese.
std::atomic<int> g_choice{0};

// The first variable that is set and non-empty decides. LC_ALL=C with LANG=zh_CN.UTF-8 gives
// English; only unset or empty variables pass on to the next one.
Language FromLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        return std::string_view(value).starts_with("zh") ? Language::Chinese : Language::English;
    }
    return Language::English;
}

}  // namespace

Language CurrentLanguage() {
    switch (g_choice.load()) {
    case 1: return Language::English;
    case 2: return Language::Chinese;
    default: return FromLocale();
    }
}

void SetLanguage(std::optional<Language> language) {
    g_choice = !language ? 0 : (*language == Language::English ? 1 : 2);
}

std::optional<WString> FindString(UINT id, Language language) {
    for (const auto& entry : kTable) {
        if (entry.id != id) continue;
        // A null Chinese entry falls through to the English text.
        if (language == Language::Chinese && entry.chinese != nullptr) return WString(entry.chinese);
        return WString(entry.english);
    }
    return std::nullopt;
}

WString LoadString(UINT id) { return FindString(id, CurrentLanguage()).value_or(WString()); }

}  // namespace res
