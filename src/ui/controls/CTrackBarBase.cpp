/*
 * A slider that keeps position_ within min_..max_ and places its thumb at the matching share of
 * the track. A press on the thumb starts a drag measured from the press point; a press on the
 * track jumps toward that point. notifyWhileMoving_ picks the notification style. When set, every
 * move emits TrackChanged and a held track press repeats the signal, first after 1 s and then
 * every 100 ms. Otherwise, part_ marks a pending single TrackChanged sent on release or when the
 * pointer leaves. A track press lights up the neighbour on that side through OnTrackFocus(2), and
 * Release() resets this slider to -1.
 */
#include "ui/controls/CTrackBarBase.h"

#include <QKeyEvent>

#include "ui/controls/AccessibleControls.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/Theme.h"

namespace cbx::ui {

namespace {
constexpr int kThumbWidth = 9, kThumbHeight = 14;
constexpr int kDoublePressMs = 500;
constexpr int kDragBand = 32;
}  // namespace

// The default slider: track corners (2,5) and (208,37), thumb span 7, and 0 meaning no disabled
// thumb picture.
CTrackBarBase::CTrackBarBase(QWidget* parent) : CTrackBarBase(parent, QRect(QPoint(2, 5), QPoint(208, 37)), 493, 0, 7) {}

CTrackBarBase::CTrackBarBase(QWidget* parent, const QRect& track, int trackPicture, int disabledThumb, int thumbSpan)
    : QWidget(parent), track_(track), trackPicture_(trackPicture), disabledThumb_(disabledThumb), thumbSpan_(thumbSpan) {
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);
  // The widget reaches 30 pixels past the track's right edge to make room for the label.
  resize(track.right() + 30, track.bottom() + 2);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // If the button was released while the timer was pending, this finishes the press as a release
    // would.
    if ((QGuiApplication::mouseButtons() & Qt::LeftButton) == 0) {
      Release();
      return;
    }
    // Re-sends the current position on each tick while the button is held, changed or not.
    emit TrackChanged(position_);
    if (notifyWhileMoving_) timer_.start(100);
  });
}

void CTrackBarBase::SetRange(int min, int max) {
  // For example, SetRange(5,5) and SetRange(10,3) both become 0..0.
  if (min >= max) min = max = 0;
  min_ = min;
  max_ = max;
  // Setting a range switches the label back to format mode.
  useFormat_ = true;
  position_ = std::clamp(position_, min_, max_);
  update();
}

void CTrackBarBase::SetPosition(int position) {
  const int before = position_;
  position_ = std::clamp(position, min_, max_);
  if (position_ != before) AnnounceValue(this, position_);
  // Setting the position from code never emits TrackChanged.
  repaint();
}

void CTrackBarBase::SetLabelFormat(const QString& format, double scale, bool floating) {
  format_ = format;
  scale_ = scale;
  floating_ = floating;
  useFormat_ = true;
  update();
}

void CTrackBarBase::SetLabels(std::vector<QString> labels) {
  labels_ = std::move(labels);
  useFormat_ = false;
  update();
}

void CTrackBarBase::SetShowLabel(bool show, bool large) {
  showLabel_ = show;
  largeLabel_ = large;
  update();
}

QString CTrackBarBase::LabelText() const {
  if (!useFormat_) {
    // The position itself indexes the label list, so negative or too-large positions show no
    // label.
    return position_ >= 0 && position_ < static_cast<int>(labels_.size()) ? labels_[static_cast<std::size_t>(position_)]
                                                                           : QString();
  }
  if (format_.isEmpty()) return {};
  char text[64];
  const QByteArray format = format_.toLatin1();
  if (floating_) {
    // The format receives a double when floating and an int otherwise. With the defaults "%-3.1f"
    // and a scale of 0.1, position 15 prints "1.5" and position -20 prints "-2.0".
    std::snprintf(text, sizeof text, format.constData(), position_ * scale_);
  } else {
    std::snprintf(text, sizeof text, format.constData(), static_cast<int>(position_ * scale_));
  }
  // Trimming removes the padding that a field width adds.
  return QString::fromLatin1(text).trimmed();
}

void CTrackBarBase::SetNeighbours(CTrackBarBase* left, CTrackBarBase* right) {
  left_ = left;
  right_ = right;
}

void CTrackBarBase::OnTrackFocus(int state) {
  highlight_ = state;
  update();
}

QRect CTrackBarBase::ThumbRect() const {
  // An empty range puts the thumb at the track's start.
  const double share = max_ == min_ ? 0.0 : double(position_ - min_) / (max_ - min_);
  const int x = track_.left() + static_cast<int>(std::lround(share * (track_.width() - thumbSpan_))) -
                kThumbWidth / 2 + (thumbSpan_ == 7 ? 3 : 0);
  return QRect(x, 0, kThumbWidth, kThumbHeight);
}

CTrackBarBase::Part CTrackBarBase::HitTest(const QPoint& p) const {
  // The thumb's hit area is one pixel wider on each side than its picture.
  if (ThumbRect().adjusted(-1, 0, 1, 0).contains(p)) return kThumb;
  // The track's hit band runs from the widget's top down to the track's bottom.
  const QRect track(track_.left(), 0, track_.width(), track_.bottom() + 1);
  if (!track.contains(p)) return kNone;
  return p.x() < ThumbRect().left() ? kTrackBefore : kTrackAfter;
}

void CTrackBarBase::MoveTo(int position, bool notify) {
  const int clamped = std::clamp(position, min_, max_);
  const bool changed = clamped != position_;
  position_ = clamped;
  if (changed) AnnounceValue(this, position_);
  repaint();
  // suppress_ silences notifications after an ignored double press.
  if (notify && changed && !suppress_) emit TrackChanged(position_);
}

