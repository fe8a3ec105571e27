// Message kinds: what each kind says, which buttons it shows and the result code each
// button returns. Front ends (window, terminal) show them; the session only picks a kind.
#pragma once

namespace cbx {

enum MessageButton : unsigned {
  kButtonNone = 0,
  kButtonOk = 1,
  kButtonCancel = 2,
  kButtonDetailsOrContinue = 4,
  kButtonGoBack = 8,
};

struct MessageKindInfo {
  int kind = -1;
  int fixedTextId = 0;   // 0: the caller's text is shown
  int secondTextId = 0;  // the tall second text of the precaution kinds; 3113 for version lines
  unsigned buttons = kButtonNone;
  int okResult = 12, cancelResult = 12, resultDetailsOrContinue = 12, resultGoBack = 12;
  int okLabelId = 0, cancelLabelId = 0, labelDetailsOrContinueId = 0, labelGoBackId = 0;
};

// Message kinds the sequences pick. Kinds without a fixed text show the caller's text.
inline constexpr int kMessageInformation = 2;  // the caller's text with an OK button
inline constexpr int kMessageQuestion = 3;     // the caller's text with Yes and No
inline constexpr int kMessageUpdated = 14;     // the USB device's version line after its update
inline constexpr int kMessageLensDockAccepted = 19;
// "Could not communicate with the USB device…": its reading or its firmware update failed.
inline constexpr int kMessageUsbDeviceFailed = 23;
inline constexpr int kMessageReadSettingsFailed = 26;
inline constexpr int kMessageNewerProgram = 27;
inline constexpr int kMessageNewest = 51;
inline constexpr int kMessagePleaseWait = 103;  // "Please wait…"
// "Could not communicate with the mount converter…": its reading or its firmware update failed.
inline constexpr int kMessageConverterFailed = 203;
inline constexpr int kMessageFlashAccepted = 306;
inline constexpr int kMessageFlashBusy = 310;
inline constexpr int kMessageProgramTooOld = 312;

// Texts the sequences put into messages of the kinds above.
inline constexpr int kTextOfferDockUpdate = 3107;
// "Could not communicate with the USB device…": a device that stopped answering as required.
inline constexpr int kTextCannotCommunicate = 3121;
inline constexpr int kTextBlockedBySettings = 3125;
inline constexpr int kTextUnreadableVersion = 3126;
inline constexpr int kTextNewerProgram = 3134;
inline constexpr int kTextNoInformation = 3139;
inline constexpr int kTextDeviceAccessDenied = 3141;
inline constexpr int kTextConverterUpdated = 3202;
inline constexpr int kTextConverterNoInformation = 3211;
inline constexpr int kTextProgramTooOld = 3315;

// Every code a button does not set, and every close of a dialog through its own frame.
inline constexpr int kResultOfClose = 12;

// The kind's description; an unknown kind has no text and no buttons.
const MessageKindInfo& MessageKind(int kind);

}  // namespace cbx
