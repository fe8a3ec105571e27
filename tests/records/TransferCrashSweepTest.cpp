// Every step that changes the user's files is a point where the process may die (kill -9, a
// crash, a power cut) or where the disk may be full. These sweeps stop a child process running
// an import, an export or the end-of-run save at each such step in turn, then start a fresh
// run on the same data folder: the history must be the complete old one or the complete new
// one, and nothing of the interrupted work may stay behind. The same steps with a full disk
// must fail cleanly and leave the old files byte-identical.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "app/FileFaults.h"
#include "app/InstanceLock.h"
#include "app/Folders.h"
#include "records/Archiver.h"
#include "records/HistoryCipher.h"
#include "records/HistoryTransfer.h"
#include "records/RunLifecycle.h"
#include "support/SilentSessionUi.h"
#include "support/HistoryFolders.h"
#include "support/TempDir.h"

namespace cbx::records {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

class TransferUi : public test::SilentSessionUi {
 public:
  int Reply(int kind, const std::string&) override {
    shown.push_back(kind);
    return kind == kMessageConfirmImport ? kResultYes : kResultAcknowledged;
  }
  std::optional<std::string> ChooseHistoryFile(bool) override { return file; }
  std::string file;
  std::vector<int> shown;
};

HistoryLocations LocationsIn(const fs::path& root) { return test::HistoryFoldersBelow(root / "share"); }

update::CLensUpdateInfoData Lens(const HistoryLocations& where, const std::string& serial) {
  update::CLensUpdateInfoData lens;
  lens.serialNumber = serial;
  lens.productCodeText = "4A1";
  lens.productName = "Lens " + serial;
  lens.mountCode = 0x10;
  lens.deviceCategory = 1;  // one picture: the product picture
  lens.lensImagePath = JoinPath(where.lensDatabase, "4A1/Image/" + serial + ".png");
  const std::string bytes = "\x89PNG " + serial;
  fs::create_directories(fs::path(lens.lensImagePath).parent_path());
  { std::ofstream(lens.lensImagePath, std::ios::binary) << bytes; }
  lens.lensImageSize = static_cast<int>(bytes.size());
  return lens;
}

// A data folder as a finished run leaves it: both history files, no mirror, no Temp.
void WriteHistory(const HistoryLocations& where, const std::vector<std::string>& serials, const std::string& dock) {
  update::LensHistory lenses;
  for (const std::string& serial : serials) lenses.AddOrReplace(Lens(where, serial));
  update::DockHistory docks;
  docks.UpdateDockHistory("1.00.0000.1", dock, dock + " dock", "1.00");
  ASSERT_TRUE(SaveLensUpdateInfoData(lenses, where));
  ASSERT_TRUE(SaveDockHistory(docks, where));
  fs::remove_all(where.lensDatabase);
  fs::remove_all(where.tempFolder);
}

struct Seen {
  std::set<std::string> serials;
  std::set<std::string> docks;
  bool operator==(const Seen&) const = default;
};

// A fresh run on the data folder: its start puts right what the interrupted one left.
Seen StartAndFinishARun(const HistoryLocations& where) {
  AppState state;
  RunLifecycle run(where);
  EXPECT_EQ(run.Start(state), RunLifecycle::StartResult::kStarted);
  Seen seen;
  for (const auto& record : state.lensHistory.Records()) seen.serials.insert(record.serialNumber);
  for (const auto& dock : state.dockHistory.Records()) seen.docks.insert(dock.mountText);
  run.Finish();
  return seen;
}

// What a run may leave in its data folder; everything else is a leftover.
std::vector<std::string> Leftovers(const HistoryLocations& where) {
  static const std::set<std::string> kept = {"LensHistory.dat", "DockHistory.dat", kInstanceLockName, "CBXLog.txt"};
  std::vector<std::string> extra;
  for (const auto& entry : fs::directory_iterator(where.dataFolder)) {
    const std::string name = entry.path().filename().string();
    if (!kept.contains(name)) extra.push_back(name);
  }
  return extra;
}

// Runs `work` in a child process under `plan`; true when the child died at the planned step.
bool KilledInChild(const FileFaultPlan& plan, const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    SetFileFaultPlan(plan);
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The number of file steps `work` takes when nothing goes wrong, counted in a child.
std::size_t StepsOf(const std::function<void()>& work) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return 0;
  const pid_t child = fork();
  if (child == 0) {
    SetFileFaultPlan({});
    work();
    const std::size_t steps = FileStepsSoFar();
    const ssize_t written = write(pipeEnds[1], &steps, sizeof steps);
    _exit(written == sizeof steps ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::size_t steps = 0;
  if (read(pipeEnds[0], &steps, sizeof steps) != sizeof steps) steps = 0;
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return steps;
}

class TransferCrashSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    // The new history travels in an archive made by an export on another computer.
    const HistoryLocations other = LocationsIn(dir_.path() / "other");
    WriteHistory(other, {"300", "400", "500"}, "EF");
    {
      AppState state;
      RunLifecycle run(other);
      ASSERT_EQ(run.Start(state), RunLifecycle::StartResult::kStarted);
      TransferUi ui;
      ui.file = archive_;
      TransferContext context{state, ui, nullptr, other};
      ASSERT_EQ(ExportHistory(context), TransferOutcome::kDone);
      run.Finish();
    }
    WriteHistory(pristine_, {"100", "200"}, "KV");
  }

  void Reset() {
    fs::remove_all(dir_.path() / "pc");
    fs::copy(dir_.path() / "pristine", dir_.path() / "pc", fs::copy_options::recursive);
  }

  // The program's own steps around one command, as the CLI runs them.
  void RunCommand(const std::function<void(TransferContext&)>& command) {
    AppState state;
    RunLifecycle run(where_);
    if (run.Start(state) != RunLifecycle::StartResult::kStarted) return;
    TransferUi ui;
    TransferContext context{state, ui, nullptr, where_};
    command(context);
    run.Finish();
  }

  // Kills the command at every step, then checks the next run's view of the history.
  void Sweep(const char* name, const std::function<void()>& work, const Seen& before, const Seen& after,
             const std::function<void()>& checkOwnFiles = {}) {
    Reset();
    const std::size_t steps = StepsOf(work);
    ASSERT_GT(steps, 0u);
    int asBefore = 0;
    int asAfter = 0;
    for (std::size_t k = 1; k <= steps; ++k) {
      Reset();
      ASSERT_TRUE(KilledInChild({FileFaultKind::kCrash, k}, work)) << name << " step " << k;
      const Seen seen = StartAndFinishARun(where_);
      ASSERT_TRUE(seen == before || seen == after) << name << " killed at step " << k << ": a mixed history";
      (seen == before ? asBefore : asAfter) += 1;
      EXPECT_EQ(Leftovers(where_), std::vector<std::string>{}) << name << " killed at step " << k;
      EXPECT_FALSE(fs::exists(where_.lensDatabase)) << name << " killed at step " << k;
      EXPECT_FALSE(fs::exists(where_.tempFolder)) << name << " killed at step " << k;
      if (checkOwnFiles) checkOwnFiles();
    }
    std::cout << "[kill-sweep] " << name << ": " << steps << " points, " << asBefore << " old history, "
              << asAfter << " new history\n";
  }

  TempDir dir_;
  HistoryLocations pristine_ = LocationsIn(dir_.path() / "pristine");
  HistoryLocations where_ = LocationsIn(dir_.path() / "pc");
  std::string archive_ = dir_ / "other.hist";
  std::string exported_ = dir_ / "exported.hist";
  const Seen old_{{"100", "200"}, {"KV"}};
  const Seen new_{{"300", "400", "500"}, {"EF"}};
};

TEST_F(TransferCrashSweep, ImportKilledAnywhereLeavesTheOldOrTheNewHistory) {
  const auto import = [this] {
    RunCommand([this](TransferContext& context) {
      static_cast<TransferUi&>(context.ui).file = archive_;
      ImportHistory(context);
    });
  };
  Sweep("import", import, old_, new_);
}

TEST_F(TransferCrashSweep, SaveKilledAnywhereLeavesTheOldOrTheNewHistory) {
  const auto save = [this] {
    RunCommand([this](TransferContext& context) {
      context.state.lensHistory.AddOrReplace(Lens(where_, "600"));
      context.state.dockHistory.UpdateDockHistory("1.00.0000.1", "EF", "EF dock", "1.00");
    });
  };
  const Seen afterSave{{"100", "200", "600"}, {"KV", "EF"}};
  Sweep("save", save, old_, afterSave);
}

TEST_F(TransferCrashSweep, ExportKilledAnywhereKeepsTheEarlierArchiveOrWritesAWholeOne) {
  const std::string earlier = "an earlier archive the user keeps";
  const auto exportTo = [this] {
    RunCommand([this](TransferContext& context) {
      static_cast<TransferUi&>(context.ui).file = exported_;
      ExportHistory(context);
    });
  };
  int earlierKept = 0;
  int newWritten = 0;
  const auto archiveIsWhole = [this, &earlier, &earlierKept, &newWritten] {
    const std::string bytes = ReadFile(exported_);
    (bytes == earlier ? earlierKept : newWritten) += 1;
    if (bytes != earlier) {
      const std::string plain = dir_ / "check.zip";
      ASSERT_TRUE(DecipherTo(exported_, plain));
      const std::string out = dir_ / "check";
      fs::remove_all(out);
      EXPECT_EQ(Archiver().Run(ImportCommand(plain, out)).code, 0) << "a complete archive";
      EXPECT_TRUE(IsImportComplete(out));
    }
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "exported.hist" || !name.starts_with("exported.hist")) << "left beside: " << name;
    }
    dir_.Write("exported.hist", earlier);
  };
  dir_.Write("exported.hist", earlier);
  Sweep("export", exportTo, old_, old_, archiveIsWhole);
  std::cout << "[kill-sweep] export: " << earlierKept << " kept the earlier archive, " << newWritten
            << " left a whole new one\n";
  EXPECT_GT(newWritten, 0);
}

