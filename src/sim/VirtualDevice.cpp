/*
 * Simulates one HID device in memory: a host opens it, writes fixed-length reports and reads the
 * queued replies, while tests and the console plug, unplug, restart, mount, swap and inject
 * faults. All changing data lives in a State shared by the VirtualDevice and every
 * VirtualConnection, so a connection still held after the device is destroyed reaches valid memory
 * and only finds itself closed. A Write counts the report, applies the disconnect, drop and
 * unmount faults, lets the DeviceResponder make replies, then applies reply faults before queueing
 * them. Read waits on a condition variable for those replies. Trace lines and observer callbacks
 * run after the main mutex is released.
 */
#include "sim/VirtualDevice.h"

#include "dock/IdentificationRules.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace cbx::sim {

using Clock = std::chrono::steady_clock;

// productId starts as the profile's value but can change on a restart, which is why it is kept
// apart from the profile.
struct VirtualDevice::State {
  explicit State(DeviceProfile profile, bool pluggedIn)
      : responder(std::move(profile)), productId(responder.Profile().device.productId), plugged(pluggedIn) {}

  // Everything below up to the trace is guarded by `mutex`.
  mutable std::mutex mutex;
  std::condition_variable replyReady;  // a reply was queued or the open connection ended
  DeviceResponder responder;
  std::uint16_t productId;
  bool plugged;
  std::optional<Clock::time_point> restartUntil;
  std::uint64_t openId = 0;  // the connection the host holds; 0 when none
  // Starts at 1 so that 0 can mean "not open". Each Open takes a fresh id, so the handle of an
  // earlier connection never matches again and gets -1.
  std::uint64_t nextId = 1;
  // Each entry is already padded or cut to the report length.
  std::deque<std::vector<std::uint8_t>> replies;
  // The "still working" answer a waited request gets for ever; cleared by the next report.
  std::optional<std::vector<std::uint8_t>> endless;
  Faults faults;
  // Counts every report of the right length, including those a fault swallows.
  std::size_t received = 0;
  std::map<std::uint16_t, std::size_t> receivedByCode;

  // Lines are emitted after `mutex` is released, under their own lock so they stay whole.
  std::mutex traceMutex;
  Trace trace;
  // Set while a trace is attached: without one, the per-report lines are not even formatted
  // (they would cost more than the transfer engine they serve).
  std::atomic<bool> tracing{false};

  std::mutex observerMutex;
  // Callbacks are held by shared_ptr, so NotifyObservers can call copies without observerMutex,
  // and a RemoveObserver during a call does not destroy the function that is running.
  std::vector<std::pair<int, std::shared_ptr<std::function<void()>>>> observers;
  int nextObserver = 1;

  std::size_t ReportLengthLocked() const { return responder.Profile().device.reportLength; }

  // A restart ends by itself once its time is up; whoever looks next sees the device back.
  void RefreshLocked() {
    // No timer ends a restart; the deadline is checked lazily on each look.
    if (restartUntil && Clock::now() >= *restartUntil) restartUntil.reset();
  }
  bool AvailableLocked() {
    RefreshLocked();
    return plugged && !restartUntil;
  }
  // Waking replyReady lets a Read blocked on this connection see openId change and return -1.
  void DropConnectionLocked() {
    openId = 0;
    replies.clear();
    endless.reset();
    replyReady.notify_all();
  }
  // Unplugged by a fault: stays away until plugged in again.
  void DropOffLocked() {
    faults.disconnectAfter.reset();
    plugged = false;
    restartUntil.reset();
    DropConnectionLocked();
  }
  // Returns the trace line.
  std::string RestartLocked();
  // A report of the right length from the host: counted, answered or turned into a fault.
  // True when the device changed in a way observers should hear of.
  bool TakeReportLocked(const dock::Report& request, std::vector<std::string>& lines);
  // The still-working, silent / wrong-code and unsolicited-status faults on a request's replies.
  void ApplyReplyFaultsLocked(std::uint16_t code, std::vector<dock::Report>& outgoing,
                              std::vector<std::string>& lines);
  // Away for `away` (none: back at once); the host must connect again.
  void DropForLocked(std::chrono::milliseconds away) {
    // A zero `away` still ends the connection; the deadline is already past, so the next look
    // finds the device back.
    restartUntil = Clock::now() + away;
    DropConnectionLocked();
  }
  void QueueLocked(const dock::Report& report) {
    // Bytes beyond the Report are left zero; Report bytes beyond the report length are dropped.
    std::vector<std::uint8_t> bytes(ReportLengthLocked(), 0);
    std::copy_n(report.begin(), std::min(bytes.size(), report.size()), bytes.begin());
    replies.push_back(std::move(bytes));
    replyReady.notify_all();
  }

