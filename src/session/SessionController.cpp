/*
 * Turns device-thread events into session changes on the user-interface thread. HandleEvent
 * dispatches each message to a handler, and the dock-status handler uses DecideStatus to learn
 * whether a device was mounted, taken off or lost; a mount starts the identification and update
 * sequences. The loss paths share one order: open dialogs are ended, polling stops, the dock and
 * shown device are cleared, the dock is closed and the connect thread is restarted. The question
 * helpers record the open dialog in AppState so that loss handling and AtRest can see it, and a
 * reconnect-wait thread posts a restart event once the busy sequence ends.
 */
#include "session/SessionController.h"

#include <algorithm>
#include <array>

#include "app/MessageKinds.h"
#include "dock/PollingPause.h"
#include "lens/CustomisationRules.h"

namespace cbx::session {

namespace {

// Kinds whose loss-of-device end is a Cancel; every other message is acknowledged.
constexpr std::array kCancelOnLoss{
    kMessageTextWithOkCancel, kMessageQuestion, kMessageOfferLensUpdate, kMessageLensPrecautions,
    kMessageRetryDownload, kMessageDeleteFromHistory, kMessageLensIncomplete, kMessageResetToDefaults,
    kMessageDiscardChanges, kMessageCheckingForUpdates, kMessageCheckingLens, kMessageCheckingDock,
    kMessageConverterOffer, kMessageConverterIncomplete, kMessageConverterPrecautions, kMessageConverterChecking,
    kMessageFlashOffer, kMessageFlashIncomplete, kMessageFlashPrecautions, kMessageFlashChecking,
    kMessageFlashPreparing};


// Any kind other than converter or flash, a lens dock included, gets the lens home message.
std::uint32_t HomeMessageOf(dock::DeviceKind kind) {
  switch (kind) {
    case dock::DeviceKind::MountConverter: return UM_MOUNT_HOME;
    case dock::DeviceKind::Flash: return UM_FLASH_HOME;
    default: return UM_LENS_HOME;
  }
}

}  // namespace

SessionController::SessionController(SessionParts parts) : s_(parts) {
  // A settings transfer started from a screen meets a lost device on its own; the screens
  // must go back to the start like after any other loss.
  s_.settings.onDeviceLost = [this] { DeviceLost(); };
}

// Takes the mutex so that StartReconnectWait cannot replace the thread object during the join; the
// wait thread's own body never takes this mutex.
SessionController::~SessionController() {
  std::lock_guard lock(reconnectMutex_);
  if (reconnectThread_.joinable()) reconnectThread_.join();
}

void SessionController::HandleEvent(const Event& event) {
  switch (event.message) {
    case WM_START_MONITORING: StartMonitoring(); break;
    case WM_DOCK_OPENED: OnDockOpened(event.wParam != 0); break;
    case WM_DOCK_ACCESS_DENIED: OnDockAccessDenied(); break;
    // The old and the new status both come from the one wParam.
    case WM_DOCK_STATUS:
      OnDockStatus(PreviousDockStatus(event.wParam), NewDockStatus(event.wParam));
      break;
    case WM_DOCK_RESTARTED: OnDockRestarted(); break;
    case WM_CONVERTER_RESTARTED: OnConverterRestarted(); break;
    case WM_DEVICECHANGE:
      if (event.wParam == DBT_DEVNODES_CHANGED) OnDeviceChange();
      break;
    default: break;
  }
}

void SessionController::StartMonitoring() {
  // A newer program only leads to a question, and only a Yes opens the web page; monitoring starts
  // either way.
  if (s_.checker.CheckProgramUpdate()) {
    if (s_.ui.AskMessage(kMessageNewerProgram, Text(kTextNewerProgram)) == kResultYes) s_.ui.OpenProgramWebPage();
  }
  // The histories were loaded at the start of the run; the list shows them now.
  s_.ui.RefreshHistoryList();
  // Arrivals are registered before the connect thread starts, and the thread is started only with
  // no record and no connect attempt already running.
  s_.dock.RegisterArrival(&s_.events);
  if (!s_.dock.Record() && !s_.dock.IsConnecting()) s_.dock.StartConnectThread();
  // Set last, because OnDeviceChange ignores device changes until this flag is on.
  s_.state.session.monitoringStarted = true;
}

void SessionController::OnDeviceChange() {
  // Device changes are ignored while a sequence holds the device, before monitoring starts, or
  // while the connect thread is opening it; otherwise an unanswered exclusive status request
  // counts as loss.
  if (s_.state.session.sequenceActive || !s_.state.session.monitoringStarted || s_.dock.IsConnecting()) return;
  if (!s_.dock.RequestStatusExclusive()) DeviceLost();
}

void SessionController::OnDockAccessDenied() {
  // The flag belongs to the controller, so the notice shows at most once however many
  // access-denied events arrive.
  if (accessNoticeShown_) return;
  accessNoticeShown_ = true;
  s_.ui.AskMessage(kMessageInformation, Text(kTextDeviceAccessDenied));
}

void SessionController::OnDockOpened(bool opened) {
  // Cleared on every open report, even a failed one; OnDockStatus sets it again from its decision.
  s_.state.session.converterAttached = false;
  // Nothing is shown while the front end runs an export or import, or when the open failed.
  if (s_.state.frontEnd.exportImportRunning || !opened) return;
  const dock::DeviceKind kind = s_.dock.deviceKind();
  s_.ui.ShowScreen(lens::kScreenStart);
  s_.ui.HomeMessage(HomeMessageOf(kind), false, false);
  SetDockConnected(true);
  // After a firmware restart the open dialogs are not ended; a converter reruns its sequence, and
  // every kind waits for the busy sequence before its restart event is posted.
  if (s_.state.session.restartPending) {
    // The device came back from its own firmware update.
    if (kind == dock::DeviceKind::MountConverter) StartDockFWUpdateSequence(true);
    StartReconnectWait();
    return;
  }
  EndOpenDialogs();
  s_.ui.RefreshHistoryList();
  // Each of the three known kinds runs the USB device's own sequence; any other kind only gets the
  // home screen.
  if (kind == dock::DeviceKind::LensDock || kind == dock::DeviceKind::Flash ||
      kind == dock::DeviceKind::MountConverter) {
    StartDockFWUpdateSequence(true);
  }
}

// A message dialog takes precedence; while one is open, an open wait dialog is left as it is.
void SessionController::EndOpenDialogs() {
  if (s_.state.dialogs.openMessageDialog != 0) {
    s_.ui.EndMessage(false);
  } else if (s_.state.dialogs.openWaitDialog != 0) {
    s_.ui.EndWaitMessage();
  }
}

void SessionController::EndOpenMessageIfEndable() {
  // Messages asked through AskQuietly clear dialogEndable and stay open, and nothing is ended
  // while a sequence is active.
  if (!s_.state.session.sequenceActive && s_.state.dialogs.dialogEndable && s_.state.dialogs.openMessageDialog != 0) {
    s_.ui.EndMessage(false);
  }
}

void SessionController::ClearShownDevice(std::uint32_t homeMessage) {
  s_.ui.RefreshHistoryList();
  s_.ui.SetDeviceTitle({}, true);
  s_.state.shownDevice.Clear();
  s_.ui.ShowScreen(lens::kScreenStart);
  if (homeMessage != 0) s_.ui.HomeMessage(homeMessage, false, false);
}

// The outcome starts from the LensOutcome defaults, the sequence fills it, and
// HandleAutomaticOutcome acts on it; automatic is true because a status change started the run.
void SessionController::RunLensSequence(LensVariant variant) {
  LensOutcome outcome;
  StartLensFWUpdateSequence(variant, true, outcome);
  HandleAutomaticOutcome(variant, outcome);
}

void SessionController::DropSettingsImages() {
  lens::ClearImage(s_.model.AfImage);
  lens::ClearImage(s_.model.CsImage);
}

void SessionController::OnDockStatus(int previous, int current) {
  // A flash unit is handled apart: its status is decided without a polling pause and the converter
  // flag is left as it was. Taking a flash off keeps the connected-device mark and the settings
  // images.
  if (s_.dock.deviceKind() == dock::DeviceKind::Flash) {
    switch (DecideStatus(s_.dock, previous, current).meaning) {
      case StatusMeaning::kTakenOff:
        EndOpenMessageIfEndable();
        if (IsCurrentDeviceShown()) ClearShownDevice(UM_FLASH_HOME);
        s_.state.currentDevice.Clear();
        s_.ui.RefreshHistoryList();
        return;
      case StatusMeaning::kLost: DeviceLost(); return;
      case StatusMeaning::kMounted:
        s_.ui.ShowScreen(lens::kScreenStart);
        s_.ui.HomeMessage(UM_FLASH_HOME, false, false);
        EndOpenDialogs();
        // Cleared before the run, so AboutUsbDevice reports that the coming questions concern the
        // mounted flash and not the USB device.
        aboutUsbDevice_ = false;
        RunCheck(update::kCheckNothing, kMessageFlashPreparing);
        RunLensSequence(LensVariant::kFlash);
        return;
      case StatusMeaning::kAccepted:
        // An accepted but unrecognised flash only gets a message; no sequence runs.
        AskPublished(kMessageFlashNotRecognised);
        return;
      default: return;
    }
  }

  StatusDecision decision;
  {
    // The block limits the pause to the DecideStatus call, so screens and sequences below run
    // outside it.
    const dock::PollingPause pause(s_.dock);
    decision = DecideStatus(s_.dock, previous, current);
  }
  s_.state.session.converterAttached = decision.converterAttached;
  switch (decision.meaning) {
    case StatusMeaning::kTakenOff:
      EndOpenMessageIfEndable();
      if (IsCurrentDeviceShown()) ClearShownDevice(UM_LENS_HOME);
      s_.state.currentDevice.Clear();
      s_.ui.RefreshHistoryList();
      s_.ui.MarkConnectedDevice(-1, false);
      DropSettingsImages();
      return;
    case StatusMeaning::kLost: DeviceLost(); return;
    case StatusMeaning::kMounted:
      // The mount home screen is chosen only when the new status is done and a converter was
      // found; a lens mounted without a converter gets the start screen.
      s_.ui.ShowScreen(current == dock::kStatusDone && s_.state.session.converterAttached ? lens::kScreenMountHome
                                                                               : lens::kScreenStart);
      s_.ui.HomeMessage(UM_LENS_HOME, false, false);
      EndOpenDialogs();
      // With a converter, the mount home message follows the lens one.
      if (s_.state.session.converterAttached) s_.ui.HomeMessage(UM_MOUNT_HOME, false, false);
      RunLensSequence(decision.variant);
      return;
    case StatusMeaning::kAccepted:
      AskPublished(kMessageLensNotRecognised);
      return;
    default: return;
  }
}

void SessionController::EndForLoss() {
  const int open = s_.state.dialogs.openMessageDialog;
  if (open != 0) {
    // Dialogs listed in kCancelOnLoss end with false (Cancel) and all others end with true. For
    // example, an open question ends as Cancel, while an information message is acknowledged. With
    // no message dialog open, the preference dialog is closed instead.
    const bool cancel = std::find(kCancelOnLoss.begin(), kCancelOnLoss.end(), open) != kCancelOnLoss.end();
    s_.ui.EndMessage(!cancel);
  } else {
    s_.ui.ClosePreferenceDialog();
  }
}

void SessionController::DeviceLost() {
  EndForLoss();
  // Met again by a sequence after a settings operation handled it: the connect thread is
  // already looking, and must not lose a device it may be opening by now.
  if (!s_.dock.Record() && s_.dock.IsConnecting()) return;
  s_.dock.StopPolling();
  // A lens dock or a flash gets its home message; any other kind, a converter included, gets 0, so
  // no home message is shown.
  ForgetLostDevice(s_.dock.deviceKind() == dock::DeviceKind::Flash ? UM_FLASH_HOME
                   : s_.dock.deviceKind() == dock::DeviceKind::LensDock ? UM_LENS_HOME
                                                                        : 0);
}

// The dock is closed before the connect thread is restarted, so the new thread starts from a
// closed device.
void SessionController::ForgetLostDevice(std::uint32_t homeMessage) {
  SetDockConnected(false);
  s_.ui.RefreshHistoryList();
  DropSettingsImages();
  // The start screen and title are cleared only when the lost device is the one on screen; the
  // current device is cleared either way.
  if (IsCurrentDeviceShown()) ClearShownDevice(homeMessage);
  s_.state.currentDevice.Clear();
  s_.ui.MarkConnectedDevice(-1, false);
  s_.dock.Close();
  if (!s_.dock.Record() && !s_.dock.IsConnecting()) s_.dock.StartConnectThread();
}

void SessionController::ConverterLost() {
  EndForLoss();
  if (s_.dock.RequestStatusExclusive()) {
    // Still there: the converter restarts later, and the wait thread follows it.
    if (!s_.dock.IsPolling()) s_.dock.StartPolling();
    StartReconnectWait();
    return;
  }
  // Reached only when the converter left the exclusive status request unanswered; its screens go
  // back with the mount home message.
  s_.dock.StopPolling();
  ForgetLostDevice(UM_MOUNT_HOME);
}

// Unlike ForgetLostDevice, this keeps the dock connected and open and leaves polling as it is;
// only the shown device and the current device are cleared.
void SessionController::ResetToHome() {
  s_.ui.RefreshHistoryList();
  DropSettingsImages();
  if (IsCurrentDeviceShown()) {
    s_.ui.RefreshHistoryList();
    s_.ui.SetDeviceTitle({}, true);
    s_.state.shownDevice.Clear();
  }
  s_.ui.ShowScreen(lens::kScreenStart);
  s_.ui.HomeMessage(HomeMessageOf(s_.dock.deviceKind()), false, false);
  s_.state.currentDevice.Clear();
  s_.ui.MarkConnectedDevice(-1, false);
}

void SessionController::ForgetDevice() {
  // An index below 0 means the device is not in the history; the screens are cleared in every
  // case, whether or not the device was shown.
  const int index = s_.state.lensHistory.IndexOf(s_.state.currentDevice);
  if (index >= 0) s_.state.lensHistory.RemoveAt(index);
  s_.ui.RefreshHistoryList();
  s_.ui.SetDeviceTitle({}, true);
  s_.ui.ShowScreen(lens::kScreenStart);
  DropSettingsImages();
  s_.state.shownDevice.Clear();
  s_.state.currentDevice.Clear();
  s_.ui.MarkConnectedDevice(-1, false);
}

void SessionController::MarkConnectedDevice() {
  if (NoCurrentDevice()) {
    s_.ui.MarkConnectedDevice(-1, false);
    return;
  }
  // The result of AddOrReplace is inverted, so a false result tells the front end that the row is
  // new. The index is read after the change, so it points at the stored row.
  const bool added = !s_.state.lensHistory.AddOrReplace(s_.state.currentDevice);
  s_.ui.MarkConnectedDevice(s_.state.lensHistory.IndexOf(s_.state.currentDevice), added);
}

bool SessionController::NoCurrentDevice() const {
  // A current device equal to a default-constructed record counts as none.
  return s_.state.currentDevice.IsSameDevice(update::CLensUpdateInfoData{});
}

bool SessionController::IsCurrentDeviceShown() const {
  // The none check comes first, so two empty records never count as shown.
  return !NoCurrentDevice() && s_.state.shownDevice.IsSameDevice(s_.state.currentDevice);
}

void SessionController::SetDockConnected(bool connected) {
  s_.state.session.dockConnected = connected;
  s_.ui.SetConnectionLamp(connected);
  // Connecting only sets the flag and the lamp; the dock's text fields and both mount codes are
  // reset only on disconnect.
  if (connected) return;
  auto& d = s_.state.dock;
  d.dockRawVersion.clear();
  d.dockId.clear();
  d.dockMountName.clear();
  d.dockUpDate.clear();
  d.dockFwversion.clear();
  d.dockDisplayVer.clear();
  s_.state.dockMountCode = 0xFF;
  s_.state.converterMountCode = 0xFF;
}

int SessionController::AskWithPolling(int kind, const std::string& text) {
  // Recorded before the question, so a loss seen by the poll thread meanwhile can end it through
  // EndForLoss. The session and polling states are restored only after the answer.
  s_.state.dialogs.openMessageDialog = kind;
  SetSequenceActive(false);
  s_.dock.StartPolling();
  const int answer = s_.ui.AskMessage(kind, text);
  SetSequenceActive(true);
  s_.dock.StopPolling();
  s_.state.dialogs.openMessageDialog = 0;
  return answer;
}

// Only the open dialog is recorded, so EndForLoss or EndOpenDialogs can end it from outside; the
// sequence and polling states stay as they are.
int SessionController::AskPublished(int kind, const std::string& text) {
  s_.state.dialogs.openMessageDialog = kind;
  const int answer = s_.ui.AskMessage(kind, text);
  s_.state.dialogs.openMessageDialog = 0;
  return answer;
}

// Recorded as a wait dialog. EndOpenDialogs ends it only when no message dialog is open, and
// EndForLoss never looks at it.
int SessionController::AskWaitPublished(int kind, const std::string& text) {
  s_.state.dialogs.openWaitDialog = kind;
  const int answer = s_.ui.AskMessage(kind, text);
  s_.state.dialogs.openWaitDialog = 0;
  return answer;
}

int SessionController::AskQuietly(int kind, const std::string& text) {
  SetSequenceActive(false);
  s_.state.dialogs.openMessageDialog = kind;
  // Stays false while the answer is awaited, so taking the device off leaves this message open; no
  // polling is started.
  s_.state.dialogs.dialogEndable = false;
  const int answer = s_.ui.AskMessage(kind, text);
  s_.state.dialogs.openMessageDialog = 0;
  SetSequenceActive(true);
  s_.state.dialogs.dialogEndable = true;
  return answer;
}

void SessionController::StartReconnectWait() {
  std::lock_guard lock(reconnectMutex_);
  // A previous wait thread is joined first, so only one thread exists at a time. reconnectWaiting_
  // is set before the new thread starts, so AtRest reports busy from this call on.
  if (reconnectThread_.joinable()) reconnectThread_.join();
  reconnectWaiting_ = true;
  // The thread checks sequenceBusy every reconnectStep_ (100 ms unless a test changed it), and
  // reads the device kind only after the sequence ends.
  reconnectThread_ = std::thread([this] {
    try {
      while (s_.state.session.sequenceBusy) std::this_thread::sleep_for(reconnectStep_);
      const bool converter = s_.dock.deviceKind() == dock::DeviceKind::MountConverter;
      s_.events.Post(Event{converter ? WM_CONVERTER_RESTARTED : WM_DOCK_RESTARTED, 0, 0});
    } catch (...) {
      // Nothing to post to: the restart is then picked up by the next device event.
    }
    // After the post, so that a reader who sees the wait over finds its event queued.
    reconnectWaiting_ = false;
    // The wake lets a reader that is blocked on the queue check AtRest again, even when the post
    // threw and nothing was queued.
    s_.events.Wake();
  });
}

bool SessionController::AtRest() const {
  const AppState& st = s_.state;
  // Every flag must be clear and the dock status settled; for example, an open wait dialog alone
  // keeps this false.
  return !st.session.sequenceActive && !st.session.sequenceBusy && !st.session.restartPending &&
         st.dialogs.openMessageDialog == 0 && st.dialogs.openWaitDialog == 0 && !reconnectWaiting_ &&
         !emcInProgress_ && s_.dock.StatusSettled();
}

std::string SessionController::Text(int id) const {
  std::string text;
  // The result of GetText is ignored, so an unknown id leaves the text empty.
  s_.texts.GetText(static_cast<std::uint32_t>(id), text);
  return text;
}

}  // namespace cbx::session
