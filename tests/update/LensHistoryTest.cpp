/*
 * Checks the lens history, a list kept sorted by a fixed history order in which adding a known
 * device replaces its record and may move it. The tests cover that order and its tie-breaks, and
 * which fields decide identity when finding and replacing. They also check that a bulk ReplaceAll
 * equals adding one record at a time, that the revision counter moves only on a real change of
 * content, and that callers block while a load is under way or the history is shared across
 * threads. Device gives every record the same product code text, so only the fields passed in tell
 * records apart.
 */
#include "update/LensHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cbx::update {
namespace {

CLensUpdateInfoData Device(int category, std::string serial, int mountCode = 0x20, int zoom = 0,
                           std::vector<std::string> focalLengths = {}) {
  CLensUpdateInfoData r;
  r.deviceCategory = category;
  r.serialNumber = std::move(serial);
  r.productCodeText = "1A3";
  r.mountCode = mountCode;
  r.ZoomLens = zoom;
  r.focalLengths = std::move(focalLengths);
  return r;
}

std::vector<std::string> Serials(const LensHistory& history) {
  std::vector<std::string> serials;
  for (const auto& r : history.Records()) serials.push_back(r.serialNumber);
  return serials;
}

TEST(LensHistory, KeepsHistoryOrderWhateverTheInsertionOrder) {
  const struct {
    const char* name;
    std::vector<CLensUpdateInfoData> added;
    std::vector<std::string> order;
  } cases[] = {
      {"categories 2, 1, 0, 3 end up 0, 3, 1, 2",
       {Device(2, "flash"), Device(1, "conv"), Device(0, "lens"), Device(3, "cine")},
       {"lens", "cine", "conv", "flash"}},
      {"primes by focal length before zooms",
       {Device(0, "zoom", 0x20, 1, {"24", "70"}), Device(0, "p35", 0x20, 0, {"35"}),
        Device(0, "p24", 0x20, 0, {"24"})},
       {"p24", "p35", "zoom"}},
      {"same model by serial number as a number",
       {Device(0, "12003", 0x20, 0, {"50"}), Device(0, "987", 0x20, 0, {"50"})}, {"987", "12003"}},
      {"converters and flashes by serial number",
       {Device(1, "30"), Device(1, "4"), Device(2, "200"), Device(2, "19")}, {"4", "30", "19", "200"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LensHistory history;
    // Every record here is a different device, so each call adds and returns false; true is kept
    // for a replacement.
    for (const auto& r : c.added) EXPECT_FALSE(history.AddOrReplace(r));
    EXPECT_EQ(Serials(history), c.order);
  }
}

TEST(LensHistory, TeleconverterRankBreaksTheLastTie) {
  LensHistory history;
  // The three records differ only in mount code and are added out of order, yet they end up sorted
  // by mount code ascending.
  for (int mount : {0x22, 0x20, 0x21}) history.AddOrReplace(Device(0, "555", mount, 0, {"300"}));
  const auto records = history.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].mountCode, 0x20);
  EXPECT_EQ(records[1].mountCode, 0x21);
  EXPECT_EQ(records[2].mountCode, 0x22);
}

TEST(LensHistory, ReplacesTheSameDeviceAndMovesOnlyIt) {
  LensHistory history;
  history.AddOrReplace(Device(0, "1", 0x20, 0, {"24"}));
  history.AddOrReplace(Device(0, "2", 0x20, 0, {"35"}));
  history.AddOrReplace(Device(2, "3"));
  // Equal under every rule: kept in the order they came.
  CLensUpdateInfoData twinA = Device(0, "7", 0x20, 0, {"85"}), twinB = twinA;
  twinA.productCodeText = "A";
  twinB.productCodeText = "B";
  history.AddOrReplace(twinA);
  history.AddOrReplace(twinB);
  ASSERT_EQ(Serials(history), (std::vector<std::string>{"1", "2", "7", "7", "3"}));
  // Adding twinA again replaces its own record, not twinB's, so product code text tells the twins
  // apart. The call returns true and index 2 still holds A.
  EXPECT_TRUE(history.AddOrReplace(twinA));
  EXPECT_EQ(history.GetAt(2).productCodeText, "A");

  // Device 1 comes back with a longer focal length and the size stays 5. Only it moves: from first
  // to after the two twins with focal length 85, and still before the flash, whose category sorts
  // after lenses.
  CLensUpdateInfoData updated = Device(0, "1", 0x20, 0, {"100"});
  updated.Fwversion = "1.2.03.0007";
  EXPECT_TRUE(history.AddOrReplace(updated));
  EXPECT_EQ(history.Size(), 5);
  EXPECT_EQ(Serials(history), (std::vector<std::string>{"2", "7", "7", "1", "3"}));
  EXPECT_EQ(history.GetAt(3).Fwversion, "1.2.03.0007");
}

TEST(LensHistory, FindsTheConnectedDevice) {
  LensHistory history;
  CLensUpdateInfoData stored = Device(0, "42", 0x20, 0, {"50"});
  stored.productName = "Lens A";
  history.AddOrReplace(stored);
  history.AddOrReplace(Device(2, "1"));

  CLensUpdateInfoData connected = Device(0, "42");  // fresh identification, nothing read yet
  // The stored record has a focal length and a product name, yet a bare record with the same
  // serial still finds it, so neither field takes part in matching.
  EXPECT_TRUE(history.Contains(connected));
  EXPECT_EQ(history.IndexOf(connected), 0);
  CLensUpdateInfoData out;
  ASSERT_TRUE(history.Find(connected, out));
  EXPECT_EQ(out.productName, "Lens A");

  // A record that differs only in mount code counts as another device, and a failed Find leaves
  // out as it was.
  CLensUpdateInfoData stranger = Device(0, "42", 0x21);
  out.productName = "untouched";
  EXPECT_FALSE(history.Contains(stranger));
  EXPECT_EQ(history.IndexOf(stranger), -1);
  EXPECT_FALSE(history.Find(stranger, out));
  EXPECT_EQ(out.productName, "untouched");

  history.RemoveAt(0);
  EXPECT_FALSE(history.Contains(connected));
  EXPECT_EQ(history.Size(), 1);
  history.Clear();
  EXPECT_EQ(history.Size(), 0);
}

// A history file read back in one step lists the devices as adding each record in turn does,
// however the file was ordered and when a device appears again with newer content.
TEST(LensHistory, ReplacingAllAtOnceGivesTheOrderOfAddingEachInTurn) {
  for (const bool repeatsMove : {false, true}) {
    SCOPED_TRACE(repeatsMove ? "a repeated device with a new place in the order" : "repeats keep their place");
    std::vector<CLensUpdateInfoData> file;
    unsigned seed = 7;
    // A fixed linear congruential step from seed 7 builds the same 400-entry table on every run.
    // With serials below 60, many devices repeat.
    const auto next = [&seed](unsigned below) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % below;
    };
    for (int i = 0; i < 400; ++i) {
      const int category = static_cast<int>(next(5));  // 4: out of range, sorted last
      const unsigned serial = next(60);
      const unsigned shape = repeatsMove ? next(8) : serial % 8;  // zoom flag and focal length
      CLensUpdateInfoData r = Device(category, std::to_string(serial), 0x20 + static_cast<int>(next(3)),
                                     static_cast<int>(shape % 2), {std::to_string(10 * (1 + shape / 2))});
      r.productCodeText = next(4) == 0 ? "B" : "A";  // twins: equal under every order rule
      r.productName = "entry " + std::to_string(i);
      file.push_back(r);
    }
    LensHistory oneByOne, atOnce;
    for (const auto& r : file) oneByOne.AddOrReplace(r);
    // This record is present before ReplaceAll, so it must be gone afterwards, or the size check
    // below would fail.
    atOnce.AddOrReplace(Device(2, "gone"));
    atOnce.ReplaceAll(file);
    ASSERT_EQ(atOnce.Size(), oneByOne.Size());
    EXPECT_LT(atOnce.Size(), 400) << "the table repeats devices";
    for (int i = 0; i < atOnce.Size(); ++i) {
      // productName holds each entry's index in the table, so equal names show that both lists
      // kept the same copy of each repeated device in the same place.
      EXPECT_EQ(atOnce.GetAt(i).productName, oneByOne.GetAt(i).productName) << i;
    }
  }
}