  void Emit(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    std::lock_guard lock(traceMutex);
    // Checked under traceMutex, so SetTrace cannot change the sink while lines are being emitted.
    if (!trace) return;
    for (const std::string& line : lines) trace(line);
  }

  void NotifyObservers() {
    std::vector<std::shared_ptr<std::function<void()>>> copy;
    {
      std::lock_guard lock(observerMutex);
      for (const auto& entry : observers) copy.push_back(entry.second);
    }
    // Run outside both locks, so a callback may call back into the device.
    for (const auto& fn : copy) (*fn)();
  }

  int Write(std::uint64_t id, const std::uint8_t* data, std::size_t length);
  int Read(std::uint64_t id, std::uint8_t* data, std::size_t capacity, int timeoutMs);
  void Close(std::uint64_t id);

  // Read without `mutex`, so SetLatency never waits for a transfer.
  std::atomic<int> latencyUs{0};
};

namespace {

std::string Hex4(unsigned value) {
  char text[8];
  // Masks to 16 bits first, so 0x101 prints as "0x0101".
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
  return text;
}

// The reply fault that hits this report, or none; a counted fault is spent when it hits.
ReplyFault FaultHits(Faults& faults, std::uint16_t code) {
  // silentAfter counts reports down. The report on which it is 1 turns it into a lasting silent
  // fault that already hits that report: with 3, reports 1 and 2 are answered, and report 3 and
  // every later one get no reply.
  if (faults.silentAfter) {
    if (*faults.silentAfter > 1) {
      --*faults.silentAfter;
    } else {
      // From here on nothing is answered, as by a device whose firmware hangs.
      faults.silentAfter.reset();
      faults.reply = ReplyFault::Silent;
      faults.replyFaultAfter.reset();
      faults.replyFaultCode.reset();
    }
  }
  const ReplyFault kind = faults.reply;
  if (kind == ReplyFault::None) return ReplyFault::None;
  // Without a count, the fault hits every report, or only those whose code matches replyFaultCode.
  if (!faults.replyFaultAfter) {
    return !faults.replyFaultCode || *faults.replyFaultCode == code ? kind : ReplyFault::None;
  }
  // With a count, only the Nth report is hit and the fault is then spent: with 2, the first report
  // passes and the second is hit, whatever its code.
  if (*faults.replyFaultAfter > 1) {
    --*faults.replyFaultAfter;
    return ReplyFault::None;
  }
  faults.replyFaultAfter.reset();
  faults.reply = ReplyFault::None;
  return kind;
}

// The start requests that the still-working fault stalls with an endless status.
bool IsWaitedRequest(std::uint16_t code) {
  switch (code) {
    case dock::cmd::kLensUpdateStart: case dock::cmd::kDockUpdateStart: case dock::cmd::kSectorTable:
    case dock::cmd::kAfReadStart: case dock::cmd::kAfWriteStart: case dock::cmd::kCsReadStart:
    case dock::cmd::kCsWriteStart:
      return true;
    default:
      return false;
  }
}

// The unit a data request is about, and whether it is a firmware block or packet (else a
// settings area unit). A block in sub-packets counts at its first sub-packet.
struct DataUnit {
  bool firmware = false;
  std::uint16_t unit = 0;
};

// A sub-packet counts only when it is sub-packet 0, so a block sent in several pieces is matched
// once.
std::optional<DataUnit> DataUnitOf(const dock::Report& request) {
  switch (dock::CodeOf(request)) {
    case dock::cmd::kLensBlock: case dock::cmd::kDockBlock: case dock::cmd::kLensPacket:
      return DataUnit{true, dock::WordsRequest::Decode(request).index};
    case dock::cmd::kAfReadUnit: case dock::cmd::kAfWriteUnit: case dock::cmd::kCsReadUnit:
    case dock::cmd::kCsWriteUnit:
      return DataUnit{false, dock::WordsRequest::Decode(request).index};
    case dock::cmd::kLensSubPacket: case dock::cmd::kDockSubPacket: {
      const auto sub = dock::SubPacketRequest::Decode(request);
      if (sub.subPacket != 0) return std::nullopt;
      return DataUnit{true, sub.index};
    }
    default: return std::nullopt;
  }
}

bool DropsAt(const Faults& faults, const dock::Report& request) {
  if (!faults.dropAtUnit) return false;
  const auto unit = DataUnitOf(request);
  // Both the kind, firmware or settings, and the number must match.
  return unit && unit->firmware == faults.dropAtUnit->firmware && unit->unit == faults.dropAtUnit->unit;
}

bool UnmountsAt(const Faults& faults, const dock::Report& request) {
  if (!faults.unmountAtBlock) return false;
  const auto unit = DataUnitOf(request);
  // Only firmware units can trigger this fault.
  return unit && unit->firmware && unit->unit == *faults.unmountAtBlock;
}

// How often a device stuck in "still working" answers.
constexpr auto kEndlessPace = std::chrono::milliseconds(1);

// Destroying the handle closes its connection; copying is deleted so that each id is closed once.
class VirtualConnection final : public dock::HidConnection {
 public:
  VirtualConnection(std::shared_ptr<VirtualDevice::State> state, std::uint64_t id)
      : state_(std::move(state)), id_(id) {}
  ~VirtualConnection() override { state_->Close(id_); }
  VirtualConnection(const VirtualConnection&) = delete;
  VirtualConnection& operator=(const VirtualConnection&) = delete;

