/*
 * Tests follow a RunLifecycle from Start to Finish on a TempDir data folder. Start reads the
 * configuration, picks the language and its text tables, takes a lock on the data folder and
 * restores backups left by an interrupted import before any history loads. Finish saves a history
 * only when it changed, removes the mirror and temporary folder, writes the log end line and frees
 * the lock. A second instance on the same data folder is refused until the first finishes.
 */
#include "records/RunLifecycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "app/Folders.h"
#include "app/Language.h"
#include "support/HistoryFolders.h"
#include "support/TempDir.h"

namespace cbx::records {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

// Every test builds its locations below dir/share, the same place where the configuration file is
// written.
HistoryLocations In(const TempDir& dir) { return test::HistoryFoldersBelow(dir.path() / "share"); }

TEST(RunLifecycle, StartsWithTextsConfigurationAndLogAndEndsClean) {
  TempDir dir;
  const HistoryLocations where = In(dir);
  // LOG=1 turns on CBXLog.txt and URL sets the server address override that Start copies into the
  // state.
  dir.Write("share/ORVANE/ORVANE Calibrix/CBXConfig.ini", "[CBX Config]\nLOG=1\nURL=http://127.0.0.1:9/\n");
  AppState state;
  RunLifecycle run(where);
  ASSERT_EQ(run.Start(state), RunLifecycle::StartResult::kStarted);
  EXPECT_EQ(state.config.uiLanguage, kLanguageEnglish);
  std::string title;
  EXPECT_TRUE(run.Texts().GetText(10, title));
  EXPECT_EQ(state.config.serverUrlOverride, "http://127.0.0.1:9/");

  // A second instance on the same data folder is turned away while the first runs.
  AppState other;
  RunLifecycle second(where);
  EXPECT_EQ(second.Start(other), RunLifecycle::StartResult::kAnotherInstance);

  // The mirror and temporary folder are created just before Finish to show that Finish removes
  // both.
  fs::create_directories(where.lensDatabase + "/4A1/Image");
  fs::create_directories(where.tempFolder);
  run.Finish();
  EXPECT_FALSE(fs::exists(where.lensDatabase));
  EXPECT_FALSE(fs::exists(where.tempFolder));
  EXPECT_TRUE(fs::exists(JoinPath(where.dataFolder, "LensHistory.dat")));
  EXPECT_TRUE(fs::exists(JoinPath(where.dataFolder, "DockHistory.dat")));
  const std::string log = ReadFile(JoinPath(where.dataFolder, "CBXLog.txt"));
  // The start line carries the version, and the end line is followed by two blank lines.
  EXPECT_NE(log.find(" :---------- Start ORVANE Calibrix  Ver.2.0.0.0 ----------\n"), std::string::npos);
  EXPECT_NE(log.find(" :---------- End ORVANE Calibrix\n\n\n"), std::string::npos);
  EXPECT_EQ(second.Start(other), RunLifecycle::StartResult::kStarted) << "the lock is free again";
}

// A run that changed neither history leaves both files as they were, time stamps included;
// one that changed either saves.
// The locale picks the tables, a configured language beats it, and a language without
// tables reads English; the tables' own name then sets the language of the server files.
TEST(RunLifecycle, TextsFollowTheConfiguredLanguageElseTheLocale) {
  struct Case {
    const char* locale;
    const char* configured;
    int language;
    const char* connect;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "", kLanguageGerman, "anschließen"},
      {"ja_JP.UTF-8", "", kLanguageJapanese, "接続してください"},
      {"de_DE.UTF-8", "French", kLanguageFrench, "Connectez"},
      {"pt_BR.UTF-8", "", kLanguageEnglish, "Connect your USB dock"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("share/ORVANE/ORVANE Calibrix/CBXConfig.ini", std::string("[CBX Config]\nLanguage=") + c.configured + "\n");
    // LC_ALL and LC_MESSAGES are cleared because, under POSIX locale rules, either one would
    // override LANG.
    setenv("LANG", c.locale, 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    AppState state;
    RunLifecycle run(In(dir));
    ASSERT_EQ(run.Start(state), RunLifecycle::StartResult::kStarted);
    // LANG is cleared right after Start, since only Start reads it; each case then sets its own.
    unsetenv("LANG");
    EXPECT_EQ(state.config.uiLanguage, c.language) << c.locale << " " << c.configured;
    std::string connect;
    EXPECT_TRUE(run.Texts().GetText(1000, connect));
    EXPECT_NE(connect.find(c.connect), std::string::npos) << connect;
  }
}

TEST(RunLifecycle, ARunThatChangedNothingLeavesTheHistoryFilesAlone) {
  TempDir dir;
  const HistoryLocations where = In(dir);
  const std::string files[] = {JoinPath(where.dataFolder, "LensHistory.dat"), JoinPath(where.dataFolder, "DockHistory.dat")};
  update::LensHistory lenses;
  update::CLensUpdateInfoData lens;
  lens.serialNumber = "12345678";
  lens.productCodeText = "1A3";
  lenses.AddOrReplace(lens);
  update::DockHistory docks;
  docks.UpdateDockHistory("1.02.0000.1", "KV", "KV dock", "1.02");
  ASSERT_TRUE(SaveHistories(lenses, docks, where));
  // The files are backdated by an hour, so any rewrite by Finish would show as a new time stamp.
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& file : files) fs::last_write_time(file, earlier);
  const std::string bytes[] = {ReadFile(files[0]), ReadFile(files[1])};

  const auto runOnce = [&where](const std::function<void(AppState&)>& during) {
    AppState state;
    RunLifecycle run(where);
    ASSERT_EQ(run.Start(state), RunLifecycle::StartResult::kStarted);
    during(state);
    run.Finish();
  };
  // Adding the stored lens record again and repeating the same dock update count as no change.
  runOnce([&lens](AppState& state) {
    // Meeting known devices again changes nothing.
    state.lensHistory.AddOrReplace(state.lensHistory.GetAt(0));
    state.dockHistory.UpdateDockHistory("1.02.0000.1", "KV", "KV dock", "1.02");
    EXPECT_TRUE(state.lensHistory.Contains(lens));
  });
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(fs::last_write_time(files[i]), earlier) << files[i];
    EXPECT_TRUE(ReadFile(files[i]) == bytes[i]) << files[i];
  }

