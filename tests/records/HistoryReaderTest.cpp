// Damaged and cut history files: what loads, what the support tool lists, and that the file
// as it was survives the save at the end of the run.
#include "records/HistoryReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Log.h"
#include "records/HistoryFiles.h"
#include "support/HistoryFolders.h"
#include "support/TempDir.h"

namespace cbx::records {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using ::testing::MatchesRegex;
using update::CLensUpdateInfoData;

// Byte offsets inside a packed record, used below to flip bits in chosen fields.
constexpr std::size_t kProductSizeAt = 21324;
constexpr std::size_t kFcSizeAt = 21328;
constexpr std::size_t kFlSizeAt = 21332;
constexpr std::size_t kProductNameAt = 3124;
constexpr std::size_t kFlPathAt = 20804;
// The length of a record in the earlier, shorter layout.
constexpr std::size_t kOldLayoutLength = 26548;
constexpr int kMlMount = 0x90;

class HistoryReading : public ::testing::Test {
 protected:
  void SetUp() override {
    where_ = test::HistoryFoldersBelow(dir_.path() / "share");
    fs::create_directories(where_.dataFolder);
    logPath_ = dir_ / "CBXLog.txt";
    Log::Instance().Configure(true, logPath_);
  }
  void TearDown() override { Log::Instance().Configure(false, ""); }

  std::string LensFile() const { return where_.dataFolder + "/LensHistory.dat"; }
  std::string DockFile() const { return where_.dataFolder + "/DockHistory.dat"; }

  // Counts every occurrence of code in the log, overlapping ones included.
  std::size_t Reports(const std::string& code) const {
    const std::string log = ReadFile(logPath_);
    std::size_t count = 0;
    for (std::size_t at = log.find(code); at != std::string::npos; at = log.find(code, at + 1)) ++count;
    return count;
  }

  // The copies kept beside the history files, oldest name first.
  std::vector<std::string> KeptFiles() const {
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(where_.dataFolder)) {
      if (e.path().filename().string().find(".damaged-") != std::string::npos) kept.push_back(e.path());
    }
    std::sort(kept.begin(), kept.end());
    return kept;
  }

  // Runs before each case so that kept copies and reports from the previous case are not counted.
  void ForgetKeptFilesAndLog() const {
    for (const std::string& kept : KeptFiles()) fs::remove(kept);
    fs::remove(logPath_);
  }

  // A device with the pictures its category stores: the product picture, and for category 0
  // the FC picture (none for an ml-mount lens) and the FL picture.
  CLensUpdateInfoData Device(const std::string& serial, int category, int mountCode) const {
    CLensUpdateInfoData r;
    r.serialNumber = serial;
    r.productCodeText = "1A3";
    r.deviceCategory = category;
    r.mountCode = mountCode;
    r.productName = "Device " + serial;
    r.lensImagePath = where_.lensDatabase + "/" + serial + "/Image/lens.png";
    r.lensImageSize = static_cast<int>(("LENS-" + serial).size());
    if (category == 0) {
      r.focusFcImagePath = where_.lensDatabase + "/" + serial + "/Image/fc.png";
      r.focusFlImagePath = where_.lensDatabase + "/" + serial + "/Image/fl.png";
      // An ml-mount lens gets FC size 0, so its entry stores no FC bytes.
      r.focusFcImageSize = mountCode == kMlMount ? 0 : static_cast<int>(("FC-" + serial).size());
      r.focusFlImageSize = static_cast<int>(("FL-" + serial + "-yy").size());
    }
    return r;
  }

  // One stored entry: the record (of `recordLength` bytes), then its pictures.
  static std::string Entry(const CLensUpdateInfoData& r, std::size_t recordLength = kLensRecordSize) {
    const LensRecordImage image = PackLensRecord(r);
    // Only the first recordLength bytes of the packed image are used. The size word is then set to
    // that length, low byte first.
    std::string out(reinterpret_cast<const char*>(image.data()), recordLength);
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>((recordLength >> (8 * i)) & 0xFF);
    out += "LENS-" + r.serialNumber;
    if (r.deviceCategory == 0) {
      // The FC picture is cut to the recorded FC size, so a size of 0 appends nothing.
      out += std::string("FC-" + r.serialNumber).substr(0, static_cast<std::size_t>(r.focusFcImageSize));
      out += "FL-" + r.serialNumber + "-yy";
    }
    return out;
  }

