// History export and import end to end: real files, the archiver, the cipher and 7-Zip as
// an independent reader.
#include "records/HistoryTransfer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/Folders.h"
#include "records/Archiver.h"
#include "records/FolderOps.h"
#include "records/HistoryCipher.h"
#include "support/SilentSessionUi.h"
#include "support/HistoryFolders.h"
#include "support/TempDir.h"
#include "ZipFixture.h"

namespace cbx::records {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

// Stands in for the dialogs: it records every message kind in order, answers the import
// confirmation with confirm and any other message as acknowledged, returns file from the chooser
// whatever the flag, and counts completed imports.
class FakeUi : public test::SilentSessionUi {
 public:
  int AskMessage(int kind, const std::string&) override {
    shown.push_back(kind);
    return kind == kMessageConfirmImport ? confirm : kResultAcknowledged;
  }
  // An empty file plays a cancelled chooser, which CancelledConfirmationChangesNothing relies on
  // after the reset.
  std::optional<std::string> ChooseHistoryFile(bool) override { return file; }
  void HistoryImported() override { ++imported; }

  std::optional<std::string> file;
  int confirm = kResultYes;
  std::vector<int> shown;
  int imported = 0;
};

// One data folder with its mirror, as a run leaves it.
struct DataFolder {
  // All locations sit below root/"share", so two DataFolders under one TempDir (pc1, pc2) act as
  // two separate machines with their own data folder and mirror.
  explicit DataFolder(const fs::path& root) : locations(test::HistoryFoldersBelow(root / "share")) {}
  HistoryLocations locations;
  AppState state;
  FakeUi ui;

