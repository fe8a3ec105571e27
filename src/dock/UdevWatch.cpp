/*
 * Watches udev for hidraw devices that appear or disappear, and reports those of one vendor.
 * OpenUdevMonitor opens a netlink monitor filtered to hidraw and wraps it as a MonitorSource.
 * DeviceChangeWatch::Start takes such a source and runs a thread that polls it together with an
 * eventfd, decodes each event and calls onChange for matching add and remove events. Destroying
 * the watch stops and joins that thread, so no call of onChange outlives it. VendorOfHidId and
 * IsDeviceChangeOf do the matching and need no udev.
 */
#include "dock/UdevWatch.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>
#include <vector>

namespace cbx::dock {

namespace {

constexpr char kHidrawSubsystem[] = "hidraw";
constexpr char kHidSubsystem[] = "hid";
constexpr char kHidIdProperty[] = "HID_ID";
// udevd's control socket: without it no udev runs here and its monitor would stay silent.
constexpr char kUdevControl[] = "/run/udev/control";
constexpr std::string_view kHidrawFolder = "/hidraw/";
constexpr std::size_t kHidIdFields = 3;
constexpr std::size_t kMaxHexDigits = 8;  // the kernel writes bus, vendor and product as %08X at most
constexpr unsigned kMaxVendor = 0xFFFF;

// Empty parts are kept: "a::b" gives "a", "" and "b", and empty text gives one empty part, which
// ParseHex then rejects.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::optional<unsigned> ParseHex(std::string_view field) {
  // Eight digits at most, so any accepted value fits a 32-bit unsigned. A field that is not hex
  // digits all the way to its end, such as one with a "0x" prefix, fails the end check.
  if (field.empty() || field.size() > kMaxHexDigits) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

// The HID device's sysfs name ("0003:VVVV:PPPP.NNNN") is the folder that holds "hidraw/".
std::optional<std::string> HidIdOfDevpath(std::string_view devpath) {
  // For ".../0003:1234:ABCD.0005/hidraw/hidraw0", the last "/hidraw/" marks the folder and the '/'
  // before it starts the name. Cutting at the last '.' then leaves "0003:1234:ABCD". A folder at
  // position 0 leaves no room for a name.
  const std::size_t folder = devpath.rfind(kHidrawFolder);
  if (folder == std::string_view::npos || folder == 0) return std::nullopt;
  const std::size_t nameStart = devpath.rfind('/', folder - 1);
  if (nameStart == std::string_view::npos) return std::nullopt;
  std::string_view name = devpath.substr(nameStart + 1, folder - nameStart - 1);
  const std::size_t instance = name.rfind('.');
  if (instance == std::string_view::npos) return std::nullopt;
  return std::string(name.substr(0, instance));
}

class UdevMonitorSource : public MonitorSource {
 public:
  UdevMonitorSource(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
  ~UdevMonitorSource() override {
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }
  UdevMonitorSource(const UdevMonitorSource&) = delete;
  UdevMonitorSource& operator=(const UdevMonitorSource&) = delete;

  int Fd() const override { return udev_monitor_get_fd(monitor_); }

  std::optional<MonitorEvent> Receive() override {
    // Returns nothing when libudev yields no device.
    udev_device* device = udev_monitor_receive_device(monitor_);
    if (device == nullptr) return std::nullopt;
    const auto text = [](const char* value) { return std::string(value != nullptr ? value : ""); };
    MonitorEvent event{text(udev_device_get_action(device)), text(udev_device_get_subsystem(device)),
                       text(udev_device_get_devpath(device)), std::nullopt};
    // The parent belongs to the device and goes with it.
    if (udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, kHidSubsystem, nullptr)) {
      // The value is copied into the event because udev_device_unref below releases the device and
      // its parent together.
      if (const char* id = udev_device_get_property_value(parent, kHidIdProperty)) event.parentHidId = id;
    }
    udev_device_unref(device);
    return event;
  }

