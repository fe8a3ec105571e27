// The customisation menu of a standard lens: AF fine adjustment, custom modes, manual
// override, the AF function button, the reset of every setting and, for service, the EMC test.
#pragma once

#include "ui/screens/CustomisationScreen.h"

namespace cbx::ui {

class CustomisationMenuScreen : public CustomisationScreen {
  Q_OBJECT
 public:
  CustomisationMenuScreen(ScreenContext& context, QWidget* parent);
  void LayOut() override;
  void Refresh() override;

  // The screen's buttons, as Button() finds them.
  enum Control : int { kControlAfFine = 1007, kControlCustomModes = 1008, kControlBack = 1009,
    kControlReset = 1010, kControlEmc = 1050, kControlManual = 1104, kControlAfFunction = 1106,
    kControlRestore = 1190 };
  CBasicButton* Button(int control) const;

 private:
  // Reset: every table and both modes back to their defaults, written at once.
  void ResetAll();
  // Restore Earlier Settings: the kept snapshots in their dialog.
  void RestoreEarlier();

  CBasicButton* afFine_ = nullptr;
  CBasicButton* customModes_ = nullptr;
  CBasicButton* manual_ = nullptr;
  CBasicButton* afFunction_ = nullptr;
  CBasicButton* reset_ = nullptr;
  CBasicButton* emc_ = nullptr;
  CBasicButton* restore_ = nullptr;
  CBasicButton* back_ = nullptr;
};

}  // namespace cbx::ui