// A full disk at any write: the command fails with its message and the old files stay.
class FullDiskSweep : public TransferCrashSweep {
 protected:
  void SetUp() override {
    TransferCrashSweep::SetUp();
    Reset();
    lens_ = ReadFile(JoinPath(where_.dataFolder, "LensHistory.dat"));
    dock_ = ReadFile(JoinPath(where_.dataFolder, "DockHistory.dat"));
  }
  bool LensKept() const { return ReadFile(JoinPath(where_.dataFolder, "LensHistory.dat")) == lens_; }
  bool DockKept() const { return ReadFile(JoinPath(where_.dataFolder, "DockHistory.dat")) == dock_; }

  std::string lens_, dock_;
};

TEST_F(FullDiskSweep, ImportFailsCleanly) {
  const auto importOnce = [this](TransferUi& ui) {
    AppState state;
    ui.file = archive_;
    TransferContext context{state, ui, nullptr, where_};
    return ImportHistory(context);
  };
  const auto stepsOfImport = StepsOf([&] {
    TransferUi ui;
    importOnce(ui);
  });
  int failed = 0;
  for (std::size_t k = 1; k <= stepsOfImport; ++k) {
    Reset();
    SetFileFaultPlan({FileFaultKind::kDiskFull, k});
    TransferUi ui;
    const TransferOutcome outcome = importOnce(ui);
    SetFileFaultPlan({});
    if (outcome == TransferOutcome::kDone) continue;
    ++failed;
    ASSERT_EQ(outcome, TransferOutcome::kFailed) << "step " << k;
    EXPECT_TRUE(ui.shown.back() == kMessageImportUnreadable || ui.shown.back() == kMessageImportIncomplete);
    EXPECT_TRUE(LensKept()) << "step " << k;
    EXPECT_TRUE(DockKept()) << "step " << k;
    EXPECT_EQ(Leftovers(where_), std::vector<std::string>{"Temp"}) << "step " << k << " (Temp goes at the run's end)";
  }
  EXPECT_GT(failed, 0);
  std::cout << "[disk-full] import: " << stepsOfImport << " points, " << failed << " failed cleanly\n";
}