// The bytes of a picture that still lies in the history file it was loaded from.
class PicturesInMemory : public StoredPictureFile {
 public:
  // Returns the bytes of a stored span straight from the string by offset and size; WriteOut
  // always reports failure.
  explicit PicturesInMemory(std::string bytes) : bytes_(std::move(bytes)) {}
  std::optional<std::string> Read(const StoredPictureSpan& span) const override {
    return bytes_.substr(span.offset, static_cast<std::size_t>(span.size));
  }
  bool WriteOut(const StoredPictureSpan&, const std::string&, PictureSlot) const override { return false; }

 private:
  std::string bytes_;
};

// A run that only met known devices changes nothing it would have to save.
TEST(LensHistory, RevisionCountsOnlyChangesOfContent) {
  const std::string picturePath = ::testing::TempDir() + "/calibrix-revision-picture.png";
  const auto writePicture = [&picturePath](const std::string& bytes) {
    std::FILE* f = std::fopen(picturePath.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  LensHistory history;
  CLensUpdateInfoData stored = Device(0, "42", 0x20, 0, {"50"});
  stored.lensImagePath = picturePath;
  stored.lensImageSize = 4;
  stored.storedPictures.file = std::make_shared<PicturesInMemory>("xxLENSxx");
  // The span {2, 4} picks "LENS" out of "xxLENSxx". The same four bytes are written to
  // lensImagePath below, matching lensImageSize 4.
  stored.storedPictures.spans[kSlotProduct] = {2, 4};
  history.ReplaceAll({stored});
  const std::uint64_t loaded = history.Revision();

  CLensUpdateInfoData again = stored;
  again.storedPictures = {};  // as an update check leaves it: the picture is in its file
  writePicture("LENS");
  // The full record and the copy without stored pictures both match what is held, because the file
  // on disk holds the same four bytes. So both calls replace, the revision stays, and the stored
  // span is kept.
  EXPECT_TRUE(history.AddOrReplace(stored));
  EXPECT_TRUE(history.AddOrReplace(again));
  EXPECT_EQ(history.Revision(), loaded);
  EXPECT_TRUE(history.GetAt(0).storedPictures.Holds(kSlotProduct)) << "the picture stays where it lies";

  // The new picture has the same size but other bytes, so only reading the file reveals the
  // change. The revision rises and the stored span is dropped.
  writePicture("NEW!");
  EXPECT_TRUE(history.AddOrReplace(again));
  EXPECT_GT(history.Revision(), loaded) << "a new picture of the same size";
  EXPECT_FALSE(history.GetAt(0).storedPictures.Holds(kSlotProduct));

  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"new content", [&] { again.Fwversion = "2.0"; history.AddOrReplace(again); }},
      {"new device", [&] { history.AddOrReplace(Device(2, "7")); }},
      {"removed", [&] { history.RemoveAt(0); }},
      {"cleared", [&] { history.Clear(); }},
  };
  for (const auto& [what, change] : changes) {
    const std::uint64_t before = history.Revision();
    change();
    EXPECT_GT(history.Revision(), before) << what;
  }
  const std::uint64_t empty = history.Revision();
  history.Clear();
  EXPECT_EQ(history.Revision(), empty) << "clearing an empty history changes nothing";
  std::remove(picturePath.c_str());
}

