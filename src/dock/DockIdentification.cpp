// Identification reads of the USB device and the device attached to it.
#include <algorithm>
#include <cstdio>

#include "dock/DockDevice.h"
#include "dock/IdentificationRules.h"

namespace cbx::dock {

// Both product-code reads share this. The mount code is looked up in the converter table or the
// lens table, and an unknown mount fails the whole read.
std::optional<ProductCode> DockDevice::ReadProductCodeWith(bool converterTable) {
  Report reply;
  if (!Exchange(cmd::kProductCode, cmd::kProductCodeReply, reply)) return std::nullopt;
  const ProductCodeReply answer = ProductCodeReply::Decode(reply);
  ProductCode read{ProductCodeText(answer.productCode), {}, answer.mountCode};
  read.mountText = converterTable ? ConverterMountText(read.mountCode) : LensMountText(read.mountCode);
  // An empty mount text means the code is missing from the chosen table, so no product is returned
  // without its mount.
  if (read.mountText.empty()) return std::nullopt;
  // Only behind a converter is the product text "890" replaced by the text ConverterProductText
  // gives for the mount code.
  if (converterTable && read.text == "890") read.text = ConverterProductText(read.mountCode);
  return read;
}

std::optional<ProductCode> DockDevice::ReadProductCode() { return ReadProductCodeWith(false); }

std::optional<ProductCode> DockDevice::ReadProductCodeOnConverter() { return ReadProductCodeWith(true); }

// The fixed-size text of the reply is copied into a plain byte array for SerialNumberText.
std::optional<std::string> DockDevice::ReadSerialNumber() {
  Report reply;
  if (!Exchange(cmd::kSerialNumber, cmd::kSerialNumberReply, reply)) return std::nullopt;
  const SerialNumberReply answer = SerialNumberReply::Decode(reply);
  char bytes[8];
  std::copy(answer.text.begin(), answer.text.end(), bytes);
  return SerialNumberText(bytes);
}

std::optional<FirmwareVersion> DockDevice::ReadFirmwareVersion(int mountCode) {
  // A converter reports the version of a lens on a non-ml mount as its own.
  const bool fromConverter = deviceKind() == DeviceKind::MountConverter && !IsMlConverterMount(mountCode);
  Report reply;
  if (fromConverter) {
    if (!Exchange(cmd::kDeviceVersion, cmd::kDeviceVersionReply, reply)) return std::nullopt;
    const DeviceVersionReply answer = DeviceVersionReply::Decode(reply);
    return FirmwareVersion{VersionText(answer.version, answer.format), answer.format};
  }
  if (!Exchange(cmd::kFirmwareVersion, cmd::kFirmwareVersionReply, reply)) return std::nullopt;
  const FirmwareVersionReply answer = FirmwareVersionReply::Decode(reply);
  return FirmwareVersion{VersionText(answer.version, answer.format), answer.format};
}

// The mount table is chosen as in ReadProductCodeWith, and the whole read fails on an unknown
// mount; all decoded fields are kept.
std::optional<DeviceVersion> DockDevice::ReadDeviceVersionWith(bool converterTable) {
  Report reply;
  if (!Exchange(cmd::kDeviceVersion, cmd::kDeviceVersionReply, reply)) return std::nullopt;
  const DeviceVersionReply answer = DeviceVersionReply::Decode(reply);
  const std::string mountText =
      converterTable ? ConverterMountText(answer.mountCode) : LensMountText(answer.mountCode);
  if (mountText.empty()) return std::nullopt;
  return DeviceVersion{VersionText(answer.version, answer.format), mountText, answer.mountCode,
                       answer.version, answer.format, answer.capability};
}

std::optional<DeviceVersion> DockDevice::ReadDeviceVersion() { return ReadDeviceVersionWith(false); }

std::optional<DeviceVersion> DockDevice::ReadDeviceVersionOnConverter() { return ReadDeviceVersionWith(true); }

std::optional<PathCode> DockDevice::ReadPathCode() {
  Report reply;
  if (!Exchange(cmd::kPathCode, cmd::kPathCodeReply, reply)) return std::nullopt;
  const PathCodeReply answer = PathCodeReply::Decode(reply);
  PathCode read;
  // The class is kept only for a high byte from 1 to 3; for example, high 0x05 gives class 0.
  read.pathClass = (answer.pathCodeHigh >= 1 && answer.pathCodeHigh <= 3) ? answer.pathCodeHigh : 0;
  char buffer[8];
  // The text is always the two bytes as four uppercase hex digits, high byte first; for example,
  // high 2 and low 0x1F give "021F".
  std::snprintf(buffer, sizeof buffer, "%02X%02X", static_cast<unsigned>(answer.pathCodeHigh),
                static_cast<unsigned>(answer.pathCodeLow));
  read.text = buffer;
  return read;
}

}  // namespace cbx::dock
