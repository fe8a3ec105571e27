// Screen 9: the mount-converter home.
#pragma once

#include "ui/screens/DeviceHomeScreen.h"

namespace cbx::ui {

// Mount-converter home: the version is written through MountHomeVersion, and the second button
// runs the EMC test.
class ConverterHomeScreen : public DeviceHomeScreen {
  Q_OBJECT
 public:
  ConverterHomeScreen(ScreenContext& context, QWidget* parent);
  // The id this screen reports is kScreenMountHome.
  int ScreenId() const override { return lens::kScreenMountHome; }

 protected:
  std::string VersionText(const std::string& display, int mountCode) const override;
  void ApplyEnableRules() override;
  // The EMC button.
  void OnSecondButton() override;
};

}  // namespace cbx::ui