void CTrackBarBase::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !isEnabled()) return;
  setFocus();
  // A second press within half a second is taken for a double press and ignored.
  if (lastPress_.isValid() && lastPress_.elapsed() < kDoublePressMs) {
    // The release of this press then only clears pressed_, without Release()'s notification or
    // highlight reset.
    suppress_ = true;
    return;
  }
  lastPress_.start();
  suppress_ = false;
  pressed_ = true;
  const QPoint p = e->position().toPoint();
  pressX_ = p.x();
  pressY_ = p.y();
  positionAtPress_ = position_;
  const Part part = HitTest(p);
  if (part == kThumb) {
    // In single-notify mode, a thumb press marks a notification to send on release; in continuous
    // mode the drag emits by itself.
    if (!notifyWhileMoving_) part_ = kThumb;
  } else if ((part == kTrackBefore && position_ > min_) || (part == kTrackAfter && position_ < max_)) {
    part_ = part;
    // The x position is mapped over 0..track right. For example, in -20..20 with a right edge of
    // 208, x = 104 gives -20 + 4264/208 = 0.
    const int target = min_ + p.x() * (max_ - min_ + 1) / std::max(1, track_.right());
    MoveTo(target, notifyWhileMoving_);
    // The press origin is reset so that a drag that follows starts from the jumped position.
    positionAtPress_ = position_;
    if (notifyWhileMoving_) timer_.start(1000);
    // A press before the thumb lights up the left neighbour, and a press after it lights up the
    // right one.
    CTrackBarBase* neighbour = part == kTrackBefore ? left_ : right_;
    if (neighbour != nullptr) neighbour->OnTrackFocus(2);
    OnTrackFocus(2);
  }
  repaint();
}

void CTrackBarBase::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (!pressed_) {
    const bool onThumb = ThumbRect().contains(p);
    if (onThumb != hover_) {
      hover_ = onThumb;
      // In single-notify mode, leaving the thumb with no button held sends the pending
      // notification.
      if (!hover_ && !notifyWhileMoving_ && part_ != kNone) {
        emit TrackChanged(position_);
        part_ = kNone;
      }
      update();
    }
    return;
  }
  if (suppress_) return;
  // Dragged far above or below, the thumb goes back to where the drag started.
  int target = positionAtPress_;
  // Within 32 pixels vertically, the x offset scales over the travel. For example, with 207 - 9 =
  // 198 pixels of travel and a span of 40, moving 99 pixels right moves 20 steps.
  if (std::abs(p.y() - pressY_) <= kDragBand) {
    const double travel = std::max(1, track_.width() - kThumbWidth);
    target = positionAtPress_ + static_cast<int>((p.x() - pressX_) / travel * (max_ - min_));
  }
  MoveTo(target, notifyWhileMoving_);
}

void CTrackBarBase::mouseReleaseEvent(QMouseEvent*) {
  // A suppressed press skips Release(), so it sends no notification and clears no highlight.
  if (suppress_) {
    pressed_ = false;
    return;
  }
  Release();
}

void CTrackBarBase::Release() {
  if (notifyWhileMoving_) {
    timer_.stop();
  } else if (part_ != kNone) {
    emit TrackChanged(position_);
  }
  part_ = kNone;
  OnTrackFocus(-1);
  pressed_ = false;
  repaint();
}

void CTrackBarBase::leaveEvent(QEvent*) {
  hover_ = false;
  // While pressed, the release sends the notification instead.
  if (!notifyWhileMoving_ && part_ != kNone && !pressed_) {
    emit TrackChanged(position_);
    part_ = kNone;
  }
  update();
}

void CTrackBarBase::keyPressEvent(QKeyEvent* e) {
  if (!isEnabled()) return e->ignore();
  switch (e->key()) {
    case Qt::Key_Left:
    // MoveTo() clamps, so a key at a limit changes nothing and emits nothing.
    case Qt::Key_Down: return MoveTo(position_ - 1, true);
    case Qt::Key_Right:
    case Qt::Key_Up: return MoveTo(position_ + 1, true);
    case Qt::Key_Home: return MoveTo(min_, true);
    case Qt::Key_End: return MoveTo(max_, true);
    default: e->ignore();
  }
}

void CTrackBarBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kThemeBase);
  DrawPng(p, track_.topLeft(), trackPicture_);
  int thumb = 495;
  // The disabled look needs a disabled thumb picture; the default slider has none and keeps its
  // normal thumb.
  if (!isEnabled() && disabledThumb_ != 0) {
    thumb = disabledThumb_;
  } else if (pressed_ || hover_ || highlight_ == 2) {
    thumb = 496;
  }
  DrawPng(p, ThumbRect().topLeft(), thumb);
  if (!showLabel_) return;
  TextItem label;
  label.text = LabelText();
  label.color = kTitleText;
  label.font = QFont(QStringLiteral("DejaVu Sans"), 8);
  // The label sits in one of two fixed boxes; the large one is further right and taller.
  const QRect place = largeLabel_ ? QRect(QPoint(175, 0), QPoint(199, 17)) : QRect(QPoint(152, 0), QPoint(176, 13));
  DrawTextItem(p, place, label, kFormatRight | kFormatVCenter | kFormatSingleLine);
  if (hasFocus()) DrawFocusMark(p, rect());
}

// The MF slider: track corners (5,5) and (147,28), its own track and disabled thumb pictures, and
// a thumb span of 3, so its thumb gets no 3-pixel shift.
CMFTrackBar::CMFTrackBar(QWidget* parent) : CTrackBarBase(parent, QRect(QPoint(5, 5), QPoint(147, 28)), 511, 512, 3) {}

}  // namespace cbx::ui
