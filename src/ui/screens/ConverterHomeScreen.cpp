/*
 * Mount-converter home screen: the version goes through MountHomeVersion, and the update button
 * follows UpdateOffered. The second button, the EMC test, is shown and enabled only while the
 * configuration's emcTestEnabled is set.
 */
#include "ui/screens/ConverterHomeScreen.h"

#include "ui/controls/CBasicButton.h"
#include "ui/screens/HomeVersionText.h"

namespace cbx::ui {

ConverterHomeScreen::ConverterHomeScreen(ScreenContext& context, QWidget* parent) : DeviceHomeScreen(context, kTextEmcTest, parent) {
  LayOut();
}

std::string ConverterHomeScreen::VersionText(const std::string& display, int mountCode) const {
  return MountHomeVersion(display, mountCode);
}

void ConverterHomeScreen::ApplyEnableRules() {
  update_->setEnabled(UpdateOffered());
  // The EMC test is for service use only.
  const bool emc = context_.state.config.emcTestEnabled;
  second_->setVisible(emc);
  second_->setEnabled(emc);
}

void ConverterHomeScreen::OnSecondButton() { context_.controller.EmcTest(); }

}  // namespace cbx::ui
