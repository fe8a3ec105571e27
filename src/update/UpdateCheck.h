// The update-check workers: find the device's files on the server, mirror them under
// LensDatabase, read them and decide whether newer firmware may be installed.
#pragma once

#include <optional>
#include <string>

#include "app/ReportFunctions.h"
#include "app/SessionUi.h"
#include "dock/DockDevice.h"
#include "update/AppState.h"
#include "update/Download.h"

namespace cbx::update {

enum CheckKind : int {
  kCheckLens = 0,
  kCheckDock = 1,
  kCheckAdapter = 3,
  kCheckFlashDock = 4,
  kCheckFlash = 5,
  kCheckNothing = 6,
  kCheckConverterLens = 7,
};

enum CheckResult : int {
  kCheckNewer = 0,
  kCheckNewest = 1,
  kCheckFailed = 2,
  kCheckDockTooOld = 3,
  kCheckNoInformation = 5,
  kCheckProgramTooOld = 6,
  kCheckNotPermitted = 7,
};

class UpdateChecker {
 public:
  // `lensDatabase` is the mirror folder; `programVersion` the short form a.b.c.
  UpdateChecker(AppState& state, dock::DockDevice& dock, SessionUi& ui, std::string lensDatabase,
                std::string programVersion);

  // Runs the worker of a check kind and returns its result code. The caller holds the
  // device (polling stopped) and shows the waiting message.
  int Run(int checkKind);

  // One download with the retry prompt for transport errors; the result of the last attempt.
  HttpResult DownloadWithRetry(const std::string& url, const std::string& localPath, DownloadKind kind,
                               bool deviceKnown);
  // One download, no prompt.
  bool DownloadFile(const std::string& url, const std::string& localPath, DownloadKind kind);
  // Whether the server announces a newer version of this program.
  bool CheckProgramUpdate();

  // Shortened by tests.
  void SetNothingCheckDelayMs(int ms) { nothingCheckDelayMs_ = ms; }

 private:
  struct ProductFolder {
    std::string p, m, l, url;
  };
  // The device's product, mount and path codes and its folder on the server; nothing when
  // the device does not tell them.
  std::optional<ProductFolder> BuildProductFolderUrl(bool converterAware);
  // One product check as named steps over its state; a step that returns a result ends it.
  struct ProductCheck;
  int CheckProduct(int kind);
  std::optional<int> FetchProductInfo(ProductCheck& c);
  std::optional<int> ReadProductFile(ProductCheck& c);
  std::optional<int> FetchProductPicture(ProductCheck& c);
  std::optional<int> FetchLensExtras(ProductCheck& c);
  std::optional<int> FetchDocument(ProductCheck& c);
  std::optional<int> FetchFirmware(ProductCheck& c);
  int CheckDock(bool flashDock);
  // Downloads a file that is not the product information file: any failure is logged.
  bool FetchRequired(int functionNumber, const std::string& url, const std::string& localPath, DownloadKind kind);
  bool Ensure(int functionNumber, const std::string& folder);
  int Decide(int compareType);

  AppState& state_;
  dock::DockDevice& dock_;
  SessionUi& ui_;
  std::string lensDatabase_;
  std::string programVersion_;
  std::string base_;
  int nothingCheckDelayMs_ = 2000;
};

}  // namespace cbx::update
