/*
 * Checks how lens and dock histories are saved to and loaded from their data files under a
 * temporary share folder, with the log going to a file so each report can be matched exactly. The
 * fixture builds devices whose pictures are on disk with matching recorded sizes. It can also pack
 * entries by hand: a record whose first four bytes hold its length, followed by picture bytes. A
 * load writes no picture; WriteStoredPictures writes them later from the loaded file. A write
 * hook, set per test and cleared in TearDown, can fail or kill a save after a chosen number of
 * entries.
 */
#include "records/HistoryFiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/ErrorTables.h"
#include "app/Log.h"
#include "support/HistoryFolders.h"
#include "support/TempDir.h"
#include "update/Download.h"

namespace cbx::records {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using update::CLensUpdateInfoData;

class HistoryFiles : public ::testing::Test {
 protected:
  // Each test gets its own history folders and log file, so reports from one test cannot show in
  // another.
  void SetUp() override {
    where_ = test::HistoryFoldersBelow(dir_.path() / "share");
    logPath_ = dir_ / "CBXLog.txt";
    Log::Instance().Configure(true, logPath_);
  }
  void TearDown() override {
    // Clearing the hook and turning off the log here keeps one test's failing hook or log file
    // from reaching the next test.
    SetHistoryWriteHookForTesting({});
    Log::Instance().Configure(false, "");
  }

  std::string LensFile() const { return where_.dataFolder + "/LensHistory.dat"; }
  std::string DockFile() const { return where_.dataFolder + "/DockHistory.dat"; }
  std::string LogText() const { return ReadFile(logPath_); }
  bool Reported(int code, const std::string& detail) const {
    // The text comes from ErrorText of the code's last two digits, so 541 and 941 share a text.
    // The match also needs the exact detail in quotes.
    const std::string line = "ErrNo." + std::to_string(code) + "::" + std::string(ErrorText(code % 100)) +
                             ":\"" + detail + "\"";
    return LogText().find(line) != std::string::npos;
  }

  std::string Picture(const std::string& serial, const std::string& name) const {
    return where_.lensDatabase + "/" + serial + "/Image/" + name;
  }

  // A device with its pictures on disk; the sizes are what the update check recorded.
  CLensUpdateInfoData Device(const std::string& serial, int category, int mountCode) const {
    CLensUpdateInfoData r;
    r.serialNumber = serial;
    r.productCodeText = "1A3";
    r.deviceCategory = category;
    r.mountCode = mountCode;
    r.productName = "Device " + serial;
    r.rawFocalLength = "24,70";
    update::BuildListsFromRawTexts(r);
    r.lensImagePath = Picture(serial, "lensImage.png");
    r.focusFcImagePath = Picture(serial, "fc.png");
    r.focusFlImagePath = Picture(serial, "fl.png");
    // The three contents differ in length. For serial "100", LENS is 8 bytes, FC 9 and FL 11, the
    // sizes that the file-size checks below add up.
    const std::string pictures[] = {"LENS-" + serial, "FC-" + serial + "-xx", "FL-" + serial + "-yyyy"};
    WritePicture(r.lensImagePath, pictures[0]);
    WritePicture(r.focusFcImagePath, pictures[1]);
    WritePicture(r.focusFlImagePath, pictures[2]);
    r.lensImageSize = static_cast<int>(pictures[0].size());
    r.focusFcImageSize = static_cast<int>(pictures[1].size());
    r.focusFlImageSize = static_cast<int>(pictures[2].size());
    return r;
  }

  static void WritePicture(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // One stored entry: the record, then the given picture bytes.
  static std::string Entry(const CLensUpdateInfoData& record, const std::string& pictureBytes = {},
                           std::size_t recordLength = kLensRecordSize) {
    const LensRecordImage image = PackLensRecord(record);
    // Only the first recordLength bytes of the packed image are copied, so a shorter length gives
    // a shorter record.
    std::string out(reinterpret_cast<const char*>(image.data()), recordLength);
    // Overwrites the first four bytes with recordLength, low byte first. This is the size word the
    // loader checks against the record length.
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>((recordLength >> (8 * i)) & 0xFF);
    return out + pictureBytes;
  }

  void WriteLensFile(const std::string& bytes) const {
    fs::create_directories(where_.dataFolder);
    WritePicture(LensFile(), bytes);
  }

  // What showing every record, or exporting, writes below the LensDatabase folder.
  static bool WriteOut(const update::LensHistory& history) {
    bool written = true;
    // WriteStoredPictures is called first, so every record is written even after one fails, while
    // && keeps the false.
    for (const CLensUpdateInfoData& r : history.Records()) written = update::WriteStoredPictures(r) && written;
    return written;
  }

  std::vector<std::string> CacheFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form yields an empty list when the temp folder does not exist, instead of
    // throwing.
    for (const auto& e : fs::directory_iterator(where_.tempFolder, ec)) names.push_back(e.path().filename());
    return names;
  }

