/*
 * Owns the program's screens as children and switches between them. ShowScreen refreshes the
 * screen asked for, shows it, hides the rest and then calls the frame's callbacks.
 * LeaveShownScreen asks a customisation screen its unsaved-change question. HomeMessage hands a
 * home message to the matching device home screen. Screens are found by the id they report, not by
 * their place in the list.
 */
#include "ui/CHomeView.h"

#include "dock/EventSink.h"
#include "ui/screens/AfFineAdjustmentScreen.h"
#include "ui/screens/AfFunctionButtonScreen.h"
#include "ui/screens/AfSpeedScreen.h"
#include "ui/screens/ConverterHomeScreen.h"
#include "ui/screens/CustomModesScreen.h"
#include "ui/screens/CustomisationMenuScreen.h"
#include "ui/screens/CustomisationScreen.h"
#include "ui/screens/FlashHomeScreen.h"
#include "ui/screens/FocusLimiterScreen.h"
#include "ui/screens/LensHomeScreen.h"
#include "ui/screens/ManualOverrideScreen.h"
#include "ui/screens/MfSensitivityMenuScreen.h"
#include "ui/screens/MfSensitivityScreen.h"
#include "ui/screens/ModeDetailsScreen.h"
#include "ui/screens/OsScreen.h"
#include "ui/screens/StartScreen.h"

namespace cbx::ui {

CHomeView::CHomeView(ScreenContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  setFixedSize(ScreenBase::kWidth, ScreenBase::kHeight);
  // The list order: start, lens home, 1 to 8, mount home, flash home, 11 to 13.
  screens_ = {new StartScreen(context, this),
              new LensHomeScreen(context, this),
              new CustomisationMenuScreen(context, this),
              new AfFineAdjustmentScreen(context, this),
              new CustomModesScreen(context, this),
              new ModeDetailsScreen(context, this),
              new AfSpeedScreen(context, this),
              new FocusLimiterScreen(context, this),
              new OsScreen(context, this),
              new ManualOverrideScreen(context, this),
              new ConverterHomeScreen(context, this),
              new FlashHomeScreen(context, this),
              new AfFunctionButtonScreen(context, this),
              new MfSensitivityMenuScreen(context, this),
              new MfSensitivityScreen(context, this)};
  for (auto* screen : screens_) screen->move(0, 0);
  // From the first moment every screen is hidden except the start screen.
  ShowScreen(lens::kScreenStart);
}

ScreenBase* CHomeView::Screen(int screenId) const {
  for (auto* screen : screens_)
    if (screen->ScreenId() == screenId) return screen;
  return nullptr;
}

void CHomeView::ShowScreen(int screenId) {
  // current_ takes the id even when no screen has it; Screen(current_) then returns null.
  const bool same = screenId == current_;
  current_ = screenId;
  ScreenBase* shown = nullptr;
  for (auto* screen : screens_) {
    if (shown == nullptr && screen->ScreenId() == screenId) {
      shown = screen;
      try {
        screen->Refresh();
      } catch (const lens::LensModelArgumentError&) {
        // Product information without a place for a record: the screen shows what it has.
      }
      screen->show();
    } else {
      screen->hide();
    }
  }
  // A switch to another screen is painted at once; showing the same id again only refreshes it.
  if (shown != nullptr && !same) shown->repaint();
  if (onScreenShown) onScreenShown();
  if (screenId == lens::kScreenStart && onStartScreen) onStartScreen();
  // An EMC test that did not end cleanly starts again whenever its menu comes back.
  const AppState& st = context_.state;
  // All three must hold: a test left running, the test enabled in the configuration, and a
  // focus-control value other than 0 on the current device.
  if (screenId == lens::kScreenCustomMenu && st.session.emcRunning && st.config.emcTestEnabled && st.currentDevice.FocusCtrl != 0) {
    context_.controller.EmcTest();
  }
}

bool CHomeView::LeaveShownScreen() {
  auto* screen = dynamic_cast<CustomisationScreen*>(Screen(current_));
  // There is nothing to ask when the shown screen is not a customisation screen, or when it shows
  // another device than the connected one.
  if (screen == nullptr || !context_.controller.IsCurrentDeviceShown()) return true;
  try {
    if (!screen->MayLeave()) return false;
    screen->DropEdits();
  } catch (const lens::LensModelArgumentError&) {
  }
  // A lens model error while asking or dropping edits still lets the screen be left.
  return true;
}

namespace {
// No screen has this id.
constexpr int kNoScreen = -2;
}  // namespace

void CHomeView::HomeMessage(std::uint32_t message, bool updateAllowed, bool customAllowed) {
  const int id = message == UM_LENS_HOME    ? lens::kScreenLensHome
                 : message == UM_MOUNT_HOME ? lens::kScreenMountHome
                 : message == UM_FLASH_HOME ? lens::kScreenFlashHome
                                            : kNoScreen;
  // Any other message gives kNoScreen. Screen finds nothing, and the cast of a null pointer is
  // null, so the message is ignored.
  if (auto* home = dynamic_cast<DeviceHomeScreen*>(Screen(id))) home->OnHomeMessage(updateAllowed, customAllowed);
}

}  // namespace cbx::ui