  // Each call builds a fresh context that borrows this folder's state, ui and locations, with
  // nullptr for the third member.
  TransferOutcome Export() {
    TransferContext context{state, ui, nullptr, locations};
    return ExportHistory(context);
  }
  TransferOutcome Import() {
    TransferContext context{state, ui, nullptr, locations};
    return ImportHistory(context);
  }
  // L places a relative name under the lens database mirror and D under the data folder; tests
  // create and check files only through these two.
  std::string L(const std::string& name) const { return JoinPath(locations.lensDatabase, name); }
  std::string D(const std::string& name) const { return JoinPath(locations.dataFolder, name); }
};

// A run that met one lens and one dock, with the lens's picture in the mirror.
void FillRun(DataFolder& run) {
  // The KV/0123 folder holds an .ini beside the picture, so the archive also carries files that no
  // record points to.
  fs::create_directories(run.L("4A1/Image"));
  fs::create_directories(run.L("4A1/KV/0123"));
  const std::string picture = run.L("4A1/Image/lensImage.png");
  { std::ofstream(picture, std::ios::binary) << std::string("\x89PNG picture bytes", 18); }
  { std::ofstream(run.L("4A1/KV/0123/1.02.ini")) << "[Lens Config]\n"; }
  // A folder and file with non-ASCII names check that names survive archiving, 7-Zip extraction
  // and import unchanged.
  fs::create_directories(run.L("äö/Image"));
  { std::ofstream(run.L("äö/Image/lens ü.png")) << "non-ASCII name"; }
  update::CLensUpdateInfoData lens;
  lens.serialNumber = "12345678";
  lens.productCodeText = "4A1";
  lens.productName = "24-70mm F2.8";
  lens.mountCode = 0x10;
  lens.formatMarker = 0xAA;
  lens.rawVersion = "1.02.0000.1";
  lens.deviceCategory = 1;  // pictures: the product picture only
  lens.lensImagePath = picture;
  // The size matches the 18 bytes written above, the count given to the std::string constructor
  // because the bytes are not plain text.
  lens.lensImageSize = 18;
  run.state.lensHistory.AddOrReplace(lens);
  run.state.dockHistory.UpdateDockHistory("1.02.0000.1", "KV", "KV mount dock", "1.02");
}

// The 7-Zip checks run only when the binary exists at this fixed path; otherwise the import half
// of the test still runs.
bool Have7Zip() { return fs::exists("/usr/bin/7zz"); }

// Export then import across two simulated machines: the export must show no message and remove its
// staging copies, the deciphered archive must open in 7-Zip when present, and the import must
// rebuild both histories and every picture under the second data folder.
TEST(HistoryTransfer, ExportedArchiveOpensIn7ZipAndImportsIntoAnEmptyDataFolder) {
  TempDir dir;
  DataFolder source(dir.path() / "pc1");
  FillRun(source);
  const std::string archive = dir / "my history.hist";
  source.ui.file = archive;
  ASSERT_EQ(source.Export(), TransferOutcome::kDone);
  // A successful export asks nothing and reports nothing.
  EXPECT_TRUE(source.ui.shown.empty());
  EXPECT_FALSE(fs::exists(source.L("LensHistory.dat"))) << "the copies for the archiver are gone";
  EXPECT_FALSE(fs::exists(source.L("DockHistory.dat")));

  // The file is an enciphered zip: deciphered, 7-Zip lists and extracts it with the password.
  ASSERT_TRUE(DecipherToTemp(archive));
  // DecipherToTemp writes archive + ".tmp", and "PK" is the signature that opens every zip local
  // file header.
  ASSERT_EQ(ReadFile(archive + ".tmp").substr(0, 2), "PK");
  if (Have7Zip()) {
    const std::string out = dir / "extracted";
    // Both paths are single-quoted for the shell because the archive name contains a space; -p
    // passes the archive password and -o the output folder.
    const std::string command = "/usr/bin/7zz x -y -pHrTavelQsULnx -o'" + out + "' '" + archive + ".tmp' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The extracted history files must match, byte for byte, the copies the export wrote into the
    // data folder.
    EXPECT_EQ(ReadFile(out + "/LensHistory.dat"), ReadFile(source.D("LensHistory.dat")));
    EXPECT_EQ(ReadFile(out + "/DockHistory.dat"), ReadFile(source.D("DockHistory.dat")));
    EXPECT_EQ(ReadFile(out + "/4A1/Image/lensImage.png"), std::string("\x89PNG picture bytes", 18));
    EXPECT_TRUE(fs::exists(out + "/4A1/KV/0123/1.02.ini"));
    EXPECT_EQ(ReadFile(out + "/äö/Image/lens ü.png"), "non-ASCII name") << "7-Zip reads the name as written";
  }
  // The deciphered copy is removed here so the final check proves the import cleans up its own
  // temporary file.
  fs::remove(archive + ".tmp");

  DataFolder target(dir.path() / "pc2");
  target.ui.file = archive;
  // A non-empty serial lets the later check prove that an import clears the shown device.
  target.state.shownDevice.serialNumber = "old";
  ASSERT_EQ(target.Import(), TransferOutcome::kDone);
  // The only message is the confirmation, and the import is reported exactly once.
  EXPECT_EQ(target.ui.shown, (std::vector<int>{kMessageConfirmImport}));
  EXPECT_EQ(target.ui.imported, 1);
  EXPECT_EQ(target.state.shownDevice.serialNumber, "");
  EXPECT_EQ(target.state.dockHistory.Records(), source.state.dockHistory.Records());
  const auto records = target.state.lensHistory.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].serialNumber, "12345678");
  EXPECT_EQ(records[0].productName, "24-70mm F2.8");
  EXPECT_EQ(records[0].lensImagePath, target.L("4A1/Image/lensImage.png")) << "rebased to this data folder";
  EXPECT_EQ(ReadFile(records[0].lensImagePath), std::string("\x89PNG picture bytes", 18));
  EXPECT_EQ(ReadFile(target.D("LensHistory.dat")), ReadFile(source.D("LensHistory.dat")));
  EXPECT_EQ(ReadFile(target.L("äö/Image/lens ü.png")), "non-ASCII name");
  // After success, neither the backup names nor the deciphered temporary file may remain.
  EXPECT_FALSE(fs::exists(target.D("LensHistory.dat.org")));
  EXPECT_FALSE(fs::exists(target.D("LensDatabase_org")));
  EXPECT_FALSE(fs::exists(archive + ".tmp"));
}

// What an import must leave alone when it fails.
struct Snapshot {
  // Captures the two history files and the 4A1 product picture; defaulted equality compares all
  // three strings.
  explicit Snapshot(const DataFolder& run)
      : lens(ReadFile(run.D("LensHistory.dat"))), dock(ReadFile(run.D("DockHistory.dat"))),
        picture(ReadFile(run.L("4A1/Image/lensImage.png"))) {}
  bool operator==(const Snapshot&) const = default;
  std::string lens, dock, picture;
};

// SetUp fills a run and exports it once so that the data folder holds real history files; shown is
// cleared so each test sees only the messages of its own import.
class FailedImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillRun(run_);
    // A first export leaves the history files in the data folder.
    run_.ui.file = dir_ / "first.hist";
    ASSERT_EQ(run_.Export(), TransferOutcome::kDone);
    run_.ui.shown.clear();
  }
  // A failed import must leave the history bytes, the picture and the unreferenced .ini in place,
  // leave no backup behind and never report an import.
  void ExpectUnchanged(const Snapshot& before) {
    EXPECT_EQ(Snapshot(run_), before);
    EXPECT_TRUE(fs::exists(run_.L("4A1/KV/0123/1.02.ini")));
    EXPECT_FALSE(fs::exists(run_.D("LensDatabase_org")));
    EXPECT_FALSE(fs::exists(run_.D("LensHistory.dat.org")));
    EXPECT_EQ(run_.ui.imported, 0);
  }
  TempDir dir_;
  // Declared after dir_ so that dir_ already exists when this member is built from its path.
  DataFolder run_{dir_.path() / "pc"};
};

