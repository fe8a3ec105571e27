// The program-wide state that the device session, the update checks and the screens
// share. Each group of fields is named by who writes it; flags read across threads are
// atomic.
#pragma once

#include <atomic>
#include <string>

#include "update/DockHistory.h"
#include "update/DockUpdateInfo.h"
#include "update/LensHistory.h"
#include "update/LensUpdateInfo.h"

namespace cbx {

// Written once at start, before the session and the screens run.
struct Configuration {
  std::string serverUrlOverride;
  std::atomic<bool> emcTestEnabled{false};
  int uiLanguage = 0;
};

// Written by the session and its workers (sequences, update checks, firmware transfers);
// sequenceActive also by the lens-settings workers that the screens start.
struct SessionFlags {
  std::atomic<bool> lensVersionUnreadable{false};
  std::atomic<bool> converterAttached{false};
  // Set at every download attempt, cleared when the user gives up retrying; the update
  // buttons are enabled only while it is set.
  std::atomic<bool> downloadEnabled{false};
  // A sequence holds the device (cleared while it waits for the user).
  std::atomic<bool> sequenceActive{false};
  // Raised by the dock and converter firmware workers before 0x050B: the next disappearance
  // and return of the device belong to the update.
  std::atomic<bool> restartPending{false};
  // The EMC test runs, or ended without the user's cancel (the screens start it again).
  std::atomic<bool> emcRunning{false};
  // A dock sequence runs; the reconnect-wait thread waits for it to end.
  std::atomic<bool> sequenceBusy{false};
  std::atomic<bool> monitoringStarted{false};
  // The top bar's connection lamp.
  std::atomic<bool> dockConnected{false};
};

// Written by the front end (its history export and import).
struct FrontEndFlags {
  // While a history export or import runs, device openings are ignored.
  std::atomic<bool> exportImportRunning{false};
};

// The open messages: written by both the session and the front end (the main frame and the
// history list); openWaitDialog by the session only.
struct DialogFlags {
  // When false, a removal seen by the status poll leaves the open message alone.
  std::atomic<bool> dialogEndable{true};
  // Kind of the message the session may end from outside, and of the published waiting
  // message; 0 when none is shown.
  std::atomic<int> openMessageDialog{0};
  std::atomic<int> openWaitDialog{0};
};

struct AppState {
  Configuration config;
  SessionFlags session;
  FrontEndFlags frontEnd;
  DialogFlags dialogs;

  // The USB device: its identification and what the server says about it. Written by the
  // running sequence and its update checks while the front end waits.
  update::DockUpdateInfo dock;
  int dockMountCode = 0xFF;
  int converterMountCode = 0xFF;
  std::uint8_t dockCapability = 0;

  // The attached device, written by the running sequence while the front end waits.
  update::CLensUpdateInfoData currentDevice;
  // The record the screens show and the histories (loaded at start): written by the sequence and
  // also by the front end (the history list and the history export and import).
  update::CLensUpdateInfoData shownDevice;
  update::LensHistory lensHistory;
  update::DockHistory dockHistory;
};

}  // namespace cbx
