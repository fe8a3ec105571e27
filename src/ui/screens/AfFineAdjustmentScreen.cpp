/*
 * Runs the AF fine-adjustment screen: a column of CAFAdjustGrid rows, one per focal length, drawn
 * under a stored lens picture, plus one spin box and one slider that edit whichever cell is
 * selected. Refresh places the rows for a zoom or single-grid lens, fills cells_ from the model
 * and clears the selection. Picking a cell clears the other grids and sets the range of both
 * controls from that cell's base. An edit from either control is mirrored into the other and
 * passed to the model through EditSelectedCell, which enables Write when the table differs. Write
 * and Clear All reload and refresh afterwards.
 */
#include "ui/screens/AfFineAdjustmentScreen.h"

#include <QPainter>
#include <algorithm>
#include <span>

#include "app/Log.h"
#include "app/ReportFunctions.h"
#include "ui/controls/AccessibleControls.h"
#include "ui/controls/CAFAdjustGrid.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/CSpinBase.h"
#include "ui/controls/CStaticBase.h"
#include "ui/controls/CTrackBarBase.h"

namespace cbx::ui {

namespace {
constexpr unsigned kLine = kFormatSingleLine | kFormatVCenter;
// Centres the grids horizontally on the screen.
constexpr int kLeft = (ScreenBase::kWidth - CAFAdjustGrid::kWidth) / 2;
constexpr int kPictureHeight = 40;
// Zoom lenses stack four grids under the picture; other lenses have one, lower down.
constexpr int kZoomPictureTop = 160, kSinglePictureTop = 188;
constexpr int kZoomSpinTop = 83, kSingleSpinTop = 101;
constexpr int kSpinLeft = 275, kSliderLeft = 213;
}  // namespace

AfFineAdjustmentScreen::AfFineAdjustmentScreen(ScreenContext& context, QWidget* parent)
    : CustomisationScreen(context, lens::kScreenAfFocus, parent) {
  LayOut();
}

void AfFineAdjustmentScreen::LayOut() {
  AddTitle(kTextAfFineTitle);
  AddText(QRect(40, 58, 572, 22), kTextAfFineMessage, kLine);
  spin_ = new CSpinBase(this);
  connect(spin_, &CSpinBase::SpinChanged, this, [this](int value) { OnSpinChanged(value); });
  spin_->setAccessibleName(TextOf(kTextAfFineTitle));
  slider_ = new CTrackBarBase(this);
  slider_->setAccessibleName(TextOf(kTextAfFineTitle));
  connect(slider_, &CTrackBarBase::TrackChanged, this, [this](int position) { OnSliderMoved(position); });
  // All kAfGridCount grids are built once, each on its own entry of cells_; Refresh shows only the
  // first gridCount_.
  for (std::size_t k = 0; k < grids_.size(); ++k) {
    grids_[k] = new CAFAdjustGrid(cells_[k], 0, this);
    connect(grids_[k], &CAFAdjustGrid::GridSelected, this, [this](CAFAdjustGrid* grid) { OnGridSelected(grid); });
    connect(grids_[k], &CAFAdjustGrid::RowStep, this, [this](CAFAdjustGrid* grid, int step) { OnRowStep(grid, step); });
  }
  description_ = AddText(QRect(40, 336, 572, 56), kTextAfFineNote, kFormatWordBreak);
  clear_ = AddLensButton(kStyleNormal, kTextAfFineClearAll, QRect(177, 404, 0, 0), [this] { ClearAll(); });
  write_ = AddLensButton(kStyleNormal, kTextAfFineWrite, QRect(332, 404, 0, 0), [this] { Write(); });
  back_ = AddButton(kStyleNormal, kTextAfFineBack, QRect(487, 404, 0, 0), [this] { BackFlow(lens::kScreenCustomMenu); });
  // Tab goes from the table to the value of the chosen cell, then to the buttons.
  std::vector<QWidget*> order(grids_.begin(), grids_.end());
  order.insert(order.end(), {spin_, slider_, clear_, write_, back_});
  // Chains each widget after the previous one, so the grids come first and Back comes last.
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  // Starts with no cell selected, so the spin box and slider stay disabled until a grid reports a
  // selection.
  ClearSelection();
}

CBasicButton* AfFineAdjustmentScreen::Button(int control) const {
  switch (control) {
    case kControlWrite: return write_;
    case kControlClear: return clear_;
    case kControlBack: return back_;
    default: return nullptr;
  }
}

void AfFineAdjustmentScreen::Refresh() {
  lens::LensSettingsModel& m = Model();
  gridCount_ = lens::AfGridCount(m.LensInfo());
  // More than one grid means the stacked style and the higher picture and spin positions.
  const bool zoom = gridCount_ > 1;
  // Cleared first, so a lens with an empty image path shows no picture and PaintContent draws
  // nothing.
  picture_ = QImage();
  update::WriteStoredPictures(Lens());
  if (const std::string& path = Lens().focusFcImagePath; !path.empty()) picture_.load(QString::fromStdString(path));
  picturePlace_ = QPoint(kLeft, zoom ? kZoomPictureTop : kSinglePictureTop);
  for (int k = 0; k < lens::kAfGridCount; ++k) {
    CAFAdjustGrid* grid = grids_[static_cast<std::size_t>(k)];
    grid->SetStyle(zoom ? 0 : 1);
    // Rows stack under the picture; for a zoom lens, row k's top is 160 + 40 + kHeight * k.
    grid->move(kLeft, picturePlace_.y() + kPictureHeight + CAFAdjustGrid::kHeight * k);
    grid->setVisible(k < gridCount_);
  }
  spin_->move(kSpinLeft, zoom ? kZoomSpinTop : kSingleSpinTop);
  slider_->move(kSliderLeft, spin_->y() + 25);

  // The cells show what the lens holds; nothing is selected.
  cells_.fill(lens::AfGridState{});
  try {
    m.UpdateAFGridValue(std::span(cells_.data(), static_cast<std::size_t>(gridCount_)));
  } catch (const lens::LensModelArgumentError&) {
    ReportError(kFnUpdateAFGridValue, lens::kErrAfData);  // no place for this lens's table
  }
  ClearSelection();
  UpdateWriteButton();
  update();
}

void AfFineAdjustmentScreen::ClearSelection() {
  current_ = -1;
  // Row 0 becomes the table's only Tab stop.
  SetTabRow(0);
  for (CAFAdjustGrid* grid : grids_) {
    grid->SetSelectedCell(-1);
    NameGrid(grid);
  }
  // The slider rests at 0 inside the full value range.
  slider_->SetRange(lens::kAfValueMin, lens::kAfValueMax);
  slider_->SetPosition(0);
  slider_->setEnabled(false);
  spin_->SetValue(CSpinBase::kNoValue);
  spin_->setEnabled(false);
}

void AfFineAdjustmentScreen::OnGridSelected(CAFAdjustGrid* grid) {
  const auto it = std::find(grids_.begin(), grids_.end(), grid);
  // Ignored when the grid is not one of this screen's or has no selected cell.
  if (it == grids_.end() || grid->SelectedCell() < 0) return;
  for (CAFAdjustGrid* other : grids_) {
    if (other != grid) other->SetSelectedCell(-1);
    // Every grid is renamed, the chosen one included, so its accessible name gains the zone.
    NameGrid(other);
  }
  current_ = static_cast<int>(it - grids_.begin());
  SetTabRow(current_);
  const auto cell = static_cast<std::size_t>(grid->SelectedCell());
  const std::int32_t base = grid->State().base[cell];
  // Both the shown value and the range ends go through ClampAfCell with this cell's base, so the
  // controls allow only what that base permits.
  const int shown = lens::ClampAfCell(grid->State().value[cell], base);
  const int low = lens::ClampAfCell(INT32_MIN, base), high = lens::ClampAfCell(INT32_MAX, base);
  spin_->SetRange(low, high);
  spin_->SetValue(shown);
  spin_->setEnabled(true);
  slider_->SetRange(low, high);
  slider_->SetPosition(shown);
  slider_->setEnabled(true);
}

void AfFineAdjustmentScreen::OnRowStep(CAFAdjustGrid* grid, int step) {
  const auto it = std::find(grids_.begin(), grids_.end(), grid);
  const auto row = static_cast<int>(it - grids_.begin()) + step;
  // With step -1 on row 0, or +1 on the last visible row, row falls outside 0..gridCount_-1 and
  // nothing happens.
  if (it == grids_.end() || row < 0 || row >= gridCount_) return;
  CAFAdjustGrid* next = grids_[static_cast<std::size_t>(row)];
  // Keeps the same column; with no cell selected, it starts at cell 0.
  next->SetSelectedCell(std::max(grid->SelectedCell(), 0));
  next->setFocus(Qt::TabFocusReason);
  OnGridSelected(next);
}

void AfFineAdjustmentScreen::SetTabRow(int row) {
  for (std::size_t k = 0; k < grids_.size(); ++k) {
    // Only one row takes Tab focus, so Tab passes over the table as a single stop to the spin box.
    grids_[k]->setFocusPolicy(static_cast<int>(k) == row ? Qt::TabFocus : Qt::NoFocus);
  }
}

void AfFineAdjustmentScreen::NameGrid(CAFAdjustGrid* grid) {
  QString name = QString::fromStdString(grid->State().label);
  if (name.isEmpty()) name = TextOf(kTextAfFineTitle);
  if (grid->SelectedCell() >= 0) {
    // Zones are numbered from 1: selected cell 2 fills %d with 3.
    name += QStringLiteral(", ") + TextOf(kTextAfZone).replace(QStringLiteral("%d"), QString::number(grid->SelectedCell() + 1));
  }
  grid->setAccessibleName(name);
}

void AfFineAdjustmentScreen::OnSliderMoved(int position) {
  spin_->SetValue(position);
  EditSelectedCell(position);
}

void AfFineAdjustmentScreen::OnSpinChanged(int value) {
  slider_->SetPosition(value);
  EditSelectedCell(value);
}

void AfFineAdjustmentScreen::EditSelectedCell(int value) {
  // Edits only when current_ names a visible grid that has a selected cell.
  if (current_ < 0 || current_ >= gridCount_) return;
  CAFAdjustGrid* grid = grids_[static_cast<std::size_t>(current_)];
  if (grid->SelectedCell() < 0) return;
  try {
    // EditAfCell's result decides whether Write is enabled.
    write_->setEnabled(lens::EditAfCell(Model(), std::span(cells_.data(), static_cast<std::size_t>(gridCount_)),
                                        current_, grid->SelectedCell(), value));
  } catch (const lens::LensModelArgumentError&) {
    UpdateWriteButton();  // the product information gives this grid no rows
  }
  AnnounceValue(grid, grid->SelectedValue());
  grid->update();
}

bool AfFineAdjustmentScreen::ChangeTest() const {
  try {
    return Model().IsChangeAFData();
  } catch (const lens::LensModelArgumentError&) {
    return false;  // no table to compare with: nothing to write either
  }
}

void AfFineAdjustmentScreen::UpdateWriteButton() { write_->setEnabled(ChangeTest()); }

void AfFineAdjustmentScreen::ClearAll() {
  // Nothing changes unless ResetFlow returns true.
  if (!ResetFlow()) return;
  // "No adjustment" means the whole table, also bytes that no zone of the grids reaches.
  Model().afEditBuffer = lens::LensSettingsModel::FilledTable();
  try {
    // An argument error is ignored; the filled table set just above stays.
    Model().ClearAfAdjustment(std::span(cells_.data(), static_cast<std::size_t>(gridCount_)));
  } catch (const lens::LensModelArgumentError&) {
  }
  UpdateWriteButton();
  ClearSelection();
  // The grids repaint from the cleared cells.
  for (CAFAdjustGrid* grid : grids_) grid->update();
}

void AfFineAdjustmentScreen::Write() {
  if (!WriteAf()) return;
  // The image now holds what was written: the buffers follow it.
  lens::LensSettingsModel& m = Model();
  bool ok = ReloadAfTable(0);
  for (int set = 0; set < lens::kAfSetCount; ++set) {
    try {
      // The read sits to the left of && ok, so every set is read even after a failure, while ok
      // still keeps any earlier failure.
      ok = m.ReadAfTableOfSet(set, m.afSetBuffers[static_cast<std::size_t>(set)]) && ok;
    } catch (const lens::LensModelArgumentError&) {
      ok = false;
    }
  }
  if (!ok) ReportError(kFnAfFineWrite, lens::kErrAfData);
  // Runs whether or not the reads succeeded, so the grids and Write show the buffers as reloaded.
  Refresh();
}

bool AfFineAdjustmentScreen::HasUnsavedChanges() const { return ChangeTest(); }

// Leaving without writing reloads the table, and failures are reported under the Back code.
void AfFineAdjustmentScreen::DropEdits() { ReloadAfTable(kFnAfFineBack); }

void AfFineAdjustmentScreen::PaintContent(QPainter& p) {
  if (!picture_.isNull()) p.drawImage(picturePlace_, picture_);
}

}  // namespace cbx::ui
