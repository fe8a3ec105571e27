/*
 * Shows the start screen that asks for a device to be connected: a centred message and a fixed
 * picture, with the message switched to word wrap when it measures wider than 482 pixels.
 */
#include "ui/screens/CHomeStartDialog.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/controls/CStaticBase.h"
#include <QPainterPath>

namespace cbx::ui {

namespace {
const QRect kMessage(35, 40, 542, 30);
const QRect kPicture(124, 90, 330, 236);
}  // namespace

CHomeStartDialog::CHomeStartDialog(ScreenContext& context, QWidget* parent) : CControlAreaBaseDialog(context, parent) {
  LayOut();
}

void CHomeStartDialog::LayOut() {
  message_ = new CStaticBase(kMessage, this);
  message_->SetTextFromId(context_.texts, kTextConnectDevice, kFormatCenter);
  // A message too wide for one line wraps instead.
  if (message_->Drawer().Measure(false).width() > 482) message_->SetFormat(kFormatWordBreak);
}

QString CHomeStartDialog::MessageText() const { return message_->Text(); }

void CHomeStartDialog::PaintContent(QPainter& p) {
  // The picture is drawn with its top-left corner at kPicture's, so only that corner of kPicture
  // is used.
  DrawPng(p, kPicture.topLeft(), 432);
}

}  // namespace cbx::ui