  int Write(const std::uint8_t* data, std::size_t length) override { return state_->Write(id_, data, length); }
  int Read(std::uint8_t* data, std::size_t capacity, int timeoutMs) override {
    return state_->Read(id_, data, capacity, timeoutMs);
  }

 private:
  std::shared_ptr<VirtualDevice::State> state_;
  std::uint64_t id_;
};

}  // namespace

// Returns -1 for a stale connection or a wrong length, otherwise the full length. Trace lines and
// observers run after the lock is released.
int VirtualDevice::State::Write(std::uint64_t id, const std::uint8_t* data, std::size_t length) {
  // The time the report takes on the wire, outside the lock so that the device stays usable.
  if (const int us = latencyUs.load(); us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
  std::vector<std::string> lines;
  bool changed = false;
  int result = static_cast<int>(length);
  {
    std::lock_guard lock(mutex);
    if (id != openId) return -1;
    // The length must equal the profile's report length exactly.
    if (length != ReportLengthLocked() || data == nullptr) {
      lines.push_back("-- refused a report of " + std::to_string(length) + " bytes");
      result = -1;
    } else {
      dock::Report request{};
      std::copy_n(data, std::min(length, request.size()), request.begin());
      changed = TakeReportLocked(request, lines);
    }
  }
  Emit(lines);
  if (changed) NotifyObservers();
  return result;
}

bool VirtualDevice::State::TakeReportLocked(const dock::Report& request, std::vector<std::string>& lines) {
  const std::uint16_t code = dock::CodeOf(request);
  // Counting comes first, so a report that triggers a fault is still counted.
  ++received;
  ++receivedByCode[code];
  // Any new report ends a still-working stall.
  endless.reset();
  const bool describe = tracing.load(std::memory_order_relaxed);
  if (describe) lines.push_back("-> " + dock::DescribeReport(request));

  // Counts down on each report; the report that reaches 0 unplugs the device and gets no reply, so
  // disconnect-after 3 unplugs on the third report.
  if (faults.disconnectAfter && --*faults.disconnectAfter == 0) {
    DropOffLocked();
    lines.push_back("-- unplugged (disconnect fault)");
    return true;
  }
  // The drop fault is not cleared here, so the same unit drops again each time it is sent.
  if (DropsAt(faults, request)) {
    DropForLocked(faults.dropAtUnit->backAfter);
    lines.push_back("-- dropped at unit " + std::to_string(faults.dropAtUnit->unit));
    return true;
  }
  // The unmount fault is spent once. A status fault on unit 1 is set before handling, and the
  // attached device is removed only after it, so this block itself is still answered.
  const bool pulled = UnmountsAt(faults, request);
  if (pulled) {
    faults.unmountAtBlock.reset();
    responder.SetFirmwareStatusFault(UnitStatusFault{.unit = 1, .status = dock::kStatusNotFinished});
  }
  DeviceResponder::Outcome outcome = responder.Handle(request);
  if (pulled) {
    responder.SetAttached(std::nullopt);
    lines.push_back("-- unmounted in the middle of the firmware");
  }
  if (!outcome.handled) lines.push_back("-- " + Hex4(code) + " is not handled: no reply");
  ApplyReplyFaultsLocked(code, outcome.replies, lines);
  for (const dock::Report& reply : outcome.replies) {
    QueueLocked(reply);
    if (describe) lines.push_back("<- " + dock::DescribeReport(reply));
  }
  // Observers hear of any queued reply or restart.
  bool changed = !outcome.replies.empty();
  if (outcome.restart) {
    lines.push_back(RestartLocked());
    changed = true;
  }
  return changed;
}

void VirtualDevice::State::ApplyReplyFaultsLocked(std::uint16_t code, std::vector<dock::Report>& outgoing,
                                                  std::vector<std::string>& lines) {
  // Still-working replaces the replies with an endless status that Read hands out again and again.
  if (faults.stillWorking && IsWaitedRequest(code)) {
    const dock::Report working = dock::StatusReply{*dock::ResponseCodeFor(code), *faults.stillWorking}.Encode();
    endless.emplace(ReportLengthLocked(), 0);
    std::copy_n(working.begin(), std::min(endless->size(), working.size()), endless->begin());
    outgoing.clear();
    lines.push_back("-- still working for ever on " + Hex4(code));
  }
  // FaultHits is called even when there are no replies, so counted faults still advance.
  const ReplyFault replyFault = FaultHits(faults, code);
  if (!outgoing.empty() && replyFault != ReplyFault::None) {
    if (replyFault == ReplyFault::Silent) {
      lines.push_back("-- silent: no reply to " + Hex4(code));
      outgoing.clear();
    } else {
      // Wrong-code puts another reply code in word 1: a status request gets the product-code reply
      // code, and every other request gets the status reply code.
      const std::uint16_t wrong = code == dock::cmd::kStatus ? dock::cmd::kProductCodeReply : dock::cmd::kStatusReply;
      for (dock::Report& reply : outgoing) dock::PutWord(reply, 1, wrong);
    }
  }
  if (faults.unsolicitedStatus && !outgoing.empty()) {
    // The unsolicited status goes ahead of the real replies.
    outgoing.insert(outgoing.begin(), dock::StatusReply{dock::cmd::kStatusReply, dock::kStatusDone}.Encode());
  }
}

std::string VirtualDevice::State::RestartLocked() {
  const BehaviourProfile& b = responder.Profile().behaviour;
  // With a restartMs of 1500 the device is away for 1.5 s. A new product id lasts until a Swap, so
  // a search by the old product id no longer finds the device.
  restartUntil = Clock::now() + std::chrono::milliseconds(b.restartMs);
  if (b.productIdAfterRestart) productId = *b.productIdAfterRestart;
  DropConnectionLocked();
  return "-- restarting for " + std::to_string(b.restartMs) + " ms as " + Hex4(productId);
}

int VirtualDevice::State::Read(std::uint64_t id, std::uint8_t* data, std::size_t capacity, int timeoutMs) {
  std::unique_lock lock(mutex);
  // A stalled device with nothing queued sleeps one pace, unlocked, so a polling host is not
  // answered at full speed.
  if (endless && replies.empty()) {
    lock.unlock();
    std::this_thread::sleep_for(kEndlessPace);
    lock.lock();
  }
  const auto ready = [&] { return id != openId || !replies.empty() || endless; };
  // A negative timeout waits with no limit; a timeout returns 0, and a closed connection returns
  // -1.
  if (timeoutMs < 0) {
    replyReady.wait(lock, ready);
  } else if (!replyReady.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
    return 0;
  }
  if (id != openId) return -1;
  std::vector<std::uint8_t> reply;
  if (replies.empty()) {
    // The endless reply is copied, not consumed.
    reply = *endless;
  } else {
    reply = std::move(replies.front());
    replies.pop_front();
  }
  // Only `capacity` bytes are copied; the rest of the reply is dropped. A null `data` still
  // consumes the reply.
  const std::size_t n = std::min(capacity, reply.size());
  if (data != nullptr) std::copy_n(reply.begin(), n, data);
  return static_cast<int>(n);
}

void VirtualDevice::State::Close(std::uint64_t id) {
  bool closed = false;
  {
    std::lock_guard lock(mutex);
    // A stale id is ignored without a trace line.
    if (id == openId) {
      DropConnectionLocked();
      closed = true;
    }
  }
  if (closed) Emit({"-- host closed the device"});
}

VirtualDevice::VirtualDevice(DeviceProfile profile, bool plugged)
    : state_(std::make_shared<State>(std::move(profile), plugged)) {}

VirtualDevice::~VirtualDevice() {
  {
    std::lock_guard lock(state_->mutex);
    // Wakes any blocked reader; connections still hold State, so their later calls get -1.
    state_->plugged = false;
    state_->DropConnectionLocked();
  }
  // Observers belong to links that must have let go of the device already.
}

std::shared_ptr<dock::HidConnection> VirtualDevice::Open() {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(state_->mutex);
    // Refused while unplugged, restarting or already open: only one host at a time.
    if (!state_->AvailableLocked() || state_->openId != 0) return nullptr;
    id = state_->openId = state_->nextId++;
    // Replies left from a closed connection do not reach the new one.
    state_->replies.clear();
  }
  state_->Emit({"-- host opened the device"});
  return std::make_shared<VirtualConnection>(state_, id);
}

