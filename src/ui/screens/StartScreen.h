// Screen -1: no device shown; says what the user must do next.
#pragma once

#include "dock/DockConfig.h"
#include "ui/screens/ScreenBase.h"

namespace cbx::ui {

// What the start screen and the title ask of the user while no device is shown: to connect
// a device, to attach a lens to the dock connected, or nothing while a device is being read.
enum class NextStep { kConnectDevice, kAttachLens, kNone };
NextStep NextStepOf(bool deviceConnected, dock::DeviceKind kind, int lastStatus);
// The start screen's message and the title's text for a step; 0 where there is none.
int NextStepMessage(NextStep step);
int NextStepTitle(NextStep step);

class StartScreen : public ScreenBase {
  Q_OBJECT
 public:
  StartScreen(ScreenContext& context, QWidget* parent);
  int ScreenId() const override { return lens::kScreenStart; }
  void LayOut() override;
  // The message follows the connection: what to connect, or what to attach.
  void Refresh() override;
  QString MessageText() const;

 protected:
  void PaintContent(QPainter& p) override;

 private:
  void ShowMessage(int textId);

  class CStaticBase* message_ = nullptr;
  int messageId_ = -1;
};

}  // namespace cbx::ui
