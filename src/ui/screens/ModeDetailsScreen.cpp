/*
 * Summary of custom mode C1 or C2. Three lines name its AF speed, focus-limiter range and OS mode,
 * each beside a button that opens the matching editing screen when the rights allow. Refresh picks
 * the group to show, either the edited one or the lens's, and greys the buttons and lines that the
 * rights do not allow. It enables Write while the selected mode has a change. Write sends the
 * change and, if that succeeds, rereads the mode groups (and on ml mounts the write counter) and
 * saves a new snapshot.
 */
#include "ui/screens/ModeDetailsScreen.h"

#include "app/Log.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/CStaticBase.h"
#include "ui/screens/ModeChoiceScreen.h"

namespace cbx::ui {

namespace {
// The line colours are given in BGR order and converted by FromBgr.
constexpr std::uint32_t kEnabledLine = 0x737373, kDisabledLine = 0xC8C8C8;
}  // namespace

ModeDetailsScreen::ModeDetailsScreen(ScreenContext& context, QWidget* parent)
    : CustomisationScreen(context, lens::kScreenModeDetails, parent) {
  LayOut();
}

void ModeDetailsScreen::LayOut() {
  title_ = AddTitle(kTextModeDetailsTitlePrefix);
  AddMessage(kTextModeDetailsMessage);
  // Row tops are shared by each button and its line, 84 pixels apart.
  const int tops[3] = {100, 184, 268};
  const int textIds[3] = {kTextModeDetailsAfSpeedLine, kTextModeDetailsLimiterLine, kTextModeDetailsOsLine};
  for (int i = 0; i < 3; ++i) {
    lines_[i] = AddText(QRect(256, tops[i], 356, 64), textIds[i], kFormatSingleLine | kFormatVCenter);
  }
  afSpeed_ = AddLensButton(kStyleLarge, kTextModeDetailsAfSpeed, QRect(40, tops[0], 199, 64), [this] {
    if (Rights().afSpeed) Show(lens::kScreenAfSpeed);
  });
  limiter_ = AddLensButton(kStyleLarge, kTextModeDetailsLimiter, QRect(40, tops[1], 199, 64), [this] {
    if (Rights().focusLimiter) Show(lens::kScreenFocusLimiter);
  });
  os_ = AddLensButton(kStyleLarge, kTextModeDetailsOs, QRect(40, tops[2], 199, 64), [this] {
    if (Rights().osMode) Show(lens::kScreenOs);
  });
  write_ = AddLensButton(kStyleNormal, kTextModeDetailsWrite, QRect(322, 404, 0, 0), [this] { Write(); });
  back_ = AddButton(kStyleNormal, kTextModeDetailsBack, QRect(487, 404, 0, 0), [this] { BackFlow(lens::kScreenSelectMode); });
}

CBasicButton* ModeDetailsScreen::Button(int control) const {
  switch (control) {
    case kControlAfSpeed: return afSpeed_;
    case kControlLimiter: return limiter_;
    case kControlOs: return os_;
    case kControlWrite: return write_;
    case kControlBack: return back_;
    default: return nullptr;
  }
}

// Index 0 is the title; indices 1 to 3 are the three lines.
QString ModeDetailsScreen::Line(int index) const { return index == 0 ? title_->Text() : lines_[index - 1]->Text(); }

bool ModeDetailsScreen::HasUnsavedChanges() const { return Model().IsChangeCSData(Model().selectedMode); }

// Restores the edited group from the lens; if the read fails, the edit is kept.
void ModeDetailsScreen::DropEdits() {
  std::uint32_t group = 0;
  if (Model().GetCSSingleData(Model().selectedMode, group)) Model().SelectedGroup() = group;
}

void ModeDetailsScreen::Refresh() {
  lens::LensSettingsModel& m = Model();
  std::uint32_t group = m.SelectedGroup();
  // Only with a loaded lens and no change reported by IsChangeCSDoubleData is the lens's group
  // read into group and shown; otherwise the edited group is shown.
  if (LensLoaded() && !m.IsChangeCSDoubleData() && !m.GetCSSingleData(m.selectedMode, group)) {
    ReportError(kFnSetMessageText, lens::kErrCsGroup);
  }
  SetMessageText(group);
  const lens::CustomisationRights r = Rights();
  const std::pair<CBasicButton*, bool> enables[3] = {{afSpeed_, r.afSpeed}, {limiter_, r.focusLimiter}, {os_, r.osMode}};
  for (int i = 0; i < 3; ++i) {
    enables[i].first->setEnabled(enables[i].second);
    lines_[i]->SetColour(FromBgr(enables[i].second ? kEnabledLine : kDisabledLine));
  }
  write_->setEnabled(LensLoaded() && m.IsChangeCSData(m.selectedMode));
  update();
}

void ModeDetailsScreen::SetMessageText(std::uint32_t group) {
  const lens::LensSettingsModel& m = Model();
  // selectedMode 1 gives "C1"; any other value gives "C2".
  title_->SetText(TextOf(kTextModeDetailsTitlePrefix) + (m.selectedMode == 1 ? QStringLiteral("C1") : QStringLiteral("C2")));
  const int afSpeed = lens::DecodeThreeWay(lens::GroupByte(group, 0));
  const int os = lens::DecodeThreeWay(lens::GroupByte(group, 3));
  // The limiter bytes are held inverted, so a stored 0xF0 reads as 15.
  const int upper = static_cast<std::uint8_t>(~lens::GroupByte(group, 1));
  const int lower = static_cast<std::uint8_t>(~lens::GroupByte(group, 2));
  // On ml mounts, full range means only that upper equals the product default. On other mounts,
  // upper must equal FarLimitIndex and lower must be 0.
  const bool fullRange = IsMl() ? upper == m.ProductLimiterDefault() : upper == m.FarLimitIndex() && lower == 0;
  lines_[0]->SetText(TextOf(kTextModeDetailsAfSpeedLine).replace(QStringLiteral("%s"), ChoiceName(context_, false, afSpeed)));
  const QString range = TextOf(fullRange ? kTextModeDetailsFullRange : kTextModeDetailsLimitedRange);
  lines_[1]->SetText(TextOf(kTextModeDetailsLimiterLine).replace(QStringLiteral("%s"), range));
  lines_[2]->SetText(TextOf(kTextModeDetailsOsLine).replace(QStringLiteral("%s"), ChoiceName(context_, true, os)));
}

void ModeDetailsScreen::Write() {
  lens::LensSettingsModel& m = Model();
  // Without a change to the selected mode, nothing is written and the screen is not refreshed.
  if (!m.IsChangeCSData(m.selectedMode)) return;
  if (WriteCs()) {
    m.ReadModeGroups(m.mode1Group, m.mode2Group);
    // The write counter reread here is what LensHomeScreen checks against the lens's limit.
    if (IsMl()) m.ReadWriteCounter(m.writeCounter);
    m.SaveCsSnapshot();
  }
  Refresh();
}

}  // namespace cbx::ui
