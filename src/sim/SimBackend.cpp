/*
 * Presents a set of VirtualDevices as a HID backend. FindAndOpen opens the first plugged device
 * that matches the ids, and Describe lists the device ids. WatchDeviceChanges creates a PlugWatch
 * and registers an observer on every device, and on devices added later, so plug-state changes
 * reach its callback. StopWatchingDeviceChanges removes those observers and stops the watch.
 * mutex_ guards devices_, watch_ and observations_.
 */
#include "sim/SimBackend.h"

#include <map>
#include <utility>

namespace cbx::sim {

// Turns the devices' change notices into plug-state changes. The lock is held while onChange
// runs, so that stopping waits for a notice under way.
struct SimBackend::PlugWatch {
  PlugWatch(std::uint16_t vendor, std::function<void()> callback) : vendorId(vendor), onChange(std::move(callback)) {}

  // Devices with another vendor id are ignored. The first sighting of a device only records its
  // state, and only a change of state calls onChange, and only when announce is set.
  void Note(const VirtualDevice& device, bool announce) {
    std::lock_guard lock(mutex);
    if (!onChange || device.VendorId() != vendorId) return;
    const bool now = device.IsPlugged();
    // The state is keyed by device address, so the same device is tracked as one entry across all
    // its notices.
    const auto [entry, first] = plugged.try_emplace(&device, now);
    if (first || entry->second == now) return;
    entry->second = now;
    if (announce) onChange();
  }

  void Stop() {
    std::lock_guard lock(mutex);
    // Clearing the callback under the lock means that once Stop returns, no onChange call is
    // running and none will start.
    onChange = nullptr;
  }

  std::mutex mutex;
  const std::uint16_t vendorId;
  std::function<void()> onChange;
  std::map<const VirtualDevice*, bool> plugged;  // as last seen
};

SimBackend::SimBackend(std::vector<std::shared_ptr<VirtualDevice>> devices) : devices_(std::move(devices)) {}

void SimBackend::Add(std::shared_ptr<VirtualDevice> device) {
  std::lock_guard lock(mutex_);
  // A device added while no watch is active is not observed. It is picked up only when
  // WatchDeviceChanges next runs.
  if (watch_ && device) ObserveLocked(device);
  devices_.push_back(std::move(device));
}

std::vector<std::shared_ptr<VirtualDevice>> SimBackend::Devices() const {
  std::lock_guard lock(mutex_);
  // A copy is returned, so FindAndOpen and Describe walk the list without holding mutex_.
  return devices_;
}

std::optional<dock::HidInterface> SimBackend::FindAndOpen(std::uint16_t vendorId, std::uint16_t productId) {
  for (const auto& device : Devices()) {
    // Devices are checked in list order, and null, mismatched and unplugged devices are skipped,
    // so the first full match wins.
    if (!device || device->VendorId() != vendorId || device->ProductId() != productId || !device->IsPlugged()) {
      continue;
    }
    dock::HidInterface found;
    found.devicePath = "sim:" + device->Id();
    found.vendorId = vendorId;
    found.productId = productId;
    found.inputReportLength = found.outputReportLength = device->ReportLength();
    found.connection = device->Open();
    return found;
  }
  return std::nullopt;
}

std::string SimBackend::Describe() const {
  std::string text = "sim:";
  bool first = true;
  for (const auto& device : Devices()) {
    if (!device) continue;
    if (!first) text += ",";
    text += device->Id();
    first = false;
  }
  return text;
}

bool SimBackend::WatchDeviceChanges(std::uint16_t vendorId, std::function<void()> onChange) {
  // The old watch and its observers go first. This happens before taking mutex_ because
  // StopWatchingDeviceChanges takes that lock itself.
  StopWatchingDeviceChanges();
  std::lock_guard lock(mutex_);
  watch_ = std::make_shared<PlugWatch>(vendorId, std::move(onChange));
  for (const auto& device : devices_) {
    if (device) ObserveLocked(device);
  }
  return true;
}

void SimBackend::ObserveLocked(const std::shared_ptr<VirtualDevice>& device) {
  watch_->Note(*device, false);  // the state changes are counted from
  // The observer holds only weak pointers, so it keeps neither the watch nor the device alive. A
  // notice after stopping or after the device is gone does nothing.
  std::weak_ptr<PlugWatch> watch = watch_;
  std::weak_ptr<VirtualDevice> observed = device;
  const int id = device->AddObserver([watch, observed] {
    const auto w = watch.lock();
    const auto d = observed.lock();
    if (w && d) w->Note(*d, true);
  });
  observations_.push_back({device, id});
}

void SimBackend::StopWatchingDeviceChanges() {
  std::shared_ptr<PlugWatch> watch;
  std::vector<Observation> observations;
  {
    std::lock_guard lock(mutex_);
    // Both are moved out under the lock, and the devices are called only after mutex_ is released.
    watch.swap(watch_);
    observations.swap(observations_);
  }
  for (const auto& o : observations) {
    if (const auto device = o.device.lock()) device->RemoveObserver(o.observerId);
  }
  // Stop comes last, so a notice that already holds the watch finishes before this returns.
  if (watch) watch->Stop();
}

}  // namespace cbx::sim
