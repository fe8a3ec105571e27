/*
 * Maps language numbers to folder codes and locale names back to language numbers through the one
 * table kCodes, so a language added there is found both ways. ChosenLanguage prefers a configured
 * name and falls back to the locale, and LanguageFile turns the chosen number into a path. That
 * path falls back to the program folder's English table when the language has no code or its file
 * is missing. MessagesLocale reads the locale from the environment.
 */
#include "app/LanguageChoice.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "app/Folders.h"
#include "app/Language.h"

namespace cbx {

namespace {

// Both lookups scan this table in order and stop at the first match. English has no row, so its
// folder code is empty. The Chinese codes are only ever matched by number: a locale's language
// part stops before '_', so it is never "zh_CN".
constexpr std::array<std::pair<int, std::string_view>, 9> kCodes{{
    {kLanguageJapanese, "ja"},
    {kLanguageGerman, "de"},
    {kLanguageFrench, "fr"},
    {kLanguageKorean, "ko"},
    {kLanguageSpanish, "es"},
    {kLanguageItalian, "it"},
    {kLanguageChineseSimplified, "zh_CN"},
    {kLanguageChineseTraditional, "zh_TW"},
    {kLanguageRussian, "ru"},
}};

// Chinese is told apart by the territory or the script: traditional in Taiwan, Hong Kong and
// Macau or with "Hant", simplified otherwise.
int ChineseOf(std::string_view rest) {
  // This is a substring search of everything after the language, so "_HK" and "@Hant" both give
  // traditional, and "_CN", "_SG" or nothing give simplified.
  for (const std::string_view traditional : {"TW", "HK", "MO", "Hant"}) {
    if (rest.find(traditional) != std::string_view::npos) return kLanguageChineseTraditional;
  }
  return kLanguageChineseSimplified;
}

}  // namespace

std::string_view LanguageFolderCode(int language) {
  for (const auto& [number, code] : kCodes) {
    if (number == language) return code;
  }
  // An empty code tells LanguageFile to use the English table in the program folder.
  return {};
}

int LanguageOfLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]; the script may come as a modifier or a part.
  locale = locale.substr(0, locale.find('.'));
  // For example, "de_DE.UTF-8" becomes "de_DE" after the codeset is cut, then splits at 2 into
  // "de" and "_DE", which gives German. "C" has no separator, so the whole name is compared and
  // matches no code.
  const std::size_t cut = locale.find_first_of("_-@");
  const std::string_view language = locale.substr(0, cut);
  const std::string_view rest = cut == std::string_view::npos ? std::string_view() : locale.substr(cut);
  if (language == "zh") return ChineseOf(rest);
  for (const auto& [number, code] : kCodes) {
    if (code == language) return number;
  }
  return kLanguageUnknown;
}

std::string MessagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty is skipped like an unset one, so LANG is still tried after
    // an empty LC_ALL.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

int ChosenLanguage(std::string_view configuredName, std::string_view locale) {
  const int configured = LanguageFromName(configuredName);
  return configured != kLanguageUnknown ? configured : LanguageOfLocale(locale);
}

std::string LanguageFile(const std::string& programFolder, int language, std::string_view fileName) {
  const std::string_view code = LanguageFolderCode(language);
  if (!code.empty()) {
    const std::string path = JoinPath(JoinPath(JoinPath(programFolder, kLanguageFolderName), code), fileName);
    std::error_code ec;
    // The error_code overload reports a failed check as false instead of throwing, so an
    // unreadable folder also falls back to English.
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return JoinPath(programFolder, fileName);
}

}  // namespace cbx
