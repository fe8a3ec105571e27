// Reading and writing the lens's settings: the transfer workers (one per kind of transfer,
// each run on the transfer host's thread) and the controller operations that start them
// around the status checks and the status-poll thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ReportFunctions.h"
#include "dock/DockDevice.h"
#include "lens/LensSettingsModel.h"
#include "lens/SettingsErrors.h"
#include "lens/SnapshotStore.h"
#include "lens/TransferHost.h"
#include "update/AppState.h"

namespace cbx::lens {

// Error numbers.
inline constexpr int kErrFailure = 24;
inline constexpr int kErrCommand = 26;
inline constexpr int kErrResponse = 27;
inline constexpr int kErrUpdateStatus = 29;
inline constexpr int kErrLensFailure = 31;
inline constexpr int kErrDockNotConnected = 32;
inline constexpr int kErrLensNotConnected = 33;
inline constexpr int kErrCopyBlockData = 34;

// ---- workers: each returns a TransferResult ----

// The AF data area into AfImage and CsImage (a standard lens keeps its CS record there).
int BothDataReadThread(dock::DockDevice& device, LensSettingsModel& model, TransferProgress& progress);
// The CS data area into CsImage (ml-mount lenses).
int CSDataReadThread(dock::DockDevice& device, LensSettingsModel& model, TransferProgress& progress);
// The edited AF table into the current set's places.
int AFDataWritingThread(dock::DockDevice& device, LensSettingsModel& model, TransferProgress& progress);
// The CS record: types 3 and 18 from the edited values, type 19 (ml-mount reset) erased.
int CustomDataWritingThread(dock::DockDevice& device, LensSettingsModel& model, int transferType,
                            TransferProgress& progress);
// Type 7: computed defaults into the existing blocks; type 13: the firmware file's defaults
// into erased blocks. Every AF table becomes zero corrections.
int ResetDataWritingThread(dock::DockDevice& device, LensSettingsModel& model, int transferType,
                           TransferProgress& progress);
// The settings saved before a firmware update (afSetBuffers, csSnapshot) into erased blocks.
int RestoreDataWritingThread(dock::DockDevice& device, LensSettingsModel& model, TransferProgress& progress);

// The AF data area on its own, with the AF writer's commands and reports under the given
// function number (the EMC test's). The read fills `into` (emptied first), block i at i;
// the write composes each block from AfImage with the current set's table and hands the
// written block to every image of `updated`.
int ReadAfArea(dock::DockDevice& device, const LensSettingsModel& model, int functionNumber, Image& into,
               TransferProgress& progress);
int WriteAfArea(dock::DockDevice& device, LensSettingsModel& model, int functionNumber,
                std::vector<Image*> updated, TransferProgress& progress);

// The worker of a transfer type; result 4 for a type that is not a settings transfer.
int RunSettingsWorker(int transferType, dock::DockDevice& device, LensSettingsModel& model,
                      TransferProgress& progress);

// ---- controller operations ----

class SettingsController {
 public:
  SettingsController(dock::DockDevice& device, LensSettingsModel& model, AppState& state, TransferHost& host)
      : device_(device), model_(model), state_(state), host_(host) {}

  // The front end shows the transfer (progress dialog or bar) from here; called on the
  // calling thread before the worker starts.
  std::function<void(int transferType, TransferProgress& progress)> onTransfer;
  // The controller's device-lost handling.
  std::function<void()> onDeviceLost;

  // Each returns true on success; `failed` is set when the lens reported a failure.
  bool BothDataRead(bool& failed, bool beforeUpdate);
  bool AFDataWrite(bool& failed);
  bool CSDataWrite(bool& failed);
  bool ResetCustomData(bool& failed, bool fromFirmwareFile);
  bool RestoreCustomData(bool& failed);

  // Saved settings put back: after the snapshot of what the lens holds, `install` puts the
  // saved images and values into the model, and the AF writer (the CS writer on an ml-mount
  // lens or one without an AF set) writes them as the screens' writes do.
  bool WriteSavedSettings(bool& failed, const std::function<void(LensSettingsModel&)>& install);

  // The transfer type the last operation ran; -1 when none ran.
  int LastTransferType() const { return lastType_; }

  // From here on every write first keeps a snapshot of what the lens holds in `store`; a
  // write whose snapshot cannot be kept is refused with `failed` set (the user relies on that
  // safety net), except the writes that finish a firmware update, which go ahead reported.
  void KeepSnapshotsIn(std::optional<SnapshotStore> store) { snapshots_ = std::move(store); }
  // Where the snapshots are kept; nothing when they are not.
  const std::optional<SnapshotStore>& Snapshots() const { return snapshots_; }
  // The file the last write's snapshot went to; empty when it kept none.
  const std::string& LastSnapshotPath() const { return lastSnapshot_; }
  // The last write was refused because its snapshot could not be kept (already reported).
  bool SnapshotRefused() const { return snapshotRefused_; }

 private:
  int RunTransfer(int transferType);
  // `install`, when given, changes the model after the snapshot and before the transfer;
  // `reason` names the snapshot when the transfer type does not.
  bool WriteOperation(int functionNumber, int transferType, bool managesPolling, bool& failed,
                      const char* reason = nullptr, const std::function<void()>& install = {});
  void AfterLensFailure(bool& failed);
  // A status exchange that may meet a device that no longer answers: the front end shows
  // that the program waits while it runs.
  bool WaitForDevice(const std::function<bool()>& exchange);
  void RefreshModelAfterRead();
  // False (reported once) when a snapshot was due and could not be kept.
  bool KeepSnapshot(int functionNumber, const char* reason);
  void DeviceLost();

  dock::DockDevice& device_;
  LensSettingsModel& model_;
  AppState& state_;
  TransferHost& host_;
  int lastType_ = -1;
  std::optional<SnapshotStore> snapshots_;
  // The lens as it was at the last read: a firmware update changes the model's record before
  // the settings read under the old firmware are written back.
  std::optional<update::CLensUpdateInfoData> readWith_;
  std::string lastSnapshot_;
  bool snapshotRefused_ = false;
};

}  // namespace cbx::lens
