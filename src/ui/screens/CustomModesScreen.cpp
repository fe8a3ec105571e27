/*
 * Lets the user pick custom mode C1 or C2 to edit. Refresh relabels each mode as default or
 * changed from the model, and enables both buttons only while the lens's mode groups can be read.
 * Choosing a mode stores it in the model's selectedMode before the details screen is shown.
 */
#include "ui/screens/CustomModesScreen.h"

#include "ui/controls/CBasicButton.h"
#include "ui/controls/CStaticBase.h"

namespace cbx::ui {

CustomModesScreen::CustomModesScreen(ScreenContext& context, QWidget* parent)
    : CustomisationScreen(context, lens::kScreenSelectMode, parent) {
  LayOut();
}

void CustomModesScreen::LayOut() {
  AddTitle(kTextCustomModesTitle);
  mode1_ = AddLensButton(kStyleLarge, kTextCustomModesC1, QRect(100, 140, 199, 64), [this] { Choose(1); });
  mode2_ = AddLensButton(kStyleLarge, kTextCustomModesC2, QRect(353, 140, 199, 64), [this] { Choose(2); });
  label1_ = AddText(QRect(100, 212, 199, 24), kTextCustomModesDefault, kFormatCenter | kFormatSingleLine | kFormatVCenter);
  label2_ = AddText(QRect(353, 212, 199, 24), kTextCustomModesDefault, kFormatCenter | kFormatSingleLine | kFormatVCenter);
  AddButton(kStyleNormal, kTextCustomModesBack, QRect(487, 404, 0, 0), [this] {
    // Back returns to the MF sensitivity menu for an ml-mount lens, and to the customisation menu
    // for any other lens.
    Show(IsMl() ? lens::kScreenMfSensitivityMenu : lens::kScreenCustomMenu);
  });
}

QString CustomModesScreen::ModeLabel(int mode) const { return (mode == 1 ? label1_ : label2_)->Text(); }

void CustomModesScreen::Refresh() {
  std::uint32_t group = 0;
  // Without readable groups neither mode can be edited.
  const bool readable = LensLoaded() && Model().GetCSSingleData(1, group);
  for (int mode : {1, 2}) {
    CStaticBase* label = mode == 1 ? label1_ : label2_;
    // If the groups are unreadable, `defaults` is false, so both labels show the "changed" text.
    const bool defaults = readable && Model().GetCustomModeChangeStatus(mode);
    label->SetTextFromId(context_.texts, defaults ? kTextCustomModesDefault : kTextCustomModesChanged,
                         kFormatCenter | kFormatSingleLine | kFormatVCenter);
  }
  mode1_->setEnabled(readable);
  mode2_->setEnabled(readable);
  update();
}

void CustomModesScreen::Choose(int mode) {
  // The details screen reads which mode to edit from the model, so selectedMode must be set before
  // Show.
  Model().selectedMode = mode;
  Show(lens::kScreenModeDetails);
}

}  // namespace cbx::ui
