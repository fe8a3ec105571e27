/*
 * Draws a fixed-size list of rows, kRowHeight pixels tall, stacked from the top starting at row
 * firstRow_, with a scroll bar child against the right edge. Clicks and keys are turned into row
 * indices through RowAt() and reported as Clicked, with column 0 for the name or 1 for the delete
 * button. Scroll bar actions, the wheel and keyboard moves all go through ScrollTo(), which clamps
 * firstRow_ and resyncs the bar through UpdateScrollBar(). The fields connected_, displayed_,
 * hover_ and pressed_ each hold a row index or -1.
 */
#include "ui/controls/CListCtrlBase.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "ui/Theme.h"
#include "ui/controls/CLHScrollBarBase.h"

namespace cbx::ui {

namespace {
// Drawn as the one-pixel frame of a list that is not deletable.
constexpr std::uint32_t kPlainFrame = 0x5A5A5A;  // the separator's grey
}  // namespace

CListCtrlBase::CListCtrlBase(const QSize& size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size);
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);
  bar_ = new CLHScrollBarBase(this);
  // The bar spans the full height of the rightmost kWidth pixels; the widget's fixed size means
  // this geometry is set only once.
  bar_->setGeometry(width() - CLHScrollBarBase::kWidth, 0, CLHScrollBarBase::kWidth, height());
  bar_->onScroll = [this](CLHScrollBarBase::Action action, int value) {
    // A page is the number of whole rows that fit, e.g. a height of 220 gives 10.
    const int page = height() / kRowHeight;
    switch (action) {
      case CLHScrollBarBase::kLineUp: ScrollTo(firstRow_ - 1); break;
      case CLHScrollBarBase::kLineDown: ScrollTo(firstRow_ + 1); break;
      case CLHScrollBarBase::kPageUp: ScrollTo(firstRow_ - page); break;
      case CLHScrollBarBase::kPageDown: ScrollTo(firstRow_ + page); break;
      // The bar's value is taken as the new first row, and ScrollTo() clamps it.
      case CLHScrollBarBase::kThumbTrack: ScrollTo(value); break;
    }
  };
  // With no rows yet, this hides the bar.
  UpdateScrollBar();
}

void CListCtrlBase::SetRows(std::vector<Row> rows) {
  rows_ = std::move(rows);
  hover_ = -1;
  // Indices past the new end drop to -1; indices still in range are kept even if they now name a
  // different row.
  if (connected_ >= RowCount()) connected_ = -1;
  if (displayed_ >= RowCount()) displayed_ = -1;
  // Re-clamps the current first row against the new count, then refreshes the bar and repaints.
  ScrollTo(firstRow_);
}

void CListCtrlBase::SetConnectedRow(int row) {
  connected_ = row;
  update();
}

void CListCtrlBase::SetDisplayedRow(int row) {
  displayed_ = row;
  // Paints at once rather than queuing the paint as SetConnectedRow() does.
  repaint();
}

// An empty list gives the bar's place back to the rows.
int CListCtrlBase::ListWidth() const {
  return bar_->isVisibleTo(this) ? width() - CLHScrollBarBase::kWidth : width();
}

// The top is relative to firstRow_, so rows above the view get a negative top.
QRect CListCtrlBase::RowRect(int row) const { return QRect(0, (row - firstRow_) * kRowHeight, ListWidth(), kRowHeight); }

QRect CListCtrlBase::DeleteButtonRect(int row) const {
  const QRect r = RowRect(row);
  // A square at the row's right end, starting at ListWidth()-23; this is where mouseReleaseEvent's
  // column-1 test begins.
  return QRect(r.right() - kDeleteSize, r.top(), kDeleteSize, kDeleteSize);
}

bool CListCtrlBase::event(QEvent* e) {
  // Only tooltip events are handled here; all others go to QWidget.
  if (e->type() != QEvent::ToolTip) return QWidget::event(e);
  const auto* help = static_cast<QHelpEvent*>(e);
  const int row = RowAt(help->pos());
  // No tip is given when the pointer is outside the rows, over a separator, or when no source is
  // set.
  const QString tip = row >= 0 && !IsSeparator(row) && toolTipOf_ ? toolTipOf_(row) : QString();
  if (tip.isEmpty()) {
    QToolTip::hideText();
    // Ignoring the event tells Qt no tip is shown, although the event still counts as handled.
    e->ignore();
  } else {
    // Passing the row's rect makes the tip disappear once the pointer leaves that row.
    QToolTip::showText(help->globalPos(), tip, this, RowRect(row));
  }
  return true;
}

int CListCtrlBase::NextEntry(int row, int step) const {
  // The search starts at row+step, so `row` itself is never returned; -1 or RowCount() can be
  // passed to start from either end.
  for (int next = row + step; next >= 0 && next < RowCount(); next += step) {
    if (!IsSeparator(next)) return next;
  }
  return -1;
}

void CListCtrlBase::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    // With nothing displayed, Down starts before the first row and Up starts after the last. For
    // example, with 5 rows, Up tries row 4 first.
    const int from = displayed_ >= 0 ? displayed_ : (key == Qt::Key_Down ? -1 : RowCount());
    const int row = NextEntry(from, key == Qt::Key_Down ? 1 : -1);
    if (row < 0) return;
    // Kept in view, as a click can only reach visible rows.
    if (row < firstRow_) ScrollTo(row);
    // Scrolls just enough to make the row the last visible one, e.g. 10 visible rows and row 12
    // give a first row of 3.
    if (row >= firstRow_ + height() / kRowHeight) ScrollTo(row - height() / kRowHeight + 1);
    // displayed_ is not changed here; it moves only when SetDisplayedRow() is called, so each key
    // press steps from the row set there.
    emit Clicked(row, 0, RowRect(row).center());
  } else if (key == Qt::Key_Delete && deletable_ && displayed_ >= 0 && displayed_ < RowCount() && !busy_) {
    emit Clicked(displayed_, 1, DeleteButtonRect(displayed_).center());
  } else {
    e->ignore();
  }
}

