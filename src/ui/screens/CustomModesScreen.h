// The choice between custom modes C1 and C2, each labelled by whether the lens still holds
// the product defaults for it.
#pragma once

#include "ui/screens/CustomisationScreen.h"

namespace cbx::ui {

class CStaticBase;

class CustomModesScreen : public CustomisationScreen {
  Q_OBJECT
 public:
  CustomModesScreen(ScreenContext& context, QWidget* parent);
  void LayOut() override;
  void Refresh() override;
  CBasicButton* ModeButton(int mode) const { return mode == 1 ? mode1_ : mode2_; }
  QString ModeLabel(int mode) const;

 private:
  void Choose(int mode);

  CBasicButton* mode1_ = nullptr;
  CBasicButton* mode2_ = nullptr;
  CStaticBase* label1_ = nullptr;
  CStaticBase* label2_ = nullptr;
};

}  // namespace cbx::ui
