// Screen 0: the lens home.
#pragma once

#include "ui/screens/DeviceHomeScreen.h"

namespace cbx::ui {

class LensHomeScreen : public DeviceHomeScreen {
  Q_OBJECT
 public:
  LensHomeScreen(ScreenContext& context, QWidget* parent);
  int ScreenId() const override { return lens::kScreenLensHome; }
  // Keeps both flags for ApplyEnableRules, then passes them on to the base handler.
  void OnHomeMessage(bool updateAllowed, bool customAllowed) override;
  void Refresh() override;

 protected:
  std::string VersionText(const std::string& display, int mountCode) const override;
  void ApplyEnableRules() override;
  // Opens the MF-sensitivity menu when the shown device has a nonzero MFSensCtrl, and the custom
  // menu otherwise.
  void OnSecondButton() override;

 private:
  // Both flags stay false until the first OnHomeMessage.
  bool updateAllowed_ = false;
  bool customAllowed_ = false;
};

}  // namespace cbx::ui