void VirtualDevice::Plug() {
  {
    std::lock_guard lock(state_->mutex);
    state_->plugged = true;
    // Plugging in also ends a restart early.
    state_->restartUntil.reset();
  }
  state_->Emit({"-- plugged in"});
  state_->NotifyObservers();
}

void VirtualDevice::Unplug() {
  {
    std::lock_guard lock(state_->mutex);
    state_->plugged = false;
    state_->restartUntil.reset();
    state_->DropConnectionLocked();
  }
  state_->Emit({"-- unplugged"});
  state_->NotifyObservers();
}

void VirtualDevice::Mount(AttachedProfile attached) {
  {
    std::lock_guard lock(state_->mutex);
    state_->responder.SetAttached(std::move(attached));
  }
  state_->Emit({"-- mounted"});
  state_->NotifyObservers();
}

void VirtualDevice::Unmount() {
  {
    std::lock_guard lock(state_->mutex);
    state_->responder.SetAttached(std::nullopt);
  }
  state_->Emit({"-- unmounted"});
  state_->NotifyObservers();
}

void VirtualDevice::Swap(DeviceProfile profile) {
  std::string id = profile.id;
  {
    std::lock_guard lock(state_->mutex);
    state_->DropConnectionLocked();
    // The new responder starts without the status faults, so they are set again from `faults`.
    state_->responder = DeviceResponder(std::move(profile));
    state_->responder.SetForcedStatus(state_->faults.forcedStatus);
    state_->responder.SetUnitStatusFault(state_->faults.unitStatus);
    state_->responder.SetFirmwareStatusFault(state_->faults.firmwareStatus);
    state_->productId = state_->responder.Profile().device.productId;
    state_->restartUntil.reset();
    // The device comes back plugged with the profile's own product id, with a single notification.
    state_->plugged = true;
  }
  state_->Emit({"-- swapped for " + id});
  state_->NotifyObservers();
}

