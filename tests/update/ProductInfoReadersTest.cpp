/*
 * Checks the readers that fill a lens, adapter, flash or dock record from an update INI file. Each
 * test builds INI text from a fixture key set, edited by WithChanges, and writes it into its own
 * TempDir. It then runs one reader and compares the record's fields and the returned validity or
 * FirmwareLocation with expected values. Table-driven tests loop over named cases under
 * SCOPED_TRACE, so a failure names its case. ReadLens wraps the lens reader with a LensSetup that
 * supplies the category, mount code, converter flag and format marker that the rules depend on.
 * One death test runs the lens reader in a child process under an address-space limit.
 */
#include "update/ProductInfoReaders.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/IniFixture.h"
#include "support/Sanitized.h"
#include "support/TempDir.h"

namespace cbx::update {
namespace {

using test::IniChange;
using test::kCompleteLens;
using test::IniKeys;
using test::IniText;
using test::TempDir;
using test::WithChanges;


// The inputs besides the file that decide which rules ReadLensConfig applies. The category and
// converter flag are passed to the reader, while the mount code and format marker are stored in
// the record before the read. The defaults give the S branch.
struct LensSetup {
  int category = 0;
  int mountCode = 0x20;
  bool converter = false;
  std::uint8_t format = 0;
};

// Named setups for the branches the validation cases exercise. M0 differs from the default only in
// mount code, while M1 also changes the category and sets the converter flag.
constexpr LensSetup kBranchS{};
constexpr LensSetup kBranchC{3, 0x20, false, 0};
constexpr LensSetup kBranchM0{0, 0x90, false, 0};
constexpr LensSetup kBranchM1{1, 0x91, true, 0};

// Writes the keys to lens.ini under the "Lens Config" section and presets the record's mount code,
// format marker and raw version from the setup. It reports the reader's result through valid and
// returns the record for field checks.
CLensUpdateInfoData ReadLens(const TempDir& dir, const IniKeys& keys, LensSetup setup, bool& valid) {
  const std::string path = dir.Write("lens.ini", IniText("Lens Config", keys));
  CLensUpdateInfoData record;
  record.mountCode = setup.mountCode;
  record.formatMarker = setup.format;
  // A fixed raw version. With format marker 0xAA and no DisplayVer key, the reader is expected to
  // derive DisplayVer "1.02" from it.
  record.rawVersion = "1.02.0003.1";
  valid = ReadLensConfig(record, path, setup.category, setup.converter);
  return record;
}

TEST(ReadLensConfig, StoresEveryKeyWithItsRule) {
  TempDir dir;
  bool valid = false;
  const CLensUpdateInfoData r = ReadLens(dir, kCompleteLens, kBranchS, valid);
  EXPECT_TRUE(valid);
  EXPECT_EQ(r.FWFileName, "LensFW.bin");
  EXPECT_EQ(r.Fwpath, "FW/1.2.03.0007");
  EXPECT_EQ(r.productName, "Lens A");
  EXPECT_EQ(r.MountName, "EO mount");
  EXPECT_EQ(r.FocusLimitCtrlReset, "0x01");
  // Thirteen flags are compared as one vector, so a single failure shows all of them at once. The
  // order of the field list must match the order of the expected 0/1 values.
  EXPECT_EQ(std::vector({r.MustFwUp, r.CustomSW, r.OScontrol, r.FocusLimitCtrl, r.AFspeedCtrl,
                         r.FocusCtrl, r.ZoomLens, r.AfCsProtect, r.AfCsProtectReset, r.FwupOk,
                         r.MFCtrl, r.AFFuncBCtrl, r.MFSensCtrl}),
            std::vector({0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1}));
  // FocalLength "24,,70" is kept raw exactly as written, while the parsed list drops the empty
  // entry and keeps two focal lengths.
  EXPECT_EQ(r.focalLengths, (std::vector<std::string>{"24", "70"}));
  EXPECT_EQ(r.encoderPositions, (std::vector<double>{0.5, 1.25}));
  EXPECT_EQ(r.scaleRatios, (std::vector<int>{10, 20}));
  EXPECT_EQ(r.zoomRatios, (std::vector<int>{1, 2}));
  EXPECT_EQ(r.rawFocalLength, "24,,70");
  // Block maps and offset lists are parsed from comma lists and compared whole, so every count and
  // every entry must match.
  EXPECT_EQ(r.fwMap, (BlockMap{3, 0, 10, {0x1000, 0x2000}, {0, 4}, {4, 6}}));
  EXPECT_EQ(r.afMap, (BlockMap{1, 0x8000, 16, {0x8000}, {0}, {16}}));
  EXPECT_EQ(r.af0List, (OffsetList{2, {0, 1}, {0x10, 0x20}}));
  EXPECT_EQ(r.af1List, (OffsetList{2, {0}, {0x10}}));
  EXPECT_EQ(r.cs0List, (OffsetList{1, {0}, {4}}));
  EXPECT_EQ(r.afpa0List, (OffsetList{1, {0}, {1}}));
  // An offset list whose key gives no entries must equal a default-constructed OffsetList.
  EXPECT_EQ(r.afpa1List, OffsetList{});
  EXPECT_EQ(r.DisplayVer, "1.03");
  EXPECT_EQ(r.FirmupMinCBXVer, "1.4.0");
  EXPECT_EQ(r.MFfunc, 0xAA);
  EXPECT_EQ(r.MFreset, 7);
  EXPECT_EQ(r.AFFuncBReset, 0xAA);
  EXPECT_EQ(r.FirmupTransCtrl, 2);
  EXPECT_EQ(r.DataWriteNumLimit, 300);

  // The copy already holds every list. An equal result after reading into it shows that the reader
  // replaces the lists rather than appending to them.
  CLensUpdateInfoData again = r;
  valid = ReadLensConfig(again, dir / "lens.ini", 0, false);
  EXPECT_EQ(again, r) << "a second read must give the same record";
}

// Each case edits kCompleteLens and checks one storing rule. Flags count only for exact YES.
// MFreset is held to 1..15, with absent, zero or negative values reading 1. DataWriteNumLimit
// keeps its low 16 bits: 70000 − 65536 = 4464.
TEST(ReadLensConfig, ValueRules) {
  const struct {
    const char* name;
    std::vector<IniChange> changes;
    void (*check)(const CLensUpdateInfoData&);
  } cases[] = {
      {"only YES is a flag", {{"CustomSW", "yes"}, {"FocusCtrl", "Yes"}, {"ZoomLens", "1"}},
       [](const CLensUpdateInfoData& r) { EXPECT_EQ(r.CustomSW + r.FocusCtrl + r.ZoomLens, 0); }},
      {"MFreset 0", {{"MFreset", "0"}}, [](const CLensUpdateInfoData& r) { EXPECT_EQ(r.MFreset, 1); }},
      {"MFreset -3", {{"MFreset", "-3"}}, [](const CLensUpdateInfoData& r) { EXPECT_EQ(r.MFreset, 1); }},
      {"MFreset absent", {{"MFreset", std::nullopt}},
       [](const CLensUpdateInfoData& r) { EXPECT_EQ(r.MFreset, 1); }},
      {"MFreset 16", {{"MFreset", "16"}}, [](const CLensUpdateInfoData& r) { EXPECT_EQ(r.MFreset, 15); }},
      {"MFreset 99", {{"MFreset", "99"}}, [](const CLensUpdateInfoData& r) { EXPECT_EQ(r.MFreset, 15); }},
      {"switch bytes keep only 0xAA", {{"MFfunc", "1aa"}, {"AFFuncBReset", "0x55"}},
       [](const CLensUpdateInfoData& r) {
         // "1aa" is expected to read as 0xAA while "0x55" reads as 0. Apart from 0xAA, these
         // switch bytes store nothing.
         EXPECT_EQ(r.MFfunc, 0xAA);
         EXPECT_EQ(r.AFFuncBReset, 0);
       }},
      {"limit cut to 16 bits", {{"DataWriteNumLimit", "70000"}},
       [](const CLensUpdateInfoData& r) { EXPECT_EQ(r.DataWriteNumLimit, 4464); }},
      {"empty numbers read 0", {{"FirmupTransCtrl", ""}, {"DataWriteNumLimit", std::nullopt}},
       [](const CLensUpdateInfoData& r) {
         // An empty value and a missing key both read 0. A malformed list entry keeps its leading
         // digits, or reads 0 when it has none.
         EXPECT_EQ(r.FirmupTransCtrl, 0);
         EXPECT_EQ(r.DataWriteNumLimit, 0);
       }},
      {"malformed numbers keep leading digits", {{"ScaleRatio", "12abc,x"}},
       [](const CLensUpdateInfoData& r) { EXPECT_EQ(r.scaleRatios, (std::vector<int>{12, 0})); }},
      {"missing switches read NO", {{"MFCtrl", std::nullopt}, {"AFFuncBCtrl", std::nullopt}, {"MFSensCtrl", std::nullopt}},
       [](const CLensUpdateInfoData& r) { EXPECT_EQ(r.MFCtrl + r.AFFuncBCtrl + r.MFSensCtrl, 0); }},
  };
  // Each case gets a fresh TempDir and record, so no file or field carries over between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    bool valid = false;
    c.check(ReadLens(dir, WithChanges(kCompleteLens, c.changes), kBranchS, valid));
  }
}

// With format marker 0xAA and no DisplayVer key, DisplayVer comes from the raw version
// "1.02.0003.1" as "1.02". The lens still validates, although a missing DisplayVer fails the S
// branch in the normal format.
TEST(ReadLensConfig, ExtendedFormatShowsTheDevicesOwnVersion) {
  TempDir dir;
  bool valid = false;
  const auto r = ReadLens(dir, WithChanges(kCompleteLens, {{"DisplayVer", std::nullopt}}),
                          {0, 0x10, false, 0xAA}, valid);
  EXPECT_EQ(r.DisplayVer, "1.02");
  EXPECT_TRUE(valid);
}

// Each case picks a setup, a base key set and edits, and states only whether the record must
// validate. Together the cases show that the required keys differ by branch.
TEST(ReadLensConfig, ValidationPerBranch) {
  // The smallest key set the C branch accepts. M1 accepts it only once FirmupTransCtrl is added.
  const IniKeys cineMinimum = {
      {"FWFileName", "f.bin"}, {"Fwversion", "1"}, {"UpDate", "d"},   {"DockVersion", "1"},
      {"Fwpath", "p"},         {"InfoPath", "i"},  {"LensName", "n"}, {"MountName", "m"},
      {"FW", "1,0,1"},         {"FwupOk", "NO"},   {"FirmupMinCBXVerWin", "1.0.0"}, {"DisplayVer", "1.00"}};
  // What the S cases show: S needs AF2, a non-empty FocalLength, DisplayVer and
  // FirmupMinCBXVerWin. For category 0 an empty Win key may fall back to FirmupMinCBXVer, but
  // category 1 may not. Lowercase yes fails for MFCtrl and AFFuncBCtrl. MFCtrl YES needs MFreset.
  // AFFuncBCtrl YES needs AFFuncBReset to be exactly 0xAA or 0x00.
  const struct {
    const char* name;
    LensSetup setup;
    IniKeys base;
    std::vector<IniChange> changes;
    bool valid;
  } cases[] = {
      {"S complete", kBranchS, kCompleteLens, {}, 1},
      {"S without AF2", kBranchS, kCompleteLens, {{"AF2", std::nullopt}}, 0},
      {"S with an empty FocalLength", kBranchS, kCompleteLens, {{"FocalLength", ""}}, 0},
      {"S without DisplayVer", kBranchS, kCompleteLens, {{"DisplayVer", std::nullopt}}, 0},
      {"S without the minimum program version", kBranchS, kCompleteLens, {{"FirmupMinCBXVerWin", std::nullopt}}, 0},
      {"older minimum key stands in for a lens", kBranchS, kCompleteLens,
       {{"FirmupMinCBXVerWin", ""}, {"FirmupMinCBXVer", "1.3.0"}}, 1},
      {"older minimum key does not for category 1", {1, 0x20, false, 0}, kCompleteLens,
       {{"FirmupMinCBXVerWin", ""}, {"FirmupMinCBXVer", "1.3.0"}}, 0},
      {"S without the switches", kBranchS, kCompleteLens,
       {{"MFCtrl", std::nullopt}, {"AFFuncBCtrl", std::nullopt}, {"MFSensCtrl", std::nullopt}}, 1},
      {"S DataWriteNumLimit 70000", kBranchS, kCompleteLens, {{"DataWriteNumLimit", "70000"}}, 1},
      {"S MFCtrl yes", kBranchS, kCompleteLens, {{"MFCtrl", "yes"}}, 0},
      {"S MFCtrl YES without MFreset", kBranchS, kCompleteLens, {{"MFreset", std::nullopt}}, 0},
      {"S MFCtrl NO without MFfunc", kBranchS, kCompleteLens,
       {{"MFCtrl", "NO"}, {"MFfunc", std::nullopt}, {"MFreset", std::nullopt}}, 1},
      {"S AFFuncBCtrl yes", kBranchS, kCompleteLens, {{"AFFuncBCtrl", "yes"}}, 0},
      {"S AFFuncBReset 0xaa", kBranchS, kCompleteLens, {{"AFFuncBReset", "0xaa"}}, 0},
      {"S AFFuncBReset 0x00", kBranchS, kCompleteLens, {{"AFFuncBReset", "0x00"}}, 1},
      {"S AFFuncBReset 0xAB", kBranchS, kCompleteLens, {{"AFFuncBReset", "0xAB"}}, 0},
      {"S AFFuncBReset anything when AFFuncBCtrl NO", kBranchS, kCompleteLens,
       {{"AFFuncBCtrl", "NO"}, {"AFFuncBReset", "zz"}}, 1},
      {"mount 0xA0 with a converter is S", {0, 0xA0, true, 0}, kCompleteLens, {{"AF2", std::nullopt}}, 0},

      {"C minimal", kBranchC, cineMinimum, {}, 1},
      {"C without FW", kBranchC, cineMinimum, {{"FW", std::nullopt}}, 0},
      {"C CustomSW YES needs CS", kBranchC, cineMinimum, {{"CustomSW", "YES"}}, 0},
      {"C OScontrol YES with the CS keys", kBranchC, cineMinimum,
       {{"OScontrol", "YES"}, {"MustFwUp", "NO"}, {"CS", "1"}, {"CS0", "1"}, {"AfCsProtect", "NO"},
        {"AfCsProtectReset", "NO"}}, 1},
      {"C AFFuncBCtrl yes", kBranchC, cineMinimum, {{"AFFuncBCtrl", "yes"}}, 0},

      {"M1 minimal", kBranchM1, cineMinimum, {{"FirmupTransCtrl", "0"}}, 1},
      {"M1 without FirmupTransCtrl", kBranchM1, cineMinimum, {}, 0},
      {"M1 skips the common checks", kBranchM1, cineMinimum,
       {{"FirmupTransCtrl", "0"}, {"AFFuncBCtrl", "yes"}, {"DisplayVer", std::nullopt}}, 1},

      {"M0 complete", kBranchM0, kCompleteLens, {}, 1},
      {"M0 needs no AF lists", kBranchM0, kCompleteLens,
       {{"AF", std::nullopt}, {"AF0", std::nullopt}, {"ZoomLens", std::nullopt}}, 1},
      {"M0 without CS0", kBranchM0, kCompleteLens, {{"CS0", std::nullopt}}, 0},
      {"M0 with an empty MFSensCtrl", kBranchM0, kCompleteLens, {{"MFSensCtrl", ""}}, 0},
      {"M0 CustomSW YES needs EncoderPosition", kBranchM0, kCompleteLens, {{"EncoderPosition", std::nullopt}}, 0},
      {"M0 DataWriteNumLimit 70000", kBranchM0, kCompleteLens, {{"DataWriteNumLimit", "70000"}}, 0},
      {"M0 DataWriteNumLimit -1", kBranchM0, kCompleteLens, {{"DataWriteNumLimit", "-1"}}, 0},
      {"M0 DataWriteNumLimit 65535", kBranchM0, kCompleteLens, {{"DataWriteNumLimit", "65535"}}, 1},
      {"M0 limit unchecked without MFSensCtrl and CustomSW", kBranchM0, kCompleteLens,
       {{"DataWriteNumLimit", "70000"}, {"MFSensCtrl", "NO"}, {"CustomSW", "NO"}}, 1},
      {"M0 AFFuncBCtrl yes", kBranchM0, kCompleteLens, {{"AFFuncBCtrl", "yes"}}, 0},
  };
  // What the M cases show: M0 needs CS0 and a non-empty MFSensCtrl, and needs EncoderPosition when
  // CustomSW is YES. M0 requires DataWriteNumLimit within 0..65535 only while MFSensCtrl or
  // CustomSW is YES. M1 needs FirmupTransCtrl but skips the checks the other branches share.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Starting from the opposite of the expected result means the check passes only on the value
    // the reader returned.
    bool valid = !c.valid;
    ReadLens(dir, WithChanges(c.base, c.changes), c.setup, valid);
    EXPECT_EQ(valid, c.valid);
  }
}

