/*
 * Checks that the connected device can take firmware, hands it to the lens or dock worker through
 * the transfer host, and turns the worker's result into a numbered report and, for dock and
 * converter failures, a message to the user. The lens and flash paths stop polling inside
 * RunLensWorker and nothing here restarts it. The converter path stops polling itself, while the
 * dock path relies on the caller having done so.
 */
#include "firmware/FirmwareUpdate.h"

#include "app/Log.h"
#include "app/MessageKinds.h"

namespace cbx::firmware {

namespace {

// Report numbers: kErrFailure covers data failures on either path, kErrDockFailure covers dock and
// converter device failures, and kErrLensFailure covers lens device failures.
constexpr int kErrFailure = 24;
constexpr int kErrDockFailure = 25;
constexpr int kErrLensFailure = 31;

// A device that answered nothing usable, or is not there, cannot take firmware.
bool LensCanUpdate(const dock::DockDevice& device) {
  // Any status other than the three excluded ones passes, provided the device is also ready.
  const int status = device.lastStatus();
  return device.IsReady() && status != dock::kStatusNotFinished && status != dock::kStatusNoAnswer &&
         status != dock::kStatusAccepted;
}

int RunLensWorker(FirmwareUpdater& u, int transferType) {
  // Nothing here restarts polling after the worker returns, whatever its result.
  u.device.StopPolling();
  return u.host.Run(
      transferType,
      [&u, transferType](lens::TransferProgress& progress) {
        return LensFWUpdateThread(transferType, u.device, u.state.currentDevice, progress);
      },
      u.progress);
}

bool LensOutcome(int result) {
  switch (result) {
    case lens::kTransferSuccess: return true;
    case lens::kTransferDeviceFailure: ReportError(kFnLensFWUpdate, kErrLensFailure); return false;
    case lens::kTransferDataFailure: ReportError(kFnLensFWUpdate, kErrFailure); return false;
    // The 256-byte lens variant has reported under the dock's numbers already.
    default: return false;
  }
}

bool DockOutcome(FirmwareUpdater& u, int result, int failureMessage) {
  switch (result) {
    case lens::kTransferSuccess: return true;
    // A device that stopped answering half-way failed its update as surely as one that
    // refused it; the user must hear of both.
    case lens::kTransferDeviceFailure:
    case lens::kTransferDockFailure:
      ReportError(kFnDockFWUpdate, kErrDockFailure);
      u.ui.AskMessage(failureMessage);
      return false;
    case lens::kTransferDataFailure: ReportError(kFnDockFWUpdate, kErrFailure); return false;
    default: return false;
  }
}

int RunDockWorker(FirmwareUpdater& u, int transferType) {
  return u.host.Run(
      transferType,
      [&u, transferType](lens::TransferProgress& progress) {
        return DockFWUpdateThread(transferType, u.device, u.state.dock, u.state.session.restartPending, progress,
                                  u.reconnect);
      },
      u.progress);
}

}  // namespace

bool LensFWUpdate(FirmwareUpdater& u) {
  if (!LensCanUpdate(u.device)) return false;
  const int method = u.state.currentDevice.transferMethod;
  const int type = method == 1   ? lens::kTransferLensFirmwareSectors
                   : method == 2 ? lens::kTransferLensFirmware256
                                 : lens::kTransferLensFirmware;
  return LensOutcome(RunLensWorker(u, type));
}

bool FlashFWUpdate(FirmwareUpdater& u, bool& notBusy) {
  if (!LensCanUpdate(u.device)) return false;
  // notBusy is written only when the unit is busy, so the caller must set it beforehand.
  if (!u.device.IsNotBusy()) {
    notBusy = false;
    return false;
  }
  return LensOutcome(RunLensWorker(u, lens::kTransferLensFirmware));
}

bool DockFWUpdate(FirmwareUpdater& u) {
  // Unlike the lens paths, an unready dock tells the user but files no numbered report.
  if (!u.device.IsReady()) {
    u.ui.AskMessage(kMessageUsbDeviceFailed);
    return false;
  }
  return DockOutcome(u, RunDockWorker(u, lens::kTransferDockFirmware), kMessageUsbDeviceFailed);
}

void ReportDockUpdateNotTaken(FirmwareUpdater& u) {
  // Gives the same report and message as a dock device failure in DockOutcome.
  ReportError(kFnDockFWUpdate, kErrDockFailure);
  u.ui.AskMessage(kMessageUsbDeviceFailed);
}

bool ConverterFWUpdate(FirmwareUpdater& u) {
  // An unready converter fails silently, with no report and no message.
  if (!u.device.IsReady()) return false;
  u.device.StopPolling();
  return DockOutcome(u, RunDockWorker(u, lens::kTransferConverterFirmware), kMessageConverterFailed);
}

}  // namespace cbx::firmware