  test::TempDir dir_;
  HistoryLocations where_;
  std::string logPath_;
};

TEST_F(HistoryFiles, LensHistoryRoundTripWithPictures) {
  update::LensHistory history;
  const CLensUpdateInfoData lens = Device("100", 0, 0x20);
  CLensUpdateInfoData ml = Device("200", 0, 0x90);  // its FC picture is never appended
  const CLensUpdateInfoData adapter = Device("300", 1, 0x20);
  const CLensUpdateInfoData flash = Device("400", 2, 0x30);
  for (const auto& r : {lens, ml, adapter, flash}) history.AddOrReplace(r);

  // Serial 100 adds 8 + 9 + 11 picture bytes. Serial 200 with mount 0x90 has no FC picture, so it
  // adds 8 + 11. Categories 1 and 2 add only their 8-byte LENS picture.
  SaveLensUpdateInfoData(history, where_);
  // Every picture of "100", LENS and FL of "200", LENS only of "300" and "400".
  EXPECT_EQ(fs::file_size(LensFile()), 4 * kLensRecordSize + (8 + 9 + 11) + (8 + 11) + 8 + 8);
  // With the picture files removed, the load can only find the pictures in the history file.
  fs::remove_all(where_.lensDatabase);

  update::LensHistory loaded;
  LoadLensUpdateInfoData(loaded, where_);
  EXPECT_FALSE(fs::exists(where_.lensDatabase)) << "a load writes no picture";
  EXPECT_TRUE(WriteOut(loaded));
  // Loaded records come back as stored: no FC size for the 0x90 lens, and no FC or FL path or size
  // for categories 1 and 2.
  ml.focusFcImageSize = 0;
  std::vector<CLensUpdateInfoData> expected{lens, ml, adapter, flash};
  for (auto* other : {&expected[2], &expected[3]}) {
    other->focusFcImagePath.clear();
    other->focusFlImagePath.clear();
    other->focusFcImageSize = 0;
    other->focusFlImageSize = 0;
  }
  EXPECT_EQ(loaded.Records(), expected);
  EXPECT_EQ(ReadFile(lens.focusFcImagePath), "FC-100-xx");
  EXPECT_EQ(ReadFile(ml.focusFlImagePath), "FL-200-yyyy");
  EXPECT_EQ(ReadFile(adapter.lensImagePath), "LENS-300");
  EXPECT_FALSE(fs::exists(ml.focusFcImagePath));
  EXPECT_FALSE(fs::exists(adapter.focusFcImagePath));

  // Loading again replaces the existing pictures through image caches that do not stay.
  WritePicture(lens.lensImagePath, "stale");
  // A new load makes the pictures writable again, so WriteOut replaces the stale file with the
  // stored bytes.
  LoadLensUpdateInfoData(loaded, where_);
  EXPECT_TRUE(WriteOut(loaded));
  EXPECT_EQ(ReadFile(lens.lensImagePath), "LENS-100");
  // Any cache used to write the pictures is deleted again.
  EXPECT_TRUE(CacheFiles().empty());
  EXPECT_EQ(loaded.Records(), expected);
  EXPECT_EQ(LogText(), "");
}

// A start writes no picture: each is written when first needed, from where it lies in the
// history file, and a save takes the ones not yet needed from there.
TEST_F(HistoryFiles, PicturesStayInTheHistoryFileUntilFirstNeeded) {
  update::LensHistory history;
  for (const char* serial : {"100", "200", "300"}) history.AddOrReplace(Device(serial, 0, 0x20));
  ASSERT_TRUE(SaveLensUpdateInfoData(history, where_));
  // Kept to compare against the second save, which is made from the loaded history.
  const std::string saved = ReadFile(LensFile());
  fs::remove_all(where_.lensDatabase);

  update::LensHistory loaded;
  LoadLensUpdateInfoData(loaded, where_);
  ASSERT_EQ(loaded.Size(), 3);
  // The picture files no longer exist, so this save can only take their bytes from the loaded
  // file.
  ASSERT_TRUE(SaveLensUpdateInfoData(loaded, where_));
  EXPECT_TRUE(ReadFile(LensFile()) == saved) << "re-saved byte for byte without a picture file";
  EXPECT_FALSE(fs::exists(where_.lensDatabase));

  // The save replaced the file; the pictures still come from the loaded one.
  EXPECT_TRUE(update::WriteStoredPictures(loaded.GetAt(1)));
  EXPECT_EQ(ReadFile(Picture("200", "fc.png")), "FC-200-xx");
  EXPECT_EQ(ReadFile(Picture("200", "fl.png")), "FL-200-yyyy");
  // Only the second record's pictures were asked for, so the first device's stay unwritten.
  EXPECT_FALSE(fs::exists(Picture("100", "lensImage.png")));

  // Written once per run: what the program downloaded since is not overwritten.
  WritePicture(Picture("200", "lensImage.png"), "DOWNLOADED");
  // Marks the file as written in this run. WriteOut then leaves the downloaded bytes in place but
  // still writes the third device's picture.
  update::NotePictureFileWritten(Picture("200", "lensImage.png"));
  EXPECT_TRUE(WriteOut(loaded));
  EXPECT_EQ(ReadFile(Picture("200", "lensImage.png")), "DOWNLOADED");
  EXPECT_EQ(ReadFile(Picture("300", "lensImage.png")), "LENS-300");
  EXPECT_EQ(LogText(), "");
}

// What only shows when a picture is written out (its bytes gone from the file, or no room
// for it) is reported when it is first needed, as a load that wrote it reported it.
TEST_F(HistoryFiles, PicturesThatCannotBeWrittenOutAreReportedOnFirstUse) {
  // The last eight bytes of the file are the LENS picture of "300", which as category 1 stores
  // nothing else. The other case puts a plain file where that device's folder should be.
  const struct {
    const char* what;
    std::function<void()> damage;
    int fileReport;
  } cases[] = {
      {"bytes cut from the file", [this] { fs::resize_file(LensFile(), fs::file_size(LensFile()) - 8); }, 723},
      {"no folder for the picture", [this] { WritePicture(where_.lensDatabase + "/300", "a file"); }, 709},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(where_.lensDatabase);
    fs::remove(logPath_);
    update::LensHistory history;
    for (const char* serial : {"100", "300"}) history.AddOrReplace(Device(serial, 1, 0x20));
    ASSERT_TRUE(SaveLensUpdateInfoData(history, where_));
    fs::remove_all(where_.lensDatabase);
    update::LensHistory loaded;
    // The load is complete before the damage, so nothing is reported until a picture is needed.
    ASSERT_TRUE(LoadLensUpdateInfoData(loaded, where_).complete);
    c.damage();
    EXPECT_EQ(LogText(), "");

    // The first device's picture lies before the damage and still writes.
    EXPECT_TRUE(update::WriteStoredPictures(loaded.GetAt(0)));
    EXPECT_FALSE(update::WriteStoredPictures(loaded.GetAt(1)));
    // A cut file is reported with the picture's path; a blocked folder is reported with the Image
    // folder the picture needed.
    EXPECT_TRUE(Reported(c.fileReport, c.fileReport == 723 ? Picture("300", "lensImage.png") : where_.lensDatabase + "/300/Image"));
    EXPECT_TRUE(Reported(513, Picture("300", "lensImage.png")));
  }
}

TEST_F(HistoryFiles, NewFileIsWrittenDirectlyAndAnOldOneReplacedThroughTheCache) {
  update::LensHistory history;
  history.AddOrReplace(Device("100", 0, 0x20));
  std::vector<std::string> seenInTemp;
  bool newFileSeen = false;
  // The hook runs during the save with the count of entries written so far. Returning true lets
  // the save go on.
  SetHistoryWriteHookForTesting([&](std::size_t) {
    seenInTemp = CacheFiles();
    newFileSeen = fs::exists(LensFile() + ".new");
    return true;
  });

  // With no history file yet, the save writes a .new file next to it and makes no cache.
  SaveLensUpdateInfoData(history, where_);
  EXPECT_TRUE(seenInTemp.empty());
  EXPECT_TRUE(newFileSeen);
  EXPECT_TRUE(fs::exists(LensFile()));

  history.AddOrReplace(Device("200", 0, 0x20));
  SaveLensUpdateInfoData(history, where_);
  ASSERT_EQ(seenInTemp.size(), 1u);
  // An existing file is replaced through a cache file in the temp folder. Its name starts with
  // CBXCahce_ and is as long as the sample name.
  EXPECT_EQ(seenInTemp[0].rfind("CBXCahce_", 0), 0u);
  EXPECT_EQ(seenInTemp[0].size(), std::string("CBXCahce_20240501_120000000.dat").size());
  EXPECT_FALSE(newFileSeen);
  EXPECT_TRUE(CacheFiles().empty()) << "the cache is gone afterwards";
  EXPECT_FALSE(fs::exists(LensFile() + ".new"));

  update::LensHistory loaded;
  LoadLensUpdateInfoData(loaded, where_);
  EXPECT_EQ(loaded.Size(), 2);
}

TEST_F(HistoryFiles, FailedOrKilledSaveKeepsTheOldFile) {
  update::LensHistory history;
  history.AddOrReplace(Device("100", 0, 0x20));
  SaveLensUpdateInfoData(history, where_);
  const std::string old = ReadFile(LensFile());
  history.AddOrReplace(Device("200", 0, 0x20));
  history.AddOrReplace(Device("300", 0, 0x20));

  // A full disk after the first entry.
  SetHistoryWriteHookForTesting([](std::size_t entries) { return entries < 1; });
  // The hook allows one entry and then returns false, as a full disk would, so the second entry
  // fails.
  SaveLensUpdateInfoData(history, where_);
  // The failed save leaves the old file byte for byte and deletes its cache.
  EXPECT_TRUE(ReadFile(LensFile()) == old);
  EXPECT_TRUE(CacheFiles().empty());
  EXPECT_NE(LogText().find("ErrNo.617::"), std::string::npos);

  // The process dies in the middle of writing the new content.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The save runs in a forked child, so the kill ends only the child and not the test process.
  if (child == 0) {
    SetHistoryWriteHookForTesting([](std::size_t entries) {
      // SIGKILL cannot be caught, so the save gets no chance to clean up before the child dies.
      if (entries == 2) std::raise(SIGKILL);
      return true;
    });
    SaveLensUpdateInfoData(history, where_);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // The old file survives; only the half-written cache is left in the temp folder.
  EXPECT_TRUE(ReadFile(LensFile()) == old);
  const auto leftovers = CacheFiles();
  ASSERT_EQ(leftovers.size(), 1u);
  EXPECT_GT(fs::file_size(where_.tempFolder + "/" + leftovers[0]), kLensRecordSize)
      << "the kill came while the new content was half written";

  SetHistoryWriteHookForTesting({});
  // With the hook cleared, a save succeeds despite the leftover cache, and the file then holds all
  // three devices.
  SaveLensUpdateInfoData(history, where_);
  update::LensHistory loaded;
  LoadLensUpdateInfoData(loaded, where_);
  EXPECT_EQ(loaded.Size(), 3);
}

// A picture that is missing, or larger than any the update check downloads, is saved with
// its size 0 and reported, so that the save goes on and no later load reads it back.
TEST_F(HistoryFiles, MissingOrOversizedPictureIsSavedWithSizeZero) {
  struct Case {
    const char* what;
    std::string CLensUpdateInfoData::*path;
    int CLensUpdateInfoData::*size;
    int saveReport, fileReport;
    std::uintmax_t leftOut;  // the bytes of the path that are not saved
    bool missing;
  };
  // In the "missing" case, the 9-byte FC picture of "100" is left out. In the "oversized" case,
  // its LENS picture grows past kPictureMaxBytes, and the 8 bytes that were recorded for it are
  // left out.
  const Case cases[] = {
      {"missing", &CLensUpdateInfoData::focusFcImagePath, &CLensUpdateInfoData::focusFcImageSize, 816, 619, 9, true},
      {"oversized", &CLensUpdateInfoData::lensImagePath, &CLensUpdateInfoData::lensImageSize, 838, 618, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    update::LensHistory history;
    const CLensUpdateInfoData a = Device("100", 0, 0x20);
    const CLensUpdateInfoData b = Device("200", 0, 0x20);
    history.AddOrReplace(a);
    history.AddOrReplace(b);
    if (c.missing) {
      fs::remove(a.*c.path);
    } else {
      // Grows the file to one byte past the limit.
      fs::resize_file(a.*c.path, update::kPictureMaxBytes + 1);
    }

    SaveLensUpdateInfoData(history, where_);
    // The save's own report and the file report both name the picture's path.
    EXPECT_TRUE(Reported(c.saveReport, a.*c.path));
    EXPECT_TRUE(Reported(c.fileReport, a.*c.path));
    // Two whole entries would take two records plus 2 × (8 + 9 + 11) picture bytes. The skipped
    // picture's recorded size is subtracted from that.
    EXPECT_EQ(fs::file_size(LensFile()), 2 * kLensRecordSize + 2 * (8 + 9 + 11) - c.leftOut);

    update::LensHistory loaded;
    LoadLensUpdateInfoData(loaded, where_);
    ASSERT_EQ(loaded.Size(), 2);
    // The stored size is 0, so the load reads no bytes for that picture and the second entry is
    // found where it lies.
    EXPECT_EQ(loaded.GetAt(0).*c.size, 0);
    EXPECT_EQ(loaded.GetAt(1), b);
  }
}

// A history that already holds an oversized picture loads without writing it back; the
// entries after it load as they are.
TEST_F(HistoryFiles, OversizedStoredPictureIsPassedOver) {
  // One byte past the limit, stored as it stands with its size recorded in the record.
  const std::string big(update::kPictureMaxBytes + 1, 'P');
  CLensUpdateInfoData a = Device("100", 1, 0x20);
  a.lensImageSize = static_cast<int>(big.size());
  const CLensUpdateInfoData b = Device("200", 1, 0x20);
  fs::remove_all(where_.lensDatabase);
  // The big bytes lie between the two entries, so b loads only if the loader skips them by their
  // stored size.
  WriteLensFile(Entry(a, big) + Entry(b, "LENS-200"));

  update::LensHistory loaded;
  LoadLensUpdateInfoData(loaded, where_);
  ASSERT_EQ(loaded.Size(), 2);
  EXPECT_EQ(loaded.GetAt(0).lensImageSize, 0);
  // The oversized picture's size and path are both cleared. It is reported with its path rather
  // than written.
  EXPECT_EQ(loaded.GetAt(0).lensImagePath, "");
  EXPECT_FALSE(fs::exists(a.lensImagePath));
  EXPECT_TRUE(Reported(538, a.lensImagePath));
  EXPECT_TRUE(WriteOut(loaded));
  EXPECT_FALSE(fs::exists(a.lensImagePath));
  EXPECT_EQ(ReadFile(b.lensImagePath), "LENS-200");
}

TEST_F(HistoryFiles, DamagedFilesKeepTheEntriesBeforeTheDamage) {
  const CLensUpdateInfoData a = Device("100", 1, 0x20);
  const CLensUpdateInfoData b = Device("200", 1, 0x20);
  CLensUpdateInfoData c = Device("300", 1, 0x20);
  // Four zero bytes between the entries form a gap that the loader passes over.
  const std::string entries = Entry(a, "LENS-100") + std::string(4, '\0') + Entry(b, "LENS-200");
  const std::string oversize = [&] {
    std::string e = Entry(c, "LENS-300");
    e[0] = 0x05, e[1] = 0x78;  // 30725
    return e;
  }();
  // Each case gives the entries to expect and whether the log must show a report. A picture cut
  // short keeps its record, while a cut or oversized record is dropped.
  const struct {
    const char* name;
    std::string file;
    std::size_t records;
    bool reported;
  } cases[] = {
      {"complete, with a zero gap", entries, 2, false},
      {"last record cut", entries + Entry(c).substr(0, 1000), 2, true},
      {"last picture cut", entries + Entry(c, "LENS-300").substr(0, kLensRecordSize + 3), 3, true},
      {"size field beyond the record", entries + oversize + Entry(c, "LENS-300"), 2, true},
  };
  for (const auto& t : cases) {
    WriteLensFile(t.file);
    fs::remove(logPath_);
    update::LensHistory loaded;
    // The history is seeded with another device, which the load replaces, so the counts cover only
    // the file.
    loaded.AddOrReplace(Device("999", 0, 0x20));
    LoadLensUpdateInfoData(loaded, where_);
    EXPECT_EQ(static_cast<std::size_t>(loaded.Size()), t.records) << t.name;
    EXPECT_EQ(loaded.GetAt(1).serialNumber, "200") << t.name;
    EXPECT_EQ(LogText().empty(), !t.reported) << t.name;
  }
  // Only the last case's log remains, and it names the history file itself.
  EXPECT_TRUE(Reported(538, LensFile()));
}

TEST_F(HistoryFiles, OldLayoutAndRepeatedDeviceAndNoFile) {
  update::LensHistory loaded;
  loaded.AddOrReplace(Device("999", 0, 0x20));
  LoadLensUpdateInfoData(loaded, where_);
  // Without a file, the load leaves the history as it was.
  EXPECT_EQ(loaded.Size(), 1) << "without a file the history stays";

  CLensUpdateInfoData old = Device("100", 0, 0x20);
  old.productCodeText.clear();
  old.productId = 291;
  old.focusFcImageSize = 0;
  old.focusFlImageSize = 0;
  CLensUpdateInfoData first = Device("200", 3, 0x20);
  CLensUpdateInfoData later = first;
  later.productName = "Renamed";
  // The middle entry has the shorter 26548-byte length, no product code text and no FC or FL
  // picture. The first and last entries share serial 200.
  WriteLensFile(Entry(first, "LENS-200") + Entry(old, "LENS-100", 26548) + Entry(later, "LENS-200"));

  LoadLensUpdateInfoData(loaded, where_);
  ASSERT_EQ(loaded.Size(), 2);
  const CLensUpdateInfoData r = loaded.GetAt(0);
  // The old record's product id appears as its product code text in decimal, and the id becomes
  // -1.
  EXPECT_EQ(r.productCodeText, "291");
  EXPECT_EQ(r.productId, -1);
  EXPECT_EQ(r.MFreset, 1);
  EXPECT_EQ(r.DataWriteNumLimit, 0);
  EXPECT_TRUE(WriteOut(loaded));
  EXPECT_EQ(ReadFile(r.lensImagePath), "LENS-100");
  // The later entry for serial 200 replaced the first, which leaves two devices.
  EXPECT_EQ(loaded.GetAt(1).productName, "Renamed");
  EXPECT_EQ(LogText(), "");
}

TEST_F(HistoryFiles, PicturePathsAreMovedHereAndKeptInsideTheLensDatabase) {
  CLensUpdateInfoData moved = Device("100", 0, 0x20);
  // A Windows path ending in LensDatabase\100\Image\lensImage.png is moved to the same place in
  // this LensDatabase.
  moved.lensImagePath = R"(C:\Users\A\AppData\Local\ORVANE\ORVANE Calibrix\LensDatabase\100\Image\lensImage.png)";
  moved.focusFcImageSize = 0;
  // This path climbs out of LensDatabase through "..", so it is cleared and its 7 stored bytes are
  // passed over.
  moved.focusFlImagePath = "/elsewhere/ORVANE/ORVANE Calibrix/LensDatabase/../../../outside.png";
  moved.focusFlImageSize = 7;
  CLensUpdateInfoData outside = Device("200", 0, 0x20);
  // This path lies outside the LensDatabase, so it is cleared and the picture is never written.
  outside.lensImagePath = dir_ / "outside.png";
  outside.focusFcImageSize = 0;
  outside.focusFlImageSize = 0;
  const CLensUpdateInfoData next = Device("300", 2, 0x20);
  fs::remove_all(where_.lensDatabase);
  // "LENS-100FL-EVIL" is 8 LENS bytes followed by 7 FL bytes, matching the sizes set above. The
  // next entries load only if both parts are skipped by size.
  WriteLensFile(Entry(moved, "LENS-100FL-EVIL") + Entry(outside, "EVIL-200") + Entry(next, "LENS-300"));

  update::LensHistory loaded;
  LoadLensUpdateInfoData(loaded, where_);
  ASSERT_EQ(loaded.Size(), 3);
  EXPECT_TRUE(WriteOut(loaded));
  EXPECT_EQ(loaded.GetAt(0).lensImagePath, Picture("100", "lensImage.png"));
  EXPECT_EQ(ReadFile(Picture("100", "lensImage.png")), "LENS-100");
  EXPECT_EQ(loaded.GetAt(0).focusFlImagePath, "");
  EXPECT_EQ(loaded.GetAt(0).focusFlImageSize, 0);
  EXPECT_EQ(loaded.GetAt(1).lensImagePath, "");
  EXPECT_EQ(ReadFile(Picture("300", "lensImage.png")), "LENS-300");
  EXPECT_FALSE(fs::exists(dir_ / "outside.png"));
  EXPECT_FALSE(fs::exists(where_.localAppData + "/outside.png"));
  EXPECT_TRUE(Reported(538, outside.lensImagePath));
  // The climbing path is reported in its moved form below localAppData.
  EXPECT_TRUE(Reported(538, where_.localAppData + "/ORVANE/ORVANE Calibrix/LensDatabase/../../../outside.png"));
}

TEST_F(HistoryFiles, DockHistoryRoundTripAndZeroGap) {
  update::DockHistory history;
  history.Add({2084, "EO", "Dock EO", "1.0.02.0004", "1.02"});
  history.Add({2084, "TL", "Dock TL", "1.02.0003.0", "f.ff"});
  // Dock records carry no pictures, so the file is exactly two records long.
  SaveDockHistory(history, where_);
  EXPECT_EQ(fs::file_size(DockFile()), 2 * kDockRecordSize);

  const std::string saved = ReadFile(DockFile());
  // Puts a 4-byte zero gap between the records and appends 100 bytes of the first record, which
  // form a cut record at the end.
  WritePicture(DockFile(), saved.substr(0, kDockRecordSize) + std::string(4, '\0') + saved.substr(kDockRecordSize) +
                               saved.substr(0, 100));
  update::DockHistory loaded;
  loaded.Add({2084, "KV", "Dock KV", "1", "1"});
  const HistoryLoadResult cut = LoadDockHistory(loaded, where_);
  // Both whole records load and the seeded KV record is gone. The cut record is dropped and
  // reported with 941 and the kept path.
  EXPECT_EQ(loaded.Records(), history.Records());
  EXPECT_TRUE(Reported(941, cut.keptPath)) << "the record cut at the end keeps the file as it was";
  fs::remove(logPath_);

  history.Add({2084, "KV", "Dock KV", "1", "1"});
  SaveDockHistory(history, where_);
  LoadDockHistory(loaded, where_);
  EXPECT_EQ(loaded.Records().size(), 3u);
  // Replacing the file through the cache leaves no cache file, and a whole file reports nothing.
  EXPECT_TRUE(CacheFiles().empty());
  EXPECT_EQ(LogText(), "");
}

TEST_F(HistoryFiles, ARecordAfterALongZeroGapStillLoads) {
  // An imported archive can unpack to a history file of many megabytes of zero words.
  update::DockHistory history;
  history.Add({2084, "EO", "Dock EO", "1.0.02.0004", "1.02"});
  SaveDockHistory(history, where_);
  const std::string record = ReadFile(DockFile());
  // Extending the file fills 8 MiB of zero bytes after the record. The same record is then
  // appended after them.
  fs::resize_file(DockFile(), record.size() + (std::uintmax_t{8} << 20));
  std::ofstream(DockFile(), std::ios::binary | std::ios::app) << record;

  update::DockHistory loaded;
  LoadDockHistory(loaded, where_);
  // Both copies of the record load, so the long zero gap is passed over.
  EXPECT_EQ(loaded.Records().size(), 2u);
}

TEST_F(HistoryFiles, InspectingAFileWritesNothing) {
  CLensUpdateInfoData a = Device("100", 0, 0x20);
  fs::remove_all(where_.lensDatabase);
  const std::string file = dir_ / "copy.dat";
  // One entry with all three pictures, followed by 50 bytes of a second record.
  WritePicture(file, Entry(a, "LENS-100FC-100-xxFL-100-yyyy") + Entry(a).substr(0, 50));
  std::string error;
  // Lists the entries and says where and why it stopped, without loading into a history.
  const auto records = ReadLensHistoryFile(file, &error);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], a);
  EXPECT_EQ(error, "entry 2: record cut short");
  // Inspecting writes no picture.
  EXPECT_FALSE(fs::exists(where_.lensDatabase));
  ReadLensHistoryFile(dir_ / "none.dat", &error);
  // A file that does not exist sets an error.
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace cbx::records
