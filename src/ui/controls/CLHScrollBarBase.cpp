/*
 * Paints the thin scroll bar entirely from theme pictures, in one of two looks chosen by active_.
 * The inactive look has plain arrows and no thumb. The active look has a track laid between
 * TrackTop() and TrackBottom(), arrows that show pressed, and a thumb built from ThumbRect().
 */
#include "ui/controls/CLHScrollBarBase.h"

#include <QGuiApplication>
#include <QPainter>

#include "ui/Theme.h"

namespace cbx::ui {

void CLHScrollBarBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawPng(p, QPoint(0, 0), 369);
  const int top = TrackTop(), bottom = TrackBottom();
  if (active_) {
    DrawPng(p, QRect(0, top, kWidth, bottom - top), 407);
    DrawPng(p, QPoint(0, 0), 406);
    DrawPng(p, QPoint(0, height() - 1), 406);
  } else {
    DrawPng(p, QRect(0, 0, kWidth, height()), 423);
    DrawPng(p, QPoint(0, top), 424);
    DrawPng(p, QPoint(0, bottom - 2), 422);
  }
  // The arrows read the live left-button state, so the arrow returned by Pressed() shows pressed
  // only while the button is still down.
  const bool held = (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
  DrawPng(p, QPoint(0, 0), !active_ ? 426 : (held && Pressed() == kUpArrow) ? 414 : 415);
  DrawPng(p, QPoint(0, bottom), !active_ ? 425 : (held && Pressed() == kDownArrow) ? 412 : 413);
  // An inactive bar ends here, with no thumb drawn.
  if (!active_) return;
  const QRect thumb(0, ThumbRect().top(), kWidth, ThumbRect().height());
  DrawPng(p, thumb, 410);
  DrawPng(p, QPoint(0, thumb.top() - 2), 411);
  DrawPng(p, QPoint(0, thumb.bottom() + 1), 408);
  // The middle mark is drawn only on a thumb taller than 12 pixels, with its top 12 pixels above
  // the thumb's centre.
  if (thumb.height() > 12) DrawPng(p, QPoint(0, thumb.center().y() - 12), 409);
}

}  // namespace cbx::ui
