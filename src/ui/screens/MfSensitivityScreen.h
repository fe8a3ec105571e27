// MF sensitivity of an ml-mount lens.
#pragma once

#include <cstdint>

#include "ui/screens/ChoiceScreen.h"

namespace cbx::ui {

// MF sensitivity of an ml-mount lens, written from this screen.
class MfSensitivityScreen : public ChoiceScreen {
  Q_OBJECT
 public:
  MfSensitivityScreen(ScreenContext& context, QWidget* parent);
  void LayOut() override;
  void Refresh() override;
  bool HasUnsavedChanges() const override;
  void DropEdits() override;
  CBasicButton* WriteButton() const { return write_; }

 protected:
  void OnChoice(int index) override;
  void OnBack() override { BackFlow(lens::kScreenMfSensitivityMenu); }

 private:
  void ShowStored(std::uint8_t stored);
  CBasicButton* write_ = nullptr;
  CBasicButton* reset_ = nullptr;
};

}  // namespace cbx::ui
