/*
 * Menu for an ml-mount lens: two buttons open the MF-sensitivity and custom-mode screens, and a
 * third resets and writes at once. Refresh enables each button from the customisation rights. The
 * click handlers check those rights again, so a button does nothing without its right even if it
 * is enabled.
 */
#include "ui/screens/MfSensitivityMenuScreen.h"

#include "ui/controls/CBasicButton.h"

namespace cbx::ui {

MfSensitivityMenuScreen::MfSensitivityMenuScreen(ScreenContext& context, QWidget* parent)
    : CustomisationScreen(context, lens::kScreenMfSensitivityMenu, parent) {
  LayOut();
}

void MfSensitivityMenuScreen::LayOut() {
  AddTitle(kTextMlCustomiseTitle);
  AddMessage(kTextMlCustomiseMessage);
  mfSensitivity_ = AddLensButton(kStyleLarge, kTextMlCustomiseMfSensitivity, QRect(40, 104, 199, 64), [this] {
    if (Rights().mfSensitivity) Show(lens::kScreenMfSensitivity);
  });
  AddText(QRect(256, 104, 356, 64), kTextMlCustomiseMfSensitivityDescription, kFormatWordBreak | kFormatVCenter);
  customModes_ = AddLensButton(kStyleLarge, kTextMlCustomiseCustomModes, QRect(40, 190, 199, 64), [this] {
    if (Rights().customModes) Show(lens::kScreenSelectMode);
  });
  reset_ = AddLensButton(kStyleLarge, kTextMlCustomiseResetAll, QRect(40, 276, 199, 64), [this] { Reset(); });
  AddText(QRect(256, 276, 356, 64), kTextMlCustomiseResetDescription, kFormatWordBreak | kFormatVCenter);
  back_ = AddButton(kStyleNormal, kTextMlCustomiseBack, QRect(487, 404, 0, 0), [this] { Show(lens::kScreenLensHome); });
}

CBasicButton* MfSensitivityMenuScreen::Button(int control) const {
  switch (control) {
    case kControlMfSensitivity: return mfSensitivity_;
    case kControlCustomModes: return customModes_;
    case kControlReset: return reset_;
    case kControlBack: return back_;
    default: return nullptr;
  }
}

void MfSensitivityMenuScreen::Refresh() {
  const lens::CustomisationRights r = Rights();
  mfSensitivity_->setEnabled(r.mfSensitivity);
  customModes_->setEnabled(r.customModes);
  // Reset follows the MF-sensitivity right, not the custom-modes one.
  reset_->setEnabled(r.mfSensitivity);
  update();
}

void MfSensitivityMenuScreen::Reset() {
  if (!Rights().mfSensitivity) return;
  lens::LensSettingsModel& m = Model();
  // Reset clears every edited value and sets MF sensitivity to normal in the model. It then writes
  // straight away with WriteCs, with no separate Write step. If the write succeeds, the ml record
  // is reloaded from the lens.
  m.ResetEditedValues();
  m.SetMfSensitivity(lens::MfSensitivity::kNormal);
  if (WriteCs()) {
    ReloadMlRecord();
  } else {
    // Nothing reached the lens: the edits follow what it holds again.
    m.ReadMfSensitivityByte(m.mfSensitivityByte);
    m.ReadModeGroups(m.mode1Group, m.mode2Group);
  }
  // Refresh runs whichever branch was taken.
  Refresh();
}

}  // namespace cbx::ui
