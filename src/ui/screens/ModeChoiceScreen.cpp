/*
 * One ChoiceScreen subclass serves both the AF-speed and the OS screens of the selected custom
 * mode; osMode_ picks the texts and the group byte (0 or 3). Each button stands for a value in
 * kValues. Refresh shows the lens's own labels and descriptions where it has them, and selects the
 * button for the group byte being shown. It also puts the name of the value the lens currently
 * holds into the message. Choices go into the model through SetOsMode or SetAfSpeed, and the
 * mode-details screen writes them later.
 */
#include "ui/screens/ModeChoiceScreen.h"

#include <algorithm>
#include <iterator>

#include "app/Log.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/CStaticBase.h"

namespace cbx::ui {

namespace {
const ChoiceScreen::Texts kAfSpeedTexts{
    .title = kTextAfSpeedTitle,
    .message = kTextAfSpeedCurrent,
    .descriptions = {kTextAfSpeedSpeedDescription, kTextAfSpeedStandardDescription, kTextAfSpeedSmoothDescription},
    .labels = {kTextAfSpeedSpeed, kTextAfSpeedStandard, kTextAfSpeedSmooth},
    .back = kTextAfSpeedBack};
const ChoiceScreen::Texts kOsTexts{
    .title = kTextOsTitle,
    .message = kTextOsCurrent,
    .descriptions = {kTextOsDynamicDescription, kTextOsStandardDescription, kTextOsModerateDescription},
    .labels = {kTextOsDynamic, kTextOsStandard, kTextOsModerate},
    .back = kTextOsBack};
}  // namespace

// Takes the OS fields or the AF-speed fields of the lens's message data; any of them may be empty.
LensChoiceTexts LensChoiceTextsOf(const update::CLensUpdateInfoData& lens, bool osMode) {
  if (osMode) return {{lens.btnOsText1, lens.btnOsText2, lens.btnOsText3}, {lens.msgOsText1, lens.msgOsText2, lens.msgOsText3}};
  return {{lens.btnAfSpeedText1, lens.btnAfSpeedText2, lens.btnAfSpeedText3},
          {lens.msgAfSpeedText1, lens.msgAfSpeedText2, lens.msgAfSpeedText3}};
}

// Finds the button index of value in kValues {1, 0, 2}: value 0 gives index 1, value 2 gives index
// 2. A value that is not there gives 3 and an empty name. The lens's own label wins; otherwise the
// built-in label is used.
QString ChoiceName(const ScreenContext& context, bool osMode, int value) {
  const auto button = static_cast<std::size_t>(
      std::find(std::begin(ModeChoiceScreen::kValues), std::end(ModeChoiceScreen::kValues), value) -
      std::begin(ModeChoiceScreen::kValues));
  if (button >= 3) return {};
  const LensChoiceTexts own = LensChoiceTextsOf(context.state.currentDevice, osMode);
  if (!own.labels[button].empty()) return QString::fromStdString(own.labels[button]);
  return Text(context.texts, (osMode ? kOsTexts : kAfSpeedTexts).labels[button]);
}

ModeChoiceScreen::ModeChoiceScreen(ScreenContext& context, int screenId, bool osMode, QWidget* parent)
    : ChoiceScreen(context, screenId, osMode ? kOsTexts : kAfSpeedTexts, parent), osMode_(osMode) {
  LayOut();
}

void ModeChoiceScreen::Refresh() {
  // The lens's own words where its message file has them.
  const LensChoiceTexts own = LensChoiceTextsOf(Lens(), osMode_);
  for (std::size_t i = 0; i < 3; ++i) {
    TextItem label = LoadTextItem(context_.texts, texts_.labels[i]);
    if (!own.labels[i].empty()) label.text = QString::fromStdString(own.labels[i]);
    choices_[i]->SetLabel(label, kButtonLabelFormat);
    descriptions_[i]->SetTextFromId(context_.texts, texts_.descriptions[i], kFormatWordBreak | kFormatVCenter);
    if (!own.descriptions[i].empty()) descriptions_[i]->SetText(QString::fromStdString(own.descriptions[i]));
  }

  lens::LensSettingsModel& m = Model();
  std::uint32_t lensGroup = 0;
  const bool lensReadable = m.GetCSSingleData(m.selectedMode, lensGroup);
  std::uint32_t group = m.SelectedGroup();
  // Unless IsChangeCSDoubleData reports a change, the lens's group is shown, or group 0 when the
  // lens cannot be read.
  if (!m.IsChangeCSDoubleData()) {
    group = lensReadable ? lensGroup : 0;
    if (!lensReadable) ReportError(kFnUpdateControls, lens::kErrCsGroup);
  }
  // A byte the lens should not hold is shown, and kept, as the standard value.
  const int value = lens::DecodeThreeWay(lens::GroupByte(group, GroupByteIndex()));
  for (int i = 0; i < 3; ++i) {
    if (kValues[i] == value) Select(i);
  }
  // The shown value goes back inverted into this screen's byte of the edited group; value 1 is
  // stored as 0xFE.
  m.SelectedGroup() = lens::WithGroupByte(m.SelectedGroup(), GroupByteIndex(), static_cast<std::uint8_t>(~value));

  // In OS mode an ml lens uses its own message text.
  const int messageId = osMode_ && IsMl() ? kTextOsMlCurrent : texts_.message;
  message_->SetTextFromId(context_.texts, messageId, kFormatSingleLine | kFormatVCenter);
  if (!lensReadable) ReportError(kFnSetMessageText, lens::kErrCsGroup);
  // The message names the value the lens holds, not the edit, so the stored setting stays visible
  // next to the choice; an unreadable lens counts as group 0.
  const int lensValue = lens::DecodeThreeWay(lens::GroupByte(lensReadable ? lensGroup : 0, GroupByteIndex()));
  message_->SetText(TextOf(messageId).replace(QStringLiteral("%s"), ChoiceName(context_, osMode_, lensValue)));
  update();
}

// Restores the edited group from the lens; if the read fails, the edit is kept.
void ModeChoiceScreen::DropEdits() {
  std::uint32_t group = 0;
  if (Model().GetCSSingleData(Model().selectedMode, group)) Model().SelectedGroup() = group;
}

// Only the model changes here; nothing is written to the lens.
void ModeChoiceScreen::OnChoice(int index) {
  const int value = kValues[index];
  if (osMode_) {
    Model().SetOsMode(value);
  } else {
    Model().SetAfSpeed(value);
  }
  Select(index);
}

}  // namespace cbx::ui
