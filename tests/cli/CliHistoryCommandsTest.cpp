// calibrix-cli history list, export and import on a data folder of their own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <vector>
#include <nlohmann/json.hpp>

#include "app/Folders.h"
#include "app/InstanceLock.h"
#include "records/HistoryFiles.h"
#include "RunCli.h"
#include "support/HistoryFolders.h"
#include "support/TempDir.h"

namespace cbx {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::TempDir;

// Each test has its own temporary folder. where_ holds the history locations below its share
// folder, the same folder Env hands to calibrix-cli as XDG_DATA_HOME.
class CliHistoryCommands : public ::testing::Test {
 protected:
  void SetUp() override { where_ = test::HistoryFoldersBelow(dir_.path() / "share"); }

  // A history of two lenses with their product pictures, as an earlier run saved it.
  void SeedHistory() {
    update::LensHistory lenses;
    // 2002 is added before 1001, yet the list expects 1001 first, so the lens added last comes
    // first.
    for (const char* serial : {"2002", "1001"}) {
      const std::string picture = JoinPath(where_.lensDatabase, std::string("4A1/Image/") + serial + ".png");
      fs::create_directories(fs::path(picture).parent_path());
      std::ofstream(picture) << "picture " << serial;
      update::CLensUpdateInfoData lens;
      lens.serialNumber = serial;
      lens.productCodeText = "4A1";
      lens.productName = "24-70mm F2.8";
      lens.deviceCategory = 1;
      lens.lensImagePath = picture;
      // The stored size must match the picture's real byte count.
      lens.lensImageSize = static_cast<std::int32_t>(fs::file_size(picture));
      lenses.AddOrReplace(lens);
    }
    records::SaveLensUpdateInfoData(lenses, where_);
    update::DockHistory docks;
    docks.UpdateDockHistory("1.02.0000.1", "KV", "KV dock", "1.02");
    records::SaveDockHistory(docks, where_);
    // Removing the mirror means each command has to restore the pictures from the saved history.
    fs::remove_all(where_.lensDatabase);  // a run removes its mirror at the end
  }

  std::string Env() const { return "env XDG_DATA_HOME=" + test::ShellQuote(dir_ / "share"); }

  nlohmann::json List() {
    const auto r = RunCli(Env(), {"history", "list", "--json"});
    EXPECT_EQ(r.exitCode, 0);
    // A failed run gives null JSON, so the caller's comparisons fail without a parse exception.
    return r.exitCode == 0 ? nlohmann::json::parse(r.out) : nlohmann::json();
  }

  TempDir dir_;
  records::HistoryLocations where_;
};

TEST_F(CliHistoryCommands, ListsInHistoryOrderAndCleansUpTheRun) {
  SeedHistory();
  const auto list = List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["serialNumber"], "1001");
  EXPECT_EQ(list[1]["serialNumber"], "2002");
  EXPECT_EQ(list[0]["productName"], "24-70mm F2.8");
  // A run's lens database mirror and temp folder do not outlive it.
  EXPECT_FALSE(fs::exists(where_.lensDatabase)) << "the run's folders are removed at its end";
  EXPECT_FALSE(fs::exists(where_.tempFolder));
  EXPECT_EQ(RunCli(Env(), {"history", "list"}).exitCode, 0);
}

TEST_F(CliHistoryCommands, ExportThenImportIntoAnotherDataFolder) {
  SeedHistory();
  const std::string archive = dir_ / "carry me.hist";
  ASSERT_EQ(RunCli(Env(), {"history", "export", archive}).exitCode, 0);
  ASSERT_TRUE(fs::exists(archive));

  TempDir other;
  const std::string otherEnv = "env XDG_DATA_HOME=" + test::ShellQuote(other / "share");
  // Without --yes the import exits with 1, and the list that follows shows the history is still
  // empty.
  EXPECT_EQ(RunCli(otherEnv, {"history", "import", archive}).exitCode, 1) << "needs confirmation";
  EXPECT_EQ(RunCli(otherEnv, {"history", "list", "--json"}).out, "[]\n");
  ASSERT_EQ(RunCli(otherEnv, {"history", "import", archive, "--yes"}).exitCode, 0);
  EXPECT_EQ(test::ReadFile(other / "share/ORVANE/ORVANE Calibrix/DockHistory.dat"),
            test::ReadFile(JoinPath(where_.dataFolder, "DockHistory.dat")));
  const auto imported = RunCli(otherEnv, {"history", "list", "--json"});
  ASSERT_EQ(imported.exitCode, 0);
  EXPECT_EQ(nlohmann::json::parse(imported.out), List());
}

