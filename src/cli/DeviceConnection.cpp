/*
 * Helpers for commands that must open the USB device. They wait for the connect thread to open
 * one, name the read behind a failed attached-device error, and explain why no device could be
 * used.
 */
#include "cli/DeviceConnection.h"

#include <chrono>

#include "cli/CliContext.h"
#include "session/SessionController.h"

namespace cbx::cli {

bool WaitForDevice(dock::DockDevice& dock, double waitSeconds) {
  EventQueue events;
  dock.RegisterArrival(&events);
  dock.StartConnectThread();
  // The wait is converted to whole milliseconds, e.g. 2.5 s becomes 2500 ms; a fraction of a
  // millisecond is dropped.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(waitSeconds * 1000));
  bool opened = false;
  while (!opened) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // With a zero wait the loop ends at once, so the connect thread is started and stopped without
    // waiting for any event.
    if (left.count() <= 0) break;
    const auto event = events.Next(left);
    // Events other than an opened dock are dropped, and waiting continues with whatever time is
    // left.
    opened = event && event->message == WM_DOCK_OPENED;
  }
  // The thread is stopped and unregistered before returning because `events` is local and must not
  // receive posts after this function ends.
  dock.StopConnectThread();
  dock.RegisterArrival(nullptr);
  return opened;
}

const char* AttachedReadText(int error) {
  switch (error) {
    case session::kErrSerialNumber: return "the attached device's serial number";
    case session::kErrProductCode: return "the attached device's product and mount code";
    // Every error number other than the two above is reported as the firmware-version read.
    default: return "the attached device's firmware version";
  }
}

int ReportNoDevice(const dock::DockDevice& dock, std::ostream& out) {
  const auto denied = dock.DeniedDevicePath();
  // A denied path means a device exists but could not be opened, which gets its own exit code and
  // instructions.
  if (!denied) {
    out << "calibrix-cli: no device found on " << dock.Backend().Describe() << "\n";
    return kExitNoDevice;
  }
  out << "calibrix-cli: a USB device is connected at " << *denied << ", but this user may not open it.\n"
      << "  Install the device rule 70-calibrix.rules into /usr/lib/udev/rules.d (the package and\n"
      << "  'cmake --install' put it there), run 'sudo udevadm control --reload-rules', then unplug\n"
      << "  the device and plug it in again while you are logged in at this computer.\n"
      << "  Otherwise give your user read and write access to " << *denied << " (for example through\n"
      << "  a group that owns it), then log in again.\n";
  return kExitNoAccess;
}

}  // namespace cbx::cli
