/*
 * Lets the user choose AF-ON or AFL for the lens's AF function button, which the model holds as
 * one byte. Choose sets the model's edit byte and marks one of the two option buttons. Refresh
 * reads the lens byte and shows it unless an edit is pending. Write stores the edit through
 * WriteCs, rereads the byte and saves a snapshot, and Back rereads the byte to discard the edit.
 */
#include "ui/screens/AfFunctionButtonScreen.h"

#include "app/Log.h"
#include "app/ReportFunctions.h"
#include "ui/controls/CBasicButton.h"

namespace cbx::ui {

namespace {
}  // namespace

AfFunctionButtonScreen::AfFunctionButtonScreen(ScreenContext& context, QWidget* parent)
    : CustomisationScreen(context, lens::kScreenAfFunction, parent) {
  LayOut();
}

void AfFunctionButtonScreen::LayOut() {
  AddTitle(kTextAfFunctionTitle);
  AddMessage(kTextAfFunctionMessage);
  afOnButton_ = AddLensButton(kStyleOptionUnselected, kTextAfFunctionAfOn, QRect(40, 100, 199, 64), [this] { Choose(true); });
  aflButton_ = AddLensButton(kStyleOptionUnselected, kTextAfFunctionAfl, QRect(40, 184, 199, 64), [this] { Choose(false); });
  AddText(QRect(256, 100, 356, 64), kTextAfFunctionAfOnDescription, kFormatWordBreak | kFormatVCenter);
  AddText(QRect(256, 184, 356, 64), kTextAfFunctionAflDescription, kFormatWordBreak | kFormatVCenter);
  AddText(QRect(256, 268, 356, 28), kTextAfFunctionResetDescription, kFormatWordBreak | kFormatVCenter);
  reset_ = AddLensButton(kStyleNormal, kTextAfFunctionReset, QRect(40, 268, 0, 0), [this] {
    if (!ResetFlow()) return;
    // Reset goes back to the lens's default: AF-ON when AFFuncBReset is 0xAA, otherwise AFL.
    Choose(Lens().AFFuncBReset == 0xAA);
  });
  write_ = AddLensButton(kStyleNormal, kTextAfFunctionWrite, QRect(322, 404, 0, 0), [this] {
    lens::LensSettingsModel& m = Model();
    if (WriteCs()) {
      // After a successful write, the edit byte is reread from the lens before the snapshot is
      // saved; Refresh follows either way.
      if (!m.ReadAfFunctionByte(m.afFunctionByte)) ReportError(kFnAfFunctionWrite, lens::kErrByteData);
      m.SaveCsSnapshot();
    }
    Refresh();
  });
  AddButton(kStyleNormal, kTextAfFunctionBack, QRect(487, 404, 0, 0), [this] { BackFlow(lens::kScreenCustomMenu); });
}

CBasicButton* AfFunctionButtonScreen::Button(int control) const {
  switch (control) {
    case kControlAfOn: return afOnButton_;
    case kControlAfl: return aflButton_;
    case kControlWrite: return write_;
    case kControlReset: return reset_;
    default: return nullptr;
  }
}

void AfFunctionButtonScreen::Refresh() {
  // If the read fails, 0xFF stays, which is not 0x55, so AFL is shown.
  std::uint8_t stored = 0xFF;
  if (!Model().ReadAfFunctionByte(stored)) ReportError(kFnUpdateControls, lens::kErrByteData);
  // Only 0x55 means AF-ON; the edit keeps whatever is being edited.
  afOn_ = lens::AfFunctionIsAfOn(Model().afFunctionByte);
  if (!HasUnsavedChanges()) afOn_ = lens::AfFunctionIsAfOn(stored);
  SelectChoice({afOnButton_, aflButton_}, afOn_ ? afOnButton_ : aflButton_);
  // Write needs a loaded lens and a pending change.
  write_->setEnabled(LensLoaded() && Model().IsAfFunctionChanged());
  update();
}

void AfFunctionButtonScreen::Choose(bool afOn) {
  afOn_ = afOn;
  Model().SetAfFunction(afOn);
  SelectChoice({afOnButton_, aflButton_}, afOn ? afOnButton_ : aflButton_);
  write_->setEnabled(LensLoaded() && Model().IsAfFunctionChanged());
}

bool AfFunctionButtonScreen::HasUnsavedChanges() const { return Model().IsAfFunctionChanged(); }

void AfFunctionButtonScreen::DropEdits() {
  if (!Model().ReadAfFunctionByte(Model().afFunctionByte)) ReportError(kFnAfFunctionBack, lens::kErrByteData);
}

}  // namespace cbx::ui