  static void WriteBytes(const std::string& path, const std::string& bytes) {
    // Truncating keeps an earlier, longer file from leaving bytes after the new content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  static std::vector<std::string> Serials(const std::vector<CLensUpdateInfoData>& records) {
    std::vector<std::string> serials;
    for (const auto& r : records) serials.push_back(r.serialNumber);
    // The history orders devices its own way; the file order is what counts here.
    std::sort(serials.begin(), serials.end());
    return serials;
  }

  test::TempDir dir_;
  HistoryLocations where_;
  std::string logPath_;
};

// Six entries of every kind: lenses with all pictures, an ml-mount lens without FC picture,
// a converter whose stored FL path is one unit short of a whole field, a flash unit.
struct SixEntries {
  std::string bytes;
  std::vector<std::size_t> starts;  // of each entry's size word
};

TEST_F(HistoryReading, DamageKeepsTheFileAsItWasAndLoadsWhatIsReadable) {
  CLensUpdateInfoData converter = Device("104", 1, 0x20);
  // Category 1 stores no FL picture, but the path still fills its text field up to one unit before
  // the end.
  converter.focusFlImagePath = std::string(kTextFieldUnits - 1, 'x');
  const std::vector<CLensUpdateInfoData> devices{Device("101", 0, 0x20), Device("102", 0, 0x20),
                                                 Device("103", 0, kMlMount), converter,
                                                 Device("105", 2, 0x30), Device("106", 0, 0x20)};
  SixEntries six;
  for (const auto& d : devices) {
    six.starts.push_back(six.bytes.size());
    six.bytes += Entry(d);
  }
  const auto& at = six.starts;
  // picturesOf2 is where entry 2's pictures begin, just after its record. Its FL picture follows
  // the 14 bytes of "LENS-102FC-102".
  const std::size_t picturesOf2 = at[1] + kLensRecordSize;
  const std::size_t flOf2 = picturesOf2 + std::string("LENS-102FC-102").size();
  // The last 9 bytes of the file are entry 6's FL picture.
  const std::size_t flOf6 = six.bytes.size() - std::string("FL-106-yy").size();
  // Setting the top bit of entry 2's FL size gives a negative 32-bit number, the value the report
  // must quote.
  const std::int32_t negativeFl = static_cast<std::int32_t>(devices[1].focusFlImageSize | 0x80000000u);

  // The size word is stored low byte first. Flipping bit 0 of byte 2 adds 65536 and bit 7 of byte
  // 3 adds 2^31, which gives the sizes quoted. The stop offset is the entry start for a record
  // fault and the damaged picture for a picture fault.
  const struct {
    const char* name;
    std::size_t flipAt;  // byte whose bit flips; npos: none
    int bit;
    std::size_t cutTo;   // npos: not cut
    std::size_t loaded;
    std::string reason;  // empty: the file loads completely
    std::size_t offset;
  } cases[] = {
      {"size word of entry 2", at[1] + 2, 0, std::string::npos, 1,
       "entry 2: size field 96260 exceeds the record length", at[1]},
      {"product picture size of entry 2", at[1] + kProductSizeAt + 3, 6, std::string::npos, 2,
       "entry 2: picture bytes cut short", picturesOf2},
      {"FL picture size of entry 2 below zero", at[1] + kFlSizeAt + 3, 7, std::string::npos, 2,
       "entry 2: picture size " + std::to_string(negativeFl) + " is below zero", flOf2},
      {"FC picture size of the ml-mount lens", at[2] + kFcSizeAt + 3, 6, std::string::npos, 6, "", 0},
      {"product name of entry 5", at[4] + kProductNameAt, 0, std::string::npos, 6, "", 0},
      {"end of the FL path of entry 4", at[3] + kFlPathAt + 2 * (kTextFieldUnits - 1), 6, std::string::npos, 3,
       "entry 4: focusFlImagePath has no end", at[3]},
      {"size word of the last entry", at[5] + 3, 7, std::string::npos, 5,
       "entry 6: size field 2147514372 exceeds the record length", at[5]},
      {"last entry cut in its size word", std::string::npos, 0, at[5] + 2, 5, "entry 6: record cut short", at[5]},
      {"last entry cut in its record", std::string::npos, 0, at[5] + 1000, 5, "entry 6: record cut short", at[5]},
      {"last entry cut in its FL picture", std::string::npos, 0, six.bytes.size() - 1, 6,
       "entry 6: picture bytes cut short", flOf6},
  };
  const std::vector<std::string> allSerials = Serials(devices);
  // A flip in the ml-mount lens's FC size, or in a character of a product name, still loads all
  // six with no report.
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    std::string file = six.bytes;
    // XOR flips the one chosen bit; resize then cuts the file.
    if (t.flipAt != std::string::npos) file[t.flipAt] = static_cast<char>(file[t.flipAt] ^ (1 << t.bit));
    if (t.cutTo != std::string::npos) file.resize(t.cutTo);
    WriteBytes(LensFile(), file);
    ForgetKeptFilesAndLog();

    update::LensHistory loaded;
    const HistoryLoadResult result = LoadLensUpdateInfoData(loaded, where_);
    // Serials 101 to 106 sort in file order, so the first entries of the sorted list are the
    // entries before the damage.
    const std::vector<std::string> expected(allSerials.begin(), allSerials.begin() + static_cast<long>(t.loaded));
    EXPECT_EQ(Serials(loaded.Records()), expected);
    EXPECT_EQ(result.complete, t.reason.empty());
    EXPECT_EQ(result.reason, t.reason);

    // The support tool lists the same entries and stops at the same place.
    std::string error;
    HistoryStop stop;
    // The support tool reads the same bytes and must stop at the same entry, with the same reason
    // and byte offset.
    EXPECT_EQ(Serials(ReadLensHistoryFile(LensFile(), &error, &stop)), expected);
    EXPECT_EQ(error, t.reason);
    EXPECT_EQ(stop.offset, t.offset);

    // The save at the end of the run replaces the file; the copy keeps every original byte.
    SaveLensUpdateInfoData(loaded, where_);
    const std::vector<std::string> kept = KeptFiles();
    // There is one 541 report for a damaged file and none for a whole one.
    EXPECT_EQ(Reports("ErrNo.541::Damaged History File Kept"), t.reason.empty() ? 0u : 1u);
    if (t.reason.empty()) {
      EXPECT_TRUE(kept.empty());
      continue;
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(result.keptPath, kept[0]);
    // The copy sits beside the history file, named with .damaged- and a date-time stamp.
    EXPECT_THAT(kept[0], MatchesRegex(".*/LensHistory\\.dat\\.damaged-[0-9]{8}-[0-9]{6}"));
    EXPECT_TRUE(ReadFile(kept[0]) == file);
    EXPECT_EQ(Reports("ErrNo.541::Damaged History File Kept:\"" + kept[0] + "\""), 1u);
  }
}

