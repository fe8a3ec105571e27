// The firmware workers and the settings operations, each run clean once to count its
// exchanges, then again with the device pulled, and answering a wrong code, at exchange k
// for every (or every sampled) k; and once against a device stuck in "still working".
#include <gmock/gmock.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "SweepSupport.h"
#include "app/Log.h"
#include "app/TextResources.h"
#include "dock/DockDevice.h"
#include "firmware/FirmwareTransfer.h"
#include "lens/SettingsWorkers.h"
#include "records/HistoryFiles.h"
#include "session/SessionFixture.h"
#include "sim/SimBackend.h"
#include "sim/SimTestSupport.h"
#include "support/LensOnDock.h"
#include "support/TempDir.h"
#include "update/ProductInfoReaders.h"

namespace cbx::sweep {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Root of the source tree; the settings sweep reaches the demo server's product files and firmware
// image through it.
const std::string kSource = CALIBRIX_SOURCE_DIR;

// Packs a function number and an error number into one report code, function times 100 plus error:
// function 12 with error 4 gives "ErrNo.1204".
std::string Err(int function, int error) { return "ErrNo." + std::to_string(function * 100 + error); }

// Reads the whole file byte for byte; a file that cannot be opened yields an empty string.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh log for each run, so that each run's reports are judged alone.
class RunLog {
 public:
  // Deletes any log left by an earlier run before pointing the log at this path, so Text() holds
  // only the lines of the run that follows.
  explicit RunLog(const test::TempDir& dir) : path_(dir / "CBXLog.txt") {
    std::filesystem::remove(path_);
    Log::Instance().Configure(true, path_);
  }
  // Logging stays on for exactly the lifetime of this object, so it must be created after the
  // device is prepared and kept until the log is read.
  ~RunLog() { Log::Instance().Configure(false, ""); }
  std::string Text() const { return ReadText(path_); }

