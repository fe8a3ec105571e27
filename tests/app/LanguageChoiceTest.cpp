// Which language's tables a run reads: the configuration's name, else the locale, else English.
#include "app/LanguageChoice.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/Folders.h"
#include "app/Language.h"
#include "app/TextResources.h"
#include "support/TempDir.h"

namespace cbx {
namespace {

// Each shipped language appears in several locale forms: an encoding after a dot ("ko_KR.eucKR"),
// a modifier after @ ("it_IT@euro"), a bare code ("es") and a hyphenated script tag ("zh-Hans",
// "zh-Hant-TW"). Chinese is split by region or script, so CN, SG and Hans give Simplified while
// TW, HK and Hant give Traditional. English, C, POSIX, "", Portuguese and "def_XX" all give
// kLanguageUnknown, which leaves English to the fallback. "def_XX" shows that a longer code
// starting with "de" is not taken as German.
TEST(LanguageChoice, LocalesNameTheShippedLanguages) {
  const std::pair<const char*, int> cases[] = {
      {"de_DE.UTF-8", kLanguageGerman},          {"ja_JP.UTF-8", kLanguageJapanese},
      {"fr_CA", kLanguageFrench},                {"ko_KR.eucKR", kLanguageKorean},
      {"es", kLanguageSpanish},                  {"it_IT@euro", kLanguageItalian},
      {"ru_RU.KOI8-R", kLanguageRussian},        {"zh_CN.UTF-8", kLanguageChineseSimplified},
      {"zh_SG", kLanguageChineseSimplified},     {"zh-Hans", kLanguageChineseSimplified},
      {"zh_TW.Big5", kLanguageChineseTraditional}, {"zh_HK.UTF-8", kLanguageChineseTraditional},
      {"zh-Hant-TW", kLanguageChineseTraditional}, {"en_GB.UTF-8", kLanguageUnknown},
      {"C", kLanguageUnknown},                   {"POSIX", kLanguageUnknown},
      {"", kLanguageUnknown},                    {"pt_BR.UTF-8", kLanguageUnknown},
      {"def_XX", kLanguageUnknown},
  };
  // Streaming the locale into the failure message names the row that failed.
  for (const auto& [locale, language] : cases) EXPECT_EQ(LanguageOfLocale(locale), language) << locale;
}

// The configured name comes first and the locale second. The first two rows show that a known name
// wins over a locale naming another language, and the third shows that an empty name leaves the
// choice to the locale.
TEST(LanguageChoice, AKnownConfiguredNameBeatsTheLocale) {
  EXPECT_EQ(ChosenLanguage("French", "de_DE.UTF-8"), kLanguageFrench);
  EXPECT_EQ(ChosenLanguage("English", "ja_JP.UTF-8"), kLanguageEnglish);
  EXPECT_EQ(ChosenLanguage("", "ja_JP.UTF-8"), kLanguageJapanese);
  // Names are exact, as in the text files: anything else leaves the choice to the locale.
  EXPECT_EQ(ChosenLanguage("french", "de_DE.UTF-8"), kLanguageGerman);
}

// The order is LC_ALL, then LC_MESSAGES, then LANG, and an empty value is passed over. With none
// of the three set, the result is the empty string, which LanguageOfLocale maps to
// kLanguageUnknown.
TEST(LanguageChoice, LocaleComesFromLcAllThenLcMessagesThenLang) {
  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
  // LC_ALL is set but empty, so LC_MESSAGES decides the next check.
  setenv("LC_ALL", "", 1);
  EXPECT_EQ(MessagesLocale(), "ja_JP.UTF-8");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(MessagesLocale(), "C");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  EXPECT_EQ(MessagesLocale(), "de_DE.UTF-8");
  unsetenv("LANG");
  EXPECT_EQ(MessagesLocale(), "");
}

// LanguageFile looks in lang/<folder code>/ under the program folder and returns the file directly
// in the program folder when that file is absent. German's folder code is "de" here.
TEST(LanguageChoice, ALanguageWithoutTablesReadsTheEnglishOnes) {
  const test::TempDir program;
  std::filesystem::create_directories(program.path() / "lang" / "de");
  // The file only has to exist; its content is never read.
  std::ofstream(program / "lang/de/String.txt") << "x";
  EXPECT_EQ(LanguageFile(program.path().string(), kLanguageGerman, "String.txt"), program / "lang/de/String.txt");
  // No German font table, no French tables, English: the program folder's own.
  EXPECT_EQ(LanguageFile(program.path().string(), kLanguageGerman, "Font.txt"), program / "Font.txt");
  // French has no folder under lang at all, so it gets the program folder's table.
  EXPECT_EQ(LanguageFile(program.path().string(), kLanguageFrench, "String.txt"), program / "String.txt");
  EXPECT_EQ(LanguageFile(program.path().string(), kLanguageEnglish, "String.txt"), program / "String.txt");
}

// Every shipped language has every English text, with the placeholders and line breaks the
// code fills and the controls have room for, and names itself so the server files follow.
TEST(ShippedLanguages, EveryTableHasEveryEnglishTextAndNamesItsLanguage) {
  const std::string program = GetFolder(kFolderStrings);
  TextTable english;
  ASSERT_TRUE(english.LoadTexts(JoinPath(program, kStringFileName)));
  // Counts non-overlapping matches, because each search resumes just past the previous match;
  // "%s%s" gives 2.
  const auto count = [](const std::string& text, std::string_view what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  };
  // The loop relies on the language constants being contiguous from Japanese to Russian with
  // English among them, and English is skipped.
  for (int language = kLanguageJapanese; language <= kLanguageRussian; ++language) {
    if (language == kLanguageEnglish) continue;
    const std::string path = LanguageFile(program, language, kStringFileName);
    // Getting the English path back would mean the language has no table of its own, so the test
    // stops here instead of comparing English with itself.
    ASSERT_NE(path, JoinPath(program, kStringFileName)) << LanguageFolderCode(language) << " has no text table";
    TextTable table;
    ASSERT_TRUE(table.LoadTexts(path));
    // Given no other hint, SelectLanguage must find this language from the table itself.
    EXPECT_EQ(SelectLanguage(table, kLanguageUnknown), language) << path;
    // Ids below kLanguageTextId that the English table lacks are skipped.
    for (std::uint32_t id = 0; id < kLanguageTextId; ++id) {
      const CStringItem* item = english.FindItem(id);
      if (item == nullptr) continue;
      const CStringItem* translated = table.FindItem(id);
      ASSERT_NE(translated, nullptr) << path << ": text " << id << " is missing";
      EXPECT_EQ(translated->fontId, item->fontId) << path << ": " << id;
      // The same number of %s as English, because the code fills each one.
      EXPECT_EQ(count(translated->text, "%s"), count(item->text, "%s")) << path << ": " << id;
      // Fewer line breaks than English are allowed, but never more.
      EXPECT_LE(count(translated->text, "\n"), count(item->text, "\n")) << path << ": " << id;
    }
  }
}

}  // namespace
}  // namespace cbx
