// The dock sequence: identify the USB device itself, check the server for newer firmware
// of it and offer to install it; and the re-identification after its restart.
#include <string>

#include "app/Log.h"
#include "app/MessageKinds.h"
#include "dock/IdentificationRules.h"
#include "lens/CustomisationRules.h"
#include "session/SessionController.h"

namespace cbx::session {

namespace {


// Version text, mount text, mount code and format byte into the dock fields.
void StoreDockReading(AppState& st, const DockReading& r, bool converter) {
  // The converter flag only decides which mount code field is written; the version text, mount
  // text and format byte go to the same dock fields in both cases.
  st.dock.dockRawVersion = r.versionText;
  st.dock.dockId = r.mountText;
  (converter ? st.converterMountCode : st.dockMountCode) = r.mountCode;
  st.dock.dockFormatMarker = r.formatByte;
}

}  // namespace

// Polling is stopped so that the status thread does not talk to the device while the sequence
// reads and checks it. The unreadable flag and the shown version are cleared so that nothing
// carries over from an earlier device. Polling stays off until FinalProbe or another StartPolling
// call.
void SessionController::BeginDockSequence() {
  s_.state.session.sequenceActive = true;
  s_.state.session.sequenceBusy = true;
  s_.dock.StopPolling();
  s_.state.dock.dockVersionUnreadable = 0;
  s_.state.dock.dockDisplayVer.clear();
}

void SessionController::EndDockSequence() {
  s_.state.session.sequenceBusy = false;
  s_.state.session.sequenceActive = false;
}

// The user interface shows the waitKind message while the checker runs on the server. The
// checker's result code is returned unchanged.
int SessionController::RunCheck(int checkKind, int waitKind) {
  return s_.ui.RunUpdateCheck(waitKind, [this, checkKind] { return s_.checker.Run(checkKind); });
}

// An exclusive status request tells whether the device still answers. If it does not, DeviceLost
// handles it and polling is not restarted.
void SessionController::FinalProbe() {
  if (!s_.dock.RequestStatusExclusive()) {
    DeviceLost();
  } else {
    s_.dock.StartPolling();
  }
}

// A mount converter takes its own sequence. Any other device goes to RunDockSequence, with the
// flash path chosen only for DeviceKind::Flash.
void SessionController::StartDockFWUpdateSequence(bool automatic) {
  aboutUsbDevice_ = true;
  if (s_.dock.deviceKind() == dock::DeviceKind::MountConverter) {
    StartConverterSequence(automatic);
    return;
  }
  RunDockSequence(automatic, s_.dock.deviceKind() == dock::DeviceKind::Flash);
}

void SessionController::StartLensDockFWUpdateSequence(bool automatic) {
  aboutUsbDevice_ = true;
  RunDockSequence(automatic, false);
}

void SessionController::RunDockSequence(bool automatic, bool flash) {
  AppState& st = s_.state;
  BeginDockSequence();
  // A flash unit keeps its category. Other devices get the lens category derived from their
  // product code.
  if (!flash) st.currentDevice.deviceCategory = update::LensCategoryOf(st.currentDevice.productCodeText);

  DockReading reading;
  if (!ReadDock(s_.dock, false, reading)) {
    ReportError(kFnDockSequence, kErrCannotReadDockVersion);
    s_.ui.AskMessage(kMessageUsbDeviceFailed);
    FinalProbe();
    // Reset, so that what depends on the dock fields is disabled.
    StoreDockReading(st, DockReading{}, false);
    st.dockCapability = 0;
    EndDockSequence();
    return;
  }
  StoreDockReading(st, reading, false);
  st.dockCapability = reading.capability;
  st.dock.dockDisplayVer = dock::DeviceVersionDisplay(reading.versionText, reading.formatByte);

  bool forced = false;
  bool skipped = false;
  // When the version cannot be read, the user decides. Yes sets forced, so the check still runs
  // but its result is replaced by kCheckNewer and the update is offered. No skips the check,
  // result stays -1, and FollowDockCheckResult falls to its default case and shows nothing.
  if (reading.version == kUnreadableDockVersion) {
    st.dock.dockVersionUnreadable = 1;
    forced = AskQuietly(kMessageQuestion, Text(kTextUnreadableVersion)) == kResultYes;
    skipped = !forced;
  }
  int result = -1;
  if (!skipped) result = RunCheck(flash ? update::kCheckFlashDock : update::kCheckDock, kMessageCheckingDock);

  // The server check can take long. The device is asked again before any result is acted on,
  // because it may have been unplugged in the meantime.
  if (!s_.dock.RequestStatusExclusive()) {
    ReportError(kFnDockSequence, kErrCannotCheckDockUpdate);
    // The user asked for this check; a device that went meanwhile is told.
    if (!automatic) s_.ui.AskMessage(kMessageUsbDeviceFailed);
  } else {
    FollowDockCheckResult(forced ? update::kCheckNewer : result, automatic, flash);
  }
  FinalProbe();
  EndDockSequence();
}

// What the server said about the USB device's own firmware, told or offered.
void SessionController::FollowDockCheckResult(int result, bool automatic, bool flash) {
  AppState& st = s_.state;
  switch (result) {
    case update::kCheckNewer:
      if (AskQuietly(kMessageQuestion, Text(kTextOfferDockUpdate)) == kResultYes) InstallDockUpdate();
      break;
    case update::kCheckNewest:
    case update::kCheckNotPermitted:
      // kCheckNotPermitted is reported only for a flash unit; for other devices it is silent. Both
      // results show the current version line only when the user started the sequence.
      if (result == update::kCheckNotPermitted && !flash) break;
      if (!automatic) AskQuietly(kMessageNewest, DockVersionLine());
      break;
    case update::kCheckFailed: ReportError(kFnDockSequence, kErrCannotCheckDockUpdate); break;
    case update::kCheckNoInformation: AskQuietly(kMessageInformation, Text(kTextNoInformation)); break;
    // Only a flash unit is told that the program is too old. The sequence is marked inactive while
    // this dialog is open, and openMessageDialog records which dialog is showing. Both are
    // restored after the dialog closes.
    case update::kCheckProgramTooOld:
      if (!flash) break;
      st.dialogs.openMessageDialog = kMessageProgramTooOld;
      SetSequenceActive(false);
      if (s_.ui.AskMessage(kMessageProgramTooOld, Text(kTextProgramTooOld)) == kResultYes) {
        s_.ui.OpenProgramWebPage();
      }
      SetSequenceActive(true);
      st.dialogs.openMessageDialog = 0;
      break;
    default: break;
  }
}

// The user accepted the newer firmware: a device that no longer answers is told here, a
// transfer that fails tells its own message.
void SessionController::InstallDockUpdate() {
  // The unreadable flag is cleared only when DockFWUpdate reports success.
  if (!s_.dock.RequestStatusExclusive()) {
    s_.ui.AskMessage(kMessageUsbDeviceFailed);
    return;
  }
  if (firmware::DockFWUpdate(s_.updater)) s_.state.dock.dockVersionUnreadable = 0;
}

// The last status is reset to 0 and polling is stopped before the restarted device is read again.
void SessionController::OnDockRestarted() {
  aboutUsbDevice_ = true;
  AppState& st = s_.state;
  st.session.restartPending = false;
  s_.dock.StopPolling();
  s_.dock.SetLastStatus(0);

  DockReading reading;
  if (!ReadDock(s_.dock, false, reading)) {
    ReportError(kFnDockSequence, kErrCannotReadDockVersion);
    s_.ui.AskMessage(kMessageUsbDeviceFailed);
    FinalProbe();
    return;
  }
  StoreDockReading(st, reading, false);
  // The shown version is rebuilt here only for the extended format; other formats keep the value
  // they already had.
  if (reading.formatByte == update::kExtendedFormatMarker) {
    st.dock.dockDisplayVer = dock::DeviceVersionDisplay(reading.versionText, reading.formatByte);
  }

  const bool flash = s_.dock.deviceKind() == dock::DeviceKind::Flash;
  int result = RunCheck(flash ? update::kCheckFlashDock : update::kCheckDock, kMessageCheckingDock);
  // A device that no longer answers turns any result into kCheckFailed, and a failed check shows
  // nothing. A result that still reports newer firmware is recorded as not taken. Any other result
  // tells the user "updated" or "no information".
  if (!s_.dock.RequestStatusExclusive()) result = update::kCheckFailed;
  if (result == update::kCheckNewer) {
    firmware::ReportDockUpdateNotTaken(s_.updater);
  } else if (result != update::kCheckFailed) {
    const bool noInformation = result == update::kCheckNoInformation;
    const int kind = noInformation ? kMessageInformation : kMessageUpdated;
    st.dialogs.openMessageDialog = kind;
    s_.ui.AskMessage(kind, noInformation ? Text(kTextNoInformation) : DockVersionLine());
    st.dialogs.openMessageDialog = 0;
  }
  s_.dock.StartPolling();
}

void SessionController::StartConverterSequence(bool automatic) {
  AppState& st = s_.state;
  BeginDockSequence();
  st.currentDevice.deviceCategory = update::kCategoryConverter;

  DockReading reading;
  // The true argument makes the converter's reading fill converterMountCode instead of
  // dockMountCode. Unlike the dock path, an unreadable version is only flagged and the user is not
  // asked.
  if (!ReadDock(s_.dock, true, reading)) {
    ReportError(kFnDockSequence, kErrCannotReadDockVersion);
    s_.ui.AskMessage(kMessageConverterFailed);
    FinalProbe();
    EndDockSequence();
    return;
  }
  StoreDockReading(st, reading, true);
  st.dockCapability = reading.capability;
  st.dock.dockVersionUnreadable = reading.version == kUnreadableDockVersion ? 1 : 0;
  if (st.session.restartPending) {
    // Back from its own update: the reconnect wait leads to OnConverterRestarted.
    EndDockSequence();
    return;
  }
  LensOutcome outcome;
  // The converter's firmware is checked and offered through the lens sequence in its converter
  // variant. The mount home screen is shown after it.
  StartLensFWUpdateSequence(LensVariant::kConverter, automatic, outcome);
  s_.ui.HomeMessage(UM_MOUNT_HOME, true, false);
}

void SessionController::OnConverterRestarted() {
  aboutUsbDevice_ = true;
  AppState& st = s_.state;
  st.session.restartPending = false;
  s_.dock.StopPolling();
  s_.dock.SetLastStatus(0);

  AttachedReading reading;
  // ReadAttached returns a non-zero error code on failure, and that code itself is the one
  // reported.
  if (const int failure = ReadAttached(s_.dock, true, reading); failure != 0) {
    ReportError(kFnLensSequence, failure);
    FinalProbe();
    return;
  }
  // Polling resumes as soon as the reading succeeds, before the check runs. The later start is
  // needed only if something stopped it again meanwhile.
  s_.dock.StartPolling();
  auto& device = st.currentDevice;
  device.serialNumber = reading.serial;
  device.productCodeText = reading.productCode;
  device.formatMarker = reading.formatByte;
  device.rawVersion = reading.versionText;
  device.mountCode = reading.mountCode;
  if (st.dock.dockFormatMarker == update::kExtendedFormatMarker) {
    st.dock.dockDisplayVer = dock::DeviceVersionDisplay(st.dock.dockRawVersion, st.dock.dockFormatMarker);
  }

  // Any result other than failed or no information is taken to mean the converter was updated.
  int result = RunCheck(update::kCheckAdapter, kMessageConverterChecking);
  if (!s_.dock.RequestStatusExclusive()) result = update::kCheckFailed;
  if (result == update::kCheckNoInformation) {
    AskPublished(kMessageInformation, Text(kTextConverterNoInformation));
  } else if (result != update::kCheckFailed) {
    AskPublished(kMessageInformation, Text(kTextConverterUpdated));
  }
  ShowCurrentDevice(lens::kScreenMountHome);
  if (!s_.dock.IsPolling()) s_.dock.StartPolling();
}

// "f.ff" counts as unreadable and is cleared. The history lookup runs when there is no shown
// version for a readable one, or when the mount name is missing. The lookup's version is kept only
// when the version is readable. For example, "f.ff" with a mount name set skips the lookup and
// returns an empty string.
std::string SessionController::DockVersionLine() {
  auto& d = s_.state.dock;
  if (d.dockFormatMarker == update::kExtendedFormatMarker) {
    d.dockDisplayVer = dock::DeviceVersionDisplay(d.dockRawVersion, d.dockFormatMarker);
  }
  const bool unreadable = d.dockDisplayVer == "f.ff";
  if (unreadable) d.dockDisplayVer.clear();
  if ((d.dockDisplayVer.empty() && !unreadable) || d.dockMountName.empty()) {
    const std::string extendedDisplay = d.dockDisplayVer;
    std::string display = d.dockDisplayVer;
    s_.state.dockHistory.LookupDockHistory(d.dockRawVersion, d.dockId, d.dockFormatMarker, extendedDisplay,
                                           display, d.dockMountName);
    if (!unreadable) d.dockDisplayVer = display;
  }
  return d.dockDisplayVer;
}

}  // namespace cbx::session