TEST_F(CliHistoryCommands, BadArchiveAndEmptyHistoryFail) {
  // An empty history has nothing to export, and no archive file is created.
  EXPECT_EQ(RunCli(Env(), {"history", "export", dir_ / "empty.hist"}).exitCode, 1) << "nothing to export";
  EXPECT_FALSE(fs::exists(dir_ / "empty.hist"));
  SeedHistory();
  const std::string before = test::ReadFile(JoinPath(where_.dataFolder, "LensHistory.dat"));
  const std::string junk = dir_.Write("x.hist", std::string(1000, 'j'));
  // 1000 bytes that are not an archive are refused, and the lens history is left byte for byte as
  // it was.
  EXPECT_EQ(RunCli(Env(), {"history", "import", junk, "--yes"}).exitCode, 1);
  EXPECT_EQ(test::ReadFile(JoinPath(where_.dataFolder, "LensHistory.dat")), before);
}

TEST_F(CliHistoryCommands, ADamagedHistoryIsKeptAsItWasAndTheRunSaysSo) {
  // The offset of the picture size word inside a record, where ConverterEntry in
  // CliHistoryTest.cpp writes its picture size.
  constexpr std::size_t kProductSizeAt = 21324;
  SeedHistory();
  const std::string lensFile = JoinPath(where_.dataFolder, "LensHistory.dat");
  std::string damaged = test::ReadFile(lensFile);
  // Entry 2 starts after entry 1's fixed record and its picture bytes, and it opens with its own
  // size word.
  const std::size_t second = records::kLensRecordSize +
                             records::ReadU32(std::span(reinterpret_cast<const std::uint8_t*>(damaged.data()),
                                                        damaged.size()), kProductSizeAt);
  // Flipping bit 0 of the size word's third byte adds 65536, so 30724 becomes 96260, the value
  // named in the message below.
  damaged[second + 2] ^= 1;  // entry 2's size word: 30724 + 65536
  dir_.Write("share/ORVANE/ORVANE Calibrix/LensHistory.dat", damaged);
  const auto keptFiles = [this] {
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(where_.dataFolder)) {
      if (e.path().filename().string().starts_with("LensHistory.dat.damaged-")) kept.push_back(e.path());
    }
    return kept;
  };

  const auto run = RunCli(Env(), {"history", "list", "--json"}, true);
  ASSERT_EQ(run.exitCode, 0);
  // Only entry 1, which lies before the damage, is listed.
  EXPECT_EQ(nlohmann::json::parse(run.out).size(), 1u);
  const auto kept = keptFiles();
  ASSERT_EQ(kept.size(), 1u);
  // The kept copy is the damaged file unchanged, so entries after the damage are not lost.
  EXPECT_TRUE(test::ReadFile(kept[0]) == damaged) << "the entries after the damage are all still there";
  EXPECT_EQ(run.err, "calibrix-cli: LensHistory.dat could not be read completely (entry 2: size field 96260 "
                     "exceeds the record length); the file as it was is kept as " + kept[0] + "\n");

  // The run saved what it could read; the next one reads that completely and says nothing.
  const auto next = RunCli(Env(), {"history", "list"}, true);
  // The rewritten file is read completely: no message and no second kept file.
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(keptFiles(), kept);
}

// While another holder has the data folder's instance lock, the command exits with 4; after the
// lock is released it runs normally.
TEST_F(CliHistoryCommands, OneInstancePerDataFolder) {
  InstanceLock window;
  ASSERT_TRUE(window.Acquire(where_.dataFolder));
  EXPECT_EQ(RunCli(Env(), {"history", "list"}).exitCode, 4);
  window.Release();
  EXPECT_EQ(RunCli(Env(), {"history", "list"}).exitCode, 0);
}

}  // namespace
}  // namespace cbx
