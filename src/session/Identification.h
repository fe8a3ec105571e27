// How the device session identifies a device: the USB device's own read, the three reads of
// what is attached, and what a status change says is mounted. The sequences use these, and
// IdentifyAsSession strings them together in the session's order for front ends that only
// identify (calibrix-cli identify), so that both always read a device the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dock/DockDevice.h"

namespace cbx::session {

// The attached-device sequence: a lens on the lens dock, a lens behind a mount converter,
// a flash unit, or the mount converter itself.
enum class LensVariant { kLens, kConverterLens, kFlash, kConverter };

// Whether the variant reads through the converter: product code with the converter's mount
// table, version with the mount code just read.
constexpr bool ReadsThroughConverter(LensVariant v) {
  return v == LensVariant::kConverterLens || v == LensVariant::kConverter;
}

// The USB device's own identification read.
struct DockReading {
  std::string versionText, mountText;
  int mountCode = 0xFF;
  std::uint32_t version = 0;
  std::uint8_t formatByte = 0, capability = 0;
};
bool ReadDock(dock::DockDevice& device, bool throughConverter, DockReading& r);

// Serial number, product and mount code, firmware version of the attached device.
struct AttachedReading {
  std::string serial, productCode, mountText, versionText;
  int mountCode = 0xFF;
  std::uint8_t formatByte = 0;
};
// 0 when all three reads succeeded, otherwise the error number of the read that failed
// (kErrSerialNumber, kErrProductCode, kErrFirmwareVersion).
int ReadAttached(dock::DockDevice& device, bool throughConverter, AttachedReading& r);

// What a change of the status byte means.
enum class StatusMeaning { kIgnored, kTakenOff, kLost, kAccepted, kMounted };
struct StatusDecision {
  StatusMeaning meaning = StatusMeaning::kIgnored;
  LensVariant variant = LensVariant::kLens;  // which sequence kMounted starts
  bool converterAttached = false;
};
// A flash unit is judged by its status alone. On the other kinds the attached device's
// product code (0x0201) tells whether a mount converter sits on the dock; the device kind
// becomes LensDock, or MountConverter when a mounted converter is to be read. The caller
// holds the device (no poll in between).
StatusDecision DecideStatus(dock::DockDevice& device, int previous, int current);

// Everything the session reads when a device is opened and its first status arrives.
struct SessionIdentity {
  dock::DeviceKind deviceKind = dock::DeviceKind::NoDevice;  // as the device was opened
  std::uint16_t productId = 0;
  bool dockRead = false;
  DockReading dock;
  bool statusRead = false;
  int status = dock::kStatusNoAnswer;
  // The last attached-device identification the session would run, and how it ended.
  std::optional<LensVariant> variant;
  int attachedError = 0;
  AttachedReading attached;
};
// The session's order: the USB device's own read (a mount converter then identifies itself
// as its attached device), then the first status, which starts the attached device's
// identification when it says something is mounted. The caller holds the device.
SessionIdentity IdentifyAsSession(dock::DockDevice& device);

}  // namespace cbx::session
