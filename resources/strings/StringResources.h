// The program's string table: texts by resource id, in English and Chinese.
#pragma once
#include <optional>

#include "platform/base/Text.h"
#include "platform/base/WinTypes.h"

namespace res {

enum class Language { English, Chinese };

// Resource ids of the string table.
constexpr UINT IDS_CAPTION_TEACHER = 76;  // main window caption, teacher role
constexpr UINT IDS_CAPTION_STUDENT = 77;  // main window caption, student role

// The language of the process: Chinese when the locale (LC_ALL, LC_MESSAGES,
// LANG, in this order) starts with "zh", English otherwise, unless set.
Language CurrentLanguage();
// Tests and the language setting choose the table; nullopt goes back to the locale.
void SetLanguage(std::optional<Language> language);

// The text of string id in the language; the English text when the language
// has none; nullopt for an unknown id.
std::optional<WString> FindString(UINT id, Language language);
// LoadString: the text in the current language, empty for an unknown id.
WString LoadString(UINT id);

}  // namespace res
