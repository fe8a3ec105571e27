/*
 * Fills an AppConfig from CBXConfig.ini and writes the window position back into it; TextToInt
 * gives the lenient, clamping number reading that the coordinate values get.
 */
#include "app/Configuration.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include "app/Folders.h"
#include "app/IniFile.h"

namespace cbx {

std::string ConfigFilePath() { return JoinPath(GetFolder(kFolderData), kConfigFileName); }

int TextToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stops reading digits once the value passes INT_MAX + 1, so a long digit run cannot overflow
    // the long long. Example: "99999999999" stops at 9999999999 and clamps to INT_MAX, while
    // "-2147483648" reaches exactly INT_MIN.
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void ReadConfiguration(AppConfig& config, const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  const IniFile file(path);
  // An existing file overwrites all six fields: a missing key gives the default shown, so the
  // flags become false and the coordinates 0.
  config.serverUrlOverride = file.Value(kConfigSection, "URL", "");
  config.emcTestEnabled = file.Value(kConfigSection, "EMC", "") == "1";
  config.logEnabled = file.Value(kConfigSection, "LOG", "") == "1";
  config.mainWindowX = TextToInt(file.Value(kConfigSection, "MainWindow_X", "0"));
  config.mainWindowY = TextToInt(file.Value(kConfigSection, "MainWindow_Y", "0"));
  config.language = file.Value(kConfigSection, "Language", "");
}

bool WriteWindowPosition(int x, int y, const std::string& path) {
  // && stops at the first failed write, so a failed X leaves Y unwritten.
  return WriteIniValue(kConfigSection, "MainWindow_X", std::to_string(x), path) &&
         WriteIniValue(kConfigSection, "MainWindow_Y", std::to_string(y), path);
}

}  // namespace cbx