void VirtualDevice::Restart() {
  std::string line;
  {
    std::lock_guard lock(state_->mutex);
    // Does nothing while unplugged. A restart during a restart starts the wait over.
    if (!state_->plugged) return;
    line = state_->RestartLocked();
  }
  state_->Emit({line});
  state_->NotifyObservers();
}

bool VirtualDevice::IsPlugged() const {
  std::lock_guard lock(state_->mutex);
  // False during a restart as well.
  return state_->AvailableLocked();
}

bool VirtualDevice::IsOpen() const {
  std::lock_guard lock(state_->mutex);
  return state_->openId != 0;
}

std::optional<Clock::time_point> VirtualDevice::RestartDeadline() const {
  std::lock_guard lock(state_->mutex);
  state_->RefreshLocked();
  return state_->restartUntil;
}

DeviceProfile VirtualDevice::Profile() const {
  std::lock_guard lock(state_->mutex);
  return state_->responder.Profile();
}

std::string VirtualDevice::Id() const {
  std::lock_guard lock(state_->mutex);
  return state_->responder.Profile().id;
}

std::uint16_t VirtualDevice::VendorId() const {
  std::lock_guard lock(state_->mutex);
  return state_->responder.Profile().device.vendorId;
}

std::uint16_t VirtualDevice::ProductId() const {
  std::lock_guard lock(state_->mutex);
  return state_->productId;
}

