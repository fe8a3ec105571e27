// The attached-device sequence: identify what sits on the USB device (a lens, a lens behind
// a mount converter, a flash, or the converter itself), merge what the history knows, check
// the server, offer newer firmware, keep the lens settings across the update and check
// again; then what the status handler does with the outcome.
#include <algorithm>
#include <array>
#include <string>

#include "app/Log.h"
#include "app/MessageKinds.h"
#include "dock/IdentificationRules.h"
#include "lens/CustomisationRules.h"
#include "session/SessionController.h"
#include "update/VersionCompare.h"

namespace cbx::session {

namespace {

// The lens variant reads its category from the product code: "C…" is a cine lens.
constexpr int kCategoryFromProductCode = -1;

// The sequence's own results beside the check's.
constexpr int kDeclined = -1;
constexpr int kFlashBusy = 8;

// What differs between the four variants.
struct Variant {
  bool converterReads;       // product code through the converter, version with its mount code
  int category;              // a device category, or kCategoryFromProductCode
  bool versionUnreadableTest;
  int homeScreen;
  int waitKind, checkKind;
  int unreadableQuestion;    // the 0xCC question (the converter: unreadable version)
  int offerKind, precautionKind;
  int noInformationText;
  int checkFailureKind;
  int dockTooOldKind;        // kNoMessage: R 3 goes to the tail
  int programTooOldKind, programTooOldSecondKind;
  int newestKind;
  bool transferMethodWhateverResult;
  int doneText;
  int blockedKind;
};

constexpr Variant kLensVariant{
    .converterReads = false, .category = kCategoryFromProductCode, .versionUnreadableTest = true,
    .homeScreen = lens::kScreenLensHome, .waitKind = kMessageCheckingLens, .checkKind = update::kCheckLens,
    .unreadableQuestion = kMessageLensIncomplete, .offerKind = kMessageOfferLensUpdate,
    .precautionKind = kMessageLensPrecautions, .noInformationText = kTextLensNoInformation,
    .checkFailureKind = kMessageLensNoUpdateInformation, .dockTooOldKind = kMessageDockTooOld,
    .programTooOldKind = kMessageLensNeedsNewerProgram, .programTooOldSecondKind = kMessageCustomiseNeedsLensUpdate,
    .newestKind = kMessageLensUpToDate, .transferMethodWhateverResult = false, .doneText = kTextLensUpdated,
    .blockedKind = kMessageLensUpdateFailed};
constexpr Variant kFlashVariant{
    .converterReads = false, .category = update::kCategoryFlash, .versionUnreadableTest = false,
    .homeScreen = lens::kScreenFlashHome, .waitKind = kMessageFlashChecking, .checkKind = update::kCheckFlash,
    .unreadableQuestion = kMessageFlashIncomplete, .offerKind = kMessageFlashOffer,
    .precautionKind = kMessageFlashPrecautions, .noInformationText = kTextFlashNoInformation,
    .checkFailureKind = kMessageFlashNoUpdateInformation, .dockTooOldKind = kMessageFlashUsbFirmwareFirst,
    .programTooOldKind = kMessageFlashNeedsNewerProgram, .programTooOldSecondKind = kNoMessage,
    .newestKind = kMessageFlashUpToDate, .transferMethodWhateverResult = false, .doneText = kTextFlashUpdated,
    .blockedKind = kMessageFlashUpdateFailed};
constexpr Variant kConverterLensVariant{
    .converterReads = true, .category = update::kCategoryConverter, .versionUnreadableTest = true,
    .homeScreen = lens::kScreenMountHome, .waitKind = kMessageConverterChecking,
    .checkKind = update::kCheckConverterLens, .unreadableQuestion = kMessageConverterIncomplete,
    .offerKind = kMessageConverterOffer, .precautionKind = kMessageLensPrecautions,
    .noInformationText = kTextConverterNoInformation, .checkFailureKind = kMessageConverterNoUpdateInformation,
    .dockTooOldKind = kMessageDockTooOld, .programTooOldKind = kMessageLensNeedsNewerProgram,
    .programTooOldSecondKind = kMessageCustomiseNeedsLensUpdate, .newestKind = kMessageConverterUpToDate,
    .transferMethodWhateverResult = false, .doneText = kTextConverterUpdated,
    .blockedKind = kMessageConverterFailed};
constexpr Variant kConverterVariant{
    .converterReads = true, .category = update::kCategoryConverter, .versionUnreadableTest = false,
    .homeScreen = lens::kScreenMountHome, .waitKind = kMessageConverterChecking, .checkKind = update::kCheckAdapter,
    .unreadableQuestion = kMessageConverterIncomplete, .offerKind = kMessageConverterOffer,
    .precautionKind = kMessageConverterPrecautions, .noInformationText = kTextConverterNoInformation,
    .checkFailureKind = kMessageConverterNoUpdateInformation, .dockTooOldKind = kNoMessage,
    .programTooOldKind = kMessageConverterNeedsNewerProgram, .programTooOldSecondKind = kNoMessage,
    .newestKind = kMessageConverterUpToDate, .transferMethodWhateverResult = true, .doneText = kTextConverterUpdated,
    .blockedKind = kMessageConverterFailed};

const Variant& VariantOf(LensVariant v) {
  switch (v) {
    case LensVariant::kFlash: return kFlashVariant;
    case LensVariant::kConverterLens: return kConverterLensVariant;
    case LensVariant::kConverter: return kConverterVariant;
    default: return kLensVariant;
  }
}

}  // namespace

SessionController::Probe SessionController::ProbeDevice() {
  int status = dock::kStatusNoAnswer;
  if (!s_.dock.RequestStatusExclusive(&status)) return Probe{false, status};
  return Probe{true, status};
}

void SessionController::ShowCurrentDevice(int homeScreen) {
  s_.state.shownDevice = s_.state.currentDevice;
  s_.ui.SetDeviceTitle(s_.state.currentDevice.productName, true);
  MarkConnectedDevice();
  if (!NoCurrentDevice()) s_.ui.ShowScreen(homeScreen);
}

void SessionController::StartLensFWUpdateSequence(LensVariant variant, bool automatic, LensOutcome& out) {
  aboutUsbDevice_ = variant == LensVariant::kConverter;
  RunLensSteps(variant, automatic, out);
  if (variant == LensVariant::kConverter) s_.state.session.sequenceBusy = false;
  SetSequenceActive(false);
  if (onLensOutcome) onLensOutcome(variant, out);
}

// What one run of the attached-device sequence knows as it goes.
struct SessionController::LensRun {
  LensRun(const Variant& variant, bool isAutomatic, LensOutcome& outcome, update::CLensUpdateInfoData& record)
      : v(variant), automatic(isAutomatic), out(outcome), device(record) {}
  const Variant& v;
  bool automatic;
  LensOutcome& out;
  update::CLensUpdateInfoData& device;
  bool flash = false, converter = false;
  bool wasCC = false;       // the device was in the recovery state (0xCC)
  bool answeredNo = false;  // the recovery question was answered "no"
  bool updated = false;
  bool inHistory = false;
  bool protect = false, protectReset = false;  // the settings kept across an update, or reset
  int result = update::kCheckFailed;
  Probe probe;
};

bool SessionController::Gone(const Probe& probe) {
  return !probe.answered || probe.status == dock::kStatusNotFinished || probe.status == dock::kStatusNoAnswer;
}

void SessionController::RunLensSteps(LensVariant variant, bool automatic, LensOutcome& out) {
  AppState& st = s_.state;
  st.session.sequenceActive = true;
  out = LensOutcome{};
  st.session.lensVersionUnreadable = false;
  s_.dock.StopPolling();
  LensRun r(VariantOf(variant), automatic, out, st.currentDevice);
  r.flash = variant == LensVariant::kFlash;
  r.converter = variant == LensVariant::kConverter;

  if (!IdentifyAttached(r)) return;
  MergeWithHistory(r);
  if (!CheckServer(r) || !AskAboutRecovery(r)) return;
  // A new device is shown once the server knew it; a flash that went busy is not.
  if (!r.inHistory && r.result != update::kCheckFailed && r.result != update::kCheckNoInformation &&
      r.result != kFlashBusy) {
    ShowCurrentDevice(r.v.homeScreen);
  }
  r.protectReset = r.device.AfCsProtectReset != 0;
  r.protect = r.device.AfCsProtect != 0 && (!r.wasCC || r.protectReset);
  const LensNext next = FollowCheckResult(r);
  if (next == LensNext::kStop) return;
  FinishLensRun(r, next);
}

void SessionController::LoseLensRun(LensRun& r) {
  r.out.showDoneNotice = false;
  r.out.sequenceOk = false;
  r.out.deviceFailed = true;
  ReportError(kFnLensSequence, kErrLensInfo);
  if (!r.probe.answered) {
    // Nothing else notices a USB device that stopped answering here; forget it now.
    DeviceLost();
  } else {
    s_.dock.StartPolling();
  }
}

bool SessionController::StillThere(LensRun& r) {
  r.probe = ProbeDevice();
  if (!Gone(r.probe)) return true;
  LoseLensRun(r);
  return false;
}

bool SessionController::StillAnswering(LensRun& r) {
  r.probe = ProbeDevice();
  if (r.probe.answered) return true;
  LoseLensRun(r);
  return false;
}

// Product code, serial number and version of what is attached; whether it is in recovery.
bool SessionController::IdentifyAttached(LensRun& r) {
  AttachedReading reading;
  if (const int failure = ReadAttached(s_.dock, r.v.converterReads, reading); failure != 0) {
    ReportError(kFnLensSequence, failure);
    r.out.sequenceOk = false;
    r.out.deviceFailed = true;
    FinalProbe();
    return false;
  }
  update::CLensUpdateInfoData& device = r.device;
  device.serialNumber = reading.serial;
  device.productCodeText = reading.productCode;
  device.formatMarker = reading.formatByte;
  device.rawVersion = reading.versionText;
  device.mountCode = reading.mountCode;
  device.deviceCategory =
      r.v.category != kCategoryFromProductCode ? r.v.category : update::LensCategoryOf(reading.productCode);
  const bool cine = r.v.category == kCategoryFromProductCode && device.deviceCategory == update::kCategoryCineLens;
  if (cine) r.out.customAllowed = false;
  if (!r.converter && s_.dock.lastStatus() == dock::kStatusWorking) {
    r.wasCC = true;
    if (r.v.versionUnreadableTest && device.rawVersion == update::GetVersionMask(device)) {
      s_.state.session.lensVersionUnreadable = true;
    }
  }
  return true;
}

// A device the history knows is shown from its record at once, with the version it reports.
void SessionController::MergeWithHistory(LensRun& r) {
  update::CLensUpdateInfoData known;
  r.inHistory = s_.state.lensHistory.Find(r.device, known);
  if (!r.inHistory) return;
  known.rawVersion = r.device.rawVersion;
  r.device = known;
  ShowCurrentDevice(r.v.homeScreen);
}

// The server's answer, and the way the firmware would go across.
bool SessionController::CheckServer(LensRun& r) {
  update::CLensUpdateInfoData& device = r.device;
  r.result = RunCheck(r.v.checkKind, r.v.waitKind);
  device.noUpdateInfo = r.result == update::kCheckNoInformation ? 1 : 0;
  if (!r.flash && (r.result != update::kCheckNoInformation || r.v.transferMethodWhateverResult)) {
    device.transferMethod = 0;
    // Only the ml-mount family takes firmware in sectors or 256-byte blocks.
    if (dock::IsMlMount(device.mountCode, r.v.converterReads)) {
      if (device.FirmupTransCtrl == 1 && (s_.state.dockCapability & 0x02) != 0) device.transferMethod = 1;
      if (device.FirmupTransCtrl == 2 && (s_.state.dockCapability & 0x04) != 0) device.transferMethod = 2;
    }
  }
  r.probe = ProbeDevice();
  if (r.flash && r.probe.answered && r.probe.status == dock::kStatusBusy) {
    r.result = kFlashBusy;
    return true;
  }
  if (!Gone(r.probe)) return true;
  LoseLensRun(r);
  return false;
}

// A device in recovery (or a converter with an unreadable version) is asked about first.
bool SessionController::AskAboutRecovery(LensRun& r) {
  const bool ask = r.converter ? s_.state.dock.dockVersionUnreadable != 0 : r.wasCC;
  if (!ask || r.result == update::kCheckNoInformation || r.result == update::kCheckProgramTooOld ||
      r.result == update::kCheckNotPermitted) {
    return true;
  }
  if (r.result != update::kCheckNewer && r.result != update::kCheckNewest) {
    r.out.customAllowed = false;
    ReportError(kFnLensSequence, kErrUpdateErrLens);
    return true;
  }
  const int answer = r.converter ? AskQuietly(r.v.unreadableQuestion) : AskWithPolling(r.v.unreadableQuestion);
  if (!r.converter && !StillThere(r)) return false;
  if (answer == kResultYes) {
    r.result = update::kCheckNewer;
  } else if (answer == kResultNo) {
    r.answeredNo = true;
    if (!r.converter) {
      r.result = kDeclined;
      r.out.customAllowed = false;
    }
  }
  return true;
}

SessionController::LensNext SessionController::FollowCheckResult(LensRun& r) {
  switch (r.result) {
    case update::kCheckNewer: {
      const LensNext next = OfferUpdate(r);
      if (next == LensNext::kStop) return next;
      if (r.device.MustFwUp && !r.updated) r.out.customAllowed = false;
      if (r.wasCC && !r.updated) r.out.customAllowed = false;
      return next;
    }
    case update::kCheckNewest:
    case update::kCheckNotPermitted:
      if (!r.automatic) AskWithPolling(r.v.newestKind, update::GetDisplayVersion(r.device));
      return LensNext::kCommonEnd;
    case update::kCheckDockTooOld:
      if (r.v.dockTooOldKind == kNoMessage) return LensNext::kTail;
      AskWithPolling(r.v.dockTooOldKind);
      r.out.customAllowed = false;
      return LensNext::kCommonEnd;
    case update::kCheckFailed: return CheckFailed(r);
    case update::kCheckNoInformation:
      AskWithPolling(kMessageInformation, Text(r.v.noInformationText));
      return StillAnswering(r) ? LensNext::kTail : LensNext::kStop;
    case update::kCheckProgramTooOld: return ProgramTooOld(r);
    case kFlashBusy:
      // The flash went busy right after its check: nothing may be written to it now.
      r.out.flashUpdateAllowed = false;
      r.out.sequenceOk = false;
      r.out.customAllowed = false;
      ReportError(kFnLensSequence, kErrLensInfo);
      return LensNext::kTail;
    default: return LensNext::kTail;
  }
}

// Newer firmware: offered, with its precautions, until the user goes ahead or declines.
SessionController::LensNext SessionController::OfferUpdate(LensRun& r) {
  bool accepted = false;
  if (!UpdateAccepted(r, accepted)) return LensNext::kStop;
  if (!accepted) return LensNext::kCommonEnd;
  if (r.converter) {
    if (firmware::ConverterFWUpdate(s_.updater)) {
      s_.state.session.lensVersionUnreadable = false;
      r.out.showDoneNotice = true;
      r.updated = true;
    } else {
      r.out.sequenceOk = false;
      r.out.showBlockedMessage = true;
    }
    return LensNext::kCommonEnd;
  }
  return InstallUpdate(r);
}

// False when the device went while a question was open. A removal ends the question with
// its Cancel code: the probe comes first, so that the loss is reported rather than taken
// for a "no".
bool SessionController::UpdateAccepted(LensRun& r, bool& accepted) {
  while (true) {
    const int offer = AskWithPolling(r.v.offerKind);
    if (!StillThere(r)) return false;
    if (offer != kResultYes) return true;
    const int precaution = AskWithPolling(r.v.precautionKind);
    if (!StillThere(r)) return false;
    if (precaution == kResultGoBack) continue;
    accepted = precaution == kResultContinue;
    return true;
  }
}

// The transfer, with the lens's settings read first when they must survive it.
SessionController::LensNext SessionController::InstallUpdate(LensRun& r) {
  if (r.automatic && r.protect && !r.protectReset) {
    s_.model.SetLensInfo(r.device);
    bool failed = false;
    if (!s_.settings.BothDataRead(failed, true)) return LensNext::kCommonEnd;
    r.out.settingsRead = true;
  }
  bool transferred = false;
  if (r.flash) {
    bool notBusy = true;
    transferred = firmware::FlashFWUpdate(s_.updater, notBusy);
    r.out.flashUpdateAllowed = notBusy;
  } else {
    transferred = firmware::LensFWUpdate(s_.updater);
  }
  if (!transferred) {
    r.out.sequenceOk = false;
    r.out.showBlockedMessage = true;
    return LensNext::kCommonEnd;
  }
  s_.state.session.lensVersionUnreadable = false;
  if (r.wasCC) s_.dock.SetLastStatus(dock::kStatusDone);
  return RecheckAfterUpdate(r);
}

// The new version read back and checked again; then the settings are given back.
SessionController::LensNext SessionController::RecheckAfterUpdate(LensRun& r) {
  update::CLensUpdateInfoData& device = r.device;
  const int mount = r.v.converterReads ? device.mountCode : dock::kMountCodeUnidentified;
  const auto newVersion = s_.dock.ReadFirmwareVersion(mount);
  if (!newVersion) {
    ReportError(kFnLensSequence, kErrFirmwareVersion);
    r.out.sequenceOk = false;
    r.out.deviceFailed = true;
    FinalProbe();
    return LensNext::kStop;
  }
  device.rawVersion = newVersion->text;
  const int recheck = RunCheck(r.v.checkKind, r.v.waitKind);
  device.noUpdateInfo = recheck == update::kCheckNoInformation ? 1 : 0;
  if (!StillThere(r)) return LensNext::kStop;
  if (recheck == update::kCheckNoInformation) {
    AskWithPolling(kMessageInformation, Text(r.v.noInformationText));
    return StillAnswering(r) ? LensNext::kCommonEnd : LensNext::kStop;
  }
  if (recheck == update::kCheckFailed) {
    ReportError(kFnLensSequence, kErrCheckLensUpdate);
    if (!s_.state.config.emcTestEnabled) s_.ui.AskMessage(r.v.checkFailureKind);
    r.out.sequenceOk = false;
    ReportError(kFnLensSequence, kErrLensInfo);
    r.out.forgetDevice = true;
    return LensNext::kCommonEnd;
  }
  KeepSettingsAcrossUpdate(r);
  if (recheck == update::kCheckDockTooOld) r.out.customAllowed = false;
  return LensNext::kCommonEnd;
}

void SessionController::KeepSettingsAcrossUpdate(LensRun& r) {
  if (!r.protect) {
    r.out.showDoneNotice = true;
    r.updated = true;
    return;
  }
  s_.model.SetLensInfo(r.device);
  bool failed = false;
  const bool restored =
      r.protectReset ? s_.settings.ResetCustomData(failed, true) : s_.settings.RestoreCustomData(failed);
  if (restored) {
    r.out.showDoneNotice = true;
    r.out.settingsRead = true;
    r.updated = true;
  } else {
    r.out.sequenceOk = false;
    r.out.showBlockedMessage = true;
    r.out.blockedBySettings = true;
  }
}

// The server could not be asked: a known lens goes on from its record, a new one ends here.
SessionController::LensNext SessionController::CheckFailed(LensRun& r) {
  AppState& st = s_.state;
  update::CLensUpdateInfoData& device = r.device;
  ReportError(kFnLensSequence, kErrCheckLensUpdate);
  if (!r.inHistory) {
    if (!st.config.emcTestEnabled) s_.ui.AskMessage(r.v.checkFailureKind);
    r.out.sequenceOk = false;
    ReportError(kFnLensSequence, kErrLensInfo);
    return LensNext::kTail;
  }
  const std::string fresh = device.rawVersion;
  st.lensHistory.Find(device, device);
  device.rawVersion = fresh;
  if (device.MustFwUp && update::IsNewerFirmware(update::GetVersionText(device), device.Fwversion,
                                                 device.IsExtendedFormat(), 0, device.mountCode, {})
                             .newer) {
    r.out.customAllowed = false;
  }
  // A known lens is shown from its record; a user who asked for the check hears it failed.
  if (!r.automatic && !st.config.emcTestEnabled) s_.ui.AskMessage(r.v.checkFailureKind);
  return LensNext::kCommonEnd;
}

// The firmware needs a newer program: the user may open its web page (asked twice when the
// update is mandatory).
SessionController::LensNext SessionController::ProgramTooOld(LensRun& r) {
  bool yes = AskWithPolling(r.v.programTooOldKind) == kResultYes;
  if (!StillThere(r)) return LensNext::kStop;
  if (r.device.MustFwUp && !yes && r.v.programTooOldSecondKind != kNoMessage) {
    yes = AskWithPolling(r.v.programTooOldSecondKind) == kResultYes;
    if (!StillThere(r)) return LensNext::kStop;
  }
  if (yes) s_.ui.OpenProgramWebPage();
  if (r.device.MustFwUp) r.out.customAllowed = false;
  return LensNext::kCommonEnd;
}

// The device is shown as it now is; then the device is watched again, or handled as lost.
void SessionController::FinishLensRun(LensRun& r, LensNext next) {
  if (next == LensNext::kTail && r.answeredNo) next = LensNext::kCommonEnd;
  if (next == LensNext::kCommonEnd) {
    s_.state.shownDevice = r.device;
    s_.ui.SetDeviceTitle(r.device.productName, true);
    MarkConnectedDevice();
  }
  if (!r.converter) {
    FinalProbe();
    return;
  }
  const bool answered = s_.dock.RequestStatusExclusive();
  if (!answered) {
    r.updated ? ConverterLost() : DeviceLost();
  } else if (r.updated) {
    ConverterLost();
  } else {
    s_.dock.StartPolling();
  }
}

void SessionController::HandleAutomaticOutcome(LensVariant variant, const LensOutcome& o) {
  const Variant& v = VariantOf(variant);
  const bool flash = variant == LensVariant::kFlash;
  AppState& st = s_.state;
  if (o.sequenceOk) {
    if (o.showDoneNotice) AskPublished(kMessageInformation, Text(v.doneText));
    // Pulled as the run ended: the loss already showed the start screen, and a device that is
    // gone has nothing to update or customise.
    if (NoCurrentDevice()) return;
    bool readFailed = false;
    if (st.currentDevice.noUpdateInfo) {
      ResetToHome();
    } else if (!flash && !o.settingsRead) {
      s_.model.SetLensInfo(st.currentDevice);
      s_.settings.BothDataRead(readFailed, false);
    }
    if (flash) {
      st.currentDevice.controllerValue = o.flashUpdateAllowed ? 1 : 0;
      if (o.flashUpdateAllowed) s_.ui.HomeMessage(UM_FLASH_HOME, true, o.customAllowed);
    } else {
      s_.ui.HomeMessage(st.session.converterAttached ? UM_MOUNT_HOME : UM_LENS_HOME, true, o.customAllowed);
    }
    if (readFailed) AskWaitPublished(kMessageReadSettingsFailed);
    return;
  }
  if (ShowFailureMessage(variant, o)) return;
  if (o.forgetDevice) {
    ForgetDevice();
  } else {
    ResetToHome();
  }
}

bool SessionController::ShowFailureMessage(LensVariant variant, const LensOutcome& o) {
  if (variant == LensVariant::kFlash && !o.flashUpdateAllowed) {
    AskPublished(kMessageFlashBusy);
    s_.state.currentDevice.controllerValue = 0;
    return true;
  }
  if (!o.showBlockedMessage) return false;
  if (o.blockedBySettings) {
    AskWaitPublished(kMessageInformation, Text(kTextSettingsNotWritten));
  } else {
    AskWaitPublished(VariantOf(variant).blockedKind);
  }
  return true;
}

SessionController::HomeRefresh SessionController::OnHomeUpdateButton(int homeScreen) {
  AppState& st = s_.state;
  constexpr int kMountHome = 9, kFlashHome = 10;
  if (homeScreen == kMountHome && !st.session.converterAttached) {
    // The converter itself; its sequence sends the mount home's message.
    StartDockFWUpdateSequence(false);
    return {};
  }
  const LensVariant variant = homeScreen == kFlashHome ? LensVariant::kFlash
                              : homeScreen == kMountHome ? LensVariant::kConverterLens
                                                         : LensVariant::kLens;
  LensOutcome o;
  StartLensFWUpdateSequence(variant, false, o);
  if (!o.sequenceOk) {
    // No return to the start screen here: the screen stays, only a failed re-check forgets.
    if (ShowFailureMessage(variant, o)) return {};
    // The user pressed the button: a run that broke off says so.
    if (o.deviceFailed) s_.ui.AskMessage(kMessageInformation, Text(kTextCannotCommunicate));
    if (o.forgetDevice) ForgetDevice();
    return {};
  }
  if (o.showDoneNotice) {
    AskPublished(kMessageInformation, Text(VariantOf(variant).doneText));
    if (variant != LensVariant::kFlash && !o.settingsRead && !NoCurrentDevice()) {
      s_.model.SetLensInfo(st.currentDevice);
      bool failed = false;
      if (!s_.settings.BothDataRead(failed, false)) {
        AskWaitPublished(kMessageReadSettingsFailed);
        return {};
      }
    }
  }
  if (st.currentDevice.noUpdateInfo) ResetToHome();
  if (variant == LensVariant::kFlash) st.currentDevice.controllerValue = o.flashUpdateAllowed ? 1 : 0;
  return {true, o.customAllowed};
}

}  // namespace cbx::session