 private:
  std::filesystem::path path_;
};

// ---- firmware workers ----

struct FirmwareVariant {
  const char* name;
  int type;
};

// Each variant runs in its own test instance; its test name comes from the type number, not from
// this text.
constexpr FirmwareVariant kFirmware[] = {
    {"lens firmware, 32-byte blocks", lens::kTransferLensFirmware},
    {"lens firmware, sector table", lens::kTransferLensFirmwareSectors},
    {"lens firmware, 256-byte blocks", lens::kTransferLensFirmware256},
    {"lens dock firmware", lens::kTransferDockFirmware},
    {"mount converter firmware", lens::kTransferConverterFirmware},
};

// These three types go to the lens worker; every other type goes to the dock worker, which also
// receives the restart flag and reconnection timing.
bool IsLensType(int type) {
  return type == lens::kTransferLensFirmware || type == lens::kTransferLensFirmwareSectors ||
         type == lens::kTransferLensFirmware256;
}
// Sets the unit the block map is laid out in: 256 bytes for the 256-byte lens transfer and the
// converter, 32 bytes for the rest.
std::size_t UnitBytes(int type) {
  return type == lens::kTransferLensFirmware256 || type == lens::kTransferConverterFirmware ? 256 : 32;
}
// What a worker that lost its device ends with.
int CommandFailure(int type) {
  // Result 1 for the 32-byte and sector-table lens transfers; 2 for the 256-byte lens, dock and
  // converter transfers.
  return type == lens::kTransferLensFirmware || type == lens::kTransferLensFirmwareSectors ? 1 : 2;
}

constexpr firmware::ReconnectTiming kQuickReconnect{milliseconds(100), milliseconds(50), 6};
// Works out to 2200 ms: 100 ms plus six rounds of 50 ms and 300 ms, following the 100, 50 and 6 in
// kQuickReconnect.
constexpr auto kReconnectBound = milliseconds(100 + 6 * (50 + 300));

struct FirmwareRun {
  // Stays at -1 only if host.Run never returns a result.
  int result = -1;
  bool restartPending = false;
  std::size_t exchanges = 0;
  std::size_t endCommandAt = 0;  // the exchange index of the closing 0x050B; 0 when none
  std::string log;
  Clock::duration took{};
};

// Builds a new device and dock on every call, so each run starts from the same state. The faults,
// the trace and the baseline count are all set up after FindDevice, so exchange k counts only the
// worker's own exchanges.
FirmwareRun RunFirmware(const test::TempDir& dir, int type, const std::optional<sim::Faults>& faults) {
  sim::DeviceProfile profile = test::DockProfile();
  // The converter worker needs the dock to find a device with the converter's product id.
  if (type == lens::kTransferConverterFirmware) profile.device.productId = dock::kProductMountConverter;
  profile.behaviour.workingReports = 1;
  // A short restart keeps the dock and converter runs well inside the reconnection bound.
  profile.behaviour.restartMs = 50;
  auto device = std::make_shared<sim::VirtualDevice>(profile);
  dock::DockDevice dock(std::make_shared<sim::SimBackend>(std::vector<std::shared_ptr<sim::VirtualDevice>>{device}));
  dock.SetReadTimeoutMs(static_cast<int>(kReadTimeout.count()));
  dock.SetStillWorkingLimit(kStillWorkingLimit);
  dock.SetSectorTableGraceMs(50);
  bool r = false, w = false;
  EXPECT_TRUE(dock.FindDevice(profile.device.productId, r, w));

  // Two sectors away from the start of the file and apart from each other.
  const auto unit = static_cast<std::uint32_t>(UnitBytes(type));
  // Two blocks at 2 and 8 units, starting at units 0 and 3 with lengths 3 and 2. With 32-byte
  // units the addresses are 64 and 256, and the lengths add up to the total of 5.
  update::BlockMap map;
  map.count = 2;
  map.address = {2 * unit, 8 * unit};
  map.start = {0, 3};
  map.length = {3, 2};
  map.total = 5;
  // Ten units of 0x5A make the image long enough for both blocks.
  const std::string file(10 * unit, '\x5A');
  const std::string path = dir.Write("fw.bin", file);
  update::CLensUpdateInfoData lensInfo;
  lensInfo.fwLocalPath = path;
  lensInfo.fwMap = map;
  lensInfo.Fwversion = "1.3.0";
  // Only the sector-table variant selects transfer method 1.
  lensInfo.transferMethod = type == lens::kTransferLensFirmwareSectors ? 1 : 0;
  update::DockUpdateInfo dockInfo;
  dockInfo.dockFwLocalPath = path;
  dockInfo.dockFwMap = map;
  dockInfo.dockFwversion = "2.0.0";

  FirmwareRun run;
  std::size_t seen = 0;
  // Counts only lines that begin with "-> ", numbering exchanges the same way the faults do. If
  // 0x050B is sent more than once, the last index is kept.
  device->SetTrace([&](const std::string& line) {
    if (line.rfind("-> ", 0) != 0) return;
    ++seen;
    if (line.rfind("-> 0x050B", 0) == 0) run.endCommandAt = seen;
  });
  const std::size_t before = device->ReportsReceived();
  if (faults) device->SetFaults(*faults);
  RunLog log(dir);
  // The lens worker never receives this flag, so it stays false for lens types.
  std::atomic<bool> restartPending{false};
  lens::TransferProgress progress;
  lens::TransferHost host;
  const Stopwatch watch;
  run.result = host.Run(
      type,
      [&](lens::TransferProgress& p) {
        if (IsLensType(type)) return firmware::LensFWUpdateThread(type, dock, lensInfo, p);
        return firmware::DockFWUpdateThread(type, dock, dockInfo, restartPending, p, kQuickReconnect);
      },
      progress);
  run.took = watch.Elapsed();
  // The trace captures `seen` and `run` by reference and must be cleared before they go out of
  // scope.
  device->SetTrace(nullptr);
  run.exchanges = device->ReportsReceived() - before;
  run.restartPending = restartPending;
  run.log = log.Text();

  // What the worker changed of the records is kept in the histories, which load again.
  const records::HistoryLocations where{dir / "data", dir / "data/Temp", dir / "LensDatabase", dir / "local"};
  update::LensHistory lenses;
  lensInfo.serialNumber = "12345678";
  lenses.AddOrReplace(lensInfo);
  // Saves the history under dir and loads it into a fresh one; equal sizes show the record
  // survived the round trip through the files.
  records::SaveLensUpdateInfoData(lenses, where);
  update::LensHistory loaded;
  records::LoadLensUpdateInfoData(loaded, where);
  EXPECT_EQ(loaded.Size(), lenses.Size());
  return run;
}

class FirmwareSweep : public ::testing::TestWithParam<FirmwareVariant> {
 protected:
  // All runs of a variant share one folder: fw.bin is rewritten and the log deleted at the start
  // of each run.
  test::TempDir dir_;
};

TEST_P(FirmwareSweep, EveryExchangeFaultEndsTheWorkerWithItsFailure) {
  const FirmwareVariant v = GetParam();
  const Stopwatch total;
  const FirmwareRun clean = RunFirmware(dir_, v.type, std::nullopt);
  ASSERT_EQ(clean.result, lens::kTransferSuccess) << clean.log;
  ASSERT_GT(clean.exchanges, 0u);
  // Allows the clean duration plus one read time-out, the still-working limit and a full
  // reconnection wait.
  const auto bound = clean.took + kReadTimeout + kStillWorkingLimit + kReconnectBound + kMargin;

  const std::vector<std::size_t> points = ExchangePoints(clean.exchanges);
  // Starts at 1 to count the clean run.
  std::size_t runs = 1;
  runs += SweepFaults(v.name, clean.exchanges, points, [&](Fault fault, std::size_t k) {
    const FirmwareRun run = RunFirmware(dir_, v.type, FaultAt(fault, k));
    EXPECT_LT(run.took, bound) << Ms(run.took);
    // The closing command of a dock or converter update has no answer: the device going
    // away after it is the restart the update asked for.
    const bool afterEnd = clean.endCommandAt != 0 && k >= clean.endCommandAt;
    // endCommandAt is 0 when no closing command was sent, so afterEnd is false for every k in that
    // case.
    if (afterEnd) {
      EXPECT_EQ(run.result, lens::kTransferSuccess) << run.log;
      EXPECT_TRUE(run.restartPending);
    } else {
      EXPECT_EQ(run.result, CommandFailure(v.type)) << run.log;
      EXPECT_FALSE(run.restartPending);
      EXPECT_THAT(run.log, HasSubstr("ErrNo."));
    }
  });
  runs += SweepStillWorking(v.name, [&](const sim::Faults& faults) {
    const FirmwareRun run = RunFirmware(dir_, v.type, faults);
    // A stuck device must be given up within one read time-out and the still-working limit,
    // whatever the clean run took.
    EXPECT_LT(run.took, kReadTimeout + kStillWorkingLimit + kMargin) << Ms(run.took);
    EXPECT_EQ(run.result, CommandFailure(v.type)) << run.log;
    EXPECT_FALSE(run.restartPending);
  });
  Counts::Instance().Add(v.name, clean.exchanges, points.size(), runs, total.Elapsed());
}

INSTANTIATE_TEST_SUITE_P(Variants, FirmwareSweep, ::testing::ValuesIn(kFirmware), [](const auto& test) {
  return "type_" + std::to_string(test.param.type);
});

// ---- settings operations ----

const std::string kZoom = "zoom-lens-dock";
const std::string kMl = "ml-mount-lens";

enum class Op { Read, ReadBeforeUpdate, AfWrite, CsWrite, Reset, ResetFromFirmware, Restore };

struct SettingsVariant {
  const char* name;
  // Points at kZoom or kMl; ProductFile compares the text by value.
  const std::string* profile;
  Op op;
  int type;      // the transfer the operation runs
  int function;  // the function number its failures are reported under
};

const SettingsVariant kSettings[] = {
    {"settings read", &kZoom, Op::Read, lens::kTransferBothRead, kFnBothDataRead},
    {"settings read before update", &kZoom, Op::ReadBeforeUpdate, lens::kTransferBothReadBeforeUpdate,
     kFnBothDataRead},
    {"settings read, ml-mount", &kMl, Op::Read, lens::kTransferCsRead, kFnBothDataRead},
    {"AF write", &kZoom, Op::AfWrite, lens::kTransferAfWrite, kFnAfDataWrite},
    {"CS write", &kZoom, Op::CsWrite, lens::kTransferCsWrite, kFnCsDataWrite},
    {"CS write, ml-mount", &kMl, Op::CsWrite, lens::kTransferCsWrite, kFnCsDataWrite},
    {"reset (7)", &kZoom, Op::Reset, lens::kTransferReset, kFnCsDataWrite},
    {"reset from firmware (13)", &kZoom, Op::ResetFromFirmware, lens::kTransferResetFromFirmware,
     kFnCsDataWrite},
    {"reset, ml-mount (19)", &kMl, Op::ResetFromFirmware, lens::kTransferResetMl, kFnCsDataWrite},
    {"restore (12)", &kZoom, Op::Restore, lens::kTransferRestore, kFnCsDataWrite},
    {"restore, ml-mount (18)", &kMl, Op::Restore, lens::kTransferRestoreMl, kFnCsDataWrite},
};

// ml-mount lenses read the B15 product file; every other profile reads 4A1 version 1.03.
std::string ProductFile(const std::string& profile) {
  if (profile == kMl) return kSource + "/demo/server/B15/TL/0290/1.00.ini";
  return kSource + "/demo/server/4A1/KV/0123/1.03.ini";
}

struct SettingsRun {
  bool ok = false;
  bool failed = false;
  // Counts the calls to onDeviceLost during the measured operation.
  int lost = 0;
  std::vector<std::string> transfers;  // "transfer <type>=<worker result>"
  std::size_t exchanges = 0;
  std::string log;
  Clock::duration took{};
};

class SettingsSweep : public ::testing::TestWithParam<SettingsVariant> {
 protected:
  SettingsRun Run(const std::optional<sim::Faults>& faults) {
    const SettingsVariant& v = GetParam();
    test::LensOnDock lens =
        test::ConnectLensOnDock(*v.profile, ProductFile(*v.profile), static_cast<int>(kReadTimeout.count()));
    const std::shared_ptr<sim::VirtualDevice>& device = lens.device;
    dock::DockDevice& dock = *lens.dock;
    dock.SetStillWorkingLimit(kStillWorkingLimit);
    EXPECT_TRUE(lens.found);
    EXPECT_TRUE(lens.valid);
    update::CLensUpdateInfoData info = lens.info;
    // Gives the lens record a firmware image path; nothing else in the run sets one.
    info.fwLocalPath = kSource + "/demo/server/4A1/KV/0123/FW/4A1KV103.bin";
    lens::LensSettingsModel model;
    model.SetLensInfo(info);
    AppState state;
    session::ScriptedUi ui(texts_);
    lens::TransferHost host;
    host.SetUi(&ui);
    lens::SettingsController controller(dock, model, state, host);
    SettingsRun run;
    controller.onDeviceLost = [&] { ++run.lost; };

    // Every operation but the reads starts from settings read off the lens; a restore
    // writes them back into the areas a firmware update left erased.
    bool failed = false;
    // The preparatory read happens before the faults are set and before the baseline count, so its
    // exchanges never count toward k.
    if (v.op != Op::Read && v.op != Op::ReadBeforeUpdate) {
      EXPECT_TRUE(controller.BothDataRead(failed, v.op == Op::Restore));
    }
    if (v.op == Op::Restore) {
      // Filling both areas with 0xFF and remounting gives the restore erased areas to write into.
      auto erased = *device->Attached();
      std::fill(erased.afArea.begin(), erased.afArea.end(), 0xFF);
      std::fill(erased.csArea.begin(), erased.csArea.end(), 0xFF);
      device->Mount(erased);
    }
    // Drops what the preparatory read showed, so `transfers` lists only the measured operation.
    ui.Forget();

    const std::size_t before = device->ReportsReceived();
    if (faults) device->SetFaults(*faults);
    RunLog log(dir_);
    const Stopwatch watch;
    switch (v.op) {
      case Op::Read: run.ok = controller.BothDataRead(run.failed, false); break;
      case Op::ReadBeforeUpdate: run.ok = controller.BothDataRead(run.failed, true); break;
      case Op::AfWrite: run.ok = controller.AFDataWrite(run.failed); break;
      case Op::CsWrite: run.ok = controller.CSDataWrite(run.failed); break;
      case Op::Reset: run.ok = controller.ResetCustomData(run.failed, false); break;
      case Op::ResetFromFirmware: run.ok = controller.ResetCustomData(run.failed, true); break;
      case Op::Restore: run.ok = controller.RestoreCustomData(run.failed); break;
    }
    run.took = watch.Elapsed();
    run.exchanges = device->ReportsReceived() - before;
    run.transfers = ui.Shown({"transfer"});
    run.log = log.Text();
    // Whatever the outcome, no sequence may be left active and the dock may not be left polling.
    EXPECT_FALSE(state.session.sequenceActive);
    EXPECT_FALSE(dock.IsPolling());
    return run;
  }

