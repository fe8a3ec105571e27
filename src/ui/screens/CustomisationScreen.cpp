/*
 * The base of every customisation screen. It provides the lens-loaded check that wraps button
 * actions, the layout helpers for title, message, text and buttons, and the write, reset and back
 * flows. Subclasses override HasUnsavedChanges and DropEdits, and BackFlow uses them through
 * MayLeave. Write results go to TellWriteFailure, and each step checks LensLoaded again because a
 * question can outlast the lens.
 */
#include "ui/screens/CustomisationScreen.h"

#include "app/Log.h"
#include "app/MessageKinds.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/CStaticBase.h"

namespace cbx::ui {

CustomisationScreen::CustomisationScreen(ScreenContext& context, int screenId, QWidget* parent)
    : ScreenBase(context, parent), id_(screenId) {}

bool CustomisationScreen::LensLoaded() const {
  // "No lens" means the current device equals a default-constructed record.
  return !context_.state.currentDevice.IsSameDevice(update::CLensUpdateInfoData{});
}

QString CustomisationScreen::TextOf(int id) const { return Text(context_.texts, id); }

bool CustomisationScreen::MayLeave() {
  // There is no question when there is no lens or no edit. The screen may always be left then.
  if (!LensLoaded() || !HasUnsavedChanges()) return true;
  const int answer = context_.ui.AskMessage(kMessageDiscardChanges);
  if (answer == kResultNo) return false;
  if (answer == kResultYes) {
    // Dropping the edits needs the lens: a device that no longer answers, or answers that
    // nothing is mounted, keeps the screen as it is.
    int status = 0;
    // Status 0x00 counts as nothing mounted, and a failed exclusive request counts as no answer.
    // Either one keeps the user on the screen.
    return context_.dock.RequestStatusExclusive(&status) && status != 0x00;
  }
  // Any answer other than No or Yes lets the screen be left.
  return true;
}

bool CustomisationScreen::WriteFlow(const std::function<bool(bool& failed)>& write) {
  // A lens removed while the question was open cancels the write, even if the user chose Continue.
  if (context_.ui.AskMessage(kMessageLensPrecautions) != kResultContinue || !LensLoaded()) return false;
  bool failed = false;
  if (write(failed)) {
    context_.ui.AskMessage(kMessageInformation, TextOf(kTextSettingsWritten).toStdString());
    // A write that succeeded still returns false when the lens left during the information
    // message.
    return LensLoaded();
  }
  TellWriteFailure(failed);
  return false;
}

void CustomisationScreen::TellWriteFailure(bool failed) {
  // `failed` set by the write means the lens refused it. Otherwise a message appears only if the
  // dock is disconnected.
  if (failed) {
    context_.ui.AskMessage(kMessageInformation, TextOf(kTextSettingsNotWritten).toStdString());
  } else if (!context_.state.session.dockConnected) {
    // The data may have gone across before the device went: what the user can do is the
    // same either way.
    context_.ui.AskMessage(kMessageInformation, TextOf(kTextCannotCommunicate).toStdString());
  }
}

bool CustomisationScreen::WriteCs() {
  return WriteFlow([this](bool& failed) { return context_.settings.CSDataWrite(failed); });
}

bool CustomisationScreen::WriteAf() {
  return WriteFlow([this](bool& failed) { return context_.settings.AFDataWrite(failed); });
}

bool CustomisationScreen::ResetFlow() {
  return context_.ui.AskMessage(kMessageResetToDefaults) == kResultYes && LensLoaded();
}

void CustomisationScreen::BackFlow(int parentScreen) {
  if (!MayLeave()) return;
  DropEdits();
  Show(parentScreen);
}

bool CustomisationScreen::ReloadAfTable(int functionNumber) {
  lens::AfTable table{};
  bool ok = false;
  try {
    // On success the table replaces afEditBuffer as a whole. On failure the buffer is left
    // untouched.
    ok = Model().ReadAfTable(table);
  } catch (const lens::LensModelArgumentError&) {
    ok = false;  // the product information names no place for this lens's table
  }
  if (ok) {
    Model().afEditBuffer = table;
  } else if (functionNumber != 0) {
    ReportError(functionNumber, lens::kErrAfData);
  }
  return ok;
}

void CustomisationScreen::ReloadMlRecord() {
  lens::LensSettingsModel& m = Model();
  m.ReadWriteCounter(m.writeCounter);
  m.ReadMfSensitivityByte(m.mfSensitivityByte);
  m.ReadModeGroups(m.mode1Group, m.mode2Group);
  // The snapshot is taken after all three reads, so it matches what the lens now holds.
  m.SaveCsSnapshot();
}

CStaticBase* CustomisationScreen::AddText(const QRect& place, int id, unsigned format) {
  auto* s = new CStaticBase(place, this);
  s->SetTextFromId(context_.texts, id, format);
  return s;
}

CStaticBase* CustomisationScreen::AddTitle(int id) {
  return AddText(QRect(40, 28, 572, 30), id, kFormatSingleLine | kFormatVCenter);
}

CStaticBase* CustomisationScreen::AddMessage(int id) {
  return AddText(QRect(40, 62, 572, 24), id, kFormatSingleLine | kFormatVCenter);
}

CBasicButton* CustomisationScreen::AddButton(int style, int textId, const QRect& place,
                                       const std::function<void()>& action, unsigned format) {
  auto* b = new CBasicButton(style, LoadTextItem(context_.texts, textId), format, this);
  b->move(place.topLeft());
  // A width of 0 keeps the size the button picked for itself. Only the position is applied.
  if (place.width() > 0) b->resize(place.size());
  // The action is captured by value, so the caller's std::function can go out of scope.
  connect(b, &CBasicButton::clicked, this, [action] {
    // Product information that names no place for a record leaves the button without effect
    // rather than taking the window down.
    try {
      action();
    } catch (const lens::LensModelArgumentError&) {
    }
  });
  return b;
}

CBasicButton* CustomisationScreen::AddLensButton(int style, int textId, const QRect& place,
                                           const std::function<void()>& action, unsigned format) {
  return AddButton(style, textId, place, [this, action] {
    // The lens check runs at click time, not at layout, so one button can work or do nothing as
    // the lens comes and goes.
    if (LensLoaded()) action();
  }, format);
}

void SelectChoice(std::initializer_list<CBasicButton*> buttons, CBasicButton* selected) {
  // Every listed button is restyled, so exactly one shows as selected when `selected` is in the
  // list.
  for (CBasicButton* b : buttons) b->SetStyle(b == selected ? kStyleOptionSelected : kStyleOptionUnselected);
}

}  // namespace cbx::ui
