/*
 * Three-choice screen for MF sensitivity (slow, normal, fast), built on ChoiceScreen, with a note,
 * a Write button and a Reset button added. Refresh reads the lens's stored byte into the model's
 * mfSensitivityByte. Choices and Reset change only the model. ShowStored then marks the matching
 * button and enables Write only while the model reports a change.
 */
#include "ui/screens/MfSensitivityScreen.h"

#include "app/Log.h"
#include "app/ReportFunctions.h"
#include "ui/controls/CBasicButton.h"

namespace cbx::ui {

namespace {
// The descriptions and labels are in the same order as kSensitivities, so button i stands for
// kSensitivities[i].
const ChoiceScreen::Texts kMfSensitivityTexts{
    .title = kTextMfSensitivityTitle,
    .message = kTextMfSensitivityMessage,
    .descriptions = {kTextMfSensitivitySlowDescription, kTextMfSensitivityNormalDescription,
                     kTextMfSensitivityFastDescription},
    .labels = {kTextMfSensitivitySlow, kTextMfSensitivityNormal, kTextMfSensitivityFast},
    .back = kTextMfSensitivityBack};
// Slow, normal and fast, as the MF-sensitivity buttons store them.
constexpr lens::MfSensitivity kSensitivities[3] = {lens::MfSensitivity::kSlow, lens::MfSensitivity::kNormal,
                                                  lens::MfSensitivity::kFast};
}  // namespace

MfSensitivityScreen::MfSensitivityScreen(ScreenContext& context, QWidget* parent)
    : ChoiceScreen(context, lens::kScreenMfSensitivity, kMfSensitivityTexts, parent) {
  LayOut();
}

void MfSensitivityScreen::LayOut() {
  ChoiceScreen::LayOut();
  AddText(QRect(40, 352, 572, 40), kTextMfSensitivityNote, kFormatWordBreak | kFormatVCenter);
  write_ = AddLensButton(kStyleNormal, kTextMfSensitivityWrite, ExtraButtonPlace(1), [this] {
    // If the write succeeds the ml record is reloaded; Refresh then reads the stored byte again
    // either way.
    if (WriteCs()) ReloadMlRecord();
    Refresh();
  });
  reset_ = AddLensButton(kStyleNormal, kTextMfSensitivityReset, ExtraButtonPlace(0), [this] {
    // Reset does nothing unless ResetFlow agrees. It sets normal in the model only, so Write is
    // still needed.
    if (!ResetFlow()) return;
    Model().SetMfSensitivity(lens::MfSensitivity::kNormal);
    ShowStored(Model().mfSensitivityByte);
  });
}

// If the decoded value matches none of the three, no button is selected here; Write follows the
// model either way.
void MfSensitivityScreen::ShowStored(std::uint8_t stored) {
  const lens::MfSensitivity value = lens::DecodeMfSensitivity(stored);
  for (int i = 0; i < 3; ++i) {
    if (kSensitivities[i] == value) Select(i);
  }
  write_->setEnabled(LensLoaded() && Model().IsMfSensitivityChanged());
}

void MfSensitivityScreen::Refresh() {
  std::uint8_t stored = 0xFF;
  // A failed read is reported, but the screen still shows whatever value stored holds afterwards.
  if (!Model().ReadMfSensitivityByte(stored)) ReportError(kFnUpdateControls, lens::kErrByteData);
  // The screen opens on what the lens holds.
  Model().mfSensitivityByte = stored;
  ShowStored(stored);
  update();
}

bool MfSensitivityScreen::HasUnsavedChanges() const { return Model().IsMfSensitivityChanged(); }

// Drops the edit by reading the stored byte back into the model.
void MfSensitivityScreen::DropEdits() {
  if (!Model().ReadMfSensitivityByte(Model().mfSensitivityByte)) ReportError(kFnAfFunctionBack, lens::kErrByteData);
}

// index is the button index 0..2, mapped to a value through kSensitivities.
void MfSensitivityScreen::OnChoice(int index) {
  Model().SetMfSensitivity(kSensitivities[index]);
  ShowStored(Model().mfSensitivityByte);
}

}  // namespace cbx::ui