// The lens history loads beside the start of a run: whoever uses it meanwhile waits for the
// whole of it, never a part.
TEST(LensHistory, UsersWaitForALoadUnderWay) {
  LensHistory history;
  // BeginLoad holds callers back until EndLoad. The sleep gives the thread time to reach Size and
  // block there, so -1 shows it got no answer early.
  history.BeginLoad();
  std::atomic<int> seen{-1};
  std::thread user([&] { seen = history.Size(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(seen, -1) << "no answer while the load runs";
  history.ReplaceAll({Device(0, "1"), Device(2, "2")});
  const std::uint64_t loaded = history.EndLoad();
  user.join();
  EXPECT_EQ(seen, 2);
  // EndLoad returns the revision the load ended at, which is the current one.
  EXPECT_EQ(history.Revision(), loaded);
}

TEST(LensHistory, WorkerAndUserInterfaceMayUseItTogether) {
  LensHistory history;
  std::thread worker([&] {
    // Each serial recurs four times, and since i%4 shifts by 2 every 50 steps, it comes under two
    // different categories. The expected size of 50 shows that each repeat replaces its record
    // instead of adding one.
    for (int i = 0; i < 200; ++i) history.AddOrReplace(Device(i % 4, std::to_string(i % 50)));
  });
  for (int i = 0; i < 200; ++i) {
    const auto records = history.Records();
    // Every snapshot taken while the worker writes must already be in history order.
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), HistoryOrderBefore));
    history.Contains(Device(0, "3"));
  }
  worker.join();
  EXPECT_EQ(history.Size(), 50);  // one record per serial number
}

}  // namespace
}  // namespace cbx::update
