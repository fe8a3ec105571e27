/*
 * Lays out a three-way choice: a title, a message, three option buttons each beside its
 * word-wrapped description, and Back. Subclasses supply OnChoice and OnBack, and call Select to
 * record the index and restyle the buttons.
 */
#include "ui/screens/ChoiceScreen.h"

#include "ui/controls/CBasicButton.h"
#include "ui/controls/CStaticBase.h"

namespace cbx::ui {

namespace {
// Row tops 84 apart; with 64-high buttons this leaves a 20-pixel gap between rows.
constexpr int kButtonTop[3] = {100, 184, 268};
}  // namespace

ChoiceScreen::ChoiceScreen(ScreenContext& context, int screenId, const Texts& texts, QWidget* parent)
    : CustomisationScreen(context, screenId, parent), texts_(texts) {}

void ChoiceScreen::LayOut() {
  AddTitle(texts_.title);
  message_ = AddMessage(texts_.message);
  for (int i = 0; i < 3; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // `i` is captured by value, so each button reports its own index (0, 1 or 2) to OnChoice.
    choices_[k] = AddLensButton(kStyleOptionUnselected, texts_.labels[k], QRect(40, kButtonTop[i], 199, 64),
                                [this, i] { OnChoice(i); });
    descriptions_[k] =
        AddText(QRect(256, kButtonTop[i], 356, 64), texts_.descriptions[k], kFormatWordBreak | kFormatVCenter);
  }
  AddButton(kStyleNormal, texts_.back, QRect(487, 404, 0, 0), [this] { OnBack(); });
}

QString ChoiceScreen::Message() const { return message_->Text(); }

void ChoiceScreen::Select(int index) {
  selected_ = index;
  // The index must be 0..2, because it indexes choices_ directly.
  SelectChoice({choices_[0], choices_[1], choices_[2]}, choices_[static_cast<std::size_t>(index)]);
}

}  // namespace cbx::ui
