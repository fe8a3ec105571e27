/*
 * Runs one update check against the server base fixed at construction. Run picks the product or
 * dock worker, and each worker mirrors the files it needs under the LensDatabase folder, reads
 * them into the shared AppState and compares versions. A product check is a fixed sequence of
 * steps over one ProductCheck: each step fills that state and the current device record, or
 * returns the check's result, which ends the sequence. Downloads go through DownloadWithRetry,
 * which asks the user about transport errors, and failures are reported under the check's function
 * number before a result is returned.
 */
#include "update/UpdateCheck.h"

#include <filesystem>
#include <thread>

#include "app/EnsureFolder.h"
#include "app/Folders.h"
#include "app/Log.h"
#include "dock/DeviceIdentity.h"
#include "dock/IdentificationRules.h"
#include "dock/PollingPause.h"
#include "update/Download.h"
#include "update/ProductInfoReaders.h"
#include "update/UpdatePaths.h"
#include "update/VersionCompare.h"

namespace cbx::update {

namespace {

// Error numbers handed to ReportError together with the caller's function number.
constexpr int kErrServerUrl = 11;
constexpr int kErrCreateFolder = 9;
constexpr int kErrDownload = 10;
constexpr int kErrDataOutOfRange = 38;

// Product information files are read as lens (0), adapter (1) or flash (2).
constexpr int kReaderLens = 0, kReaderAdapter = 1, kReaderFlash = 2;

// A file larger than its kind may be is out of range; anything else failed to download.
void ReportDownloadFailure(int functionNumber, const HttpResult& result, const std::string& url) {
  ReportError(functionNumber, result.tooLarge ? kErrDataOutOfRange : kErrDownload, 0, url);
}

// An information file that is too large is no usable information; one that could not be
// fetched fails the check. Either is reported.
int InformationFailure(int functionNumber, const HttpResult& result, const std::string& url) {
  ReportDownloadFailure(functionNumber, result, url);
  return result.tooLarge ? kCheckNoInformation : kCheckFailed;
}

// Size recorded for a mirrored picture: 0 when the size cannot be read or does not fit in int32,
// so a missing file and one of 3 GiB both give 0.
std::int32_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > 0x7FFFFFFF) return 0;
  return static_cast<std::int32_t>(size);
}

}  // namespace

// base_ is worked out once here, so a later change of serverUrlOverride does not reach this
// checker.
UpdateChecker::UpdateChecker(AppState& state, dock::DockDevice& dock, SessionUi& ui, std::string lensDatabase,
                             std::string programVersion)
    : state_(state),
      dock_(dock),
      ui_(ui),
      lensDatabase_(std::move(lensDatabase)),
      programVersion_(std::move(programVersion)),
      base_(GetServerBaseUrl(state.config.serverUrlOverride)) {}

HttpResult UpdateChecker::DownloadWithRetry(const std::string& url, const std::string& localPath, DownloadKind kind,
                                            bool deviceKnown) {
  // Each pass sets downloadEnabled again, because giving up below clears it. After a transport
  // failure the user is asked, and any answer but kResultClosed downloads again, as long as the
  // device still answers a status request.
  while (true) {
    state_.session.downloadEnabled = true;
    const HttpResult result = GetToFile(base_, url, localPath, LimitsOf(kind));
    if (result.ok) return result;
    if (result.errorCode == 0) return result;  // the server answered: nothing to retry
    if (state_.config.emcTestEnabled) return result;  // unattended: no questions
    const int answer = ui_.AskMessage(kMessageRetryDownload);
    if (!dock_.RequestStatusExclusive(nullptr)) return result;  // the device went away meanwhile
    if (answer != kResultClosed) continue;
    // Closing the prompt gives up. A device already in the lens history gets one more message, and
    // acknowledging it hides the update-check window.
    if (deviceKnown && ui_.AskMessage(kMessageKnownDeviceOffline) == kResultAcknowledged) {
      ui_.HideUpdateCheckWindow();
    }
    state_.session.downloadEnabled = false;
    return result;
  }
}

