/*
 * Base class for the device home screens: a frame with the device picture, an information block, a
 * firmware-update button and a second button. Subclasses supply ApplyEnableRules, VersionText and
 * OnSecondButton. Refresh reloads the picture and information from the state's shown device, then
 * applies the enable rules. The update button asks the controller, and refreshes when the
 * controller says to.
 */
#include "ui/screens/DeviceHomeScreen.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/controls/CBasicButton.h"
#include "ui/controls/CStaticBase.h"
#include "ui/screens/DeviceInformationText.h"
#include "update/LensUpdateInfo.h"

namespace cbx::ui {

namespace {
const QRect kTitle(233, 40, 350, 20);
const QRect kInformation(231, 78, 350, 72);
const QRect kHeading(233, 155, 350, 20);
const QRect kUpdateText(231, 267, 350, 20);
// Two lines of the description stay inside the frame (its bottom edge is at 410).
const QRect kCustomText(231, 369, 350, 40);
const QRect kFrame(24, 43, 586, 367);
constexpr int kButtonWidth = 199, kButtonHeight = 64;
constexpr int kButtonGap = 8;  // between a button and its description
}  // namespace

DeviceHomeScreen::DeviceHomeScreen(ScreenContext& context, int secondButtonLabel, QWidget* parent)
    : ScreenBase(context, parent), secondLabel_(secondButtonLabel) {}

void DeviceHomeScreen::LayOut() {
  const TextTable& t = context_.texts;
  const auto text = [&](const QRect& place, int id, unsigned format) {
    auto* s = new CStaticBase(place, this);
    s->SetTextFromId(t, id, format);
    return s;
  };
  title_ = text(kTitle, kTextHomeDeviceInformation, 0);
  information_ = text(kInformation, kTextHomeNoInformation, 0);
  heading_ = text(kHeading, kTextHomeServices, 0);
  updateText_ = text(kUpdateText, kTextHomeUpdateDescription, 0);
  customText_ = text(kCustomText, kTextHomeCustomiseDescription, kFormatWordBreak);
  customText_->hide();
  update_ = new CBasicButton(kStyleLarge, LoadTextItem(t, kTextHomeFirmwareUpdate), kButtonLabelFormat, this);
  update_->setGeometry(230, 195, kButtonWidth, kButtonHeight);
  second_ = new CBasicButton(kStyleLarge, LoadTextItem(t, secondLabel_), kButtonLabelFormat, this);
  // The second button ends kButtonGap above the description: 369 - 8 - 64 = 297.
  second_->setGeometry(230, kCustomText.top() - kButtonGap - kButtonHeight, kButtonWidth, kButtonHeight);
  connect(update_, &CBasicButton::clicked, this, [this] { OnUpdateButton(); });
  connect(second_, &CBasicButton::clicked, this, [this] { OnSecondButton(); });
  // Both buttons stay disabled until ApplyEnableRules runs from Refresh or OnHomeMessage.
  update_->setEnabled(false);
  second_->setEnabled(false);
}

QString DeviceHomeScreen::InformationText() const { return information_->Text(); }

bool DeviceHomeScreen::SameDevice() const {
  return context_.state.shownDevice.IsSameDevice(context_.state.currentDevice);
}

bool DeviceHomeScreen::UpdateOffered() const {
  const auto& shown = context_.state.shownDevice;
  // The update is offered only when all four hold: the shown and current devices match, update
  // info exists, a local firmware path is known, and downloading is enabled.
  return SameDevice() && shown.noUpdateInfo == 0 && !shown.fwLocalPath.empty() && context_.state.session.downloadEnabled;
}

// Both flags are ignored here. Each subclass's rules read the state themselves.
void DeviceHomeScreen::OnHomeMessage(bool, bool) {
  ApplyEnableRules();
  Refresh();
}

void DeviceHomeScreen::Refresh() {
  update::CLensUpdateInfoData shown = context_.state.shownDevice;
  QImage image;
  update::WriteStoredPictures(shown);
  // If there is no image path or the image fails to load, the previous picture and path are kept.
  if (!shown.lensImagePath.empty() && image.load(QString::fromStdString(shown.lensImagePath))) {
    picture_ = image;
    picturePath_ = shown.lensImagePath;
  }
  // If the mount name is unknown, the information text stays as it was.
  if (!shown.MountName.empty()) {
    const std::string version = VersionText(update::GetDisplayVersion(shown), shown.mountCode);
    information_->SetText(DeviceInformationText(context_.texts, shown, version), true);
  }
  ApplyEnableRules();
  update();
}

void DeviceHomeScreen::OnUpdateButton() {
  const auto refresh = context_.controller.OnHomeUpdateButton(ScreenId());
  if (refresh.refresh) OnHomeMessage(true, refresh.customAllowed);
}

void DeviceHomeScreen::PaintContent(QPainter& p) {
  // The frame is drawn first and the picture on top of it, both anchored at (24, 43).
  DrawPng(p, kFrame.topLeft(), 470);
  const QRect pictureRect = picture_.isNull() ? QRect(24, 43, 182, 355) : QRect(QPoint(24, 43), picture_.size());
  if (!picture_.isNull()) p.drawImage(pictureRect.topLeft(), picture_);
}

}  // namespace cbx::ui
