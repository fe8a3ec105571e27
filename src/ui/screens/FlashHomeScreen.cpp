#include "ui/screens/FlashHomeScreen.h"

#include "ui/controls/CBasicButton.h"

namespace cbx::ui {

FlashHomeScreen::FlashHomeScreen(ScreenContext& context, QWidget* parent) : DeviceHomeScreen(context, kTextEmcTest, parent) {
  LayOut();
}

void FlashHomeScreen::ApplyEnableRules() {
  // The flash unit's own permission: cleared while it reports busy.
  update_->setEnabled(UpdateOffered() && context_.state.currentDevice.controllerValue != 0);
  second_->setVisible(false);
}

}  // namespace cbx::ui
