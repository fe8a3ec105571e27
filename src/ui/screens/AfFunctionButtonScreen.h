// What the lens's AF function button does: AF-ON or AFL; written from this screen.
#pragma once

#include "ui/screens/CustomisationScreen.h"

namespace cbx::ui {

class AfFunctionButtonScreen : public CustomisationScreen {
  Q_OBJECT
 public:
  AfFunctionButtonScreen(ScreenContext& context, QWidget* parent);
  void LayOut() override;
  void Refresh() override;
  bool HasUnsavedChanges() const override;
  void DropEdits() override;
  // The screen's buttons, as Button() finds them.
  enum Control : int { kControlWrite = 1110, kControlReset = 1111, kControlAfOn = 1113, kControlAfl = 1114 };
  CBasicButton* Button(int control) const;
  bool AfOnSelected() const { return afOn_; }

 private:
  void Choose(bool afOn);

  CBasicButton* afOnButton_ = nullptr;
  CBasicButton* aflButton_ = nullptr;
  CBasicButton* write_ = nullptr;
  CBasicButton* reset_ = nullptr;
  bool afOn_ = false;
};

}  // namespace cbx::ui
