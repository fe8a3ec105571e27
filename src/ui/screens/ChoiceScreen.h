// A screen that picks one of three values with option buttons, each with its description.
#pragma once

#include <array>

#include "ui/screens/CustomisationScreen.h"

namespace cbx::ui {

class CStaticBase;

class ChoiceScreen : public CustomisationScreen {
  Q_OBJECT
 public:
  // Texts: title, message, the three descriptions and button labels, Back.
  struct Texts {
    int title, message;
    std::array<int, 3> descriptions, labels;
    int back;
  };
  ChoiceScreen(ScreenContext& context, int screenId, const Texts& texts, QWidget* parent);
  void LayOut() override;
  CBasicButton* Choice(int index) const { return choices_[static_cast<std::size_t>(index)]; }
  int SelectedChoice() const { return selected_; }
  QString Message() const;

 protected:
  virtual void OnChoice(int index) = 0;
  virtual void OnBack() = 0;
  void Select(int index);
  // Where the extra buttons of a screen go (Write, Reset), left of Back.
  static QRect ExtraButtonPlace(int slot) { return QRect(157 + 165 * slot, 404, 0, 0); }

  Texts texts_;
  std::array<CBasicButton*, 3> choices_{};
  std::array<CStaticBase*, 3> descriptions_{};
  CStaticBase* message_ = nullptr;
  int selected_ = -1;
};

}  // namespace cbx::ui
