// The customisation menu of an ml-mount lens: MF sensitivity, custom modes, and a reset that
// writes the defaults at once.
#pragma once

#include "ui/screens/CustomisationScreen.h"

namespace cbx::ui {

class MfSensitivityMenuScreen : public CustomisationScreen {
  Q_OBJECT
 public:
  MfSensitivityMenuScreen(ScreenContext& context, QWidget* parent);
  void LayOut() override;
  void Refresh() override;
  // The screen's buttons, as Button() finds them.
  enum Control : int { kControlReset = 1118, kControlBack = 1120, kControlMfSensitivity = 1121,
    kControlCustomModes = 1133 };
  CBasicButton* Button(int control) const;

 private:
  void Reset();

  CBasicButton* mfSensitivity_ = nullptr;
  CBasicButton* customModes_ = nullptr;
  CBasicButton* reset_ = nullptr;
  CBasicButton* back_ = nullptr;
};

}  // namespace cbx::ui