// The end-of-run save: both files stay as they were, or both are the new ones.
TEST_F(FullDiskSweep, SaveKeepsBothFilesOrReplacesBoth) {
  for (std::size_t k = 1;; ++k) {
    Reset();
    update::LensHistory lenses;
    lenses.AddOrReplace(Lens(where_, "800"));
    update::DockHistory docks;
    SetFileFaultPlan({FileFaultKind::kDiskFull, k});
    const bool saved = SaveHistories(lenses, docks, where_);
    SetFileFaultPlan({});
    if (saved) {
      EXPECT_FALSE(LensKept() || DockKept()) << "step " << k;
      break;
    }
    EXPECT_TRUE(LensKept() && DockKept()) << "step " << k;
    ASSERT_LT(k, 100u) << "the save never got through";
  }
}

TEST_F(FullDiskSweep, ExportKeepsTheEarlierArchive) {
  const std::string earlier = "an earlier archive";
  for (std::size_t k = 1; k <= 40; ++k) {
    Reset();
    dir_.Write("exported.hist", earlier);
    AppState state;
    state.lensHistory.AddOrReplace(Lens(where_, "700"));
    SetFileFaultPlan({FileFaultKind::kDiskFull, k});
    TransferUi ui;
    ui.file = exported_;
    TransferContext context{state, ui, nullptr, where_};
    const TransferOutcome outcome = ExportHistory(context);
    SetFileFaultPlan({});
    if (outcome == TransferOutcome::kDone) break;
    EXPECT_EQ(ui.shown, std::vector<int>{kMessageExportFailed}) << "step " << k;
    EXPECT_TRUE(ReadFile(exported_) == earlier) << "step " << k;
    // The save before the archive may have gone through: the old file or the whole new one.
    std::set<std::string> serials;
    for (const auto& record : ReadLensHistoryFile(JoinPath(where_.dataFolder, "LensHistory.dat"))) {
      serials.insert(record.serialNumber);
    }
    EXPECT_TRUE(serials == old_.serials || serials == std::set<std::string>{"700"}) << "step " << k;
  }
}

}  // namespace
}  // namespace cbx::records