int CListCtrlBase::RowAt(const QPoint& p) const {
  // Points over the scroll bar, above the top or below the last row give -1.
  if (p.x() < 0 || p.x() >= ListWidth() || p.y() < 0) return -1;
  const int row = firstRow_ + p.y() / kRowHeight;
  return row < RowCount() ? row : -1;
}

// For example, 30 rows with 10 visible give 20; a list that fits entirely gives 0.
int CListCtrlBase::MaxFirstRow() const { return std::max(0, RowCount() - height() / kRowHeight); }

void CListCtrlBase::ScrollTo(int firstRow) {
  firstRow_ = std::clamp(firstRow, 0, MaxFirstRow());
  UpdateScrollBar();
  update();
}

void CListCtrlBase::UpdateScrollBar() {
  // The bar is hidden only for an empty list, which widens ListWidth(); it stays visible but
  // inactive while all rows fit.
  bar_->setVisible(RowCount() > 0);
  bar_->SetActive(ScrollBarActive());
  bar_->SetScrollState(RowCount(), height() / kRowHeight, firstRow_);
}

void CListCtrlBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kThemeBase);
  if (deletable_) {
    // A deletable list gets a picture frame; otherwise a grey frame is drawn inside the widget's
    // edge.
    DrawPng(p, QPoint(0, 0), 418);
  } else {
    p.setPen(FromBgr(kPlainFrame));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  const bool pressed = (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
  // The pointer position is read live, because a paint can happen without a mouse move.
  const QPoint pointer = mapFromGlobal(QCursor::pos());
  for (int row = firstRow_; row < RowCount(); ++row) {
    const QRect r = RowRect(row);
    // Drawing stops at the first row that starts below the bottom, so a partly visible last row is
    // still drawn.
    if (r.top() >= height()) break;
    if (IsSeparator(row)) {
      p.setPen(FromBgr(0x5A5A5A));
      // The separator line sits at fixed x positions 10 to 234, 10 pixels below the row's top,
      // whatever the list's width.
      p.drawLine(10, r.top() + 10, 234, r.top() + 10);
      continue;
    }
    const bool hover = row == hover_;
    const bool isConnected = row == connected_;
    if (hover) {
      // The darker press colour shows only while the left button is held and the press began on
      // this row.
      const bool down = pressed && row == pressed_;
      p.fillRect(r, FromBgr(isConnected ? (down ? 0xA7C4D5 : 0x8D8D8D) : (down ? 0x9EBACB : 0x8E8E8E)));
    } else if (row == displayed_) {
      p.fillRect(r, FromBgr(0x464646));
    }
    TextItem name;
    name.text = rows_[static_cast<std::size_t>(row)].text;
    name.font = QFont(QStringLiteral("DejaVu Sans"), 9);
    name.color = isConnected ? kTitleHighlight : QColor(Qt::white);
    // The text box keeps 5 pixels on the left and 17 on the right, and long names end in an
    // ellipsis.
    DrawTextItem(p, QRect(r.left() + 5, r.top(), ListWidth() - 17 - 5, r.height()), name,
                 kFormatLeft | kFormatVCenter | kFormatSingleLine | kFormatEndEllipsis);
    // The connected row never shows a delete button.
    if (hover && !isConnected && deletable_) {
      const QRect button = DeleteButtonRect(row);
      // The button lights up only when the list is idle, the pointer is on it, and either no
      // button is held or the press began on this row.
      const bool hot = !busy_ && button.contains(pointer) && (!pressed || row == pressed_);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      DrawPng(p, button.topLeft(), hot ? 363 : 364);
    }
  }
  if (hasFocus()) DrawFocusMark(p, QRect(0, 0, ListWidth(), height()));
}

// A standard 120-unit wheel notch scrolls 3 rows, with positive deltas moving up; deltas under 40
// units truncate to no scroll.
void CListCtrlBase::wheelEvent(QWheelEvent* e) { ScrollTo(firstRow_ - e->angleDelta().y() / 40); }

void CListCtrlBase::mouseMoveEvent(QMouseEvent* e) {
  hover_ = RowAt(e->position().toPoint());
  update();
}

void CListCtrlBase::leaveEvent(QEvent*) {
  hover_ = -1;
  update();
}

void CListCtrlBase::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // A press outside the rows stores -1, so the release emits nothing.
  pressed_ = RowAt(e->position().toPoint());
  update();
}

void CListCtrlBase::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint point = e->position().toPoint();
  const int row = RowAt(point);
  const int pressed = pressed_;
  // pressed_ is cleared before the repaint so the pressed colour goes away at once.
  pressed_ = -1;
  repaint();
  // A click counts only when it is released on the row where it was pressed. Column 1 is chosen
  // for a deletable list when the release is in the rightmost 23 pixels of the list area.
  if (row >= 0 && row == pressed) emit Clicked(row, deletable_ && point.x() >= ListWidth() - 23 ? 1 : 0, point);
}

}  // namespace cbx::ui
