/*
 * Shows a fixed 371×15 bar: a frame picture with a fill picture cropped to a width proportional to
 * position_ within min_..max_. The position is always clamped into the range, whichever way round
 * the range is given. SetLater() posts the range and position to be applied later, together.
 */
#include "ui/controls/CProgressBarBase.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/Theme.h"

namespace cbx::ui {

namespace {
constexpr int kFillWidth = 370;
}

CProgressBarBase::CProgressBarBase(QWidget* parent) : QWidget(parent) { setFixedSize(371, 15); }

void CProgressBarBase::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  // The bounds are sorted first, so a reversed range still clamps.
  position_ = std::clamp(position_, std::min(min_, max_), std::max(min_, max_));
  update();
}

// Returns the position held before the call.
int CProgressBarBase::SetPosition(int position) {
  const int previous = position_;
  position_ = std::clamp(position, std::min(min_, max_), std::max(min_, max_));
  update();
  return previous;
}

void CProgressBarBase::SetLater(int min, int max, int position) {
  // The queued call runs later from the event loop of the widget's thread, applying the range
  // before the position.
  QMetaObject::invokeMethod(
      this,
      [this, min, max, position] {
        SetRange(min, max);
        SetPosition(position);
      },
      Qt::QueuedConnection);
}

int CProgressBarBase::FilledWidth() const {
  if (max_ == min_) return 0;
  // For example, the range 0..100 at position 25 gives 92.5 pixels, rounded to 93. An empty range
  // gives 0.
  return static_cast<int>(std::lround(static_cast<double>(position_ - min_) / (max_ - min_) * kFillWidth));
}

void CProgressBarBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kThemeBase);
  DrawPng(p, QPoint(0, 0), 500);
  const int w = FilledWidth();
  const QImage& fill = Png(499);
  if (w <= 0 || fill.isNull()) return;
  // The filled part is cut from the picture's pixels, which a dense picture has more of.
  const double ratio = fill.devicePixelRatio();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The destination width is in logical pixels, and the source width is the same span in the
  // picture's device pixels, so a high-density picture is cropped, not squeezed.
  p.drawImage(QRectF(0, 3, w, fill.deviceIndependentSize().height()), fill,
              QRectF(0, 0, w * ratio, fill.height()));
}

}  // namespace cbx::ui
