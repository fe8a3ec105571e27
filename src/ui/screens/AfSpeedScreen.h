// The AF speed of the selected custom mode.
#pragma once

#include "ui/screens/ModeChoiceScreen.h"

namespace cbx::ui {

class AfSpeedScreen : public ModeChoiceScreen {
 public:
  AfSpeedScreen(ScreenContext& context, QWidget* parent)
      : ModeChoiceScreen(context, lens::kScreenAfSpeed, false, parent) {}
};

}  // namespace cbx::ui
