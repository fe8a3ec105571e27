/*
 * Builds the text that names a device: mount, serial number and firmware version, one per line. It
 * also picks the version format of each home-screen category from the device's category, and
 * builds the history list's delete question from product name and serial number.
 */
#include "ui/screens/DeviceInformationText.h"

#include "ui/Theme.h"
#include "ui/screens/HomeVersionText.h"

namespace cbx::ui {

QString DeviceInformationText(const TextTable& texts, const update::CLensUpdateInfoData& device,
                              const std::string& version) {
  // An unknown mount gives an empty string rather than a partial block.
  if (device.MountName.empty()) return {};
  return QStringLiteral("%1\nS/N %2\n%3 %4")
      .arg(QString::fromStdString(device.MountName), QString::fromStdString(device.serialNumber),
           Text(texts, kTextHomeFirmwareVersion), QString::fromStdString(version));
}

std::string HomeVersionOf(const update::CLensUpdateInfoData& device) {
  // GetDisplayVersion works on a local copy, so the caller's const record is passed to it through
  // `copy`.
  update::CLensUpdateInfoData copy = device;  // the display version is worked out in the record
  const std::string display = update::GetDisplayVersion(copy);
  // Converters and lenses have their own formats, and flashes show the display version unchanged.
  // Any other category is treated as a lens.
  switch (device.deviceCategory) {
    case update::kCategoryConverter: return MountHomeVersion(display, device.mountCode);
    case update::kCategoryFlash: return display;
    default: return LensHomeVersion(display, device.mountCode);
  }
}

QString DeleteQuestion(const TextTable& texts, const update::CLensUpdateInfoData& device) {
  return QString::fromStdString(FillPlaceholders(Text(texts, kTextDeleteNamedDevice).toStdString(),
                                                {device.productName, device.serialNumber}));
}

}  // namespace cbx::ui