std::size_t VirtualDevice::ReportLength() const {
  std::lock_guard lock(state_->mutex);
  return state_->ReportLengthLocked();
}

std::optional<AttachedProfile> VirtualDevice::Attached() const {
  std::lock_guard lock(state_->mutex);
  return state_->responder.Attached();
}

// Replaces every fault at once and passes the status faults to the responder. A disconnect count
// of 0 unplugs the device right away.
void VirtualDevice::SetFaults(const Faults& faults) {
  bool dropNow = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->faults = faults;
    state_->responder.SetForcedStatus(faults.forcedStatus);
    state_->responder.SetUnitStatusFault(faults.unitStatus);
    state_->responder.SetFirmwareStatusFault(faults.firmwareStatus);
    if (faults.disconnectAfter == std::size_t{0}) {
      state_->DropOffLocked();
      dropNow = true;
    }
  }
  if (dropNow) {
    state_->Emit({"-- unplugged (disconnect fault)"});
    state_->NotifyObservers();
  }
}

Faults VirtualDevice::GetFaults() const {
  std::lock_guard lock(state_->mutex);
  return state_->faults;
}

// Needs an open connection. The report passes no reply fault and is not counted as received.
bool VirtualDevice::SendReport(const dock::Report& report) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->openId == 0) return false;
    state_->QueueLocked(report);
  }
  state_->Emit({"<- " + dock::DescribeReport(report) + " (unasked)"});
  state_->NotifyObservers();
  return true;
}

std::size_t VirtualDevice::ReportsReceived(std::uint16_t code) const {
  std::lock_guard lock(state_->mutex);
  const auto it = state_->receivedByCode.find(code);
  return it == state_->receivedByCode.end() ? 0 : it->second;
}

SectorTableRecord VirtualDevice::SectorTable() const {
  std::lock_guard lock(state_->mutex);
  return state_->responder.SectorTable();
}

std::vector<dock::Report> VirtualDevice::UnhandledReports() const {
  std::lock_guard lock(state_->mutex);
  return state_->responder.UnhandledReports();
}

std::size_t VirtualDevice::ReportsReceived() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::vector<std::uint8_t> VirtualDevice::AfArea() const {
  std::lock_guard lock(state_->mutex);
  const auto& attached = state_->responder.Attached();
  return attached ? attached->afArea : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> VirtualDevice::CsArea() const {
  std::lock_guard lock(state_->mutex);
  const auto& attached = state_->responder.Attached();
  if (!attached) return {};
  // For a mount that is not ML, the cs area is the af area.
  return dock::IsMlMount(attached->mountCode) ? attached->csArea : attached->afArea;
}

FirmwareRecord VirtualDevice::Firmware() const {
  std::lock_guard lock(state_->mutex);
  return state_->responder.Firmware();
}

void VirtualDevice::SetKeepFirmwareData(bool keep) {
  std::lock_guard lock(state_->mutex);
  state_->responder.SetKeepFirmwareData(keep);
}

void VirtualDevice::SetLatency(std::chrono::microseconds perReport) {
  state_->latencyUs = static_cast<int>(perReport.count());
}

void VirtualDevice::SetTrace(Trace trace) {
  std::lock_guard lock(state_->traceMutex);
  // `tracing` is read without traceMutex in TakeReportLocked, which is why it is atomic.
  state_->tracing = static_cast<bool>(trace);
  state_->trace = std::move(trace);
}

int VirtualDevice::AddObserver(std::function<void()> onChange) {
  std::lock_guard lock(state_->observerMutex);
  // Ids start at 1 and are never reused.
  const int id = state_->nextObserver++;
  state_->observers.emplace_back(id, std::make_shared<std::function<void()>>(std::move(onChange)));
  return id;
}

void VirtualDevice::RemoveObserver(int id) {
  std::lock_guard lock(state_->observerMutex);
  // An unknown id is ignored. A call NotifyObservers has already copied may still run once.
  std::erase_if(state_->observers, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace cbx::sim