TEST_F(FailedImportTest, RandomFileIsUnreadable) {
  const Snapshot before(run_);
  // 4096 copies of one byte are not an enciphered archive; the confirmation still comes first,
  // then the unreadable message.
  run_.ui.file = dir_.Write("x.hist", std::string(4096, '\x5A'));
  EXPECT_EQ(run_.Import(), TransferOutcome::kFailed);
  EXPECT_EQ(run_.ui.shown, (std::vector<int>{kMessageConfirmImport, kMessageImportUnreadable}));
  ExpectUnchanged(before);
}

TEST_F(FailedImportTest, ArchiveWithoutTheLensHistoryIsIncomplete) {
  const Snapshot before(run_);
  const std::string content = dir_ / "content";
  // The archive holds DockHistory.dat and an empty Other folder but no LensHistory.dat, and is
  // enciphered as an export would do.
  fs::create_directories(content + "/Other");
  { std::ofstream(content + "/DockHistory.dat") << "dock"; }
  const std::string archive = dir_ / "partial.hist";
  ASSERT_EQ(Archiver().Run(ExportCommand(archive, content)).code, 0);
  ASSERT_TRUE(EncipherFile(archive));
  run_.ui.file = archive;
  EXPECT_EQ(run_.Import(), TransferOutcome::kFailed);
  EXPECT_EQ(run_.ui.shown, (std::vector<int>{kMessageConfirmImport, kMessageImportIncomplete}));
  ExpectUnchanged(before);
  EXPECT_FALSE(fs::exists(run_.L("Other"))) << "nothing of the failed archive stays";
}

// Entries that would land outside the mirror, or so deep that no program could ever remove
// them again, are refused before anything is written.
TEST_F(FailedImportTest, EntriesThatCannotBeStoredSafelyAreRefused) {
  std::string deep;
  // Thirty levels of 200-character names give 30 × 201 = 6030 characters before the file name.
  for (int level = 0; level < 30; ++level) deep += std::string(200, static_cast<char>('a' + level % 26)) + "/";
  // Each entry name is tried in turn with its own snapshot and a fresh message list; the first
  // leaves the mirror through parent references.
  for (const std::string& hostile : {std::string("../../../escaped.txt"), deep + "escaped.txt"}) {
    const Snapshot before(run_);
    const std::string archive = dir_ / "evil.hist";
    // Both history files are present, so only the third entry can cause the refusal.
    WriteZip(archive, {{"LensHistory.dat", AE_IFREG, "x"},
                       {"DockHistory.dat", AE_IFREG, "y"},
                       {hostile, AE_IFREG, "outside"}});
    ASSERT_TRUE(EncipherFile(archive));
    run_.ui.file = archive;
    run_.ui.shown.clear();
    EXPECT_EQ(run_.Import(), TransferOutcome::kFailed);
    EXPECT_EQ(run_.ui.shown, (std::vector<int>{kMessageConfirmImport, kMessageImportUnreadable}));
    ExpectUnchanged(before);
    // The top of the mirror still holds only the two product folders FillRun made.
    for (const auto& entry : fs::directory_iterator(run_.locations.lensDatabase)) {
      EXPECT_TRUE(entry.path().filename() == "4A1" || entry.path().filename() == "äö") << entry.path();
    }
    EXPECT_FALSE(fs::exists(run_.D("LensDatabase_new")));
    // The whole TempDir is searched, because an escaping entry could land anywhere above the
    // mirror.
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      EXPECT_NE(entry.path().filename(), "escaped.txt") << entry.path();
    }
  }
}

// Two ways to cancel, answering No to the confirmation and a chooser that returns nothing; each
// gives kCancelled and leaves the data as it was.
TEST_F(FailedImportTest, CancelledConfirmationChangesNothing) {
  const Snapshot before(run_);
  run_.ui.confirm = kResultNo;
  run_.ui.file = dir_ / "first.hist";
  EXPECT_EQ(run_.Import(), TransferOutcome::kCancelled);
  ExpectUnchanged(before);
  run_.ui.confirm = kResultYes;
  run_.ui.file.reset();
  EXPECT_EQ(run_.Import(), TransferOutcome::kCancelled);
  ExpectUnchanged(before);
}