// Unlike DownloadWithRetry, there is no prompt and no report, and only success comes back, so a
// missing file and a transport error look alike.
bool UpdateChecker::DownloadFile(const std::string& url, const std::string& localPath, DownloadKind kind) {
  state_.session.downloadEnabled = true;
  return GetToFile(base_, url, localPath, LimitsOf(kind)).ok;
}

// Mirrors updateInfo.ini from the program folder chosen by this program's version. True only when
// that file names a version newer than programVersion_; a folder that cannot be made, a failed
// download or an unreadable version gives false.
bool UpdateChecker::CheckProgramUpdate() {
  const std::string folder = LocalProgramFolder(lensDatabase_, programVersion_);
  if (!EnsureFolder(folder)) return false;
  const std::string local = JoinPath(folder, "updateInfo.ini");
  if (!DownloadFile(UrlJoin(ProgramFolderUrl(base_, programVersion_), "updateInfo.ini"), local,
                    DownloadKind::kInformation)) {
    return false;
  }
  const std::optional<std::string> version = ReadProgramVersionInfo(local);
  return version && IsProgramOlder(programVersion_, *version);
}

std::optional<UpdateChecker::ProductFolder> UpdateChecker::BuildProductFolderUrl(bool converterAware) {
  // A converter back from its restart is checked with the status poll running; the poll would
  // take these answers.
  const dock::PollingPause pause(dock_);
  const auto product = converterAware ? dock_.ReadProductCodeOnConverter() : dock_.ReadProductCode();
  if (!product) return std::nullopt;
  const auto path = dock_.ReadPathCode();
  if (!path) return std::nullopt;
  // p, m and l are kept beside the URL because the local mirror folders are built from the same
  // three codes.
  ProductFolder folder;
  folder.p = product->text;
  folder.m = product->mountText;
  folder.l = path->text;
  folder.url = ProductFolderUrl(base_, folder.p, folder.m, folder.l);
  return folder;
}

// Creates the folder if needed; a failure is reported as kErrCreateFolder with the folder path.
bool UpdateChecker::Ensure(int functionNumber, const std::string& folder) {
  if (EnsureFolder(folder)) return true;
  ReportError(functionNumber, kErrCreateFolder, 0, folder);
  return false;
}

bool UpdateChecker::FetchRequired(int functionNumber, const std::string& url, const std::string& localPath,
                                  DownloadKind kind) {
  // deviceKnown is whether the current device is in the lens history; it decides the extra offline
  // prompt when the user gives up.
  const HttpResult result = DownloadWithRetry(url, localPath, kind, state_.lensHistory.Contains(state_.currentDevice));
  if (result.ok) return true;
  ReportDownloadFailure(functionNumber, result, url);
  return false;
}

int UpdateChecker::Run(int checkKind) {
  switch (checkKind) {
    case kCheckLens:
    case kCheckAdapter:
    case kCheckFlash:
    case kCheckConverterLens:
      return CheckProduct(checkKind);
    case kCheckDock:
      return CheckDock(false);
    case kCheckFlashDock:
      return CheckDock(true);
    case kCheckNothing:
      // kCheckNothing only waits, 2000 ms unless a test shortens it, and then fails like an
      // unknown kind.
      std::this_thread::sleep_for(std::chrono::milliseconds(nothingCheckDelayMs_));
      return kCheckFailed;
    default:
      return kCheckFailed;
  }
}

// What one product check knows as it goes.
struct UpdateChecker::ProductCheck {
  int kind = kCheckLens;
  bool adapter = false;   // the mount converter's own files
  bool lensKind = false;  // a lens, on the dock or behind the converter
  int fnProduct = 0;      // the adapter reports its own files under the dock check's number
  // Which product information reader applies: kReaderLens, kReaderAdapter or kReaderFlash.
  int reader = 0;
  ProductFolder folder;
  // Local path of the mirrored information file; FetchProductInfo sets it and ReadProductFile
  // reads it.
  std::string productFile;
  FirmwareLocation firmware;
  // Set by FetchProductPicture; imageUrl ends with "/", so picture names are appended to it
  // directly.
  std::string imageFolder, imageUrl, imagePath;
};

