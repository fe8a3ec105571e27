// The owner-drawn report list of the history: rows of 22 pixels (a name, or a separator),
// the connected row in orange, the displayed row lit, the row under the pointer lighter
// with a delete button, and the kit's thin scroll bar against its right edge.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace cbx::ui {

class CLHScrollBarBase;

class CListCtrlBase : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 22;
  static constexpr int kDeleteSize = 22;

  CListCtrlBase(const QSize& size, QWidget* parent);

  struct Row {
    QString text;
    bool separator = false;
  };
  void SetRows(std::vector<Row> rows);
  // The tooltip of a row, asked for when the pointer rests on it (empty: none).
  void SetToolTipSource(std::function<QString(int row)> source) { toolTipOf_ = std::move(source); }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  QString RowText(int row) const { return rows_.at(static_cast<std::size_t>(row)).text; }
  bool IsSeparator(int row) const { return rows_.at(static_cast<std::size_t>(row)).separator; }

  void SetConnectedRow(int row);
  void SetDisplayedRow(int row);
  int ConnectedRow() const { return connected_; }
  int DisplayedRow() const { return displayed_; }
  // While busy the delete button never lights up.
  void SetBusy(bool busy) { busy_ = busy; }
  // A list whose rows cannot be deleted: no delete button, a plain panel of any width.
  void SetDeletable(bool deletable) { deletable_ = deletable; }

  int ListWidth() const;
  QRect RowRect(int row) const;
  QRect DeleteButtonRect(int row) const;
  bool ScrollBarActive() const { return RowCount() * kRowHeight > height(); }
  CLHScrollBarBase* ScrollBar() const { return bar_; }
  int FirstRow() const { return firstRow_; }
  void ScrollTo(int firstRow);

 signals:
  // The click notification: the row, its column (0 name, 1 delete button) and the point.
  void Clicked(int row, int column, QPoint point);

 protected:
  bool event(QEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  // Up and Down display the row above or below, Delete asks to delete the displayed one: the
  // same notifications a click gives.
  void keyPressEvent(QKeyEvent*) override;

 private:
  int RowAt(const QPoint& p) const;
  // The next row that is not a separator, from `row` in steps of `step`; -1 when none.
  int NextEntry(int row, int step) const;
  int MaxFirstRow() const;
  void UpdateScrollBar();

  std::vector<Row> rows_;
  std::function<QString(int row)> toolTipOf_;
  int connected_ = -1, displayed_ = -1, hover_ = -1, pressed_ = -1;
  int firstRow_ = 0;
  bool busy_ = false;
  bool deletable_ = true;
  CLHScrollBarBase* bar_;
};

}  // namespace cbx::ui
