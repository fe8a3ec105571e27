// A mounted lens identified, its product information loaded and its settings read: what the
// settings commands show, edit, back up and restore.
#pragma once

#include <optional>
#include <string>

#include "cli/CliContext.h"
#include "cli/CommandLog.h"
#include "cli/RunBound.h"
#include "cli/TerminalUi.h"
#include "dock/DockDevice.h"
#include "lens/LensSettingsModel.h"
#include "lens/SettingsWorkers.h"
#include "lens/TransferHost.h"
#include "records/RunLifecycle.h"
#include "update/AppState.h"
#include "update/LensUpdateInfo.h"

namespace cbx::cli {

class LensSession {
 public:
  explicit LensSession(const CliContext& context);

  // 0 when the settings were read, else the exit code; the reason is on standard error.
  // Without a product information file the lens's own is fetched as the update check does.
  int Open(const std::string& productInfo, double waitSeconds, double timeoutSeconds);

  // The exit code of a controller operation that returned false.
  int Failure(bool failed, const char* what) const;

  const update::CLensUpdateInfoData& Info() const { return info_; }
  lens::LensSettingsModel& Model() { return model_; }
  lens::SettingsController& Controller() { return controller_; }
  bool Lost() const { return lost_; }

 private:
  // A run that fetches from the server is a whole run (one instance, configuration, the
  // histories, its folders removed at the end); one that reads a given file only logs.
  int StartRun(bool whole);
  // Identified as the session identifies it; only a lens has settings.
  int IdentifyLens();
  // The product information says where the settings live in the lens.
  int ReadProductInfoFile(const std::string& path);
  int FetchProductInfo();

  AppState state_;  // before the run, which saves its histories when it finishes
  // First in, last out: the device's reports land in the log.
  std::optional<records::RunLifecycle> run_;
  std::optional<CommandLog> log_;
  TerminalUi ui_{false};
  dock::DockDevice dock_;
  update::CLensUpdateInfoData info_;
  bool throughConverter_ = false;
  lens::LensSettingsModel model_;
  lens::TransferHost host_;
  lens::SettingsController controller_;
  bool lost_ = false;
  std::optional<RunBound> bound_;  // ends before the device it closes
};

}  // namespace cbx::cli
