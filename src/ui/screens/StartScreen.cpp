/*
 * Chooses the start screen's message from the connection state and shows it centred, switching to
 * word break when it is too wide for one line. LayOut creates the label once; Refresh recomputes
 * the step each time the screen is shown.
 */
#include "ui/screens/StartScreen.h"

#include <QFontMetrics>
#include <QPainter>

#include "dock/Protocol.h"
#include "ui/controls/CStaticBase.h"
#include <QPainterPath>

namespace cbx::ui {

namespace {
const QRect kMessage(35, 40, 542, 30);
const QRect kPicture(124, 90, 330, 236);
constexpr int kOneLineWidth = 482;
}  // namespace

// Attaching a lens is asked only of a lens dock whose last status is not-finished; a connected
// lens dock with any other status gives kNone.
NextStep NextStepOf(bool deviceConnected, dock::DeviceKind kind, int lastStatus) {
  if (!deviceConnected) return NextStep::kConnectDevice;
  if (kind == dock::DeviceKind::LensDock && lastStatus == dock::kStatusNotFinished) return NextStep::kAttachLens;
  return NextStep::kNone;
}

int NextStepMessage(NextStep step) {
  switch (step) {
    case NextStep::kConnectDevice: return kTextConnectDevice;
    case NextStep::kAttachLens: return kTextAttachLens;
    default: return 0;
  }
}

int NextStepTitle(NextStep step) {
  switch (step) {
    case NextStep::kConnectDevice: return kTextNoDeviceConnected;
    case NextStep::kAttachLens: return kTextNoLensAttached;
    default: return 0;
  }
}

StartScreen::StartScreen(ScreenContext& context, QWidget* parent) : ScreenBase(context, parent) {
  LayOut();
}

void StartScreen::LayOut() {
  message_ = new CStaticBase(kMessage, this);
  // messageId_ starts at -1, so this first call is never skipped.
  ShowMessage(kTextConnectDevice);
}

void StartScreen::Refresh() {
  const NextStep step = NextStepOf(context_.state.session.dockConnected, context_.dock.deviceKind(),
                                   context_.dock.lastStatus());
  ShowMessage(NextStepMessage(step));
}

void StartScreen::ShowMessage(int textId) {
  // A Refresh that keeps the same step returns here and redraws nothing.
  if (textId == messageId_) return;
  messageId_ = textId;
  if (textId == 0) {
    message_->SetText(QString());
    return;
  }
  message_->SetTextFromId(context_.texts, textId, kFormatCenter);
  // A message too wide for one line wraps instead.
  if (message_->Drawer().Measure(false).width() > kOneLineWidth) message_->SetFormat(kFormatWordBreak);
  message_->update();
}

QString StartScreen::MessageText() const { return message_->Text(); }

void StartScreen::PaintContent(QPainter& p) {
  DrawPng(p, kPicture.topLeft(), 432);
}

}  // namespace cbx::ui
