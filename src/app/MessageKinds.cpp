/*
 * Builds a constant table that describes every message kind. Small constexpr helpers each fill in
 * one pattern: acknowledge, question, wait, update offer or precautions. VersionLine and AllTwelve
 * then change an entry that is already built. MessageKind finds an entry by its kind number, and
 * any field a helper does not set keeps the struct's default of kResultClosed or 0.
 */
#include "app/MessageKinds.h"

#include <array>

namespace cbx {

namespace {

// These are button bit masks, combined with '|' the way the header's MessageButton values are
// meant to be.
constexpr unsigned kOk = kButtonOk, kOkCancel = kButtonOk | kButtonCancel;

// Only OK and Cancel are set here. The details-or-continue and go-back results stay kResultClosed,
// and the second text and their labels stay 0.
constexpr MessageKindInfo Info(int kind, int text, unsigned buttons, int ok, int cancel, int okLabel,
                               int cancelLabel) {
  MessageKindInfo info;
  info.kind = kind;
  info.fixedTextId = text;
  info.buttons = buttons;
  info.okResult = ok;
  info.cancelResult = cancel;
  info.okLabelId = okLabel;
  info.cancelLabelId = cancelLabel;
  return info;
}

// One OK button labelled Close, which returns kResultAcknowledged. Closing through the frame gives
// kResultClosed.
constexpr MessageKindInfo Acknowledge(int kind, int text) {
  return Info(kind, text, kOk, kResultAcknowledged, kResultClosed, kTextButtonClose, 0);
}
// OK is labelled Yes and returns kResultYes. Cancel returns kResultNo and is labelled No unless
// the caller passes another label, such as kTextButtonNotNow.
constexpr MessageKindInfo Question(int kind, int text, int cancelLabel = kTextButtonNo) {
  return Info(kind, text, kOkCancel, kResultYes, kResultNo, kTextButtonYes, cancelLabel);
}
// There are no buttons, so every way out of the dialog gives kResultClosed.
constexpr MessageKindInfo Wait(int kind, int text) {
  return Info(kind, text, kButtonNone, kResultClosed, kResultClosed, 0, 0);
}

// There are three buttons: Yes, Not now, and a details button that returns kResultOpenDocument
// while the dialog stays open.
constexpr MessageKindInfo UpdateOffer(int kind, int text) {
  MessageKindInfo info = Info(kind, text, kOkCancel | kButtonDetailsOrContinue, kResultYes, kResultNo,
                                    kTextButtonYes, kTextButtonNotNow);
  info.resultDetailsOrContinue = kResultOpenDocument;
  info.labelDetailsOrContinueId = kTextButtonUpdateDetails;
  return info;
}

// The first text is always kTextReadBeforeContinuing and the kind's own text goes second. There is
// no OK button, so okResult is never returned. Continue gives kResultContinue and Go back gives
// kResultGoBack.
constexpr MessageKindInfo Precautions(int kind, int secondText) {
  MessageKindInfo info = Info(kind, kTextReadBeforeContinuing, kButtonDetailsOrContinue | kButtonGoBack,
                                    kResultClosed, kResultNo, 0, 0);
  info.secondTextId = secondText;
  info.resultDetailsOrContinue = kResultContinue;
  info.resultGoBack = kResultGoBack;
  info.labelDetailsOrContinueId = kTextButtonContinue;
  info.labelGoBackId = kTextButtonGoBack;
  return info;
}

// It runs after the base helper, so it replaces that helper's second text of 0 with the version
// line.
constexpr MessageKindInfo VersionLine(MessageKindInfo info) {
  info.secondTextId = kTextVersionLine;
  return info;
}

// The OK button keeps its Close label but now returns kResultClosed, the same as closing the
// frame, so the caller cannot tell the two apart.
constexpr MessageKindInfo AllTwelve(MessageKindInfo info) {
  info.okResult = info.cancelResult = kResultClosed;
  return info;
}

// The array's size is deduced from its entries, and each kind number appears only once, because a
// lookup stops at the first match. kMessageUpdated shows only a Cancel button labelled Close,
// which returns kResultClosed. kMessageRetryDownload returns kResultAcknowledged for Retry and
// kResultClosed for Close.
constexpr std::array kKinds{
    Info(kMessageTextWithOk, 0, kOk, kResultAcknowledged, kResultClosed, kTextButtonOk, 0),
    Info(kMessageTextWithOkCancel, 0, kOkCancel, kResultAcknowledged, kResultClosed, kTextButtonOk, kTextButtonCancel),
    Info(kMessageInformation, 0, kOk, kResultAcknowledged, kResultClosed, kTextButtonClose, 0),
    Question(kMessageQuestion, 0),
    Wait(kMessageWait, 0),
    VersionLine(Acknowledge(kMessageUpToDate, kTextUpToDate)),
    UpdateOffer(kMessageOfferLensUpdate, kTextOfferLensUpdate),
    Precautions(kMessageLensPrecautions, kTextLensPrecautions),
    Wait(kMessageUpdating, kTextUpdating),
    VersionLine(Info(kMessageUpdated, kTextDockUpdated, kButtonCancel, kResultAcknowledged, kResultClosed, 0,
        kTextButtonClose)),
    Info(kMessageRetryDownload, kTextServerUnreachable, kOkCancel, kResultAcknowledged, kResultClosed,
        kTextButtonRetry, kTextButtonClose),
    Question(kMessageDeleteFromHistory, kTextDeleteFromHistory),
    Acknowledge(kMessageKnownDeviceOffline, kTextShowingSavedInformation),
    Acknowledge(kMessageLensNoUpdateInformation, kTextLensNoUpdateInformation),
    Acknowledge(kMessageLensNotRecognised, kTextLensNotRecognised),
    Acknowledge(kMessageDockTooOld, kTextDockTooOld),
    Question(kMessageLensIncomplete, kTextLensFirmwareIncomplete),
    Acknowledge(kMessageLensUpdateFailed, kTextLensUpdateFailed),
    AllTwelve(Acknowledge(kMessageUsbDeviceFailed, kTextCannotCommunicate)),
    Question(kMessageResetToDefaults, kTextResetToDefaults),
    Question(kMessageDiscardChanges, kTextDiscardChanges),
    Acknowledge(kMessageReadSettingsFailed, kTextSettingsUnreadable),
    Question(kMessageNewerProgram, kTextNewerProgram, kTextButtonNotNow),
    Question(kMessageLensNeedsNewerProgram, kTextLensNeedsNewerProgram, kTextButtonNotNow),
    Question(kMessageCustomiseNeedsLensUpdate, kTextCustomiseNeedsLensUpdate, kTextButtonNotNow),
    VersionLine(Acknowledge(kMessageLensUpToDate, kTextLensUpToDate)),
    VersionLine(Acknowledge(kMessageNewest, kTextDockUpToDate)),
    Wait(kMessageCheckingForUpdates, kTextCheckingForUpdates),
    Wait(kMessageCheckingLens, kTextCheckingLens),
    Wait(kMessageCheckingDock, kTextCheckingDock),
    Wait(kMessagePleaseWait, kTextPleaseWait),
    UpdateOffer(kMessageConverterOffer, kTextConverterOffer),
    Question(kMessageConverterIncomplete, kTextConverterIncomplete),
    Acknowledge(kMessageConverterFailed, kTextConverterCannotCommunicate),
    Precautions(kMessageConverterPrecautions, kTextConverterPrecautions),
    Acknowledge(kMessageConverterNoUpdateInformation, kTextConverterNoUpdateInformation),
    VersionLine(Acknowledge(kMessageConverterUpToDate, kTextConverterUpToDate)),
    Wait(kMessageConverterChecking, kTextConverterChecking),
    Question(kMessageConverterNeedsNewerProgram, kTextConverterNeedsNewerProgram, kTextButtonNotNow),
    Acknowledge(kMessageConverterNotRecognised, kTextConverterNotRecognised),
    UpdateOffer(kMessageFlashOffer, kTextFlashOffer),
    Question(kMessageFlashIncomplete, kTextFlashIncomplete),
    Acknowledge(kMessageFlashUpdateFailed, kTextFlashUpdateFailed),
    Precautions(kMessageFlashPrecautions, kTextFlashPrecautions),
    Acknowledge(kMessageFlashNoUpdateInformation, kTextFlashNoUpdateInformation),
    Acknowledge(kMessageFlashNotRecognised, kTextFlashNotRecognised),
    VersionLine(Acknowledge(kMessageFlashUpToDate, kTextFlashUpToDate)),
    Wait(kMessageFlashChecking, kTextFlashChecking),
    Wait(kMessageFlashPreparing, kTextFlashPreparing),
    Acknowledge(kMessageFlashBusy, kTextFlashBusy),
    Question(kMessageFlashNeedsNewerProgram, kTextFlashNeedsNewerProgram, kTextButtonNotNow),
    Question(kMessageProgramTooOld, kTextProgramTooOld, kTextButtonNotNow),
    Acknowledge(kMessageFlashUsbFirmwareFirst, kTextFlashUsbFirmwareFirst),
    Question(kMessageConfirmImport, kTextImportReplacesHistory),
    AllTwelve(Acknowledge(kMessageImportUnreadable, kTextHistoryFileUnreadable)),
    AllTwelve(Acknowledge(kMessageImportIncomplete, kTextHistoryNotImported)),
    AllTwelve(Acknowledge(kMessageExportFailed, kTextHistoryNotExported)),
};

}  // namespace

const MessageKindInfo& MessageKind(int kind) {
  // A static default entry has kind -1, no texts, no buttons and kResultClosed everywhere. The
  // reference returned to it stays valid for the whole program.
  static const MessageKindInfo kUnknown{};
  for (const auto& info : kKinds) {
    if (info.kind == kind) return info;
  }
  return kUnknown;
}

}  // namespace cbx
