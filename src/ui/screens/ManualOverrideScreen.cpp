/*
 * Edits the lens's manual-override word: an on/off switch, and a level from 1 to 15 that a track
 * bar and a spin box keep in step. Refresh loads the word through the model and shows it. Each
 * change goes into the model through SetOn or SetLevel, and UpdateWrite then enables Write only
 * while the model reports a change. Write sends the edit to the lens and, if that succeeds,
 * reloads the word and saves a snapshot, which becomes the new reference for later changes.
 */
#include "ui/screens/ManualOverrideScreen.h"

#include <algorithm>

#include "app/Log.h"
#include "app/ReportFunctions.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/CSpinBase.h"
#include "ui/controls/CTrackBarBase.h"

namespace cbx::ui {

namespace {
// These bounds are shared by the slider, the spin box and every clamp in this file.
constexpr int kLevelMin = 1, kLevelMax = 15;
}  // namespace

ManualOverrideScreen::ManualOverrideScreen(ScreenContext& context, QWidget* parent)
    : CustomisationScreen(context, lens::kScreenManual, parent) {
  LayOut();
}

void ManualOverrideScreen::LayOut() {
  AddTitle(kTextManualTitle);
  AddMessage(kTextManualMessage);
  use_ = AddLensButton(kStyleOptionUnselected, kTextManualUse, QRect(40, 100, 199, 64), [this] { SetOn(true); });
  notUse_ = AddLensButton(kStyleOptionUnselected, kTextManualNotUse, QRect(40, 184, 199, 64), [this] { SetOn(false); });
  AddText(QRect(256, 100, 356, 64), kTextManualUseDescription, kFormatWordBreak | kFormatVCenter);
  AddText(QRect(256, 256, 356, 36), kTextManualLevelDescription, kFormatWordBreak | kFormatVCenter);
  slider_ = new CMFTrackBar(this);
  slider_->setAccessibleName(TextOf(kTextManualTitle));
  slider_->move(256, 296);
  slider_->SetRange(kLevelMin, kLevelMax);
  slider_->SetLabelFormat(QStringLiteral("%d"), 1, false);
  slider_->SetShowLabel(true);
  spin_ = new CSpinBase(this);
  spin_->setAccessibleName(TextOf(kTextManualTitle));
  spin_->move(460, 304);
  spin_->SetRange(kLevelMin, kLevelMax);
  spin_->SetPlusSign(false);
  // Ignored while no lens is loaded. The spin box gets the clamped position, and the model gets
  // the position as it came.
  connect(slider_, &CTrackBarBase::TrackChanged, this, [this](int position) {
    if (!LensLoaded()) return;
    spin_->SetValue(std::clamp(position, kLevelMin, kLevelMax));
    SetLevel(position);
  });
  connect(spin_, &CSpinBase::SpinChanged, this, [this](int value) {
    if (!LensLoaded()) return;
    slider_->SetPosition(value);
    SetLevel(value);
  });
  // Acts only while override is on and ResetFlow agrees. The lens's MFreset is clamped first, so a
  // default of 20 becomes 15, and then goes to the model and to both controls.
  reset_ = AddLensButton(kStyleNormal, kTextManualReset, QRect(40, 300, 0, 0), [this] {
    if (!on_ || !ResetFlow()) return;
    const int level = std::clamp(Lens().MFreset, kLevelMin, kLevelMax);
    SetLevel(level);
    spin_->SetValue(level);
    slider_->SetPosition(level);
  });
  write_ = AddLensButton(kStyleNormal, kTextManualWrite, QRect(322, 404, 0, 0), [this] {
    // Refresh runs whether or not the write succeeded.
    if (WriteCs()) {
      Model().LoadMfWord();
      Model().SaveCsSnapshot();
    }
    Refresh();
  });
  AddButton(kStyleNormal, kTextManualBack, QRect(487, 404, 0, 0), [this] { BackFlow(lens::kScreenCustomMenu); });
}

// Maps a Control id to its button; any other id gives nullptr.
CBasicButton* ManualOverrideScreen::Button(int control) const {
  switch (control) {
    case kControlUse: return use_;
    case kControlNotUse: return notUse_;
    case kControlWrite: return write_;
    case kControlReset: return reset_;
    default: return nullptr;
  }
}

void ManualOverrideScreen::Refresh() {
  lens::LensSettingsModel& m = Model();
  // An unknown switch byte is taken as off and the level as 1 or 15: the edit starts valid.
  if (!m.LoadMfWord()) ReportError(kFnUpdateControls, lens::kErrMfData);
  on_ = lens::MfSwitchOn(m.mfWord);
  SelectChoice({use_, notUse_}, on_ ? use_ : notUse_);
  // The clamped level goes back into the model so that the model holds what is shown; a stored 0
  // shows and is kept as 1.
  const int level = std::clamp(lens::MfLevel(m.mfWord), kLevelMin, kLevelMax);
  m.SetMfLevel(level);
  spin_->SetValue(level);
  slider_->SetPosition(level);
  // Reset and both level controls are usable only while the switch is on.
  reset_->setEnabled(on_);
  spin_->setEnabled(on_);
  slider_->Enable(on_);
  UpdateWrite();
  update();
}

void ManualOverrideScreen::SetOn(bool on) {
  on_ = on;
  SelectChoice({use_, notUse_}, on ? use_ : notUse_);
  reset_->setEnabled(on);
  spin_->setEnabled(on);
  slider_->Enable(on);
  // The model changes before UpdateWrite so that the Write button reflects the new switch state.
  Model().SetMfSwitch(on);
  UpdateWrite();
}

void ManualOverrideScreen::SetLevel(int level) {
  Model().SetMfLevel(level);
  UpdateWrite();
}

void ManualOverrideScreen::UpdateWrite() { write_->setEnabled(LensLoaded() && Model().IsChangeMFData()); }

bool ManualOverrideScreen::HasUnsavedChanges() const { return Model().IsChangeMFData(); }

// Drops the edit by reloading the word; a failure is reported under the back function id.
void ManualOverrideScreen::DropEdits() {
  if (!Model().LoadMfWord()) ReportError(kFnManualBack, lens::kErrMfData);
}

}  // namespace cbx::ui