int UpdateChecker::CheckProduct(int kind) {
  ProductCheck c;
  c.kind = kind;
  c.adapter = kind == kCheckAdapter;
  c.lensKind = kind == kCheckLens || kind == kCheckConverterLens;
  c.fnProduct = c.adapter ? kFnDockCheck : kFnLensCheck;
  // For example, kCheckConverterLens gives adapter false, lensKind true, the lens check number and
  // the lens reader; kCheckAdapter gives the dock check number and the adapter reader.
  c.reader = c.adapter ? kReaderAdapter : kind == kCheckFlash ? kReaderFlash : kReaderLens;
  // The order is required. ReadProductFile needs productFile, FetchLensExtras needs the image
  // folder and URL, and the document and firmware steps need the URLs and the path-checked
  // Fwversion that ReadProductFile provides.
  for (const auto step : {&UpdateChecker::FetchProductInfo, &UpdateChecker::ReadProductFile,
                          &UpdateChecker::FetchProductPicture, &UpdateChecker::FetchLensExtras,
                          &UpdateChecker::FetchDocument, &UpdateChecker::FetchFirmware}) {
    if (const std::optional<int> ended = (this->*step)(c)) return *ended;
  }
  // Compare type passed to IsNewerFirmware: 3 for the adapter, 7 for a converter lens, 0 for a
  // lens or a flash.
  const int compareType = c.adapter ? 3 : kind == kCheckConverterLens ? 7 : 0;
  return Decide(compareType);
}

// The product information file, mirrored, under the name of the device's version.
std::optional<int> UpdateChecker::FetchProductInfo(ProductCheck& c) {
  CLensUpdateInfoData& record = state_.currentDevice;
  // A second pass happens only once, when a flash's versioned file is missing and the generic file
  // is tried.
  while (true) {
    std::optional<ProductFolder> folder = BuildProductFolderUrl(c.adapter || c.kind == kCheckConverterLens);
    if (!folder) {
      ReportError(kFnLensCheck, kErrServerUrl);
      return kCheckFailed;
    }
    c.folder = std::move(*folder);
    const bool unreadable = c.adapter ? state_.dock.dockVersionUnreadable != 0 : state_.session.lensVersionUnreadable.load();
    // Without a readable version the generic updateInfo.ini is requested instead of
    // "<version>.ini"; the local copy keeps the same name.
    const std::string name = unreadable ? "updateInfo.ini" : GetVersionText(record) + ".ini";
    const std::string url = UrlJoin(c.folder.url, name);
    const std::string localFolder = LocalProductFolder(lensDatabase_, c.folder.p, c.folder.m, c.folder.l);
    if (!Ensure(c.fnProduct, localFolder)) return kCheckFailed;
    c.productFile = JoinPath(localFolder, name);
    const HttpResult fetched =
        DownloadWithRetry(url, c.productFile, DownloadKind::kInformation, state_.lensHistory.Contains(record));
    if (fetched.ok) break;
    // A file that is too large or a transport error ends here; only a server answer without the
    // file, with errorCode 0, reaches the flash fallback.
    if (fetched.tooLarge || fetched.errorCode != 0) return InformationFailure(c.fnProduct, fetched, url);
    // A flash that is still recovering may only be known by its generic file.
    if (c.kind == kCheckFlash && dock_.lastStatus() == dock::kStatusWorking && !state_.session.lensVersionUnreadable) {
      // This session flag stays set after the check: Decide later passes it in its VersionFlags,
      // and it also stops a third pass.
      state_.session.lensVersionUnreadable = true;
      continue;
    }
    return kCheckNoInformation;
  }
  // Set only after a successful download.
  record.productInfoPath = c.productFile;
  return std::nullopt;
}

std::optional<int> UpdateChecker::ReadProductFile(ProductCheck& c) {
  CLensUpdateInfoData& record = state_.currentDevice;
  c.firmware = ReadProductInfo(c.reader, c.productFile, c.folder.url, record, state_.session.converterAttached);
  // ReadProductInfo fills the record from the file and returns where the firmware and document lie
  // on the server.
  if (!c.firmware.valid) return kCheckNoInformation;
  if (c.adapter) {
    // The adapter's file must also read as a valid dock configuration; the dock history then takes
    // the dock's current values.
    if (!ReadDockConfig(state_.dock, c.productFile, c.folder.url).valid) return kCheckNoInformation;
    state_.dockHistory.UpdateDockHistory(state_.dock.dockRawVersion, state_.dock.dockId, state_.dock.dockMountName,
                                         state_.dock.dockDisplayVer);
  }
  // Server values that become local folder and file names must stay inside the mirror.
  for (const std::string* value : {&record.Fwversion, &c.firmware.fwFileName}) {
    if (!IsSafePathSegment(*value)) {
      ReportError(c.fnProduct, kErrDataOutOfRange, 0, *value);
      return kCheckNoInformation;
    }
  }
  return std::nullopt;
}

