// calibrix-cli settings backup, restore and history against the shipped virtual lenses.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../cli/RunCli.h"
#include "support/DockSim.h"
#include "support/TempDir.h"

namespace cbx::test {
namespace {

const std::string kServer = CALIBRIX_SOURCE_DIR "/demo/server";
const std::string kZoomInfo = kServer + "/4A1/KV/0123/1.03.ini";
const std::string kMlInfo = kServer + "/B15/TL/0290/1.00.ini";
const std::string kWornMl = CALIBRIX_SOURCE_DIR "/tests/settings/fixtures/ml-mount-lens-at-write-limit.json";

using Bytes = std::vector<std::uint8_t>;

class CliSettingsBackup : public ::testing::Test {
 protected:
  void StartSimulator(const std::string& profile) {
    sim_.reset();
    sim_ = std::make_unique<DockSim>(CALIBRIX_DOCK_SIM, profile);
    ASSERT_FALSE(sim_->Device().empty()) << profile;
  }
  Bytes Memory(const std::string& area) { return sim_->Memory(area); }
  RunResult Settings(const std::string& info, std::vector<std::string> args) {
    args.insert(args.begin(), "settings");
    args.insert(args.end(), {"--device", sim_->Device(), "--product-info", info});
    return RunCli("env XDG_DATA_HOME=" + ShellQuote(dir_ / "share"), args, true);
  }
  std::string Backups() const { return dir_ / "share/ORVANE/ORVANE Calibrix/Backups"; }
  std::size_t Kept(const std::string& lens) const {
    std::error_code ec;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Backups() + "/" + lens, ec)) count += entry.is_regular_file();
    return count;
  }
  // The zoom lens as another copy of its product.
  std::string OtherZoomLens() const {
    std::string profile = ReadFile(CALIBRIX_SOURCE_DIR "/demo/devices/zoom-lens-dock.json");
    profile.replace(profile.find("12345678"), 8, "87654321");
    return dir_.Write("other-zoom-lens.json", profile);
  }

  TempDir dir_;
  std::unique_ptr<DockSim> sim_;
};

TEST_F(CliSettingsBackup, BackupChangeRestoreGivesTheAreaBackByteForByte) {
  StartSimulator("zoom-lens-dock");
  const Bytes original = Memory("af");
  const std::string file = dir_ / "zoom.json";
  const auto backup = Settings(kZoomInfo, {"backup", file});
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  const auto json = nlohmann::json::parse(ReadFile(file));
  EXPECT_EQ(json["formatVersion"], 1);
  EXPECT_EQ(json["lens"]["serialNumber"], "12345678");

  ASSERT_EQ(Settings(kZoomInfo, {"set", "--af-cell", "24mm:zone 1=-7", "--af-function", "af-on"}).exitCode, 0);
  ASSERT_NE(Memory("af"), original);

  const auto restore = Settings(kZoomInfo, {"restore", file, "--yes"});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  EXPECT_EQ(Memory("af"), original);
  // What changed, in the words of `settings dump`.
  EXPECT_NE(restore.out.find("AF function button: AF-ON -> AFL"), std::string::npos) << restore.out;
  EXPECT_NE(restore.out.find("AF 24mm, zone 1: -7 -> +2"), std::string::npos) << restore.out;
  EXPECT_NE(restore.out.find("byte for byte"), std::string::npos) << restore.out;
  // The set's two writes and the restore each kept the lens as it was.
  EXPECT_EQ(Kept("4A1-12345678"), 3u);
}

TEST_F(CliSettingsBackup, HistoryListsTheSnapshotsAndRestoresOne) {
  StartSimulator("ml-mount-lens");
  const Bytes original = Memory("cs");
  ASSERT_EQ(Settings(kMlInfo, {"set", "--mf-sensitivity", "fast"}).exitCode, 0);
  ASSERT_EQ(Settings(kMlInfo, {"set", "--mode", "2", "--limiter", "5"}).exitCode, 0);

  const auto history = Settings(kMlInfo, {"history"});
  ASSERT_EQ(history.exitCode, 0) << history.err;
  // Newest first: before the limiter write only the limiter differed, before the first
  // write the MF sensitivity too.
  EXPECT_NE(history.out.find("  1  "), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("before settings write:  custom mode 2\n"), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("before settings write:  custom mode 2, MF sensitivity\n"), std::string::npos) << history.out;

  const auto restore = Settings(kMlInfo, {"restore", "--snapshot", "2", "--yes"});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  // The limit is shown before the write, and the lens counts the restore as a write.
  EXPECT_NE(restore.out.find("Settings writes: 5 of 1000 taken; this restore takes one more."), std::string::npos)
      << restore.out;
  Bytes expected = original;
  expected[0] = 0xF9;  // three writes more than the profile's three
  EXPECT_EQ(Memory("cs"), expected);
}

struct RefusalCase {
  const char* what;
  std::string backedUp;  // profile the file is taken from
  std::string backupInfo;
  std::string restoredInto;
  std::string restoreInfo;
  std::vector<std::string> extra;
  const char* says;
};