// The address space this process holds now.
rlim_t AddressSpaceInUse() {
  // The first field of /proc/self/statm is the process's total size in pages, and multiplying by
  // the page size gives bytes. If nothing can be read, pages stays 0 and the result is 0.
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Ends the process with 0 when the file reads as the complete lens while the address space
// may grow by no more than `headroom`.
[[noreturn]] void ReadCompleteLensWithin(const std::string& path, rlim_t headroom) {
  // Sets the soft limit to the current size plus the headroom and leaves the hard limit unlimited,
  // so allocations past the soft limit fail. This runs in the death test's child process, so the
  // limit never reaches the test runner.
  const rlimit limit{AddressSpaceInUse() + headroom, RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &limit);
  CLensUpdateInfoData record;
  record.mountCode = 0x20;
  const bool valid = ReadLensConfig(record, path, 0, false);
  // _Exit ends the process at once without destructors or stream flushing, so the exit code is the
  // only result. It is 0 only when the record validated and DataWriteNumLimit read its expected
  // 300.
  std::_Exit(valid && record.DataWriteNumLimit == 300 ? 0 : 1);
}

// A server padded the section with 20 MiB of blank lines. Under a memory limit of a few
// times the file the whole record is read, keys after the padding included.
TEST(ReadLensConfig, PaddedFileIsReadWithinAFewTimesItsSize) {
  if (cbx::test::kSanitized) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit";
  // 20 shifted left by 20 is 20,971,520 bytes of newlines. The headroom is four times that,
  // 83,886,080 bytes.
  constexpr std::size_t kPadding = 20u << 20;
  constexpr rlim_t kHeadroom = 4 * kPadding;
  TempDir dir;
  // Splits the complete key set at its midpoint, so half the keys come before the padding and half
  // after it.
  const auto middle = kCompleteLens.begin() + static_cast<std::ptrdiff_t>(kCompleteLens.size() / 2);
  const std::string tail = IniText("Lens Config", IniKeys(middle, kCompleteLens.end()));
  // The second half's text is cut after its first newline, so the first line IniText writes for it
  // does not appear again after the blank lines.
  const std::string path =
      dir.Write("lens.ini", IniText("Lens Config", IniKeys(kCompleteLens.begin(), middle)) +
                                std::string(kPadding, '\n') + tail.substr(tail.find('\n') + 1));
  // EXPECT_EXIT runs the reader in a child process. Only exit code 0 passes, and the empty pattern
  // accepts any stderr.
  EXPECT_EXIT(ReadCompleteLensWithin(path, kHeadroom), ::testing::ExitedWithCode(0), "");
}

// A missing file still resets the record: the old name is cleared, MFreset takes its default of 1,
// and the read reports invalid.
TEST(ReadLensConfig, MissingFileReadsDefaultsAndIsInvalid) {
  TempDir dir;
  CLensUpdateInfoData record;
  record.productName = "old";
  EXPECT_FALSE(ReadLensConfig(record, dir / "absent.ini", 0, false));
  EXPECT_EQ(record.productName, "");
  EXPECT_EQ(record.MFreset, 1);
}

// Keys for an adapter file, read under the "Dock Config" section.
const IniKeys kAdapter = {{"FWFileName", "Ad.bin"}, {"Fwversion", "1.0.01.0002"}, {"UpDate", "d"},
                          {"Fwpath", "FW"},         {"AdapterName", "Converter B"}, {"MountName", "SE"},
                          {"FW", "1,0,4,100,0,4"},  {"InfoPath", "Doc"},            {"FwupOk", "YES"},
                          {"FirmupMinCBXVer", "1.3.0"}};
// The flash key set: the adapter's keys with AdapterName replaced by FlashName, plus DockVersion
// and DisplayVer.
const IniKeys kFlash = WithChanges(kAdapter, {{"AdapterName", std::nullopt},
                                              {"FlashName", "Flash C"},
                                              {"DockVersion", "1.0.00.0000"},
                                              {"DisplayVer", "1.01"}});

// Each case gives the kind passed to ReadProductInfo, the file, and the mount code and format
// marker preset on the record. Mount code 0x21 adds " (1.4x)" to a lens name and 0x12 adds " (2x)"
// to a flash name, while an adapter keeps its name.
TEST(ReadProductInfo, ReadsEachKindAndNamesIt) {
  const struct {
    const char* name;
    int kind;
    std::string file;
    int mountCode;
    std::uint8_t format;
    std::string productName;
    bool valid;
  } cases[] = {
      {"lens behind 1.4x", 0, IniText("Lens Config", kCompleteLens), 0x21, 0, "Lens A (1.4x)", 1},
      {"adapter keeps its name", kProductKindAdapter, IniText("Dock Config", kAdapter), 0x21, 0,
       "Converter B", 1},
      {"adapter without InfoPath", kProductKindAdapter,
       IniText("Dock Config", WithChanges(kAdapter, {{"InfoPath", std::nullopt}})), 0x20, 0, "Converter B", 0},
      {"flash behind 2x", kProductKindFlash, IniText("Flash Config", kFlash), 0x12, 0, "Flash C (2x)", 1},
      {"flash without DisplayVer", kProductKindFlash,
       IniText("Flash Config", WithChanges(kFlash, {{"DisplayVer", std::nullopt}})), 0x20, 0, "Flash C", 0},
      {"extended flash without DisplayVer", kProductKindFlash,
       IniText("Flash Config", WithChanges(kFlash, {{"DisplayVer", std::nullopt}})), 0x20, 0xAA, "Flash C", 1},
      {"flash file in the lens section", kProductKindFlash, IniText("Lens Config", kFlash), 0x20, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Write("p.ini", c.file);
    CLensUpdateInfoData record;
    record.mountCode = c.mountCode;
    record.formatMarker = c.format;
    // Even for invalid cases, the location's file name equals the record's FWFileName. Its folder
    // URLs are the base plus "/" plus the record's Fwpath or InfoPath.
    const FirmwareLocation firmware = ReadProductInfo(c.kind, path, "http://s/1A3/EO/010B", record, false);
    EXPECT_EQ(firmware.valid, c.valid);
    EXPECT_EQ(record.productName, c.productName);
    EXPECT_EQ(firmware.fwFileName, record.FWFileName);
    EXPECT_EQ(firmware.fwFolderUrl, "http://s/1A3/EO/010B/" + record.Fwpath);
    EXPECT_EQ(firmware.docFolderUrl, "http://s/1A3/EO/010B/" + record.InfoPath);
  }
}

// FW "1,0,4,100,0,4" is expected to yield a map holding 0x100 where the list says 100. The
// adapter's AF map stays default.
TEST(ReadProductInfo, AdapterBuildsItsFirmwareMap) {
  TempDir dir;
  const std::string path = dir.Write("a.ini", IniText("Dock Config", kAdapter));
  CLensUpdateInfoData record;
  EXPECT_TRUE(ReadAdapterConfig(record, path));
  EXPECT_EQ(record.FirmupMinCBXVer, "1.3.0");
  EXPECT_EQ(record.fwMap, (BlockMap{1, 0, 4, {0x100}, {0}, {4}}));
  EXPECT_EQ(record.afMap, BlockMap{});
}

TEST(ReadMessageConfig, MlMountsReadOnlyTheirOsTexts) {
  TempDir dir;
  IniKeys keys;
  // Every key's value is its own name, so each expectation shows which key the reader took.
  for (const char* prefix : {"btn_OScontrol_", "msg_OScontrol_", "btn_AFspeed_", "msg_AFspeed_",
                             "ml_btn_OScontrol_", "ml_msg_OScontrol_"})
    for (int i = 1; i <= 3; ++i) keys.emplace_back(prefix + std::to_string(i), prefix + std::to_string(i));
  const std::string path = dir.Write("eng.ini", IniText("Message Config", keys));

  CLensUpdateInfoData lens;
  lens.mountCode = 0x20;
  ReadMessageConfig(lens, path);
  EXPECT_EQ(lens.btnOsText1, "btn_OScontrol_1");
  EXPECT_EQ(lens.msgOsText3, "msg_OScontrol_3");
  EXPECT_EQ(lens.btnAfSpeedText2, "btn_AFspeed_2");
  EXPECT_EQ(lens.msgAfSpeedText3, "msg_AFspeed_3");

  // Mount codes 0x60, 0x90 and 0xA0 take the OS texts from the ml_ keys and leave the AF speed
  // texts empty. Mount 0x20 reads the plain keys.
  for (int mount : {0x60, 0x90, 0xA0}) {
    CLensUpdateInfoData ml;
    ml.mountCode = mount;
    ReadMessageConfig(ml, path);
    EXPECT_EQ(ml.btnOsText2, "ml_btn_OScontrol_2");
    EXPECT_EQ(ml.msgOsText1, "ml_msg_OScontrol_1");
    EXPECT_EQ(ml.btnAfSpeedText1, "");
  }
}

// Carries both minimum-version keys, so the ReadDockFConfig cases can show which one is chosen.
const IniKeys kDock = {{"FWFileName", "Dock.bin"}, {"Fwversion", "1.0.02.0004"}, {"UpDate", "d"},
                       {"MountName", "Dock EO"},   {"FW", "1,0,8,4000,0,8"},     {"Fwpath", "FW"},
                       {"DisplayVer", "1.02"},     {"FwupOk", "YES"},            {"FirmupMinCBXVerWin", "1.5.0"},
                       {"FirmupMinCBXVer", "1.2.0"}};

// The dock fields and firmware location are filled whether or not the file validates. With format
// marker 0xAA, a missing DisplayVer is taken from dockRawVersion: "1.03.0004.0" gives "1.03".
TEST(ReadDockConfig, FillsTheDockFieldsEvenWhenInvalid) {
  const struct {
    const char* name;
    std::vector<IniChange> changes;
    std::uint8_t format;
    std::string rawVersion;
    std::string displayVer;
    bool valid;
  } cases[] = {
      {"complete", {}, 0, "1.0.02.0003", "1.02", 1},
      {"without FW", {{"FW", std::nullopt}}, 0, "1.0.02.0003", "1.02", 0},
      {"without DisplayVer", {{"DisplayVer", std::nullopt}}, 0, "1.0.02.0003", "", 0},
      {"extended uses its own version", {{"DisplayVer", std::nullopt}}, 0xAA, "1.03.0004.0", "1.03", 1},
      {"extended unreadable", {}, 0xAA, "0.0F.FFF0.0", "f.ff", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Write("updateInfo.ini", IniText("Dock Config", WithChanges(kDock, c.changes)));
    DockUpdateInfo dock;
    dock.dockFormatMarker = c.format;
    dock.dockRawVersion = c.rawVersion;
    const FirmwareLocation firmware = ReadDockConfig(dock, path, "http://s/USBDock/EO");
    EXPECT_EQ(firmware.valid, c.valid);
    EXPECT_EQ(firmware.fwFileName, "Dock.bin");
    EXPECT_EQ(firmware.fwFolderUrl, "http://s/USBDock/EO/FW");
    EXPECT_EQ(dock.dockFwversion, "1.0.02.0004");
    EXPECT_EQ(dock.dockMountName, "Dock EO");
    EXPECT_EQ(dock.dockDisplayVer, c.displayVer);
    EXPECT_EQ(dock.dockFwupOk, 0) << "only the flash unit's file carries the permission";
  }
}

// Program versions from 1.4.0 up read FirmupMinCBXVerWin and fall back to FirmupMinCBXVer when it
// is empty; older ones read only FirmupMinCBXVer. A version part past the range of int still
// counts as new. FwupOk must be present to validate, and only YES gives 1.
TEST(ReadDockFConfig, MinimumVersionKeyDependsOnTheProgramVersion) {
  const struct {
    const char* name;
    std::string programVersion;
    std::vector<IniChange> changes;
    std::string minimum;
    int fwupOk;
    bool valid;
  } cases[] = {
      {"new program prefers the Win key", "1.4.0", {}, "1.5.0", 1, 1},
      {"new program falls back", "2.0.0", {{"FirmupMinCBXVerWin", ""}}, "1.2.0", 1, 1},
      {"1.3.9 reads only the old key", "1.3.9", {}, "1.2.0", 1, 1},
      {"1.3.9 without the old key", "1.3.9", {{"FirmupMinCBXVer", std::nullopt}}, "", 1, 0},
      {"without FwupOk", "2.0.0", {{"FwupOk", std::nullopt}}, "1.5.0", 0, 0},
      {"FwupOk NO is present", "2.0.0", {{"FwupOk", "NO"}}, "1.5.0", 0, 1},
      {"huge version parts count as new", "1.99999999999.0", {}, "1.5.0", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Write("updateInfo.ini", IniText("Dock Config", WithChanges(kDock, c.changes)));
    DockUpdateInfo dock;
    const FirmwareLocation firmware = ReadDockFConfig(dock, path, "u", c.programVersion);
    EXPECT_EQ(dock.dockFirmupMinCBXVer, c.minimum);
    EXPECT_EQ(dock.dockFwupOk, c.fwupOk);
    EXPECT_EQ(firmware.valid, c.valid);
  }
}

// Returns the version string when Fwversion has a value; an empty value gives nullopt.
TEST(ReadProgramVersionInfo, ValidWhenTheVersionIsThere) {
  TempDir dir;
  EXPECT_EQ(ReadProgramVersionInfo(dir.Write("u.ini", "[CBX Config]\nFwversion=2.1.0\n")), "2.1.0");
  EXPECT_EQ(ReadProgramVersionInfo(dir.Write("v.ini", "[CBX Config]\nFwversion=\n")), std::nullopt);
}

}  // namespace
}  // namespace cbx::update
