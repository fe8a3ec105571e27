/*
 * Builds the one modal message dialog from a message kind. LayoutOf picks the text rectangles, the
 * draw format and the button set, and the constructor fills the texts from the kind's table entry
 * and the caller's text. AddButton places each button and wires its click to done() with the code
 * ResultOf looks up in the kind's entry; the offer's details button is the exception and only
 * opens the document. keyPressEvent maps Enter and Escape onto the buttons that exist,
 * EndFromOutside lets the session end the dialog with the same codes, and paintEvent draws the
 * background picture and one or two text items.
 */
#include "ui/CMessageDlg.h"

#include "ui/controls/Mnemonics.h"

#include <QKeyEvent>

#include <QLinearGradient>
#include <QPainter>
#include <initializer_list>

#include "app/MessageKinds.h"
#include "ui/controls/CBasicButton.h"

namespace cbx::ui {

namespace {

// Dialog width and its two heights. Only the three precautions kinds use the tall height, and
// paintEvent also picks a different background picture for them.
constexpr int kWidth = 417, kSmallHeight = 167, kTallHeight = 325;
constexpr int kButtonWidth = 145, kButtonHeight = 28;
constexpr unsigned kEllipsis = 98341;  // centred single line, end ellipsis
// OK and Cancel ids, plus two control ids that the offer and precautions layouts share; the code
// each returns comes from the kind's table entry through ResultOf.
constexpr int kButtonOkId = 1, kButtonCancelId = 2, kControlDetailsOrContinue = 1045, kControlGoBack = 1046;

// kNone leaves the dialog with no buttons, so Enter and Escape do nothing and the session has to
// end it through EndFromOutside.
enum class Buttons { kNone, kOkCentered, kCancelCentered, kOkCancel, kOffer, kPrecautions };

// Default layout: a word-wrapped, centred message, a null second rectangle that paintEvent skips,
// and one centred OK.
struct Layout {
  QRect message{QPoint(7, 43), QPoint(407, 83)};
  unsigned format = kFormatWordBreak | kFormatCenter;
  bool versionLine = false;
  QRect second;
  Buttons buttons = Buttons::kOkCentered;
};

// Linear membership test over a short list of kinds.
bool In(int kind, std::initializer_list<int> kinds) {
  for (const int k : kinds)
    if (k == kind) return true;
  return false;
}

// Turns exclusive right and bottom edges into QRect's inclusive corner form. Box(7, 53, 407, 93)
// spans x 7–406 and y 53–92, which is a 400×40 rectangle.
QRect Box(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

// Starts from the default Layout and overrides only what a kind changes; each comma expression
// sets fields and then returns l. height is the dialog's height and is used only to centre the
// wait and updating messages vertically.
Layout LayoutOf(int kind, int height) {
  Layout l;
  if (kind == kMessageTextWithOk || kind == kMessageInformation) return l;
  if (kind == kMessageTextWithOkCancel) return l.format = kEllipsis, l.buttons = Buttons::kOkCancel, l;
  if (kind == kMessageQuestion) return l.message = Box(7, 53, 407, 93), l.buttons = Buttons::kOkCancel, l;
  if (kind == kMessageWait) {
    // Centres a 400×40 box: x = (417 − 400) / 2 = 8, and with the small height 167, y = (167 − 40)
    // / 2 = 63.
    l.message = QRect((kWidth - 400) / 2, (height - 40) / 2, 400, 40);
    l.format = kEllipsis;
    l.buttons = Buttons::kNone;
    return l;
  }
  // The up-to-date kinds set versionLine, so the constructor fills the second rectangle with the
  // version line built from the caller's text instead of a table text.
  if (In(kind, {kMessageUpToDate, kMessageLensUpToDate, kMessageNewest, kMessageConverterUpToDate, kMessageFlashUpToDate})) {
    l.message = Box(7, 48, 407, 63);
    l.format = kEllipsis;
    l.versionLine = true;
    l.second = Box(7, 78, 407, 93);
    return l;
  }
  if (In(kind, {kMessageOfferLensUpdate, kMessageConverterOffer, kMessageFlashOffer})) return l.message = Box(7, 35, 407, 75), l.buttons = Buttons::kOffer, l;
  // Precautions use the tall dialog: a short title line, a large second rectangle for the kind's
  // second text, and Continue and Go Back instead of OK.
  if (In(kind, {kMessageLensPrecautions, kMessageConverterPrecautions, kMessageFlashPrecautions})) {
    l.message = Box(7, 32, 407, 52);
    l.format = kEllipsis;
    l.second = Box(25, 83, 392, 273);
    l.buttons = Buttons::kPrecautions;
    return l;
  }
  // This is a sized QRect, not a Box. With height 167 it starts at y = 167 / 2 − 20 = 63 and is
  // 400×40.
  if (kind == kMessageUpdating) return l.message = QRect(7, height / 2 - 20, 400, 40), l.buttons = Buttons::kNone, l;
  // Shows the version line under the message and a single Close button; Close has the Cancel id,
  // so it returns the kind's cancel result.
  if (kind == kMessageUpdated) {
    l.message = Box(7, 33, 407, 73);
    l.versionLine = true;
    l.second = Box(7, 73, 407, 93);
    l.buttons = Buttons::kCancelCentered;
    return l;
  }
  if (In(kind, {kMessageRetryDownload, kMessageLensIncomplete, kMessageDiscardChanges, kMessageConverterIncomplete})) return l.message = Box(7, 53, 407, 93), l.buttons = Buttons::kOkCancel, l;
  if (In(kind, {kMessageDeleteFromHistory, kMessageResetToDefaults})) return l.format = kEllipsis, l.buttons = Buttons::kOkCancel, l;
  if (kind == kMessageFlashIncomplete) return l.message = Box(7, 53, 407, 103), l.buttons = Buttons::kOkCancel, l;
  if (In(kind, {kMessageConfirmImport, kMessageNewerProgram, kMessageLensNeedsNewerProgram, kMessageCustomiseNeedsLensUpdate, kMessageConverterNeedsNewerProgram, kMessageFlashNeedsNewerProgram, kMessageProgramTooOld})) {
    return l.message = Box(7, 53, 407, 108), l.buttons = Buttons::kOkCancel, l;
  }
  if (In(kind, {kMessageLensUpdateFailed, kMessageUsbDeviceFailed, kMessageReadSettingsFailed, kMessageConverterFailed, kMessageFlashUpdateFailed})) return l.message = Box(7, 23, 407, 123), l;
  if (In(kind, {kMessageDockTooOld, kMessageFlashUsbFirmwareFirst, kMessageKnownDeviceOffline})) return l.message = Box(7, 43, 407, 103), l;
  if (In(kind, {kMessageCheckingForUpdates, kMessageCheckingLens, kMessageCheckingDock, kMessagePleaseWait, kMessageConverterChecking, kMessageFlashChecking})) return l.message = Box(7, 53, 407, 93), l.buttons = Buttons::kNone, l;
  if (kind == kMessageFlashPreparing) return l.message = Box(7, 68, 407, 98), l.buttons = Buttons::kNone, l;
  if (kind == kMessageFlashBusy) return l.message = Box(7, 48, 407, 83), l;
  // Every other acknowledgement (the not-recognised and no-information kinds, the history
  // failures).
  l.message = Box(7, 53, 407, 93);
  return l;
}

}  // namespace

// Both the base dialog's size and tall_ test the same three precautions kinds as LayoutOf's
// precautions branch. The three lists must stay equal, or the precautions buttons at y 276 would
// sit below a 167-high dialog.
CMessageDlg::CMessageDlg(const TextTable& texts, int kind, const QString& text, QWidget* parent,
                         std::function<void()> openDocument)
    : CDialogBase(Text(texts, kTextProgramName), QSize(kWidth, In(kind, {kMessageLensPrecautions, kMessageConverterPrecautions, kMessageFlashPrecautions}) ? kTallHeight : kSmallHeight), parent),
      kind_(kind), tall_(In(kind, {kMessageLensPrecautions, kMessageConverterPrecautions, kMessageFlashPrecautions})), openDocument_(std::move(openDocument)), texts_(texts) {
  const int height = tall_ ? kTallHeight : kSmallHeight;
  setWindowFlag(Qt::WindowCloseButtonHint, false);

  const MessageKindInfo& info = MessageKind(kind);
  const Layout layout = LayoutOf(kind, height);
  messageRect_ = layout.message;
  messageFormat_ = layout.format;
  // A kind with a fixed text ignores the caller's text, except for a named delete question. A kind
  // without one shows the caller's text in the message-title style.
  if (info.fixedTextId != 0) {
    message_ = LoadTextItem(texts, info.fixedTextId);
    // A delete question given the device's name asks about that device; a long name wraps.
    if (kind == kMessageDeleteFromHistory && !text.isEmpty()) {
      message_.text = text;
      messageFormat_ = kFormatWordBreak;
    }
  } else {
    message_ = LoadTextItem(texts, kTextMessageTitle);
    message_.text = text;
  }
  // Version-line kinds put the caller's text in place of %s in the version template, which
  // overrides any second text from the table. A second text is drawn only where the layout gives a
  // rectangle; otherwise secondRect_ stays null.
  if (layout.versionLine) {
    second_ = LoadTextItem(texts, kTextMessageVersion);
    second_.text = Text(texts, kTextVersionLine).replace(QStringLiteral("%s"), text);
    secondFormat_ = kEllipsis;
    secondRect_ = layout.second;
  } else if (info.secondTextId != 0) {
    second_ = LoadTextItem(texts, info.secondTextId);
    secondFormat_ = kFormatWordBreak;
    secondRect_ = layout.second;
  }

  // (417 − 145) / 2 = 136 is the left edge that centres one normal-width button.
  const int centred = (kWidth - kButtonWidth) / 2;
  switch (layout.buttons) {
    case Buttons::kNone: break;
    case Buttons::kOkCentered:
      // A kind with no OK label of its own gets Close.
      AddButton(kButtonOkId, info.okLabelId != 0 ? info.okLabelId : kTextButtonClose, QRect(centred, 126, kButtonWidth, kButtonHeight));
      break;
    case Buttons::kCancelCentered:
      AddButton(kButtonCancelId, kTextButtonClose, QRect(centred, 126, kButtonWidth, kButtonHeight));
      break;
    case Buttons::kOkCancel:
      // Gives a 52-pixel left margin, a 24-pixel gap (197 to 221) and a 51-pixel right margin (366
      // to 417).
      AddButton(kButtonOkId, info.okLabelId, QRect(52, 126, kButtonWidth, kButtonHeight));
      AddButton(kButtonCancelId, info.cancelLabelId, QRect(221, 126, kButtonWidth, kButtonHeight));
      break;
    case Buttons::kOffer:
      // The 315-wide details button gets the wide style in AddButton. The Yes / Not now row sits
      // two pixels lower than the OK/Cancel rows.
      AddButton(kControlDetailsOrContinue, kTextButtonUpdateDetails, QRect(52, 90, 315, kButtonHeight));
      AddButton(kButtonOkId, kTextButtonYes, QRect(52, 128, kButtonWidth, kButtonHeight));
      AddButton(kButtonCancelId, kTextButtonNotNow, QRect(221, 128, kButtonWidth, kButtonHeight));
      break;
    case Buttons::kPrecautions:
      // Both buttons are 165 wide, so AddButton gives them the small style.
      AddButton(kControlDetailsOrContinue, kTextButtonContinue, QRect(36, 276, 165, kButtonHeight));
      AddButton(kControlGoBack, kTextButtonGoBack, QRect(218, 276, 165, kButtonHeight));
      break;
  }
  AssignMnemonics(this);
}

void CMessageDlg::AddButton(int id, int labelId, const QRect& place) {
  // The style is chosen from the width alone: 315 gives wide, 165 gives small and any other width
  // gives normal. A new width needs its own case here.
  const int style = place.width() == 315 ? kStyleWide : place.width() == 165 ? kStyleSmall : kStyleNormal;
  auto* button = new CBasicButton(style, LoadTextItem(texts_, labelId), kButtonLabelFormat, this);
  button->setGeometry(place);
  // Buttons are kept in creation order. Button and FirstShown search this list, and a list with a
  // single entry makes that button the fallback for both keys.
  buttons_.emplace_back(id, button);
  connect(button, &CBasicButton::clicked, this, [this, id] {
    // The document button of an update offer opens the release note and stays open.
    if (id == kControlDetailsOrContinue && In(kind_, {kMessageOfferLensUpdate, kMessageConverterOffer, kMessageFlashOffer})) {
      if (openDocument_) openDocument_();
      return;
    }
    // Every other click ends the dialog with the code ResultOf maps from this id.
    done(ResultOf(id));
  });
}

// Reads the codes from the kind's table entry on each call. An id that is none of the four returns
// kResultClosed.
int CMessageDlg::ResultOf(int button) const {
  const MessageKindInfo& info = MessageKind(kind_);
  switch (button) {
    case kButtonOkId: return info.okResult;
    case kButtonCancelId: return info.cancelResult;
    case kControlDetailsOrContinue: return info.resultDetailsOrContinue;
    case kControlGoBack: return info.resultGoBack;
    default: return kResultClosed;
  }
}

// Linear search that returns the first entry with this id, or null when this layout never added
// it.
CBasicButton* CMessageDlg::Button(int button) const {
  for (const auto& [id, b] : buttons_)
    if (id == button) return b;
  return nullptr;
}

// Tries the ids in order and takes the first one that exists and is enabled; failing that, a
// dialog with exactly one button returns it. Example: the offer layout holds 1045, 1 and 2, so
// Enter finds OK (1), and Escape finds Cancel (2), which is labelled Not now.
CBasicButton* CMessageDlg::FirstShown(std::initializer_list<int> ids) const {
  for (const int id : ids) {
    if (CBasicButton* button = Button(id); button != nullptr && button->isEnabled()) return button;
  }
  return buttons_.size() == 1 ? buttons_.front().second : nullptr;
}

void CMessageDlg::keyPressEvent(QKeyEvent* e) {
  CBasicButton* button = nullptr;
  // Both Enter keys are treated alike. Other keys are ignored, because the base class's handler is
  // never called.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    button = FirstShown({kButtonOkId, kControlDetailsOrContinue});
  } else if (e->key() == Qt::Key_Escape) {
    button = FirstShown({kButtonCancelId, kControlGoBack});
  }
  // Wait messages have no button: keys do nothing there.
  if (button != nullptr && !e->isAutoRepeat()) button->click();
}

// Goes through ResultOf, so the code is the one a click on that button would return.
void CMessageDlg::EndFromOutside(bool withOk) { done(ResultOf(withOk ? kButtonOkId : kButtonCancelId)); }

void CMessageDlg::reject() { done(kResultClosed); }

// Fills the background, draws the picture that matches the height, then the message, and the
// second text only when its rectangle was set.
void CMessageDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kThemeBase);
  DrawPng(p, QPoint(0, 0), tall_ ? 497 : 498);
  DrawTextItem(p, messageRect_, message_, messageFormat_);
  if (!secondRect_.isNull()) DrawTextItem(p, secondRect_, second_, secondFormat_);
}

}  // namespace cbx::ui