TEST_F(CliSettingsBackup, RefusalsSayWhyAndWriteNothing) {
  std::string movedRecord = ReadFile(kZoomInfo);
  movedRecord.replace(movedRecord.find("CS0=1,0,0,1,600"), 15, "CS0=1,0,0,1,700");
  const std::string otherLayout = dir_.Write("4A1-other-layout.ini", movedRecord);
  const RefusalCase cases[] = {
      {"another product", "ml-mount-lens", kMlInfo, "zoom-lens-dock", kZoomInfo, {"--yes"},
       "the file holds the settings of product B15, the mounted lens is product 4A1"},
      {"another layout", "zoom-lens-dock", kZoomInfo, "zoom-lens-dock", otherLayout, {"--yes"},
       "keeps its settings in another layout"},
      {"another serial number, no terminal", "zoom-lens-dock", kZoomInfo, OtherZoomLens(), kZoomInfo, {},
       "the file is of another lens (S/N 12345678); add --yes"},
      {"no terminal to ask", "zoom-lens-dock", kZoomInfo, "zoom-lens-dock", kZoomInfo, {},
       "add --yes to restore without a question"},
      {"ml lens at its write limit", "ml-mount-lens", kMlInfo, kWornMl, kMlInfo, {"--yes"},
       "has taken its limit of 1000 settings writes"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartSimulator(c.backedUp);
    // A setting changed first, so that the file differs from a lens fresh from its profile.
    const bool ml = c.backedUp == "ml-mount-lens";
    ASSERT_EQ(Settings(c.backupInfo, {"set", ml ? "--mf-sensitivity" : "--af-function", ml ? "slow" : "af-on"}).exitCode,
              0);
    const std::string file = dir_ / "backup.json";
    ASSERT_EQ(Settings(c.backupInfo, {"backup", file, "--yes"}).exitCode, 0);
    StartSimulator(c.restoredInto);
    const Bytes af = Memory("af"), cs = Memory("cs");
    std::vector<std::string> args{"restore", file};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = Settings(c.restoreInfo, args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(Memory("af"), af);
    EXPECT_EQ(Memory("cs"), cs);
  }
}

// The snapshot is the safety net the user relies on: a full disk stops the write, loudly.
TEST_F(CliSettingsBackup, AFullDiskRefusesTheWriteAndSaysSo) {
  StartSimulator("zoom-lens-dock");
  const Bytes before = Memory("af");
  const auto r = RunCli("env CALIBRIX_FILE_FAULT=enospc@1 XDG_DATA_HOME=" + ShellQuote(dir_ / "share"),
                        {"settings", "set", "--af-function", "af-on", "--device", sim_->Device(), "--product-info",
                         kZoomInfo},
                        true);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("could not be kept as a snapshot"), std::string::npos) << r.err;
  EXPECT_EQ(Memory("af"), before);
  EXPECT_EQ(Kept("4A1-12345678"), 0u);
}

TEST_F(CliSettingsBackup, ALensOfTheSameProductTakesOnlyTheSettingsWithYes) {
  StartSimulator("zoom-lens-dock");
  const std::string file = dir_ / "zoom.json";
  ASSERT_EQ(Settings(kZoomInfo, {"backup", file}).exitCode, 0);
  StartSimulator(OtherZoomLens());
  ASSERT_EQ(Settings(kZoomInfo, {"set", "--af-function", "af-on"}).exitCode, 0);
  const auto r = Settings(kZoomInfo, {"restore", file, "--yes"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("AF function button: AF-ON -> AFL"), std::string::npos) << r.out;
}

// The device pulled in the middle of the write: the command says so, the snapshot of the
// lens before the restore stays, and putting it back gives the lens its first bytes again.
TEST_F(CliSettingsBackup, APulledDeviceDuringARestoreKeepsTheSnapshot) {
  StartSimulator("zoom-lens-dock");
  const std::string file = dir_ / "zoom.json";
  ASSERT_EQ(Settings(kZoomInfo, {"backup", file}).exitCode, 0);
  ASSERT_EQ(Settings(kZoomInfo, {"set", "--af-cell", "24mm:zone 1=-7"}).exitCode, 0);
  const Bytes changed = Memory("af");
  const std::size_t keptBefore = Kept("4A1-12345678");
  // Identification, the read (two reports a unit) and half of the write.
  sim_->Command("fault disconnect-after 200");
  const auto r = Settings(kZoomInfo, {"restore", file, "--yes"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("the device went away while its settings were restored"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the restore stopped part way"), std::string::npos) << r.err;
  EXPECT_EQ(Kept("4A1-12345678"), keptBefore + 1);

  sim_->Command("plug");
  const Bytes partly = Memory("af");
  EXPECT_NE(partly, changed);
  const auto back = Settings(kZoomInfo, {"restore", "--snapshot", "1", "--yes"});
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(Memory("af"), changed);
}

}  // namespace
}  // namespace cbx::test
