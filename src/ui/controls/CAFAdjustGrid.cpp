/*
 * Draws and drives one AF adjustment row over an AfGridState it holds by reference, so values,
 * caption and selection are read from that state each paint and the selection is written back into
 * it. Clicks and Left/Right change the selection, repaint at once and then emit GridSelected.
 * Up/Down change nothing here and only emit RowStep, leaving the move to another row to the
 * parent.
 */
#include "ui/controls/CAFAdjustGrid.h"

#include <QKeyEvent>
#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "lens/CustomisationRules.h"
#include "ui/Theme.h"

namespace cbx::ui {

namespace {
// Cell n starts at x 78 + 126n and is 125 wide, so a 1-pixel gap separates cells; cell 1, for
// example, spans x 204 to 328.
constexpr int kCellLeft = 78, kCellPitch = 126, kCellWidth = 125, kHeaderBottom = 23, kBodyBottom = 512;
constexpr int kZoomRowPicture = 611, kSingleGridPicture = 612;
}  // namespace

CAFAdjustGrid::CAFAdjustGrid(lens::AfGridState& state, int style, QWidget* parent)
    : QWidget(parent), state_(state), style_(style) {
  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::TabFocus);
}

void CAFAdjustGrid::SetSelectedCell(int cell) {
  // Any index outside the grid, -1 included, clears the selection.
  state_.selectedCell = cell >= 0 && cell < lens::kAfGridCells ? cell : -1;
  update();
}

void CAFAdjustGrid::SetStyle(int style) {
  style_ = style;
  update();
}

QRect CAFAdjustGrid::HeaderCell(int cell) {
  const int left = kCellLeft + kCellPitch * cell;
  return QRect(left, 0, kCellWidth, kHeaderBottom);
}

// The body runs from the header's bottom down to y 512.
QRect CAFAdjustGrid::BodyCell(int cell) {
  const int left = kCellLeft + kCellPitch * cell;
  return QRect(left, kHeaderBottom, kCellWidth, kBodyBottom - kHeaderBottom);
}

int CAFAdjustGrid::CellAt(const QPoint& p) {
  for (int cell = 0; cell < lens::kAfGridCells; ++cell) {
    // Points left of x 78 (the caption) or in the 1-pixel gaps, such as x 203 between cells 0 and
    // 1, hit no cell and give -1.
    if (HeaderCell(cell).contains(p) || BodyCell(cell).contains(p)) return cell;
  }
  return -1;
}

QString CAFAdjustGrid::CellText(int cell) const {
  // The index is not checked: `cell` must be a valid cell.
  return QString::fromStdString(lens::AfCellText(state_.value[static_cast<std::size_t>(cell)]));
}

void CAFAdjustGrid::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !isEnabled()) return;
  const int cell = CellAt(e->position().toPoint());
  if (cell < 0) return;
  SetSelectedCell(cell);
  // Painted synchronously so the new selection is on screen before the parent handles the signal.
  repaint();
  emit GridSelected(this);
}

int CAFAdjustGrid::SelectedValue() const {
  return state_.selectedCell < 0 ? 0 : state_.value[static_cast<std::size_t>(state_.selectedCell)];
}

void CAFAdjustGrid::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && isEnabled()) {
    emit RowStep(this, e->key() == Qt::Key_Up ? -1 : 1);
    return;
  }
  const int step = e->key() == Qt::Key_Left ? -1 : e->key() == Qt::Key_Right ? 1 : 0;
  // Other keys, and any key while disabled, are ignored so they reach the parent.
  if (step == 0 || !isEnabled()) return e->ignore();
  // With nothing selected, Right starts before the first cell and Left past the last, so the first
  // press selects cell 0 or the last cell; the clamp keeps further presses at the ends.
  const int from = state_.selectedCell < 0 ? (step > 0 ? -1 : lens::kAfGridCells) : state_.selectedCell;
  SetSelectedCell(std::clamp(from + step, 0, lens::kAfGridCells - 1));
  repaint();
  emit GridSelected(this);
}

void CAFAdjustGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Style 1 picks the single-grid picture; every other style the zoom-row one.
  DrawPng(p, QPoint(0, 0), style_ == 1 ? kSingleGridPicture : kZoomRowPicture);
  TextItem caption;
  caption.text = QString::fromStdString(state_.label);
  caption.color = kTitleText;
  caption.font = QFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold);
  DrawTextItem(p, QRect(4, 0, kCellLeft - 8, kHeight), caption, kFormatCenter | kFormatVCenter | kFormatSingleLine);
  for (int cell = 0; cell < lens::kAfGridCells; ++cell) {
    // Unlike HeaderCell and BodyCell, the painted box spans the whole height less one pixel at top
    // and bottom.
    const QRect box(kCellLeft + kCellPitch * cell, 1, kCellWidth, kHeight - 2);
    const bool selected = cell == state_.selectedCell;
    if (selected) {
      QColor wash = kTitleHighlight;
      wash.setAlpha(60);
      p.fillRect(box.adjusted(1, 1, -1, -1), wash);
      p.setPen(QPen(kTitleHighlight, 2));
      p.drawRect(box.adjusted(1, 1, -1, -1));
    }
    TextItem value;
    value.text = CellText(cell);
    value.color = selected ? QColor(Qt::white) : kTitleText;
    value.font = QFont(QStringLiteral("DejaVu Sans"), 10, selected ? QFont::Bold : QFont::Normal);
    DrawTextItem(p, box, value, kFormatCenter | kFormatVCenter | kFormatSingleLine);
  }
  if (hasFocus()) DrawFocusMark(p, rect());
}

}  // namespace cbx::ui
