// Manual override: whether the focus ring can take over from autofocus, and how readily
// (level 1..15); written from this screen.
#pragma once

#include "ui/screens/CustomisationScreen.h"

namespace cbx::ui {

class CMFTrackBar;
class CSpinBase;

class ManualOverrideScreen : public CustomisationScreen {
  Q_OBJECT
 public:
  ManualOverrideScreen(ScreenContext& context, QWidget* parent);
  void LayOut() override;
  void Refresh() override;
  bool HasUnsavedChanges() const override;
  void DropEdits() override;

  // The screen's buttons, as Button() finds them.
  enum Control : int { kControlUse = 1099, kControlNotUse = 1100, kControlWrite = 1101, kControlReset = 1102 };
  CBasicButton* Button(int control) const;
  CSpinBase* Spin() const { return spin_; }
  CMFTrackBar* Slider() const { return slider_; }
  bool UseSelected() const { return on_; }

 private:
  void SetOn(bool on);
  void SetLevel(int level);
  void UpdateWrite();

  CBasicButton* use_ = nullptr;
  CBasicButton* notUse_ = nullptr;
  CBasicButton* write_ = nullptr;
  CBasicButton* reset_ = nullptr;
  CSpinBase* spin_ = nullptr;
  CMFTrackBar* slider_ = nullptr;
  bool on_ = false;
};

}  // namespace cbx::ui
