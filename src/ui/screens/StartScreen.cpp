#include "ui/screens/StartScreen.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/controls/CStaticBase.h"
#include <QPainterPath>

namespace cbx::ui {

namespace {
const QRect kMessage(35, 40, 542, 30);
const QRect kPicture(124, 90, 330, 236);
}  // namespace

StartScreen::StartScreen(ScreenContext& context, QWidget* parent) : ScreenBase(context, parent) {
  LayOut();
}

void StartScreen::LayOut() {
  message_ = new CStaticBase(kMessage, this);
  message_->SetTextFromId(context_.texts, kTextConnectDevice, kFormatCenter);
  // A message too wide for one line wraps instead.
  if (message_->Drawer().Measure(false).width() > 482) message_->SetFormat(kFormatWordBreak);
}

QString StartScreen::MessageText() const { return message_->Text(); }

void StartScreen::PaintContent(QPainter& p) {
  DrawPng(p, kPicture.topLeft(), 432);
}

}  // namespace cbx::ui
