// Message kinds: what each kind says, which buttons it shows and the result code each
// button returns. Front ends (window, terminal) show them; the session only picks a kind.
#pragma once

#include "app/TextIds.h"

namespace cbx {

enum MessageButton : unsigned {
  kButtonNone = 0,
  kButtonOk = 1,
  kButtonCancel = 2,
  kButtonDetailsOrContinue = 4,
  kButtonGoBack = 8,
};

// Result codes of messages. kResultClosed is also every code a button does not set, and
// every close of a dialog through its own frame.
inline constexpr int kResultAcknowledged = 11;
inline constexpr int kResultClosed = 12;
inline constexpr int kResultYes = 13;
inline constexpr int kResultNo = 14;
inline constexpr int kResultOpenDocument = 21;  // an update offer's details button: the dialog stays
inline constexpr int kResultContinue = 22;      // the precautions were read: go ahead
inline constexpr int kResultGoBack = 23;        // the precautions: not now

struct MessageKindInfo {
  int kind = -1;
  int fixedTextId = 0;   // 0: the caller's text is shown
  int secondTextId = 0;  // the tall second text of the precaution kinds; kTextVersionLine for version lines
  unsigned buttons = kButtonNone;
  int okResult = kResultClosed, cancelResult = kResultClosed, resultDetailsOrContinue = kResultClosed,
      resultGoBack = kResultClosed;
  int okLabelId = 0, cancelLabelId = 0, labelDetailsOrContinueId = 0, labelGoBackId = 0;
};

// Where a kind is optional: no message. The sequences never ask kind 0 itself.
inline constexpr int kNoMessage = 0;

// Every message kind, named once. Kinds without a fixed text show the caller's text.
inline constexpr int kMessageTextWithOk = 0;        // the caller's text with an OK button
inline constexpr int kMessageTextWithOkCancel = 1;  // the caller's text with OK and Cancel
inline constexpr int kMessageInformation = 2;       // the caller's text with a Close button
inline constexpr int kMessageQuestion = 3;          // the caller's text with Yes and No
inline constexpr int kMessageWait = 4;              // the caller's text, no buttons

// The lens and the USB device.
inline constexpr int kMessageUpToDate = 10;
inline constexpr int kMessageOfferLensUpdate = 11;
inline constexpr int kMessageLensPrecautions = 12;
inline constexpr int kMessageUpdating = 13;
inline constexpr int kMessageUpdated = 14;  // the USB device's version line after its update
inline constexpr int kMessageRetryDownload = 15;
inline constexpr int kMessageDeleteFromHistory = 16;
inline constexpr int kMessageKnownDeviceOffline = 17;  // the saved information is shown instead
inline constexpr int kMessageLensNoUpdateInformation = 18;
inline constexpr int kMessageLensNotRecognised = 19;
inline constexpr int kMessageDockTooOld = 20;
inline constexpr int kMessageLensIncomplete = 21;
inline constexpr int kMessageLensUpdateFailed = 22;
// "Could not communicate with the USB device…": its reading or its firmware update failed.
inline constexpr int kMessageUsbDeviceFailed = 23;
inline constexpr int kMessageResetToDefaults = 24;
inline constexpr int kMessageDiscardChanges = 25;
inline constexpr int kMessageReadSettingsFailed = 26;
inline constexpr int kMessageNewerProgram = 27;
inline constexpr int kMessageLensNeedsNewerProgram = 28;
inline constexpr int kMessageCustomiseNeedsLensUpdate = 29;
inline constexpr int kMessageLensUpToDate = 50;
inline constexpr int kMessageNewest = 51;  // the USB device's firmware is up to date
inline constexpr int kMessageCheckingForUpdates = 100;
inline constexpr int kMessageCheckingLens = 101;
inline constexpr int kMessageCheckingDock = 102;
inline constexpr int kMessagePleaseWait = 103;  // "Please wait…"

// The mount converter.
inline constexpr int kMessageConverterOffer = 201;
inline constexpr int kMessageConverterIncomplete = 202;
// "Could not communicate with the mount converter…": its reading or its firmware update failed.
inline constexpr int kMessageConverterFailed = 203;
inline constexpr int kMessageConverterPrecautions = 204;
inline constexpr int kMessageConverterNoUpdateInformation = 205;
inline constexpr int kMessageConverterUpToDate = 206;
inline constexpr int kMessageConverterChecking = 207;
inline constexpr int kMessageConverterNeedsNewerProgram = 208;
inline constexpr int kMessageConverterNotRecognised = 209;

// The flash unit.
inline constexpr int kMessageFlashOffer = 301;
inline constexpr int kMessageFlashIncomplete = 302;
inline constexpr int kMessageFlashUpdateFailed = 303;
inline constexpr int kMessageFlashPrecautions = 304;
inline constexpr int kMessageFlashNoUpdateInformation = 305;
inline constexpr int kMessageFlashNotRecognised = 306;
inline constexpr int kMessageFlashUpToDate = 307;
inline constexpr int kMessageFlashChecking = 308;
inline constexpr int kMessageFlashPreparing = 309;
inline constexpr int kMessageFlashBusy = 310;
inline constexpr int kMessageFlashNeedsNewerProgram = 311;
inline constexpr int kMessageProgramTooOld = 312;  // the flash unit's USB firmware needs a newer program
inline constexpr int kMessageFlashUsbFirmwareFirst = 313;

// The connection history.
inline constexpr int kMessageConfirmImport = 314;
inline constexpr int kMessageImportUnreadable = 315;
inline constexpr int kMessageImportIncomplete = 316;
inline constexpr int kMessageExportFailed = 317;



// The kind's description; an unknown kind has no text and no buttons.
const MessageKindInfo& MessageKind(int kind);

}  // namespace cbx
