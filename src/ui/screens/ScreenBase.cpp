/*
 * Paints each screen in a fixed order: the theme base colour over the whole widget, a picture at
 * the origin, then the subclass's PaintContent.
 */
#include "ui/screens/ScreenBase.h"

#include <QLinearGradient>
#include <QPainter>

namespace cbx::ui {

ScreenBase::ScreenBase(ScreenContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setFixedSize(kWidth, kHeight);
  // Holds because paintEvent fills the whole rect before drawing anything.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ScreenBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kThemeBase);
  DrawPng(p, QPoint(0, 0), 431);
  PaintContent(p);
}

void CTitledScreen::PaintContent(QPainter& p) {
  TextItem title;
  title.text = title_;
  title.font = QFont(QStringLiteral("DejaVu Sans"), 13, QFont::Bold);
  DrawTextItem(p, QRect(40, 40, 572, 30), title, kFormatLeft | kFormatVCenter | kFormatSingleLine);
}

}  // namespace cbx::ui
