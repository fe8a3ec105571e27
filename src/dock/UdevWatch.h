// Device-change notices on Linux: a udev monitor on the hidraw subsystem, watched on its own
// thread, that tells when a HID node of our vendor comes or goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace cbx::dock {

// What the watch needs of one monitor event.
struct MonitorEvent {
  std::string action;     // "add", "remove", "change", ...
  std::string subsystem;  // "hidraw" for the nodes we open
  std::string devpath;    // ".../0003:VVVV:PPPP.NNNN/hidraw/hidrawN"
  // HID_ID of the node's HID parent ("0003:0000VVVV:0000PPPP"); a removed node often has
  // none, because its parent is gone from sysfs by the time the event is read.
  std::optional<std::string> parentHidId;
};

// The vendor in a HID_ID ("bus:vendor:product", in hex); nothing when malformed.
std::optional<std::uint16_t> VendorOfHidId(std::string_view hidId);

// Whether the event is a node of this vendor arriving or leaving. The vendor comes from the
// parent's HID_ID, or, when there is none, from the HID device's name in the devpath.
bool IsDeviceChangeOf(const MonitorEvent& event, std::uint16_t vendorId);

// Where events come from: a descriptor that becomes readable, and a way to take one event.
class MonitorSource {
 public:
  virtual ~MonitorSource() = default;
  virtual int Fd() const = 0;
  // The event now readable; nothing when none could be taken.
  virtual std::optional<MonitorEvent> Receive() = 0;
};

// The udev monitor on hidraw nodes; null where udev does not run (a container).
std::unique_ptr<MonitorSource> OpenUdevMonitor();

// Calls onChange, on its own thread, for every event of the vendor. The destructor stops
// the thread at once and joins it.
class DeviceChangeWatch {
 public:
  // Nothing when the source is null or the thread cannot be started.
  static std::unique_ptr<DeviceChangeWatch> Start(std::unique_ptr<MonitorSource> source, std::uint16_t vendorId,
                                                  std::function<void()> onChange);
  ~DeviceChangeWatch();
  DeviceChangeWatch(const DeviceChangeWatch&) = delete;
  DeviceChangeWatch& operator=(const DeviceChangeWatch&) = delete;

 private:
  DeviceChangeWatch(std::unique_ptr<MonitorSource> source, std::uint16_t vendorId, std::function<void()> onChange,
                    int wakeFd);
  void Run(std::stop_token stop);

  std::unique_ptr<MonitorSource> source_;
  std::uint16_t vendorId_;
  std::function<void()> onChange_;
  int wakeFd_ = -1;
  std::jthread thread_;
};

}  // namespace cbx::dock
