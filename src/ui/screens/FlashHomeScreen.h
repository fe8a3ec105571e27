// Screen 10: the flash home.
#pragma once

#include "ui/screens/DeviceHomeScreen.h"

namespace cbx::ui {

// Flash home. It has no second button, and the update also needs a nonzero controllerValue.
class FlashHomeScreen : public DeviceHomeScreen {
  Q_OBJECT
 public:
  FlashHomeScreen(ScreenContext& context, QWidget* parent);
  int ScreenId() const override { return lens::kScreenFlashHome; }

 protected:
  void ApplyEnableRules() override;
};

}  // namespace cbx::ui