 private:
  udev* udev_;
  udev_monitor* monitor_;
};

}  // namespace

std::optional<std::uint16_t> VendorOfHidId(std::string_view hidId) {
  const std::vector<std::string_view> fields = Split(hidId, ':');
  // For example, "0003:00001234:0000ABCD" gives 0x1234. All three fields must be hex, and a vendor
  // field above 0xFFFF, which eight digits allow, is rejected.
  if (fields.size() != kHidIdFields) return std::nullopt;
  for (const std::string_view field : fields) {
    if (!ParseHex(field)) return std::nullopt;
  }
  const unsigned vendor = *ParseHex(fields[1]);
  if (vendor > kMaxVendor) return std::nullopt;
  return static_cast<std::uint16_t>(vendor);
}

bool IsDeviceChangeOf(const MonitorEvent& event, std::uint16_t vendorId) {
  if (event.action != "add" && event.action != "remove") return false;
  if (event.subsystem != kHidrawSubsystem) return false;
  // The parent's HID_ID is used first; the devpath is the fallback when the event carried no
  // parent id.
  const std::optional<std::string> hidId = event.parentHidId ? event.parentHidId : HidIdOfDevpath(event.devpath);
  if (!hidId) return false;
  const std::optional<std::uint16_t> vendor = VendorOfHidId(*hidId);
  return vendor && *vendor == vendorId;
}

std::unique_ptr<MonitorSource> OpenUdevMonitor() {
  // This is checked before anything is created, so a host without udevd gets no watch rather than
  // one that stays silent.
  if (::access(kUdevControl, F_OK) != 0) return nullptr;
  udev* context = udev_new();
  if (context == nullptr) return nullptr;
  // "udev" selects events after udevd has handled them, not the raw kernel events.
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (monitor == nullptr) {
    udev_unref(context);
    return nullptr;
  }
  // Each failure releases what was created so far, the monitor before its context.
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor, kHidrawSubsystem, nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::make_unique<UdevMonitorSource>(context, monitor);
}

std::unique_ptr<DeviceChangeWatch> DeviceChangeWatch::Start(std::unique_ptr<MonitorSource> source,
                                                            std::uint16_t vendorId, std::function<void()> onChange) {
  if (!source) return nullptr;
  const int wakeFd = ::eventfd(0, EFD_CLOEXEC);
  if (wakeFd < 0) return nullptr;
  // The constructor starts the thread. If the thread cannot start, std::system_error is caught and
  // the eventfd closed, because the watch that would own it was never made.
  try {
    return std::unique_ptr<DeviceChangeWatch>(
        new DeviceChangeWatch(std::move(source), vendorId, std::move(onChange), wakeFd));
  } catch (const std::system_error&) {
    ::close(wakeFd);
    return nullptr;
  }
}

DeviceChangeWatch::DeviceChangeWatch(std::unique_ptr<MonitorSource> source, std::uint16_t vendorId,
                                     std::function<void()> onChange, int wakeFd)
    : source_(std::move(source)), vendorId_(vendorId), onChange_(std::move(onChange)), wakeFd_(wakeFd),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

// The order matters. The stop request and the eventfd write wake a poll that would otherwise wait
// forever. join then waits out any onChange in progress. The eventfd is closed only after no
// thread polls it any more.
DeviceChangeWatch::~DeviceChangeWatch() {
  thread_.request_stop();
  ::eventfd_write(wakeFd_, 1);
  thread_.join();
  ::close(wakeFd_);
}

void DeviceChangeWatch::Run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    pollfd fds[] = {{wakeFd_, POLLIN, 0}, {source_->Fd(), POLLIN, 0}};
    // The timeout is infinite, so only a udev event or the eventfd wakes the loop. An interruption
    // by a signal retries; any other poll failure ends the watch.
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake fd is checked first, so an event that arrives together with the stop request is
    // dropped.
    if (fds[0].revents != 0) return;
    // A broken monitor ends the watch; the status poll still notices a lost device.
    if ((fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
    if ((fds[1].revents & POLLIN) == 0) continue;
    const std::optional<MonitorEvent> event = source_->Receive();
    // onChange runs on this watch thread. Unrelated events and failed receives are ignored.
    if (event && IsDeviceChangeOf(*event, vendorId_)) onChange_();
  }
}

}  // namespace cbx::dock