// The picture of the product: of the lens, flash, converter or teleconverter.
std::optional<int> UpdateChecker::FetchProductPicture(ProductCheck& c) {
  // The image folder depends only on the product code, so all mounts and lenses of one product
  // share it. The message folder is created for lens kinds even when their extras are skipped
  // later.
  c.imageFolder = LocalImageFolder(lensDatabase_, c.folder.p);
  if (!Ensure(kFnLensCheck, c.imageFolder)) return kCheckFailed;
  if (c.lensKind && !Ensure(kFnLensCheck, LocalMessageFolder(lensDatabase_, c.folder.p))) return kCheckFailed;
  // The first match wins: flash, then adapter, then a converter lens with a converter attached,
  // then a product code starting with 'C'. For example, a lens with product code "C12" gets
  // CinelensImage.png.
  std::string imageName = "lensImage.png";
  if (c.kind == kCheckFlash) {
    imageName = "FlashImage.png";
  } else if (c.adapter) {
    imageName = "AdapterImage.png";
  } else if (c.kind == kCheckConverterLens && state_.session.converterAttached) {
    const std::uint16_t dockProduct = dock_.productCode();
    imageName = (dockProduct == 0x825 || dockProduct == 0x826) ? "TeleConverterImage.png" : "AdapterImage.png";
  } else if (!c.folder.p.empty() && c.folder.p.front() == 'C') {
    imageName = "CinelensImage.png";
  }
  c.imageUrl = ImageFolderUrl(base_, c.folder.p);
  c.imagePath = JoinPath(c.imageFolder, imageName);
  // The product picture is required, so any failure makes the whole check fail.
  if (!FetchRequired(kFnLensCheck, c.imageUrl + imageName, c.imagePath, DownloadKind::kPicture)) return kCheckFailed;
  return std::nullopt;
}

// Focus-position pictures and the custom-mode message texts of a lens.
std::optional<int> UpdateChecker::FetchLensExtras(ProductCheck& c) {
  CLensUpdateInfoData& record = state_.currentDevice;
  // A picture this check does not download is taken from the history below: it must be on
  // the disk before its size is read.
  WriteStoredPictures(record);
  if (c.lensKind) {
    const bool converterSet = c.kind == kCheckConverterLens && state_.session.converterAttached;
    const bool ml = dock::IsMlMount(record.mountCode, converterSet);
    const bool noExtras = c.folder.p.empty() || c.folder.p.front() == 'C';
    // Extras are skipped for an empty product code, one starting with 'C', or a converter lens on
    // an ML mount. In those cases the paths below still point at the image folder, and their sizes
    // are 0 for missing files.
    const bool skipExtras = noExtras || (c.kind == kCheckConverterLens && ml);
    const std::string fcPath = JoinPath(c.imageFolder, "focusPosition_FC.png");
    const std::string flPath = JoinPath(c.imageFolder, "focusPosition_FL.png");
    if (!skipExtras) {
      // Tolerant case, a lens on an ML mount: FC is not downloaded at all, a failed FL download is
      // accepted, and the message file may fail when CustomSW is 0.
      const bool tolerant = c.kind == kCheckLens && ml;
      const bool known = state_.lensHistory.Contains(record);
      // FC is skipped in exactly the tolerant case, so that path keeps whatever file is already
      // there, such as one WriteStoredPictures just wrote.
      if (!(c.kind == kCheckLens && ml) &&
          !FetchRequired(kFnLensCheck, c.imageUrl + "focusPosition_FC.png", fcPath, DownloadKind::kPicture)) {
        return kCheckFailed;
      }
      const HttpResult fl = DownloadWithRetry(c.imageUrl + "focusPosition_FL.png", flPath, DownloadKind::kPicture, known);
      if (!fl.ok && !tolerant) {
        ReportDownloadFailure(kFnLensCheck, fl, c.imageUrl + "focusPosition_FL.png");
        return kCheckFailed;
      }
      const std::string messageUrl = MessageFileUrl(base_, c.folder.p, state_.config.uiLanguage);
      const std::string messagePath =
          JoinPath(LocalMessageFolder(lensDatabase_, c.folder.p), MessageFileName(state_.config.uiLanguage));
      const bool messageTolerated = c.kind == kCheckLens && ml && record.CustomSW == 0;
      const HttpResult message = DownloadWithRetry(messageUrl, messagePath, DownloadKind::kInformation, known);
      // A too-large message file ends the check even when a failure would be tolerated, and
      // InformationFailure then returns kCheckNoInformation; a non-tolerated fetch failure gives
      // kCheckFailed.
      if (message.tooLarge || (!message.ok && !messageTolerated)) {
        return InformationFailure(kFnLensCheck, message, messageUrl);
      }
      // Set, and the file read, even after a tolerated failure of its download.
      record.messageInfoPath = messagePath;
      ReadMessageConfig(record, messagePath);
    }
    record.focusFcImagePath = fcPath;
    record.focusFcImageSize = FileSize(fcPath);
    record.focusFlImagePath = flPath;
    record.focusFlImageSize = FileSize(flPath);
  }
  record.lensImagePath = c.imagePath;
  record.lensImageSize = FileSize(c.imagePath);
  // Every picture of the record is now in its file.
  record.storedPictures = {};
  return std::nullopt;
}

