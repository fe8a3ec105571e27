// Status requests, event posts and the two device threads.
#include "dock/DockDevice.h"

#include "dock/PollingPause.h"

namespace cbx::dock {

DockDevice::DockDevice(std::shared_ptr<HidBackend> backend) : transport_(std::move(backend)) {}

DockDevice::~DockDevice() {
  RegisterArrival(nullptr);
  StopPolling();
  StopConnectThread();
  Close();
}

std::optional<std::string> DockDevice::DeniedDevicePath() const {
  std::lock_guard lock(deniedMutex_);
  return deniedPath_;
}

void DockDevice::Close() {
  transport_.Close();
  lastStatus_.store(0);
}

bool DockDevice::SendCommand(std::uint16_t code) { return WriteReport(CodeRequest{code}.Encode()); }

bool DockDevice::ReadResponse(std::uint16_t expectedCode, Report& buffer) {
  if (transport_.ReadReport(buffer) != ReadResult::kOk) return false;
  return CodeOf(buffer) == expectedCode;
}

bool DockDevice::Exchange(std::uint16_t requestCode, std::uint16_t responseCode, Report& reply) {
  return SendCommand(requestCode) && ReadResponse(responseCode, reply);
}

std::optional<int> DockDevice::RequestStatus() {
  Report reply;
  if (!Exchange(cmd::kStatus, cmd::kStatusReply, reply)) return std::nullopt;
  const std::uint8_t value = StatusReply::Decode(reply).status;
  if (!IsValidStatusByte(value)) return std::nullopt;
  return value;
}

bool DockDevice::RequestStatusExclusive(int* status) {
  std::optional<int> answer;
  {
    const PollingPause pause(*this);
    answer = RequestStatus();
  }
  if (status != nullptr) *status = answer.value_or(kStatusNoAnswer);
  return answer.has_value();
}

bool DockDevice::IsNotBusy() {
  int status = kStatusNoAnswer;
  const bool ok = RequestStatusExclusive(&status);
  return !(ok && status == kStatusBusy);
}

void DockDevice::RegisterArrival(EventSink* sink) {
  {
    std::lock_guard lock(sinkMutex_);
    sink_ = sink;
  }
  // Outside the sink's lock: a notice under way posts through it while the watch stops.
  std::lock_guard lock(watchMutex_);
  if (sink != nullptr && !watching_) {
    watching_ = transport_.Backend().WatchDeviceChanges(DockVendorId(),
                                                        [this] { Post(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED); });
  } else if (sink == nullptr && watching_) {
    transport_.Backend().StopWatchingDeviceChanges();
    watching_ = false;
  }
}

void DockDevice::Post(std::uint32_t message, std::uintptr_t wParam) {
  std::lock_guard lock(sinkMutex_);
  if (sink_ != nullptr) sink_->Post({message, wParam, 0});
}

void DockDevice::WakeSink() {
  std::lock_guard lock(sinkMutex_);
  if (sink_ != nullptr) sink_->Wake();
}

void DockDevice::StartPolling() {
  // A running poll owes nothing new; a new one owes its first status.
  if (!IsPolling()) firstStatusOwed_.store(true);
  pollThread_.Start([this](const std::stop_token& stop) { PollThread(stop); });
}

void DockDevice::StopPolling() { pollThread_.Stop(); }

void DockDevice::StartConnectThread() {
  if (Record()) return;
  connectThread_.Start([this](const std::stop_token& stop) { ConnectThread(stop); });
}

void DockDevice::StopConnectThread() { connectThread_.Stop(); }

void DockDevice::PollThread(const std::stop_token& stop) {
  int previous = lastStatus_.load();
  while (!stop.stop_requested()) {
    const std::optional<int> answer = RequestStatus();
    const int status = answer.value_or(kStatusNoAnswer);
    if (status != previous) {
      lastStatus_.store(status);
      Post(WM_DOCK_STATUS, DockStatusWord(status, previous));
    }
    // After the post, so that whoever sees the status settled finds its change queued.
    if (firstStatusOwed_.exchange(false)) WakeSink();
    if (!answer) break;  // the controller takes the change to 1 as the loss of the device
    previous = status;
    pollThread_.WaitUnlessStopped(stop, kPollInterval);
  }
}

void DockDevice::ConnectThread(const std::stop_token& stop) {
  struct Candidate {
    std::uint16_t productId;
    DeviceKind kind;
  };
  // The order decides which device wins when several are present.
  static constexpr Candidate kCandidates[] = {
      {kProductLensDock, DeviceKind::LensDock},
      {kProductFlash, DeviceKind::Flash},
      {kProductMountConverter, DeviceKind::MountConverter},
  };
  bool found = false;
  bool readOpened = false, writeOpened = false;
  while (!stop.stop_requested()) {
    found = false;
    for (const auto& candidate : kCandidates) {
      if (FindDevice(candidate.productId, readOpened, writeOpened)) {
        deviceKind_.store(candidate.kind);
        found = true;
        break;
      }
    }
    if (!found) deviceKind_.store(DeviceKind::NoDevice);
    NoteAccess(found);
    if (found) {
      bool ok = false;
      {
        const PollingPause pause(*this);
        ok = RequestStatus().has_value();
      }
      if (ok) break;
      Close();
      found = false;  // a closed device is not announced, even when stopping now
    }
    connectThread_.WaitUnlessStopped(stop, kConnectInterval);
  }
  if (found) Post(WM_DOCK_OPENED, readOpened && writeOpened ? 1 : 0);
}

void DockDevice::NoteAccess(bool found) {
  const std::optional<std::string> locked = found ? transport_.LockedDevicePath() : std::nullopt;
  bool announce = false;
  {
    std::lock_guard lock(deniedMutex_);
    if (!locked) {
      // A device that opens, or none at all: a later lock-out is news again.
      deniedPath_.reset();
    } else if (deniedPath_ != locked) {
      deniedPath_ = locked;
      announce = true;
    }
  }
  if (announce) Post(WM_DOCK_ACCESS_DENIED, 0);
}

}  // namespace cbx::dock
