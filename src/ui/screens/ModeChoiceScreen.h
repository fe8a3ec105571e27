// The screens that edit a byte of the custom mode being edited: AF speed and OS.
#pragma once

#include <array>
#include <string>

#include "ui/screens/ChoiceScreen.h"

namespace cbx::ui {

// The lens's own words for the three choices of the AF-speed or OS screen, by button (empty
// where its message file has none).
struct LensChoiceTexts {
  std::array<std::string, 3> labels, descriptions;
};
LensChoiceTexts LensChoiceTextsOf(const update::CLensUpdateInfoData& lens, bool osMode);

// The name of an AF-speed or OS value: the text its choice button shows.
QString ChoiceName(const ScreenContext& context, bool osMode, int value);

// AF speed (byte 0) or OS mode (byte 3) of the selected custom mode. The edit stays in the
// edited group; the overview writes or drops it.
class ModeChoiceScreen : public ChoiceScreen {
  Q_OBJECT
 public:
  ModeChoiceScreen(ScreenContext& context, int screenId, bool osMode, QWidget* parent);
  void Refresh() override;
  // Leaving this screen keeps the edit for the overview; leaving the mode another way asks.
  bool HasUnsavedChanges() const override { return Model().IsChangeCSData(Model().selectedMode); }
  void DropEdits() override;
  // The value each button stands for.
  static constexpr int kValues[3] = {1, 0, 2};

 protected:
  void OnChoice(int index) override;
  void OnBack() override { Show(lens::kScreenModeDetails); }

 private:
  int GroupByteIndex() const { return osMode_ ? 3 : 0; }
  bool osMode_;
};

}  // namespace cbx::ui