// The release note in the user's language.
std::optional<int> UpdateChecker::FetchDocument(ProductCheck& c) {
  CLensUpdateInfoData& record = state_.currentDevice;
  const std::string docFolder =
      LocalDocumentFolder(lensDatabase_, c.folder.p, c.folder.m, c.folder.l, record.Fwversion);
  if (!Ensure(kFnLensCheck, docFolder)) return kCheckFailed;
  const std::string docName = DocumentFileName(state_.config.uiLanguage);
  const std::string docPath = JoinPath(docFolder, docName);
  // A release note that cannot be fetched fails the whole check, reported under the lens check
  // number even for an adapter.
  if (!FetchRequired(kFnLensCheck, UrlJoin(c.firmware.docFolderUrl, docName), docPath, DownloadKind::kDocument)) {
    return kCheckFailed;
  }
  record.docLocalPath = docPath;
  return std::nullopt;
}

// The firmware, in the folder of its version.
std::optional<int> UpdateChecker::FetchFirmware(ProductCheck& c) {
  CLensUpdateInfoData& record = state_.currentDevice;
  const std::string fwFolder =
      LocalFirmwareFolder(lensDatabase_, c.folder.p, c.folder.m, c.folder.l, record.Fwversion);
  // Unlike the document, failures here are reported under fnProduct, which is the dock check
  // number for the adapter.
  if (!Ensure(c.fnProduct, fwFolder)) return kCheckFailed;
  const std::string fwPath = JoinPath(fwFolder, c.firmware.fwFileName);
  if (!FetchRequired(c.fnProduct, UrlJoin(c.firmware.fwFolderUrl, c.firmware.fwFileName), fwPath, DownloadKind::kFirmware)) {
    return kCheckFailed;
  }
  record.fwLocalPath = fwPath;
  // The adapter's firmware is also kept as the dock's firmware path.
  if (c.adapter) state_.dock.dockFwLocalPath = fwPath;
  return std::nullopt;
}

