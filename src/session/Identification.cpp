/*
 * Reads what a dock device reports about itself and about what is attached to it, and turns a
 * status change into a decision about what is mounted. ReadDock and ReadAttached fill plain
 * reading structs and signal failure by a false result or an error number. DecideStatus maps a new
 * status to a meaning and, as a side effect, may change the device's kind. IdentifyAsSession runs
 * these on one device in order: the dock's own read, the converter's self-identification, one
 * status request, and the attached read that a mounted status starts.
 */
#include "session/Identification.h"

#include "dock/DeviceIdentity.h"
#include "dock/IdentificationRules.h"
#include "dock/Protocol.h"
#include "session/SessionController.h"

namespace cbx::session {

// On failure r is left untouched and false is returned.
bool ReadDock(dock::DockDevice& device, bool throughConverter, DockReading& r) {
  const auto read = throughConverter ? device.ReadDeviceVersionOnConverter() : device.ReadDeviceVersion();
  if (!read) return false;
  r = {read->text, read->mountText, read->mountCode, read->version, read->formatByte, read->capability};
  return true;
}

// The reads stop at the first failure, so r keeps only what succeeded before it: a failed product
// read leaves serial set and returns kErrProductCode.
int ReadAttached(dock::DockDevice& device, bool throughConverter, AttachedReading& r) {
  const auto serial = device.ReadSerialNumber();
  if (!serial) return kErrSerialNumber;
  r.serial = *serial;
  const auto product = throughConverter ? device.ReadProductCodeOnConverter() : device.ReadProductCode();
  if (!product) return kErrProductCode;
  r.productCode = product->text;
  r.mountText = product->mountText;
  r.mountCode = product->mountCode;
  // A plain lens is read with the unidentified mount code; behind a converter the mount decides.
  const auto version = device.ReadFirmwareVersion(throughConverter ? r.mountCode : dock::kMountCodeUnidentified);
  if (!version) return kErrFirmwareVersion;
  r.versionText = version->text;
  r.formatByte = version->formatByte;
  return 0;
}

namespace {

// The previous status only matters for done and busy. Done after busy yields kIgnored, while done
// after working falls through to a flash mount.
StatusDecision DecideFlashStatus(int previous, int current) {
  switch (current) {
    case dock::kStatusNotFinished: return {StatusMeaning::kTakenOff};
    case dock::kStatusNoAnswer: return {StatusMeaning::kLost};
    case dock::kStatusDone:
    case dock::kStatusBusy:
      // A flash unit swinging between ready and busy is identified once.
      if (previous == dock::kStatusDone || previous == dock::kStatusBusy) return {};
      [[fallthrough]];
    case dock::kStatusWorking: return {StatusMeaning::kMounted, LensVariant::kFlash};
    case dock::kStatusAccepted: return {StatusMeaning::kAccepted};
    default: return {};
  }
}

}  // namespace

StatusDecision DecideStatus(dock::DockDevice& device, int previous, int current) {
  if (device.deviceKind() == dock::DeviceKind::Flash) return DecideFlashStatus(previous, current);
  StatusDecision d;
  d.converterAttached = dock::ConverterOnDock(device);
  // The kind is first set to LensDock, and only a done or working status with a converter raises
  // it to MountConverter.
  device.SetDeviceKind(dock::DeviceKind::LensDock);
  switch (current) {
    case dock::kStatusNotFinished: d.meaning = StatusMeaning::kTakenOff; break;
    case dock::kStatusNoAnswer: d.meaning = StatusMeaning::kLost; break;
    case dock::kStatusDone:
    case dock::kStatusWorking:
      d.meaning = StatusMeaning::kMounted;
      d.variant = d.converterAttached ? LensVariant::kConverterLens : LensVariant::kLens;
      if (d.converterAttached) device.SetDeviceKind(dock::DeviceKind::MountConverter);
      break;
    case dock::kStatusAccepted: d.meaning = StatusMeaning::kAccepted; break;
    default: break;
  }
  return d;
}

SessionIdentity IdentifyAsSession(dock::DockDevice& device) {
  SessionIdentity id;
  id.deviceKind = device.deviceKind();
  if (const auto record = device.Record()) id.productId = record->attributes.productId;
  const bool converter = id.deviceKind == dock::DeviceKind::MountConverter;
  id.dockRead = ReadDock(device, converter, id.dock);
  // As the session keeps it: a failed read leaves nothing of the USB device's own.
  if (!id.dockRead) id.dock = DockReading{};
  const auto identifyAttached = [&](LensVariant variant) {
    id.variant = variant;
    id.attached = AttachedReading{};
    id.attachedError = ReadAttached(device, ReadsThroughConverter(variant), id.attached);
  };
  // A device opened as a converter is read as its own attached device before any status is asked
  // for. A later mounted status replaces this result.
  if (converter && id.dockRead) identifyAttached(LensVariant::kConverter);

  // The poll thread reports the first status when it differs from the last one known.
  const int previous = device.lastStatus();
  const std::optional<int> status = device.RequestStatus();
  id.statusRead = status.has_value();
  id.status = status.value_or(dock::kStatusNoAnswer);
  // An unread status, or one equal to lastStatus, returns without a further attached read.
  if (!id.statusRead || id.status == previous) return id;
  const StatusDecision decision = DecideStatus(device, previous, id.status);
  if (decision.meaning == StatusMeaning::kMounted) identifyAttached(decision.variant);
  return id;
}

}  // namespace cbx::session
