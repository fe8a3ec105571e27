/*
 * Keeps one process-wide Log whose enabled flag, path and second-instance flag share one mutex.
 * Configure sets them, and WriteLogLine appends a time-stamped entry only while all three allow
 * it. OpenRunLog and CloseRunLog bracket a run with a start line and an end line. ReportError logs
 * the text built by BuildErrorReport.
 */
#include "app/Log.h"

#include <cstdio>
#include <ctime>

#include "app/ErrorTables.h"
#include "app/FileHandle.h"
#include "app/Folders.h"
#include "app/ProgramVersion.h"

namespace cbx {

Log& Log::Instance() {
  // A function-local static is created once, even when threads reach it together.
  static Log log;
  return log;
}

void Log::Configure(bool logEnabled, std::string logFilePath, bool isSecondInstance) {
  std::lock_guard lock(mutex_);
  logEnabled_ = logEnabled;
  logFilePath_ = std::move(logFilePath);
  isSecondInstance_ = isSecondInstance;
}

bool Log::IsEnabled() const {
  std::lock_guard lock(mutex_);
  // These are the same three conditions WriteLogLine checks before writing.
  return logEnabled_ && !isSecondInstance_ && !logFilePath_.empty();
}

std::string Log::LogFilePath() const {
  std::lock_guard lock(mutex_);
  return logFilePath_;
}

std::string LogTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own struct, so threads logging at once cannot overwrite each
  // other's time.
  if (localtime_r(&now, &local) == nullptr) return {};
  char buffer[128];
  // strftime returns 0 when the text does not fit, which gives an empty stamp rather than a cut
  // one.
  const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y/%m/%d/%H:%M:%S :", &local);
  return std::string(buffer, n);
}

void Log::WriteLogLine(std::string_view message) {
  // The lock keeps entries of different threads whole; the file is still opened and
  // closed for each entry so that nothing is lost when the program dies.
  std::lock_guard lock(mutex_);
  if (isSecondInstance_ || !logEnabled_ || logFilePath_.empty()) return;
  const FileHandle file = OpenFile(logFilePath_, "ab");
  if (!file) return;
  std::string entry = LogTimeStamp();
  entry.append(message);
  entry.push_back('\n');
  // The result is not checked, and the handle's destructor closes and flushes the file when the
  // function returns.
  std::fwrite(entry.data(), 1, entry.size(), file.get());
}

void WriteLogLine(std::string_view message) { Log::Instance().WriteLogLine(message); }

void OpenRunLog(bool logEnabled, const std::string& dataFolder) {
  // The second-instance flag is left at its default of false here.
  Log::Instance().Configure(logEnabled, JoinPath(dataFolder, std::string(kLogFileName)));
  WriteLogLine("---------- Start ORVANE Calibrix  Ver." + GetProgramVersion(false) + " ----------");
}

void CloseRunLog() {
  // The end line has to be written before Configure turns the log off, or it would be dropped.
  // With the '\n' that WriteLogLine adds, it ends in blank lines that set runs apart.
  WriteLogLine("---------- End ORVANE Calibrix\n\n");
  Log::Instance().Configure(false, "");
}

void ReportError(int functionNumber, int errorNumber, std::uint16_t commandCode,
                 std::string_view detail) {
  WriteLogLine(BuildErrorReport(functionNumber, errorNumber, commandCode, detail));
}

}  // namespace cbx
