/*
 * Implements the focus limiter slider. Two Handle values hold tick indices clamped to their
 * ranges; TickX turns an index into a pixel, and LeftwardStep reads from the tick order whether
 * higher indices lie to the left. A press picks a part with HitTest: handles jump to the nearest
 * tick and follow drags, while the step parts move handle 1 at once and then on a 100 ms timer
 * until release. Every pointer or key move goes through Move, which repaints, emits TrackChanged
 * and announces the keyboard handle's new value; a release emits once more with part -1.
 */
#include "ui/controls/CFlmtSliderNeo.h"

#include "ui/controls/AccessibleControls.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "ui/Theme.h"

namespace cbx::ui {

namespace {
constexpr int kTrackY = 84;
constexpr int kHandleW = 13, kHandleH = 16;
constexpr int kArrowSize = 20;
constexpr int kPictureTop = 4;
// Pictures: handle 1 (normal, lit), handle 2 (normal, lit), left and right arrow (normal, pressed).
constexpr int kHandle1 = 601, kHandle1Lit = 602, kHandle2 = 603, kHandle2Lit = 604;
constexpr int kArrowLeft = 605, kArrowLeftPressed = 606, kArrowRight = 607, kArrowRightPressed = 608;

// Both arrows are centred on the track line at the two ends of the control.
const QRect kLeftArrow(8, kTrackY - kArrowSize / 2, kArrowSize, kArrowSize);
const QRect kRightArrow(CFlmtSliderNeo::kWidth - 8 - kArrowSize, kTrackY - kArrowSize / 2, kArrowSize, kArrowSize);
// The band spans the scale plus 8 pixels each side, and from y 68 down over both handle rows (34
// pixels).
const QRect kTrackBand(CFlmtSliderNeo::kScaleLeft - 8, kTrackY - kHandleH, CFlmtSliderNeo::kScaleWidth + 16,
                       kHandleH * 2 + 2);

// The parts that auto-repeat; the handles do not.
bool IsStepPart(CFlmtSliderNeo::Part part) {
  return part == CFlmtSliderNeo::kDecrement || part == CFlmtSliderNeo::kIncrement ||
         part == CFlmtSliderNeo::kPageLeft || part == CFlmtSliderNeo::kPageRight;
}
}  // namespace

CFlmtSliderNeo::CFlmtSliderNeo(QWidget* parent) : QWidget(parent) {
  setFixedSize(kWidth, kHeight);
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // A release that never reached us (the window lost the pointer) ends the part too.
    if ((QGuiApplication::mouseButtons() & Qt::LeftButton) == 0) {
      // mouseReleaseEvent never reads its argument, so nullptr is accepted.
      mouseReleaseEvent(nullptr);
      return;
    }
    RepeatStep();
  });
}

void CFlmtSliderNeo::SetBackground(const QImage& picture) {
  background_ = picture;
  update();
}

void CFlmtSliderNeo::SetTicks(std::vector<CFlmtSliderInfo> ticks) {
  ticks_ = std::move(ticks);
  update();
}

void CFlmtSliderNeo::SetFirstRange(int min, int max) {
  first_.SetRange(min, max);
  update();
}

void CFlmtSliderNeo::SetSecondRange(int min, int max) {
  second_.SetRange(min, max);
  update();
}

void CFlmtSliderNeo::SetFirstPosition(int position) {
  const int before = first_.position;
  first_.SetPosition(position);
  if (first_.position != before) AnnounceValue(this, first_.position);
  update();
}

void CFlmtSliderNeo::SetSecondPosition(int position) {
  second_.SetPosition(position);
  update();
}

void CFlmtSliderNeo::SetSecondHandleShown(bool shown) {
  secondShown_ = shown;
  if (!shown) keyHandle_ = kFirstHandle;
  update();
}

int CFlmtSliderNeo::TickX(int index) const {
  // An index without a tick is drawn at the start of the scale.
  if (index < 0 || index >= static_cast<int>(ticks_.size())) return kScaleLeft;
  return kScaleLeft + ticks_[static_cast<std::size_t>(index)].x;
}

int CFlmtSliderNeo::LeftwardStep() const {
  // With fewer than two ticks, or ticks whose x rises with the index, higher indices lie to the
  // right and this gives -1.
  return ticks_.size() >= 2 && ticks_.back().x > ticks_.front().x ? -1 : 1;
}

QRect CFlmtSliderNeo::HandleRect(const Handle& h, bool first) const {
  const int x = TickX(h.position) - kHandleW / 2;
  // Handle 1 sits above the track line, handle 2 below it.
  return first ? QRect(x, kTrackY - kHandleH, kHandleW, kHandleH) : QRect(x, kTrackY + 2, kHandleW, kHandleH);
}

