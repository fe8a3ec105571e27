// The OS mode of the selected custom mode.
#pragma once

#include "ui/screens/ModeChoiceScreen.h"

namespace cbx::ui {

class OsScreen : public ModeChoiceScreen {
 public:
  OsScreen(ScreenContext& context, QWidget* parent) : ModeChoiceScreen(context, lens::kScreenOs, true, parent) {}
};

}  // namespace cbx::ui