// Records without pictures never make a mirror; their history travels all the same.
TEST(HistoryTransfer, HistoryWithoutPicturesExportsAndImports) {
  // With no picture paths, nothing creates a mirror folder, yet the record still crosses through
  // the archive.
  TempDir dir;
  DataFolder source(dir.path() / "pc1");
  update::CLensUpdateInfoData lens;
  lens.serialNumber = "12345678";
  lens.productCodeText = "4A1";
  lens.deviceCategory = 1;
  source.state.lensHistory.AddOrReplace(lens);
  source.ui.file = dir / "plain.hist";
  ASSERT_EQ(source.Export(), TransferOutcome::kDone);

  DataFolder target(dir.path() / "pc2");
  target.ui.file = dir / "plain.hist";
  ASSERT_EQ(target.Import(), TransferOutcome::kDone);
  ASSERT_EQ(target.state.lensHistory.Size(), 1);
  EXPECT_EQ(target.state.lensHistory.Records()[0].serialNumber, "12345678");
}

// A start writes no picture; an export right after it still carries every one, byte for byte.
TEST(HistoryTransfer, AnExportRightAfterAStartHoldsEveryPicture) {
  // The earlier run saves its histories and then deletes the mirror, as the end of a run does, so
  // the next run's export has no picture files on disk to read.
  TempDir dir;
  DataFolder earlier(dir.path() / "pc1");
  FillRun(earlier);
  const std::map<std::string, std::string> pictures = {
      {"4A1/Image/lensImage.png", std::string("\x89PNG picture bytes", 18)},
      {"4A2/Image/lensImage.png", "product picture of 4A2"},
      {"4A2/Image/focusPosition_FC.png", "FC picture"},
      {"4A2/Image/focusPosition_FL.png", "FL picture, longer"}};
  update::CLensUpdateInfoData lens;
  lens.serialNumber = "87654321";
  lens.productCodeText = "4A2";
  lens.mountCode = 0x20;
  lens.lensImagePath = earlier.L("4A2/Image/lensImage.png");
  lens.focusFcImagePath = earlier.L("4A2/Image/focusPosition_FC.png");
  lens.focusFlImagePath = earlier.L("4A2/Image/focusPosition_FL.png");
  fs::create_directories(earlier.L("4A2/Image"));
  for (const auto& [name, bytes] : pictures) std::ofstream(earlier.L(name), std::ios::binary) << bytes;
  // The recorded sizes equal the bytes written: 22, 10 and 18.
  lens.lensImageSize = static_cast<int>(pictures.at("4A2/Image/lensImage.png").size());
  lens.focusFcImageSize = static_cast<int>(pictures.at("4A2/Image/focusPosition_FC.png").size());
  lens.focusFlImageSize = static_cast<int>(pictures.at("4A2/Image/focusPosition_FL.png").size());
  earlier.state.lensHistory.AddOrReplace(lens);
  ASSERT_TRUE(SaveHistories(earlier.state.lensHistory, earlier.state.dockHistory, earlier.locations));
  fs::remove_all(earlier.locations.lensDatabase);  // as the end of that run leaves it

  // The same root pc1 makes this a fresh start on the folder that the earlier run saved into.
  DataFolder next(dir.path() / "pc1");
  LoadDockHistory(next.state.dockHistory, next.locations);
  LoadLensUpdateInfoData(next.state.lensHistory, next.locations);
  // The two records are FillRun's 4A1 and the 4A2 added above, and loading them must not recreate
  // the mirror.
  ASSERT_EQ(next.state.lensHistory.Size(), 2);
  EXPECT_FALSE(fs::exists(next.locations.lensDatabase));
  next.ui.file = dir / "after-start.hist";
  ASSERT_EQ(next.Export(), TransferOutcome::kDone);

  DataFolder target(dir.path() / "pc2");
  target.ui.file = next.ui.file;
  ASSERT_EQ(target.Import(), TransferOutcome::kDone);
  // Every picture, including both focus pictures, arrives byte for byte at the target even though
  // the mirror was gone before the export.
  for (const auto& [name, bytes] : pictures) EXPECT_EQ(ReadFile(target.L(name)), bytes) << name;
}

// An empty run has no mirror and no history, so the export fails with a single message, creates no
// archive and clears the running flag.
TEST(HistoryTransfer, ExportWithoutAMirrorFailsAndWritesNothing) {
  TempDir dir;
  DataFolder run(dir.path() / "pc");
  run.ui.file = dir / "out.hist";
  EXPECT_EQ(run.Export(), TransferOutcome::kFailed);
  EXPECT_EQ(run.ui.shown, (std::vector<int>{kMessageExportFailed}));
  EXPECT_FALSE(fs::exists(dir / "out.hist"));
  EXPECT_FALSE(run.state.frontEnd.exportImportRunning);
}

}  // namespace
}  // namespace cbx::records