int UpdateChecker::Decide(int compareType) {
  CLensUpdateInfoData& record = state_.currentDevice;
  const VersionFlags flags{state_.session.lensVersionUnreadable.load(), state_.dock.dockVersionUnreadable != 0};
  const CompareResult compared =
      IsNewerFirmware(record.rawVersion, record.Fwversion, record.IsExtendedFormat(), compareType, record.mountCode, flags);
  // The order decides the result. For example, firmware that needs a newer program returns
  // kCheckProgramTooOld even when the device's firmware is already the newest.
  if (!compared.comparable) return kCheckNoInformation;
  // Stored on the record as 1 or 0 so it can be read later.
  record.programVersionOk = IsProgramVersionSufficient(programVersion_, record.FirmupMinCBXVer) ? 1 : 0;
  if (!record.programVersionOk) return kCheckProgramTooOld;
  if (!record.FwupOk) return kCheckNotPermitted;
  // The dock version check applies to every product kind, flash included.
  if (!IsDockVersionSufficient(state_.dock.dockRawVersion, record.DockVersion,
                               state_.dock.IsExtendedFormat())) {
    return kCheckDockTooOld;
  }
  return compared.newer ? kCheckNewer : kCheckNewest;
}

int UpdateChecker::CheckDock(bool flashDock) {
  DockUpdateInfo& dock = state_.dock;
  const bool extended = dock.IsExtendedFormat();
  const std::string folderUrl = DockFolderUrl(base_, flashDock, dock.dockId);
  // The server name follows the dock version (first four characters in the extended format), but
  // the local copy is always updateInfo.ini, so every version's file lands on one mirror path.
  const std::string name =
      dock.dockVersionUnreadable ? "updateInfo.ini" : DockVersionText(dock.dockRawVersion, extended) + ".ini";
  const std::string url = UrlJoin(folderUrl, name);
  const std::string localFolder = LocalDockFolder(lensDatabase_, flashDock, dock.dockId);
  if (!Ensure(kFnDockCheck, localFolder)) return kCheckFailed;
  const std::string localFile = JoinPath(localFolder, "updateInfo.ini");
  const HttpResult fetched = DownloadWithRetry(url, localFile, DownloadKind::kInformation,
                                               state_.lensHistory.Contains(state_.currentDevice));
  if (!fetched.ok) {
    // A server answer without the file means no information and is not reported.
    if (!fetched.tooLarge && fetched.errorCode == 0) return kCheckNoInformation;
    return InformationFailure(kFnDockCheck, fetched, url);
  }

  FirmwareLocation firmware = flashDock ? ReadDockFConfig(dock, localFile, folderUrl, programVersion_)
                                        : ReadDockConfig(dock, localFile, folderUrl);
  if (!firmware.valid) return kCheckNoInformation;
  // The dock history takes the values read from the file before its names are checked below.
  state_.dockHistory.UpdateDockHistory(dock.dockRawVersion, dock.dockId, dock.dockMountName, dock.dockDisplayVer);
  for (const std::string* value : {&dock.dockFwversion, &firmware.fwFileName}) {
    if (!IsSafePathSegment(*value)) {
      ReportError(kFnDockCheck, kErrDataOutOfRange, 0, *value);
      return kCheckNoInformation;
    }
  }

  const std::string fwFolder = LocalDockFirmwareFolder(lensDatabase_, flashDock, dock.dockId, dock.dockFwversion);
  if (!Ensure(kFnDockCheck, fwFolder)) return kCheckFailed;
  const std::string fwPath = JoinPath(fwFolder, firmware.fwFileName);
  if (!FetchRequired(kFnDockCheck, UrlJoin(firmware.fwFolderUrl, firmware.fwFileName), fwPath,
                     DownloadKind::kDockFirmware)) {
    return kCheckFailed;
  }
  dock.dockFwLocalPath = fwPath;

  const VersionFlags flags{state_.session.lensVersionUnreadable.load(), dock.dockVersionUnreadable != 0};
  const CompareResult compared =
      IsNewerFirmware(dock.dockRawVersion, dock.dockFwversion, extended, 1, state_.dockMountCode, flags);
  if (!compared.comparable) return kCheckNoInformation;
  // Only the flash dock checks the program version and permission; no dock check returns
  // kCheckDockTooOld.
  if (flashDock) {
    dock.dockProgramVersionOk = IsProgramVersionSufficient(programVersion_, dock.dockFirmupMinCBXVer) ? 1 : 0;
    if (!dock.dockProgramVersionOk) return kCheckProgramTooOld;
    if (!dock.dockFwupOk) return kCheckNotPermitted;
  }
  return compared.newer ? kCheckNewer : kCheckNewest;
}

}  // namespace cbx::update
