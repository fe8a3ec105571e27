/*
 * Edits the focus limiter of the selected custom mode on a two-handle slider. The ticks are mapped
 * from the lens's encoder positions. Refresh takes the group from the edit or reads it from the
 * lens, derives the start positions, and sets the ranges: an ml-mount lens gets a clamped first
 * range and no second handle. Slider moves go straight into the model. Reset and DropEdits rewrite
 * the selected group.
 */
#include "ui/screens/FocusLimiterScreen.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "app/Log.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/CStaticBase.h"

namespace cbx::ui {

namespace {
constexpr int kScale = CFlmtSliderNeo::kScaleWidth;
constexpr unsigned kLine = kFormatSingleLine | kFormatVCenter;
}  // namespace

FocusLimiterScreen::FocusLimiterScreen(ScreenContext& context, QWidget* parent)
    : CustomisationScreen(context, lens::kScreenFocusLimiter, parent) {
  LayOut();
}

void FocusLimiterScreen::LayOut() {
  AddTitle(kTextLimiterTitle);
  message_ = AddMessage(kTextLimiterMessage);
  slider_ = new CFlmtSliderNeo(this);
  slider_->setAccessibleName(TextOf(kTextLimiterTitle));
  // This centres the slider horizontally in the screen.
  slider_->move((kWidth - CFlmtSliderNeo::kWidth) / 2, 118);
  connect(slider_, &CFlmtSliderNeo::TrackChanged, this, [this](const FlmtTrackChange& c) { OnSliderChanged(c); });
  AddText(QRect(40, 250, 572, 40), kTextLimiterNote, kFormatWordBreak);
  reset_ = AddLensButton(kStyleNormal, kTextLimiterReset, QRect(332, 404, 0, 0), [this] { Reset(); });
  back_ = AddButton(kStyleNormal, kTextLimiterBack, QRect(487, 404, 0, 0), [this] { Show(lens::kScreenModeDetails); });
}

// Index 0 maps to 0 and index n maps to kScale. Between them, the tick goes midway between
// positions index-1 and index, scaled by the last position. For {10, 20, 40}, index 1: a =
// kScale/4, b = kScale/2, so the tick sits at 3/8 of kScale.
int FocusLimiterScreen::LimiterPixel(std::span<const double> positions, int index) {
  const int n = static_cast<int>(positions.size());
  if (index <= 0) return 0;
  if (index >= n) return kScale;
  const double last = positions.back();
  // A scale whose far end is at 0 (or not a number) cannot be divided by: spread the ticks
  // evenly instead of drawing them nowhere.
  if (!std::isfinite(last) || last == 0.0) return index * kScale / n;
  const double a = positions[static_cast<std::size_t>(index - 1)] * kScale / last;
  const double b = positions[static_cast<std::size_t>(index)] * kScale / last;
  const double middle = (a + b) / 2;
  if (!std::isfinite(middle)) return index * kScale / n;
  return static_cast<int>(std::clamp(middle, 0.0, double(kScale)));
}

std::vector<CFlmtSliderInfo> FocusLimiterScreen::LimiterTicks(std::span<const double> positions) {
  std::vector<CFlmtSliderInfo> ticks;
  // For n positions this makes n+1 ticks.
  for (int i = 0; i <= static_cast<int>(positions.size()); ++i) {
    // The pixel is mirrored (kScale minus pixel), so index 0 lands at the far end of the scale.
    ticks.push_back(CFlmtSliderInfo{kScale - LimiterPixel(positions, i), 0, 0});
  }
  return ticks;
}

CBasicButton* FocusLimiterScreen::Button(int control) const {
  switch (control) {
    case kControlReset: return reset_;
    case kControlBack: return back_;
    default: return nullptr;
  }
}

QString FocusLimiterScreen::MessageText() const { return message_->Text(); }

void FocusLimiterScreen::Refresh() {
  lens::LensSettingsModel& m = Model();
  const bool ml = IsMl();
  QImage picture;
  update::WriteStoredPictures(Lens());
  if (const std::string& path = Lens().focusFlImagePath; !path.empty()) picture.load(QString::fromStdString(path));
  slider_->SetBackground(picture);
  message_->SetTextFromId(context_.texts, ml ? kTextLimiterMlMessage : kTextLimiterMessage, kLine);

  // The edit while there is one, otherwise what the lens holds.
  std::uint32_t group = m.SelectedGroup();
  try {
    // The lens value is used only when no edit is pending. An edit in progress stays on screen.
    if (!m.IsChangeCSDoubleData()) {
      std::uint32_t lensGroup = 0;
      if (m.GetCSSingleData(m.selectedMode, lensGroup)) {
        group = lensGroup;
      } else {
        ReportError(kFnUpdateControls, lens::kErrCsGroup);
      }
    }
  } catch (const lens::LensModelArgumentError&) {
    // A failed read or a missing place is reported, and the edited group is shown instead.
    ReportError(kFnUpdateControls, lens::kErrCsGroup);  // no place for the record: show the edit
  }
  const lens::LimiterStart start = m.FixInitFLValue(group);

  const int n = m.EncoderPositionCount();
  slider_->SetTicks(LimiterTicks(m.LensInfo().encoderPositions));
  // An ml-mount lens takes positions 0..n-1 only; a larger one would come back from the
  // lens as out of range.
  slider_->SetFirstRange(0, ml ? lens::ClampMlLimiterPosition(m, n) : n);
  slider_->SetSecondRange(0, n);
  slider_->SetFirstPosition(start.first);
  slider_->SetSecondPosition(start.second);
  slider_->SetSecondHandleShown(!ml);
  update();
}

void FocusLimiterScreen::OnSliderChanged(const FlmtTrackChange& change) {
  Model().SetLimiter(change.first, change.second);
}

void FocusLimiterScreen::Reset() {
  lens::LensSettingsModel& m = Model();
  const int n = m.EncoderPositionCount();
  if (IsMl()) {
    const int r = m.ProductLimiterDefault();
    slider_->SetFirstPosition(r);
    slider_->SetSecondPosition(n);
    // The product default is stored as its bitwise complement in group bytes 1 and 2, and the
    // slider shows the plain value.
    const auto stored = static_cast<std::uint8_t>(~static_cast<unsigned>(r));
    m.SelectedGroup() = lens::WithGroupByte(lens::WithGroupByte(m.SelectedGroup(), 1, stored), 2, stored);
  } else {
    slider_->SetFirstPosition(0);
    slider_->SetSecondPosition(n);
    m.SetLimiter(0, n);
  }
}

// Any change to the selected mode's CS data counts as unsaved, not just the limiter.
bool FocusLimiterScreen::HasUnsavedChanges() const { return Model().IsChangeCSData(Model().selectedMode); }

void FocusLimiterScreen::DropEdits() {
  std::uint32_t group = 0;
  // If the lens cannot be read, the edited group is kept.
  if (Model().GetCSSingleData(Model().selectedMode, group)) Model().SelectedGroup() = group;
}

}  // namespace cbx::ui
