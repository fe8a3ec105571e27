/*
 * Shows what is known about the connected USB device: a picture and heading chosen from the device
 * kind, the mount code and the converter flag, and a line with the mount name and firmware
 * version. Fill derives all of this from the shared state; it runs at construction and after each
 * check, and paintEvent only draws what Fill stored. OnCheck starts the matching firmware-update
 * sequence, then asks the device for its status. It refreshes the dialog and calls onChecked when
 * the device answers, and closes the dialog when it does not.
 */
#include "dock/IdentificationRules.h"
#include "ui/DockInformationDialog.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/controls/CBasicButton.h"

namespace cbx::ui {

DockInformationDialog::DockInformationDialog(ScreenContext& context, dock::DockDevice& dock, QWidget* parent)
    : CDialogBase(Text(context.texts, kTextDockInfoTitle), QSize(417, 325), parent), context_(context), dock_(dock) {
  check_ = new CBasicButton(kStyleWide, LoadTextItem(context.texts, kTextDockInfoCheck), kButtonLabelFormat, this);
  check_->setGeometry(51, 233, 315, 28);
  auto* close = new CBasicButton(kStyleNormal, LoadTextItem(context.texts, kTextDockInfoClose), kButtonLabelFormat, this);
  close->setGeometry(136, 276, 145, 28);
  connect(close, &CBasicButton::clicked, this, &QDialog::accept);
  connect(check_, &CBasicButton::clicked, this, [this] { OnCheck(); });
  Fill();
}

void DockInformationDialog::Fill() {
  AppState& st = context_.state;
  const dock::DeviceKind kind = dock_.deviceKind();
  const bool flash = kind == dock::DeviceKind::Flash;
  const bool converter = st.session.converterAttached;
  // An attached converter shows the dock picture and the ML heading even on a flash unit. The
  // flash picture is used only when the dock picture is not.
  dockPicture_ = kind == dock::DeviceKind::LensDock || converter;
  flashPicture_ = !dockPicture_ && flash;
  const int mount = st.dockMountCode;
  const bool mlMount = dock::IsMlMount(mount);
  int headingId = flash ? kTextDockInfoFlashUnit
                        : (kind == dock::DeviceKind::LensDock ? (mlMount ? kTextDockInfoMlUsbDock : kTextDockInfoUsbDock)
                                                                : 0);
  if (converter) headingId = kTextDockInfoMlUsbDock;
  heading_ = LoadTextItem(context_.texts, headingId);
  // A flash unit with no converter moves the heading and the information down by 10 pixels.
  headingTop_ = flash && !converter ? 93 : 83;
  informationTop_ = flash && !converter ? 123 : 113;
  information_ = LoadTextItem(context_.texts, kTextDockInfoNoInformation);
  const std::string version = context_.controller.DockVersionLine();
  // The no-information text stays unless a mount name or version line exists. In that case the
  // text becomes the mount name, a newline, then the firmware label and the version; either part
  // may be empty.
  if (!st.dock.dockMountName.empty() || !version.empty()) {
    information_.text = QStringLiteral("%1\n%2 %3").arg(QString::fromStdString(st.dock.dockMountName),
                                                       Text(context_.texts, kTextDockInfoFirmwareVersion), QString::fromStdString(version));
  }
  // Check is enabled only while the session allows downloads, and Fill reads this again after each
  // check.
  check_->setEnabled(st.session.downloadEnabled);
  update();
}

void DockInformationDialog::OnCheck() {
  AppState& st = context_.state;
  if (dock_.deviceKind() == dock::DeviceKind::Flash) context_.controller.StartDockFWUpdateSequence(false);
  if (dock_.deviceKind() == dock::DeviceKind::LensDock || st.session.converterAttached) {
    context_.controller.StartLensDockFWUpdateSequence(false);
  }
  if (!dock_.RequestStatusExclusive()) {
    // The dock has gone: the dialog closes as if its close button were pressed.
    accept();
    return;
  }
  Fill();
  if (onChecked) onChecked();
}

void DockInformationDialog::paintEvent(QPaintEvent* e) {
  CDialogBase::paintEvent(e);
  QPainter p(this);
  DrawPng(p, QPoint(0, 0), 497);
  if (dockPicture_) DrawPng(p, QPoint(30, 90), 501);
  if (flashPicture_) DrawPng(p, QPoint(30, 90), 517);
  DrawTextItem(p, QRect(152, headingTop_, 200, 15), heading_, 0);
  DrawTextItem(p, QRect(152, informationTop_, 200, 60), information_, 0);
}

}  // namespace cbx::ui
