/*
 * Tests the two-line error report built from the function-name and error-text tables, and the log
 * file that ReportError and WriteLogLine append to through the Log singleton.
 * Log::Instance().Configure decides whether anything is written and where. LogFileTest resets the
 * log to off with no path after each test, so a test never inherits another's log file. Entries
 * get a 19-character time stamp and must stay whole when written from several threads at once.
 */
#include "app/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "app/Configuration.h"
#include "app/ErrorTables.h"
#include "support/TempDir.h"

namespace cbx {
namespace {

using test::ReadFile;
using test::TempDir;
using ::testing::MatchesRegex;

// One expected report. The error number is function * 100 + error, so 21 and 26 give 2126 and 112
// and 40 give 11240. Only some errors show the command, as lowercase hex padded to four columns:
// 0x0503 prints " 503" and 0xABCD prints "abcd". Other errors, such as 12, ignore it. The detail
// appears in quotes only for errors that carry one, such as 9 and 41.
struct ReportCase {
  int function, error;
  std::uint16_t command;
  const char* detail;
  const char* expected;
};

TEST(ErrorReport, BuildsTheTwoLineTextFromBothTables) {
  const ReportCase cases[] = {
      {21, 26, 0x0503, "", "Func::LensFWUpdateThread\nErrNo.2126::DOCK Req Command Err: 503"},
      {11, 27, 0x060A, "", "Func::DockFWUpdateThread\nErrNo.1127::DOCK Res Command Err: 60a"},
      {1, 27, 0xABCD, "", "Func::StartDockFWUpdateSequence\nErrNo.127::DOCK Res Command Err:abcd"},
      {4, 9, 0, "/data/LensDatabase",
       "Func::LensFWUpdateCheckThread\nErrNo.409::Failed to Create Local Folder:\"/data/LensDatabase\""},
      {2, 42, 0, "", "Func::StartLensFWUpdateSequence\nErrNo.242::"},
      {9, 41, 0, "/data/DockHistory.dat.damaged-20240501-120000",
       "Func::LoadDockHistory\nErrNo.941::Damaged History File Kept:\"/data/DockHistory.dat.damaged-20240501-120000\""},
      {112, 40, 0, "", "Func::\nErrNo.11240::Failed to Get AFFUNC Data"},
      {5, 12, 0x0503, "", "Func::LoadLensUpdateInfoData\nErrNo.512::Failed to Open Lens History File"},
      {111, 1, 0, "", "Func::OnBnClickedBtnAfFuncSetWrite\nErrNo.11101::Cannot Read DOCK FW Ver."},
      {12, 0, 0, "", "Func::\nErrNo.1200::"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildErrorReport(c.function, c.error, c.command, c.detail), c.expected);
  }
}

// Error texts run from 1 to 41 with none empty, and 42 is beyond the table. The function table can
// have an empty entry (102) below a filled one (103).
TEST(ErrorReport, TablesHaveNoGaps) {
  for (int e = 1; e <= 41; ++e) EXPECT_FALSE(ErrorText(e).empty()) << e;
  EXPECT_TRUE(ErrorText(42).empty());
  EXPECT_EQ(FunctionName(103), "IsChangeMFData");
  EXPECT_TRUE(FunctionName(102).empty());
}

class LogFileTest : public ::testing::Test {
 protected:
  // Turning logging off and clearing the path stops a later test from writing into this test's
  // folder after it is deleted.
  void TearDown() override { Log::Instance().Configure(false, ""); }
  TempDir dir_;
};

TEST_F(LogFileTest, EnabledLogAppendsTimeStampedEntries) {
  const std::string config = dir_.Write("CBXConfig.ini", "[CBX Config]\nLOG=1\n");
  AppConfig settings;
  ReadConfiguration(settings, config);
  const std::string logPath = dir_ / "CBXLog.txt";
  // The earlier line must survive, so the log appends instead of truncating.
  dir_.Write("CBXLog.txt", "earlier entry\n");
  Log::Instance().Configure(settings.logEnabled, logPath);

  ReportError(21, 26, 0x0503);
  WriteLogLine("---------- End ORVANE Calibrix\n\n");

  const std::string text = ReadFile(logPath);
  // Each entry is "YYYY/MM/DD/HH:MM:SS :" followed by the text and one added newline. That is why
  // a line that already ends in "\n\n" ends in three.
  EXPECT_THAT(text, MatchesRegex("earlier entry\n"
                                 "[0-9]{4}/[0-9]{2}/[0-9]{2}/[0-9]{2}:[0-9]{2}:[0-9]{2} :"
                                 "Func::LensFWUpdateThread\nErrNo\\.2126::DOCK Req Command Err: 503\n"
                                 "[0-9/:]+ :---------- End ORVANE Calibrix\n\n\n"));
}

TEST_F(LogFileTest, NothingIsWrittenUnlessEnabledWithAPath) {
  const std::string logPath = dir_ / "CBXLog.txt";
  // A missing key, 0 and "yes" all leave logging off; only LOG=1 is shown to turn it on.
  for (const char* configText : {"[CBX Config]\n", "[CBX Config]\nLOG=0\n", "[CBX Config]\nLOG=yes\n"}) {
    AppConfig settings;
    ReadConfiguration(settings, dir_.Write("CBXConfig.ini", configText));
    Log::Instance().Configure(settings.logEnabled, logPath);
    ReportError(4, 9, 0, "x");
    EXPECT_FALSE(std::filesystem::exists(logPath)) << configText;
  }
  // A second instance writes nothing even when enabled with a path.
  Log::Instance().Configure(true, logPath, /*isSecondInstance=*/true);
  WriteLogLine("second copy");
  Log::Instance().Configure(true, "");
  WriteLogLine("no path yet");
  EXPECT_FALSE(std::filesystem::exists(logPath));
}

// A path in a folder that does not exist loses the entry without an error, and the folder is not
// created.
TEST_F(LogFileTest, UnwritableLogIsIgnored) {
  Log::Instance().Configure(true, dir_ / "missing-folder/CBXLog.txt");
  WriteLogLine("lost");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing-folder"));
}

// 4 threads with 50 reports each make 200 entries. Every entry must be found whole, and the file
// size must be exactly 200 * (entry + 19 time-stamp characters), so no entry is interleaved, split
// or doubled.
TEST_F(LogFileTest, EntriesFromManyThreadsStayWhole) {
  const std::string logPath = dir_ / "CBXLog.txt";
  Log::Instance().Configure(true, logPath);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) ReportError(31, 34);
    });
  }
  for (auto& t : threads) t.join();
  const std::string text = ReadFile(logPath);
  std::size_t entries = 0, pos = 0;
  const std::string entry = " :Func::AFDataWritingThread\nErrNo.3134::Failed to Copy BlockData\n";
  while ((pos = text.find(entry, pos)) != std::string::npos) ++entries, pos += entry.size();
  EXPECT_EQ(entries, 200u);
  EXPECT_EQ(text.size(), 200u * (entry.size() + 19));
}

}  // namespace
}  // namespace cbx