QRect CFlmtSliderNeo::PartRect(Part part) const {
  // When higher indices lie to the left, the increment part is the left arrow.
  const bool incrementLeft = LeftwardStep() > 0;
  const QRect handle = HandleRect(first_, true);
  switch (part) {
    case kIncrement: return incrementLeft ? kLeftArrow : kRightArrow;
    case kDecrement: return incrementLeft ? kRightArrow : kLeftArrow;
    case kFirstHandle: return handle;
    case kSecondHandle: return secondShown_ ? HandleRect(second_, false) : QRect();
    case kPageLeft: return QRect(QPoint(kTrackBand.left(), kTrackBand.top()), QPoint(handle.left() - 1, kTrackBand.bottom()));
    case kPageRight: return QRect(QPoint(handle.right() + 1, kTrackBand.top()), kTrackBand.bottomRight());
    default: return {};
  }
}

CFlmtSliderNeo::Part CFlmtSliderNeo::HitTest(const QPoint& p) const {
  // Arrows and handles are tested before the band, so a handle over the track wins; left or right
  // of handle 1's tick then decides the page part.
  for (const Part part : {kIncrement, kDecrement, kFirstHandle, kSecondHandle}) {
    if (PartRect(part).contains(p)) return part;
  }
  if (!kTrackBand.contains(p)) return kNone;
  return p.x() < TickX(first_.position) ? kPageLeft : kPageRight;
}

