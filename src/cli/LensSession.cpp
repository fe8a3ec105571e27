/*
 * Opens a lens for the settings commands in a fixed order. It starts the run, arms the time bound,
 * waits for the device, identifies the lens, loads its product information and reads its settings
 * through the controller. Each step returns 0 or an exit code, with the reason already on standard
 * error, and Open stops at the first nonzero code. Without a named file the product information
 * comes from the server or the lens history; with one, only a command log is kept. The device-lost
 * callback and the bound feed Failure, which picks the reason to print.
 */
#include "cli/HistoryNotice.h"
#include "cli/LensSession.h"

#include <iostream>
#include <utility>

#include "app/Folders.h"
#include "cli/DeviceConnection.h"
#include "cli/LensProductInfo.h"
#include "dock/DeviceIdentity.h"
#include "session/Identification.h"
#include "sim/BackendFactory.h"
#include "update/ProductInfoReaders.h"

namespace cbx::cli {

LensSession::LensSession(const CliContext& context)
    : dock_(sim::MakeBackend(sim::SelectedBackendSpec(context.device))), controller_(dock_, model_, state_, host_) {
  // Failure reads this flag to choose the device-lost text and kExitNoDevice.
  controller_.onDeviceLost = [this] { lost_ = true; };
  // Every write this command makes keeps a snapshot of the lens first, as the window's do.
  controller_.KeepSnapshotsIn(lens::SnapshotStore::InDataFolder(GetFolder(kFolderData)));
}

int LensSession::Open(const std::string& productInfo, double waitSeconds, double timeoutSeconds) {
  if (const int code = StartRun(productInfo.empty())) return code;
  // Reached: the exchange in progress fails at its next report, and the command ends.
  bound_.emplace(BoundOf(timeoutSeconds), [this] { dock_.Close(); });
  const bool opened = WaitForDevice(dock_, waitSeconds);
  // Checked before `opened` so that a wait cut short by the bound reports the timeout rather than
  // a missing device.
  if (bound_->Expired()) return bound_->Report(std::cerr);
  if (!opened) return ReportNoDevice(dock_, std::cerr);
  if (const int code = IdentifyLens()) return code;
  // An empty path is the case where StartRun(true) created run_, which FetchProductInfo needs for
  // its lens database location.
  if (const int code = productInfo.empty() ? FetchProductInfo() : ReadProductInfoFile(productInfo)) return code;
  model_.SetLensInfo(info_);
  bool failed = false;
  if (!controller_.BothDataRead(failed, false)) return Failure(failed, "read");
  // A successful read can still leave the settings image empty; the commands then have nothing to
  // work on, so this counts as a failure.
  if (model_.CsImage.empty()) {
    std::cerr << "calibrix-cli: this lens has no settings to read\n";
    return 1;
  }
  return 0;
}

int LensSession::Failure(bool failed, const char* what) const {
  // Reasons are tried in order: the time bound, then a refused snapshot, then the state of the
  // device.
  if (bound_ && bound_->Expired()) return bound_->Report(std::cerr);
  if (controller_.SnapshotRefused()) {
    std::cerr << "calibrix-cli: the lens's settings could not be kept as a snapshot in "
              << lens::SnapshotStore::InDataFolder(GetFolder(kFolderData)).Folder()
              << " before the write, so nothing was written\n";
    return 1;
  }
  std::cerr << "calibrix-cli: "
            << (lost_ ? "the device went away" : failed ? "the lens failed to answer" : "the lens is not ready")
            << " while its settings were " << what << "\n";
  // Only a lost device gets kExitNoDevice; a lens that did not answer or was not ready ends with
  // 1.
  return lost_ ? kExitNoDevice : 1;
}

int LensSession::StartRun(bool whole) {
  if (!whole) {
    // A run from a named file takes no instance lock, so kExitBusy can only come from the whole
    // run below.
    log_.emplace();
    return 0;
  }
  run_.emplace();
  if (run_->Start(state_) != records::RunLifecycle::StartResult::kStarted) {
    PrintDataFolderBusy(*run_, std::cerr);
    return kExitBusy;
  }
  ui_.SetTexts(run_->Texts());
  ui_.SetAnswerNo(true);  // a check only: nothing is installed
  return 0;
}

int LensSession::IdentifyLens() {
  const session::SessionIdentity identity = session::IdentifyAsSession(dock_);
  // When the status never came back, the message names that identify step; when it did, a nonzero
  // attachedError is described by its own text.
  if (!identity.statusRead || identity.attachedError != 0) {
    std::cerr << "calibrix-cli: cannot read "
              << (identity.statusRead ? AttachedReadText(identity.attachedError)
                                      : dock::IdentifyStepText(dock::IdentifyStep::kStatus))
              << "\n";
    return 1;
  }
  // A bare converter, a flash or no variant at all ends here.
  if (identity.variant != session::LensVariant::kLens && identity.variant != session::LensVariant::kConverterLens) {
    std::cerr << "calibrix-cli: no lens is mounted\n";
    return 1;
  }
  throughConverter_ = session::ReadsThroughConverter(*identity.variant);
  info_.mountCode = identity.attached.mountCode;
  info_.productCodeText = identity.attached.productCode;
  info_.serialNumber = identity.attached.serial;
  info_.rawVersion = identity.attached.versionText;
  info_.formatMarker = identity.attached.formatByte;
  // Through a converter the category is the converter category whatever the product code says;
  // otherwise it is derived from the product code text.
  info_.deviceCategory = throughConverter_ ? update::kCategoryConverter : update::LensCategoryOf(info_.productCodeText);
  return 0;
}

int LensSession::ReadProductInfoFile(const std::string& path) {
  if (!update::ReadLensConfig(info_, path, info_.deviceCategory, throughConverter_)) {
    std::cerr << "calibrix-cli: " << path << " is not usable lens product information\n";
    return 1;
  }
  return 0;
}

int LensSession::FetchProductInfo() {
  auto found = ObtainLensProductInfo(state_, dock_, ui_, run_->Locations().lensDatabase, info_, throughConverter_);
  if (!found) {
    std::cerr << "calibrix-cli: no product information for this lens: the update server gave none and the lens "
                 "history has no usable record of it; name a file with --product-info\n";
    return 1;
  }
  // The returned record starts from the identified fields, and the history's copy keeps the lens's
  // current raw version, so nothing identified is lost.
  info_ = std::move(found->record);
  std::cerr << "Product information: " << found->source << "\n";
  return 0;
}

}  // namespace cbx::cli