TEST_F(HistoryReading, TheSupportToolReadsWhatTheLoaderReads) {
  CLensUpdateInfoData mlWithFc = Device("203", 0, kMlMount);
  // Gives the ml-mount lens an FC size, so its Entry stores the six FC bytes.
  mlWithFc.focusFcImageSize = static_cast<int>(std::string("FC-203").size());
  // An FC size that runs past the end of the file: the ml-mount lens's failure is passed over.
  std::string mlFcBeyondEnd = Entry(Device("205", 0, kMlMount));
  const std::uint32_t beyond = 1u << 20;
  // Writes 1 << 20, low byte first, into the record's FC size. Entry appended no FC bytes, since
  // the device's own FC size was 0.
  for (std::size_t i = 0; i < 4; ++i) mlFcBeyondEnd[kFcSizeAt + i] = static_cast<char>((beyond >> (8 * i)) & 0xFF);

  // The first case's record uses the earlier, shorter layout and is still followed by its
  // pictures.
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> serials;
    std::string error;
  } cases[] = {
      {"a record of the earlier layout with its pictures",
       Entry(Device("201", 0, 0x20), kOldLayoutLength) + Entry(Device("202", 1, 0x20)), {"201", "202"}, ""},
      {"an ml-mount lens with an FC picture", Entry(mlWithFc) + Entry(Device("204", 2, 0x30)), {"203", "204"}, ""},
      {"an ml-mount lens with an FC size beyond the end", mlFcBeyondEnd + Entry(Device("206", 0, 0x20)),
       {"205", "206"}, ""},
      {"the last entry cut", Entry(Device("207", 0, 0x20)) + Entry(Device("208", 0, 0x20)).substr(0, 100), {"207"},
       "entry 2: record cut short"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    WriteBytes(LensFile(), t.file);
    update::LensHistory loaded;
    const HistoryLoadResult result = LoadLensUpdateInfoData(loaded, where_);
    // Writing the pictures shows whether each entry's picture bytes were read from the right
    // place.
    for (const auto& r : loaded.Records()) update::WriteStoredPictures(r);
    std::string error;
    EXPECT_EQ(Serials(ReadLensHistoryFile(LensFile(), &error)), t.serials);
    EXPECT_EQ(error, t.error);
    EXPECT_EQ(Serials(loaded.Records()), t.serials);
    EXPECT_EQ(result.reason, t.error);
  }
  // Entry 206's FL picture comes out whole, so the failed FC size of 205 shifted no offset.
  EXPECT_EQ(ReadFile(where_.lensDatabase + "/206/Image/fl.png"), "FL-206-yy");
}