int CFlmtSliderNeo::NearestTick(int x, const Handle& h) const {
  // Only indices inside both the handle's range and the tick list are tried; with none, the handle
  // stays. Ties keep the lower index. Example: ticks at x 0, 10, 20 (pixels 40, 50, 60), pointer
  // at 54: distances 14, 4, 6 give index 1.
  const int last = std::min(h.max, static_cast<int>(ticks_.size()) - 1);
  int best = h.position;
  int bestDistance = -1;
  for (int i = std::max(h.min, 0); i <= last; ++i) {
    const int distance = std::abs(TickX(i) - x);
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void CFlmtSliderNeo::Notify() { emit TrackChanged(FlmtTrackChange{first_.position, second_.position, part_, repeat_}); }

void CFlmtSliderNeo::Move(Handle& h, int position) {
  const int clamped = std::clamp(position, h.min, h.max);
  // No change means no repaint, no announcement and no signal.
  if (clamped == h.position) return;
  h.position = clamped;
  // Only the handle the keys move is announced, matching the value assistive technology reads.
  if (&h == (keyHandle_ == kSecondHandle ? &second_ : &first_)) AnnounceValue(this, clamped);
  repaint();
  Notify();
}

// The step parts always move handle 1.
void CFlmtSliderNeo::StepActivePart(int step) {
  // The page parts move towards their side of the track, whichever way the indices run.
  int delta = step;
  if (part_ == kDecrement) delta = -step;
  if (part_ == kPageLeft) delta = step * LeftwardStep();
  // Example: ticks rising to the right make LeftwardStep -1, so page left with step 10 moves by
  // -10 and page right by +10.
  if (part_ == kPageRight) delta = -step * LeftwardStep();
  Move(first_, first_.position + delta);
}

void CFlmtSliderNeo::RepeatStep() {
  if (!IsStepPart(part_)) return;
  // Only while the pointer is still over the part that was pressed.
  if (HitTest(pointer_) != part_) return;
  ++repeat_;
  const bool arrow = part_ == kIncrement || part_ == kDecrement;
  // The press made the first step with a count of 0; repeats 1 to 9 of an arrow step by one, from
  // the tenth on by ten. Page parts always step by ten.
  StepActivePart(arrow && repeat_ <= kFineRepeats ? 1 : kCoarseStep);
}

void CFlmtSliderNeo::mousePressEvent(QMouseEvent* e) {
  // A press while a part is active is ignored, so a double-click, forwarded as a second press,
  // does not restart it.
  if (e->button() != Qt::LeftButton || !isEnabled() || part_ != kNone) return;
  pointer_ = e->position().toPoint();
  const Part part = HitTest(pointer_);
  if (part == kNone) return;
  part_ = part;
  repeat_ = 0;
  if (part == kFirstHandle || part == kSecondHandle) {
    Handle& h = part == kFirstHandle ? first_ : second_;
    Move(h, NearestTick(pointer_.x(), h));
  } else {
    const bool arrow = part == kIncrement || part == kDecrement;
    StepActivePart(arrow ? 1 : kCoarseStep);
    // Only the step parts start the repeat timer; a handle moves just with the pointer.
    timer_.start(kRepeatMs);
  }
  update();
}

void CFlmtSliderNeo::mouseMoveEvent(QMouseEvent* e) {
  pointer_ = e->position().toPoint();
  // A dragged handle follows the pointer wherever it goes, inside the band or not.
  if (part_ == kFirstHandle || part_ == kSecondHandle) {
    Handle& h = part_ == kFirstHandle ? first_ : second_;
    Move(h, NearestTick(pointer_.x(), h));
    return;
  }
  // Hover only changes while no part is held.
  if (part_ == kNone) {
    const Part over = HitTest(pointer_);
    if (over != hover_) {
      hover_ = over;
      update();
    }
  }
}

void CFlmtSliderNeo::mouseReleaseEvent(QMouseEvent*) {
  if (part_ == kNone) return;
  timer_.stop();
  part_ = kNone;
  repeat_ = 0;
  // Sent with part -1 and repeat 0, marking the end of the press.
  Notify();
  update();
}

void CFlmtSliderNeo::leaveEvent(QEvent*) {
  if (hover_ != kNone) {
    hover_ = kNone;
    update();
  }
}

int CFlmtSliderNeo::KeyTarget(int key) const {
  const Handle& h = keyHandle_ == kSecondHandle ? second_ : first_;
  // Left and Right go the way the scale is drawn, whichever way the indices run.
  const int left = LeftwardStep();
  switch (key) {
    case Qt::Key_Left:
    // Example: ticks rising to the right give left = -1, so Left and Down go one index lower,
    // Right and Up one higher, Home to the range's minimum and End to its maximum.
    case Qt::Key_Down: return h.position + left;
    case Qt::Key_Right:
    case Qt::Key_Up: return h.position - left;
    case Qt::Key_PageDown: return h.position + left * kCoarseStep;
    case Qt::Key_PageUp: return h.position - left * kCoarseStep;
    case Qt::Key_Home: return left > 0 ? h.max : h.min;
    case Qt::Key_End: return left > 0 ? h.min : h.max;
    default: return h.position;
  }
}

void CFlmtSliderNeo::keyPressEvent(QKeyEvent* e) {
  const int target = KeyTarget(e->key());
  Handle& h = keyHandle_ == kSecondHandle ? second_ : first_;
  // Ignored keys reach the parent; keys do nothing while a pointer part is held.
  if (!isEnabled() || part_ != kNone || target == h.position) return e->ignore();
  // As a press on the handle and its release: the parent takes the new range at once.
  Move(h, target);
}

void CFlmtSliderNeo::focusInEvent(QFocusEvent* e) {
  // Shift+Tab into the slider lands on handle 2 when it is shown.
  keyHandle_ = e->reason() == Qt::BacktabFocusReason && secondShown_ ? kSecondHandle : kFirstHandle;
  update();
}

bool CFlmtSliderNeo::focusNextPrevChild(bool next) {
  const Part other = next ? kSecondHandle : kFirstHandle;
  // Tab on handle 1 moves to handle 2, and Shift+Tab on handle 2 moves back to handle 1, without
  // leaving the slider; otherwise focus moves on as usual.
  if (hasFocus() && keyHandle_ != other && secondShown_) {
    keyHandle_ = other;
    AnnounceValue(this, KeyHandlePosition());
    update();
    return true;
  }
  return QWidget::focusNextPrevChild(next);
}

void CFlmtSliderNeo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!background_.isNull()) {
    // The picture is centred horizontally over the scale, 4 pixels from the top.
    p.drawImage(QPoint(kScaleLeft + (kScaleWidth - background_.width()) / 2, kPictureTop), background_);
  }
  // The track with the chosen range lit between the handles.
  const QRect track(kScaleLeft, kTrackY - 1, kScaleWidth + 1, 3);
  p.fillRect(track, FromBgr(0x141414));
  p.setPen(FromBgr(0x505050));
  p.drawRect(track.adjusted(0, 0, -1, -1));
  if (secondShown_) {
    const int a = TickX(first_.position), b = TickX(second_.position);
    // The lit span runs between the two handles whichever one is further left.
    p.fillRect(QRect(QPoint(std::min(a, b), kTrackY - 1), QPoint(std::max(a, b), kTrackY + 1)), kTitleHighlight);
  }
  p.setPen(FromBgr(0x8A8A8A));
  for (std::size_t i = 0; i < ticks_.size(); ++i) {
    const int x = TickX(static_cast<int>(i));
    p.drawLine(x, kTrackY - 4, x, kTrackY - 2);
    p.drawLine(x, kTrackY + 2, x, kTrackY + 4);
  }
  const bool incrementLeft = LeftwardStep() > 0;
  const Part leftPart = incrementLeft ? kIncrement : kDecrement;
  const Part rightPart = incrementLeft ? kDecrement : kIncrement;
  // Each arrow's pressed picture follows whichever step part sits on its side.
  DrawPng(p, kLeftArrow.topLeft(), part_ == leftPart ? kArrowLeftPressed : kArrowLeft);
  DrawPng(p, kRightArrow.topLeft(), part_ == rightPart ? kArrowRightPressed : kArrowRight);
  // A handle is lit while it is held, or while hovered with nothing held.
  const auto lit = [this](Part part) { return part_ == part || (part_ == kNone && hover_ == part); };
  if (secondShown_) {
    DrawPng(p, HandleRect(second_, false).topLeft(), lit(kSecondHandle) ? kHandle2Lit : kHandle2);
  }
  // Handle 1 is drawn last, so it stays on top where the handles overlap.
  DrawPng(p, HandleRect(first_, true).topLeft(), lit(kFirstHandle) ? kHandle1Lit : kHandle1);
  if (hasFocus()) {
    const bool first = keyHandle_ != kSecondHandle;
    DrawFocusMark(p, HandleRect(first ? first_ : second_, first).adjusted(-4, -4, 4, 4));
  }
}

}  // namespace cbx::ui
