// Which of the shipped text tables a run uses: the "Language" key of the configuration,
// else the system's locale, else English. Each language other than English has its tables
// in lang/<code>/ of the program folder.
#pragma once

#include <string>
#include <string_view>

namespace cbx {

inline constexpr std::string_view kLanguageFolderName = "lang";

// The folder code of a language number ("de", "zh_CN", …); empty for English and unknown.
std::string_view LanguageFolderCode(int language);
// The language a locale name stands for ("de_DE.UTF-8" is German, "zh_HK" Chinese
// traditional); 0 for English, "C", "POSIX" and languages without tables.
int LanguageOfLocale(std::string_view locale);
// The locale the environment names for messages: LC_ALL, then LC_MESSAGES, then LANG.
std::string MessagesLocale();
// A known language name in the configuration wins over the locale.
int ChosenLanguage(std::string_view configuredName, std::string_view locale);
// A table of the language in the program folder; the English one where the language has none.
std::string LanguageFile(const std::string& programFolder, int language, std::string_view fileName);

}  // namespace cbx