  // A new dock version changes only the dock history, which is the file checked.
  runOnce([](AppState& state) { state.dockHistory.UpdateDockHistory("1.03.0000.1", "KV", "KV dock", "1.03"); });
  EXPECT_NE(fs::last_write_time(files[1]), earlier);
  EXPECT_NE(ReadFile(files[1]), bytes[1]);
}

// Backups an import of an older version left when it was cut short: the start finds them
// before anything loads or saves, and never saves over one it has not looked at.
TEST(RunLifecycle, StartPutsBackBackupsAnInterruptedImportLeft) {
  TempDir dir;
  const HistoryLocations where = In(dir);
  const std::string lens = JoinPath(where.dataFolder, "LensHistory.dat");
  const std::string dock = JoinPath(where.dataFolder, "DockHistory.dat");
  update::DockHistory docks;
  docks.UpdateDockHistory("1.02.0000.1", "KV", "KV dock", "1.02");
  // An interrupted import is staged: the dock history exists only as its .org backup, beside an
  // empty LensHistory.dat.org and a LensDatabase_org folder.
  ASSERT_TRUE(SaveDockHistory(docks, where));
  fs::rename(dock, dock + ".org");
  dir.Write("share/ORVANE/ORVANE Calibrix/LensHistory.dat.org", "");
  fs::create_directories(where.dataFolder + "/LensDatabase_org/4A1");

  AppState state;
  RunLifecycle run(where);
  ASSERT_EQ(run.Start(state), RunLifecycle::StartResult::kStarted);
  // The rollback loads the dock history from the restored backup and removes both the .org file
  // and the old mirror folder.
  EXPECT_EQ(run.StartRecovery(), Recovery::kImportRolledBack);
  EXPECT_EQ(state.dockHistory.Records(), docks.Records()) << "the backup is the history";
  EXPECT_FALSE(fs::exists(dock + ".org"));
  EXPECT_FALSE(fs::exists(where.dataFolder + "/LensDatabase_org"));
  run.Finish();

  // A backup beside a history file that exists: both are kept, the backup under a dated name.
  const std::string before = ReadFile(dock);
  dir.Write("share/ORVANE/ORVANE Calibrix/DockHistory.dat.org", "an older backup");
  AppState again;
  RunLifecycle next(where);
  ASSERT_EQ(next.Start(again), RunLifecycle::StartResult::kStarted);
  EXPECT_EQ(next.StartRecovery(), Recovery::kBackupKept);
  next.Finish();
  EXPECT_TRUE(ReadFile(dock) == before);
  int dated = 0;
  for (const auto& entry : fs::directory_iterator(where.dataFolder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("DockHistory.dat.org-")) {
      ++dated;
      EXPECT_EQ(ReadFile(entry.path().string()), "an older backup");
    }
  }
  EXPECT_EQ(dated, 1);
  EXPECT_FALSE(fs::exists(dock + ".org"));
}

}  // namespace
}  // namespace cbx::records