  test::TempDir dir_;
  TextTable texts_ = test::ShippedTexts();
};

// Each operation asks the status, runs its transfer and asks the status again; a fault in
// each of the three parts ends it its own way.
TEST_P(SettingsSweep, EveryExchangeFaultEndsTheOperationWithItsReport) {
  const SettingsVariant& v = GetParam();
  // Every function except the combined read counts as a write.
  const bool write = v.function != kFnBothDataRead;
  // Type 7 would give "transfer 7=0" on success and "transfer 7=1" on a lens failure.
  const std::string succeeded = "transfer " + std::to_string(v.type) + "=0";
  const std::string lensFailed = "transfer " + std::to_string(v.type) + "=1";
  const Stopwatch total;
  const SettingsRun clean = Run(std::nullopt);
  ASSERT_TRUE(clean.ok) << clean.log;
  ASSERT_THAT(clean.transfers, ::testing::ElementsAre(succeeded));
  // At least the opening status, one transfer exchange and the closing status.
  ASSERT_GT(clean.exchanges, 2u);
  const auto bound = clean.took + kReadTimeout + kStillWorkingLimit + kMargin;

  const std::vector<std::size_t> points = ExchangePoints(clean.exchanges);
  std::size_t runs = 1;
  runs += SweepFaults(v.name, clean.exchanges, points, [&](Fault fault, std::size_t k) {
    const SettingsRun run = Run(FaultAt(fault, k));
    EXPECT_LT(run.took, bound) << Ms(run.took);
    EXPECT_FALSE(run.ok);
    if (k == 1) {
      // The opening status: the device is taken for lost before any transfer.
      EXPECT_TRUE(run.transfers.empty());
      EXPECT_EQ(run.lost, 1);
      if (write) {
        // A write that loses the dock at the opening status is checked under the AF-write function
        // number, whichever write this is.
        EXPECT_THAT(run.log, HasSubstr(Err(kFnAfDataWrite, lens::kErrDockNotConnected)));
      }
    } else if (k < clean.exchanges) {
      // Inside the transfer: a lens failure, reported as such.
      EXPECT_THAT(run.transfers, ::testing::ElementsAre(lensFailed));
      EXPECT_THAT(run.log, HasSubstr(Err(v.function, lens::kErrLensFailure)));
      if (write) {
        EXPECT_TRUE(run.failed);
        // Only a pulled device counts as lost here; a wrong code leaves the device present.
        EXPECT_EQ(run.lost, fault == Fault::Unplug ? 1 : 0);
      }
    } else {
      // The closing status: the data went across, the device is gone.
      EXPECT_THAT(run.transfers, ::testing::ElementsAre(succeeded));
      EXPECT_THAT(run.log, Not(HasSubstr(Err(v.function, lens::kErrLensFailure))));
      // A fault at the last exchange, the closing status, loses the device after the data is
      // already written.
      EXPECT_EQ(run.lost, 1);
    }
  });
  runs += SweepStillWorking(v.name, [&](const sim::Faults& faults) {
    const SettingsRun run = Run(faults);
    EXPECT_LT(run.took, kReadTimeout + kStillWorkingLimit + kMargin) << Ms(run.took);
    EXPECT_FALSE(run.ok);
    EXPECT_THAT(run.transfers, ::testing::ElementsAre(lensFailed));
    EXPECT_THAT(run.log, HasSubstr(Err(v.function, lens::kErrLensFailure)));
    // A device that keeps answering "still working" is a lens failure, not a lost device.
    EXPECT_EQ(run.lost, 0);
  });
  Counts::Instance().Add(v.name, clean.exchanges, points.size(), runs, total.Elapsed());
}

// Keeps only letters and digits, so "settings read, ml-mount" becomes "settingsreadmlmount".
INSTANTIATE_TEST_SUITE_P(Operations, SettingsSweep, ::testing::ValuesIn(kSettings), [](const auto& test) {
  std::string name;
  for (const char c : std::string(test.param.name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
});

}  // namespace
}  // namespace cbx::sweep
