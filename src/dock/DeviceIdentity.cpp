/*
 * Fills a DeviceIdentity from an open USB device in a fixed order: first its own version and its
 * status, then the serial number, product code and firmware version of the device attached to it.
 * Each read that fails stops the run and returns its step, and IdentifyStepText gives a
 * description of that step. Fields read before the failure stay filled in. The attached part is
 * read only when the status is done or working.
 */
#include "dock/DeviceIdentity.h"

#include "dock/IdentificationRules.h"

namespace cbx::dock {

const char* DeviceKindName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::LensDock: return "LensDock";
    case DeviceKind::MountConverter: return "MountConverter";
    case DeviceKind::Flash: return "Flash";
    case DeviceKind::NoDevice: break;
  }
  // NoDevice and any value outside the enum both give "NoDevice".
  return "NoDevice";
}

const char* IdentifyStepText(IdentifyStep step) {
  switch (step) {
    case IdentifyStep::kDeviceVersion: return "the device's firmware version";
    case IdentifyStep::kStatus: return "the device status";
    case IdentifyStep::kSerialNumber: return "the attached device's serial number";
    case IdentifyStep::kProductCode: return "the attached device's product and mount code";
    case IdentifyStep::kFirmwareVersion: return "the attached device's firmware version";
  }
  return "the device";
}

IdentifyResult ReadIdentity(DockDevice& dock, DeviceIdentity& identity) {
  identity.deviceKind = dock.deviceKind();
  if (const auto record = dock.Record()) identity.productId = record->attributes.productId;
  const bool converter = identity.deviceKind == DeviceKind::MountConverter;

  // A mount converter reports its own version through the converter-specific read.
  const auto own = converter ? dock.ReadDeviceVersionOnConverter() : dock.ReadDeviceVersion();
  if (!own) return {false, IdentifyStep::kDeviceVersion};
  identity.dockRawVersion = own->text;
  identity.dockVersion = own->version;
  identity.dockFormatMarker = own->formatByte;
  identity.dockCapability = own->capability;
  identity.dockId = own->mountText;
  (converter ? identity.converterMountCode : identity.dockMountCode) = own->mountCode;
  identity.dockDisplayVer = DeviceVersionDisplay(identity.dockRawVersion, identity.dockFormatMarker);

  const std::optional<int> status = dock.RequestStatus();
  // No answer leaves kStatusNoAnswer in the identity before the step fails.
  identity.status = status.value_or(kStatusNoAnswer);
  if (!status) return {false, IdentifyStep::kStatus};
  // Any other status means nothing readable is attached: the result is success, with attached left
  // empty.
  if (identity.status != kStatusDone && identity.status != kStatusWorking) return {true, {}};

  AttachedIdentity attached;
  attached.throughConverter =
      converter || (identity.deviceKind == DeviceKind::LensDock && ConverterOnDock(dock));
  const auto serial = dock.ReadSerialNumber();
  if (!serial) return {false, IdentifyStep::kSerialNumber};
  attached.serialNumber = *serial;
  const auto product = attached.throughConverter ? dock.ReadProductCodeOnConverter() : dock.ReadProductCode();
  if (!product) return {false, IdentifyStep::kProductCode};
  attached.productCodeText = product->text;
  attached.mountText = product->mountText;
  attached.mountCode = product->mountCode;
  // Plain lenses are read with mount code 255; behind a converter the mount decides.
  const auto version = dock.ReadFirmwareVersion(attached.throughConverter ? attached.mountCode : kMountCodeUnidentified);
  if (!version) return {false, IdentifyStep::kFirmwareVersion};
  attached.rawVersion = version->text;
  attached.formatMarker = version->formatByte;
  // attached is stored only after all three reads succeed, so a partial read never leaves it set.
  identity.attached = std::move(attached);
  return {true, {}};
}

}  // namespace cbx::dock
