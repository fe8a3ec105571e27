// Screen -1: no device; asks the user to connect one.
#pragma once

#include "ui/screens/ScreenBase.h"

namespace cbx::ui {

class StartScreen : public ScreenBase {
  Q_OBJECT
 public:
  StartScreen(ScreenContext& context, QWidget* parent);
  int ScreenId() const override { return lens::kScreenStart; }
  void LayOut() override;
  QString MessageText() const;

 protected:
  void PaintContent(QPainter& p) override;

 private:
  class CStaticBase* message_ = nullptr;
};

}  // namespace cbx::ui