TEST_F(HistoryReading, AKeptCopyTakesTheNextFreeName) {
  // The record is cut short, so the load must keep a copy of the file.
  WriteBytes(LensFile(), Entry(Device("301", 0, 0x20)).substr(0, 100));
  // The names of this second and the next two are taken already.
  std::vector<std::string> taken;
  // Takes this second and the next two, so the test holds even if the clock ticks while it runs.
  // The stamp uses the same format as the kept names.
  for (std::time_t second = std::time(nullptr), end = second + 3; second < end; ++second) {
    std::tm local{};
    localtime_r(&second, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    taken.push_back(LensFile() + ".damaged-" + stamp);
    WriteBytes(taken.back(), "older");
  }
  update::LensHistory loaded;
  const std::string kept = LoadLensUpdateInfoData(loaded, where_).keptPath;
  // With the plain name taken, the kept copy's name gets a -2 suffix.
  EXPECT_THAT(kept, MatchesRegex(".*\\.damaged-[0-9]{8}-[0-9]{6}-2"));
  // Removing the two-character suffix must give one of the taken names.
  EXPECT_NE(std::find(taken.begin(), taken.end(), kept.substr(0, kept.size() - 2)), taken.end());
  // The existing copies are not overwritten.
  EXPECT_EQ(ReadFile(taken[0]), "older");
}

TEST_F(HistoryReading, AFileThatCannotBeKeptIsProtectedUntilACompleteLoad) {
  fs::create_directories(LensFile());  // neither linked nor copied
  update::LensHistory loaded;
  // A folder can neither be read as the history file nor kept as a copy. The load is incomplete,
  // keeps no path, and reports 517 and 541 with the history file's own name.
  const HistoryLoadResult result = LoadLensUpdateInfoData(loaded, where_);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.keptPath, "");
  // The file stays protected from being replaced by a save.
  EXPECT_TRUE(IsHistoryFileProtected(LensFile()));
  EXPECT_EQ(Reports("ErrNo.517::Failed to Write File"), 1u);
  EXPECT_EQ(Reports("ErrNo.541::Damaged History File Kept:\"" + LensFile() + "\""), 1u);
  EXPECT_TRUE(KeptFiles().empty());

  fs::remove(LensFile());
  WriteBytes(LensFile(), Entry(Device("401", 1, 0x20)));
  // A complete load of a readable file lifts the protection.
  EXPECT_TRUE(LoadLensUpdateInfoData(loaded, where_).complete);
  EXPECT_FALSE(IsHistoryFileProtected(LensFile()));
}

TEST_F(HistoryReading, ADamagedDockHistoryIsKeptToo) {
  update::DockHistory docks;
  for (const char* mount : {"EO", "TL", "KV"}) docks.Add({2084, mount, std::string("Dock ") + mount, "1", "1"});
  ASSERT_TRUE(SaveDockHistory(docks, where_));
  std::string file = ReadFile(DockFile());
  file[kDockRecordSize + 2] ^= 1;  // the size word of the second record
  WriteBytes(DockFile(), file);

  update::DockHistory loaded;
  const HistoryLoadResult result = LoadDockHistory(loaded, where_);
  ASSERT_EQ(loaded.Records().size(), 1u);
  // Flipping bit 0 of byte 2 adds 65536 to the second record's size word, so only the first record
  // loads.
  EXPECT_EQ(result.reason, "entry 2: size field 67620 exceeds the record length");
  SaveDockHistory(loaded, where_);
  // As with lens files, one copy holds the damaged bytes after the save, but dock reports use 941.
  ASSERT_EQ(KeptFiles().size(), 1u);
  EXPECT_EQ(result.keptPath, KeptFiles()[0]);
  EXPECT_TRUE(ReadFile(result.keptPath) == file);
  EXPECT_EQ(Reports("ErrNo.941::Damaged History File Kept:\"" + result.keptPath + "\""), 1u);
}

}  // namespace
}  // namespace cbx::records
