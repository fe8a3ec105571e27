// Settings snapshots: their JSON form, and the store that keeps the newest of each lens.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/FileFaults.h"
#include "lens/SnapshotStore.h"
#include "LensFixtures.h"
#include "support/TempDir.h"

namespace cbx::lens {
namespace {

using std::chrono::system_clock;

// A standard lens whose AF area bytes count up, so every byte is told apart.
LensSettingsModel CountingLens() {
  LensSettingsModel model;
  update::CLensUpdateInfoData info = test::StandardLens();
  info.productCodeText = "4A1";
  info.serialNumber = "5012345";
  info.rawVersion = "1.03";
  model.SetLensInfo(info);
  for (int b = 0; b < info.afMap.count; ++b) {
    Block block(static_cast<std::size_t>(info.afMap.length[static_cast<std::size_t>(b)]) * 32);
    // Block b holds length × 32 bytes, and byte i is (i*7 + b) mod 256, so block 0 starts 00 07
    // 0E, the prefix the refusal cases below edit in the JSON text.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7 + b);
    model.AfImage.push_back(block);
  }
  // The CS image is filled too, so the empty csArea checked after the round trip comes from the
  // kind of lens, not from missing data.
  model.CsImage = model.AfImage;
  return model;
}

TEST(SettingsSnapshot, JsonKeepsEveryByteAndTheLayout) {
  // 86400 seconds after the epoch is midnight starting 1970-01-02, and takenUtc keeps milliseconds
  // and a Z suffix.
  const SettingsSnapshot s = SettingsSnapshot::Of(CountingLens(), "cs-write", system_clock::from_time_t(86400));
  EXPECT_EQ(s.takenUtc, "1970-01-02T00:00:00.000Z");
  std::string error;
  const auto back = SettingsSnapshot::FromJson(s.ToJson(), &error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(back->afArea, s.afArea);
  EXPECT_TRUE(back->csArea.empty());  // a standard lens's record lives in its AF area
  // The expected layout is made afresh from the same lens info, so every layout field must survive
  // the JSON form.
  EXPECT_EQ(back->layout, SnapshotLayout::Of(CountingLens().LensInfo()));
  EXPECT_EQ(back->productCode, "4A1");
  EXPECT_EQ(back->serialNumber, "5012345");
  EXPECT_EQ(back->firmwareVersion, "1.03");
  EXPECT_EQ(back->reason, "cs-write");
}

TEST(SettingsSnapshot, TextThatIsNotAUsableSnapshotIsRefused) {
  const std::string good = SettingsSnapshot::Of(CountingLens(), "backup").ToJson();
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    // Only the first occurrence is replaced, and each `from` must occur in the good text, since an
    // npos position makes replace throw.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // "0E" in place of "00070E" drops two bytes from block 0, so the block no longer matches its map
  // length; "X0" is not a hex pair.
  const std::pair<const char*, std::string> cases[] = {
      {"not JSON", "{"},
      {"another format", replaced("calibrix-settings-snapshot", "something-else")},
      {"a later format version", replaced("\"formatVersion\": 1", "\"formatVersion\": 2")},
      {"a block that is not hex", replaced("\"00070E", "\"X0070E")},
      {"a block shorter than its map says", replaced("\"00070E", "\"0E")},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    std::string error;
    EXPECT_FALSE(SettingsSnapshot::FromJson(text, &error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

TEST(SettingsSnapshot, LayoutsNameTheirFirstDifference) {
  update::CLensUpdateInfoData info = CountingLens().LensInfo();
  const SnapshotLayout a = SnapshotLayout::Of(info);
  info.afMap.address = {0x9999, 0x9999};  // firmware addresses do not place anything in the lens
  SnapshotLayout b = SnapshotLayout::Of(info);
  // An empty string means no difference, so the AF map addresses are left out of the comparison.
  EXPECT_EQ(a.FirstDifference(b), "");
  b.cs0List.offset[0] += 32;
  EXPECT_EQ(a.FirstDifference(b), "CS0 places");
  b.csMap.length[1] = 1;
  // Now both the CS map and the CS0 places differ, and the map is the one named, so the map is
  // compared before the place lists.
  EXPECT_EQ(a.FirstDifference(b), "CS area map");
}

class SnapshotStoreTest : public ::testing::Test {
 protected:
  // `count` snapshots one minute apart, the newest last.
  void KeepMany(int count, int firstMinute = 0) {
    for (int m = firstMinute; m < firstMinute + count; ++m) {
      // Minute m is stamped 60·m seconds past the epoch, so m = 5 gives the name
      // 1970-01-01T00-05-00.000Z.
      ASSERT_TRUE(store_.Keep(SettingsSnapshot::Of(model_, "af-write", system_clock::from_time_t(60 * m))));
    }
  }
  std::vector<std::string> Kept() const { return store_.List("4A1", "5012345"); }

  cbx::test::TempDir dir_;
  SnapshotStore store_{dir_ / "Backups"};
  LensSettingsModel model_ = CountingLens();
};

TEST_F(SnapshotStoreTest, KeepsTheNewestTwentyOfALens) {
  KeepMany(25);
  const auto kept = Kept();
  // Of minutes 0 to 24 the five oldest are dropped. Names sort by time, with colons turned to
  // dashes, so the list runs from minute 5 to minute 24.
  ASSERT_EQ(kept.size(), kKeptSnapshots);
  EXPECT_EQ(std::filesystem::path(kept.front()).filename(), "1970-01-01T00-05-00.000Z.json");
  EXPECT_EQ(std::filesystem::path(kept.back()).filename(), "1970-01-01T00-24-00.000Z.json");
  EXPECT_EQ(std::filesystem::path(kept.back()).parent_path(), dir_ / "Backups/4A1-5012345");
}

TEST_F(SnapshotStoreTest, TwoSnapshotsOfOneMillisecondKeepTheirOrder) {
  KeepMany(1);
  // Both calls use minute 0, so the second snapshot shares the millisecond and gets the _01
  // suffix, which sorts after the plain name.
  KeepMany(1);
  const auto kept = Kept();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(std::filesystem::path(kept.back()).filename(), "1970-01-01T00-00-00.000Z_01.json");
}

// A full disk costs the new snapshot, never one that was kept.
TEST_F(SnapshotStoreTest, ASnapshotThatCannotBeWrittenRemovesNothing) {
  KeepMany(static_cast<int>(kKeptSnapshots));
  const auto before = Kept();
  // The first file write of the next Keep fails as on a full disk. The plan is cleared before the
  // checks so that listing is not affected.
  SetFileFaultPlan({FileFaultKind::kDiskFull, 1});
  int error = 0;
  EXPECT_FALSE(store_.Keep(SettingsSnapshot::Of(model_, "af-write", system_clock::from_time_t(60 * 100)), &error));
  SetFileFaultPlan({});
  EXPECT_EQ(error, ENOSPC);
  // An unchanged list shows that no older snapshot was pruned to make room for the one that
  // failed.
  EXPECT_EQ(Kept(), before);
}

TEST_F(SnapshotStoreTest, DeviceTextsNeverLeaveTheFolder) {
  // Slashes become underscores, and a part that is just ".." gets a leading underscore: "../.."
  // becomes ".._..", and the serial ".." becomes "_..".
  EXPECT_EQ(store_.LensFolder("../..", "a/b"), dir_ / "Backups/.._..-a_b");
  EXPECT_EQ(store_.LensFolder("4A1", ".."), dir_ / "Backups/4A1-_..");
}

}  // namespace
}  // namespace cbx::lens
