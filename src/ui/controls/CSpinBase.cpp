/*
 * A value_ sits between a minus part (0) and a plus part (1), which step it within min_..max_. A
 * press steps once and starts a single-shot timer. The timer fires after 500 ms, then restarts
 * itself every 10 ms while the left button stays down. Each change is announced through
 * AnnounceValue() and reported with SpinChanged. The value kNoValue makes the control ignore input
 * and hide its text.
 */
#include "ui/controls/CSpinBase.h"

#include <QKeyEvent>

#include "ui/controls/AccessibleControls.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/Theme.h"

namespace cbx::ui {

namespace {
// The corners are inclusive: the minus part covers x 0..18 and the plus part covers x 74..93, with
// the value box between them.
const QRect kDecrement(QPoint(0, 0), QPoint(18, 19));
const QRect kBox(QPoint(19, 0), QPoint(73, 18));
const QRect kIncrement(QPoint(74, 0), QPoint(93, 19));
}  // namespace

CSpinBase::CSpinBase(QWidget* parent) : QWidget(parent) {
  setFixedSize(94, 20);
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // If the button was released while the timer was pending, repeating ends without another timer
    // start.
    if ((QGuiApplication::mouseButtons() & Qt::LeftButton) == 0) {
      part_ = -1;
      update();
      return;
    }
    // A step happens only while the pointer is over the held part. Elsewhere the timer keeps
    // ticking without stepping, so moving back over the part resumes the repeat.
    if (PartAt(mapFromGlobal(QCursor::pos())) == part_ || part_ == hoverPart_) {
      // Step() returns false at a limit, so a held button at the end emits nothing more.
      if (Step()) emit SpinChanged(value_);
    }
    timer_.start(10);
  });
}

void CSpinBase::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  // kNoValue is not clamped, so the control stays inert.
  if (value_ != kNoValue) value_ = std::clamp(value_, min_, max_);
  update();
}

void CSpinBase::SetValue(int value) {
  const int before = value_;
  // Setting kNoValue skips the clamp.
  value_ = value == kNoValue ? value : std::clamp(value, min_, max_);
  if (value_ != before) AnnounceValue(this, value_);
  update();
}

QString CSpinBase::ValueText() const {
  if (value_ == kNoValue) return {};
  // Only values above zero get the plus sign; zero and negative values show as plain numbers.
  return value_ > 0 && plusSign_ ? QStringLiteral("+%1").arg(value_) : QString::number(value_);
}

int CSpinBase::PartAt(const QPoint& p) const {
  // The value box is in neither part, so it gives -1.
  if (kDecrement.contains(p)) return 0;
  if (kIncrement.contains(p)) return 1;
  return -1;
}

bool CSpinBase::Step() {
  const int before = value_;
  // With part_ at -1 neither branch runs, and at a limit the value does not move.
  if (part_ == 0 && value_ > min_) --value_;
  if (part_ == 1 && value_ < max_) ++value_;
  // Paints at once so each held repeat shows its value.
  repaint();
  if (value_ != before) AnnounceValue(this, value_);
  return value_ != before;
}

void CSpinBase::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || value_ == kNoValue || !isEnabled()) return;
  const int part = PartAt(e->position().toPoint());
  // A press on a part that is already at its limit is ignored entirely, with no timer and no
  // signal.
  if ((part == 0 && value_ <= min_) || (part == 1 && value_ >= max_) || part < 0) return;
  part_ = part;
  hoverPart_ = part;
  Step();
  timer_.start(500);
  emit SpinChanged(value_);
}

void CSpinBase::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  const int part = key == Qt::Key_Up || key == Qt::Key_Right ? 1 : key == Qt::Key_Down || key == Qt::Key_Left ? 0 : -1;
  if (part < 0 || value_ == kNoValue || !isEnabled()) {
    e->ignore();
    return;
  }
  part_ = part;
  const bool changed = Step();
  // A key step starts no timer, and clearing part_ keeps the button from looking pressed.
  part_ = -1;
  update();
  if (changed) emit SpinChanged(value_);
}

void CSpinBase::mouseReleaseEvent(QMouseEvent*) {
  timer_.stop();
  part_ = -1;
  repaint();
}

void CSpinBase::mouseMoveEvent(QMouseEvent* e) {
  const int part = PartAt(e->position().toPoint());
  if (part != hoverPart_) {
    hoverPart_ = part;
    update();
  }
}

void CSpinBase::leaveEvent(QEvent*) {
  hoverPart_ = -1;
  update();
}

void CSpinBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kThemeBase);
  const bool held = (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
  const auto picture = [&](int part, int normal, int pressed, int hover, int disabled) {
    if (!isEnabled() && disabledPictures_) return disabled;
    // The pressed picture needs the button held, the held part and the part under the pointer to
    // be the same.
    if (held && part_ == part && hoverPart_ == part) return pressed;
    if (hoverPart_ == part) return hover;
    return normal;
  };
  DrawPng(p, kDecrement.topLeft(), picture(0, 485, 483, 484, 513));
  DrawPng(p, kBox.topLeft(), 490);
  DrawPng(p, kIncrement.topLeft(), picture(1, 488, 486, 487, 514));
  // An inert control, or a disabled one using disabled pictures, shows no text and no focus mark.
  if (value_ == kNoValue || (!isEnabled() && disabledPictures_)) return;
  TextItem text;
  text.text = ValueText();
  text.color = kTitleText;
  text.font = QFont(QStringLiteral("DejaVu Sans"), 9);
  DrawTextItem(p, kBox, text, kFormatCenter | kFormatSingleLine | kFormatBottom);
  if (hasFocus()) DrawFocusMark(p, rect());
}

}  // namespace cbx::ui
