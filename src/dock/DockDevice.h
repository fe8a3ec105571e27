// The one USB device link of the program, as the sequences and workers see it: the
// identification reads, the command exchanges, the status and the control of the connect and
// status-poll threads. The report link (DockTransport) and the threads (DockThread) sit
// behind it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "dock/DockConfig.h"
#include "dock/DockThread.h"
#include "dock/DockTransport.h"
#include "dock/EventSink.h"
#include "dock/HidBackend.h"
#include "dock/Protocol.h"

namespace cbx::dock {

// Waits for "still working" answers give up after this long.
inline constexpr std::chrono::milliseconds kStillWorkingLimit{60000};
// After the second and later sector-table chunks, an answer is read only if one comes
// within this time; some devices answer every chunk, others only the first.
inline constexpr int kSectorTableGraceMs = 1000;
inline constexpr std::chrono::milliseconds kPollInterval{1000};
inline constexpr std::chrono::milliseconds kConnectInterval{500};

// The attached device's product code and the mount it reports.
struct ProductCode {
  std::string text;
  std::string mountText;
  int mountCode = 0;
};

struct FirmwareVersion {
  std::string text;
  std::uint8_t formatByte = 0;
};

// The USB device's own version answer.
struct DeviceVersion {
  std::string text;
  std::string mountText;
  int mountCode = 0;
  std::uint32_t version = 0;
  std::uint8_t formatByte = 0;
  std::uint8_t capability = 0;
};

// An accepted acknowledgement of a block: its status and the block words it echoes.
struct Ack {
  int status = kStatusNoAnswer;
  std::uint16_t total = 0;
  std::uint16_t index = 0;
};

// An accepted acknowledgement of one sub-packet of a 256-byte block.
struct SubPacketAck {
  int status = kStatusNoAnswer;  // byte 13, the caller's to judge
  std::uint16_t total = 0;
  std::uint16_t index = 0;
  std::uint16_t subPacket = 0;
};

// One 32-byte unit read back with a "not finished" or "done" status.
struct UnitRead {
  int status = kStatusNoAnswer;
  std::uint16_t total = 0;
  std::uint16_t index = 0;
  Unit data{};
};

// Where the attached device's files sit on the update server.
struct PathCode {
  int pathClass = 0;
  std::string text;
};

class DockDevice {
 public:
  explicit DockDevice(std::shared_ptr<HidBackend> backend);
  ~DockDevice();  // stops both threads, then closes
  DockDevice(const DockDevice&) = delete;
  DockDevice& operator=(const DockDevice&) = delete;

  // ---- The device ----

  // Opens the first interface of the dock vendor with this product; the record and the
  // connection are kept even when opening failed (IsReady then stays false).
  bool FindDevice(std::uint16_t productId, bool& readOpened, bool& writeOpened) {
    return transport_.FindDevice(productId, readOpened, writeOpened);
  }
  bool IsReady() const { return transport_.IsReady(); }
  void Close();
  std::optional<HidInterfaceRecord> Record() const { return transport_.Record(); }
  // The node of a matching device the connect thread found but may not open (permission),
  // until a device opens or none is present; WM_DOCK_ACCESS_DENIED announced it.
  std::optional<std::string> DeniedDevicePath() const;
  const HidBackend& Backend() const { return transport_.Backend(); }

  DeviceKind deviceKind() const { return deviceKind_.load(); }
  void SetDeviceKind(DeviceKind kind) { deviceKind_.store(kind); }
  std::uint16_t productCode() const { return productCode_.load(); }
  void SetProductCode(std::uint16_t code) { productCode_.store(code); }

  // ---- Status ----

  // One of the five status bytes; empty when the device did not answer with one.
  std::optional<int> RequestStatus();
  // With the status poll paused for the exchange.
  bool RequestStatusExclusive(int* status = nullptr);
  bool IsNotBusy();
  int lastStatus() const { return lastStatus_.load(); }
  // The settings sequences record the status they asked for themselves after a lens failure.
  void SetLastStatus(int status) { lastStatus_.store(status); }

  // ---- Threads ----

  void StartPolling();
  void StopPolling();
  void StartConnectThread();
  // Wakes the connect thread and waits for it to end.
  void StopConnectThread();
  bool IsPolling() const { return pollThread_.IsRunning(); }
  // False from a StartPolling that starts the poll thread until its first status request
  // has been answered and a change posted; then the sink is woken (EventSink::Wake). What
  // follows from the device after that comes as an event.
  bool StatusSettled() const { return !IsPolling() || !firstStatusOwed_.load(); }
  bool IsConnecting() const { return connectThread_.IsRunning(); }
  // Where the threads post; null stops every post (returns only when no post is under way).
  // While a sink is registered, the backend's device-change notices arrive there as
  // WM_DEVICECHANGE with DBT_DEVNODES_CHANGED.
  void RegisterArrival(EventSink* sink);

  // ---- Command exchanges ----

  bool SendCommand(std::uint16_t code);
  bool ReadResponse(std::uint16_t expectedCode, Report& buffer);
  // Writes a prepared request (data packets are built by the firmware worker).
  bool WriteReport(const Report& report) { return transport_.WriteReport(report); }
  bool SendWords(std::uint16_t code, std::uint16_t total, std::uint16_t index);
  bool SendBlock(std::uint16_t code, std::uint16_t total, std::uint16_t index, const Unit& data);
  bool SendSubPacket(std::uint16_t code, std::uint16_t total, std::uint16_t index, std::uint16_t subPacket,
                     std::span<const std::uint8_t> data);
  // Each read is empty when no reply with the expected code came, or its status refuses.
  std::optional<Ack> ReadAck(std::uint16_t expectedCode);
  std::optional<SubPacketAck> ReadSubPacketAck(std::uint16_t expectedCode);
  std::optional<UnitRead> ReadBlock(std::uint16_t expectedCode);
  // The final status (0xAA) once the device has finished; empty when it refused or gave up.
  std::optional<int> CommandAndWait(std::uint16_t requestCode, std::uint16_t responseCode);
  // Lengths are in 32-byte units; they travel as bytes. The final status (0xAA) once every
  // chunk was taken; empty when one was not.
  std::optional<int> SendSectorTable(std::span<const std::uint32_t> startAddresses,
                                     std::span<const std::uint32_t> lengthUnits);

  // ---- Identification ----

  // Each read is empty when the device did not answer, or named a mount missing from the
  // mount table it is read with.
  std::optional<ProductCode> ReadProductCode();
  std::optional<ProductCode> ReadProductCodeOnConverter();
  std::optional<std::string> ReadSerialNumber();
  // `mountCode` decides, behind a mount converter, which request answers with the version.
  std::optional<FirmwareVersion> ReadFirmwareVersion(int mountCode);
  std::optional<DeviceVersion> ReadDeviceVersion();
  std::optional<DeviceVersion> ReadDeviceVersionOnConverter();
  std::optional<PathCode> ReadPathCode();

  // ---- Bounds of the waits, shortened by tests and the fuzzer ----

  void SetReadTimeoutMs(int ms) { transport_.SetReadTimeoutMs(ms); }
  void SetStillWorkingLimit(std::chrono::milliseconds limit) { stillWorkingLimit_.store(limit); }
  void SetSectorTableGraceMs(int ms) { sectorGraceMs_.store(ms); }

 private:
  // One request code and its one response.
  bool Exchange(std::uint16_t requestCode, std::uint16_t responseCode, Report& reply);
  bool ReadWaitedStatus(std::uint16_t responseCode, int& status, bool firstReadMayTimeOut);
  std::optional<DeviceVersion> ReadDeviceVersionWith(bool converterTable);
  std::optional<ProductCode> ReadProductCodeWith(bool converterTable);
  void Post(std::uint32_t message, std::uintptr_t wParam);
  void WakeSink();
  void PollThread(const std::stop_token& stop);
  void ConnectThread(const std::stop_token& stop);
  // Keeps and announces a found device that this user may not open.
  void NoteAccess(bool found);

  DockTransport transport_;

  mutable std::mutex deniedMutex_;  // guards deniedPath_
  std::optional<std::string> deniedPath_;

  std::mutex sinkMutex_;
  EventSink* sink_ = nullptr;
  std::mutex watchMutex_;  // guards watching_ and orders starting and stopping the watch
  bool watching_ = false;

  std::atomic<int> lastStatus_{0};
  std::atomic<bool> firstStatusOwed_{false};
  std::atomic<DeviceKind> deviceKind_{DeviceKind::NoDevice};
  std::atomic<std::uint16_t> productCode_{0};
  std::atomic<std::chrono::milliseconds> stillWorkingLimit_{kStillWorkingLimit};
  std::atomic<int> sectorGraceMs_{kSectorTableGraceMs};

  // Last, so that they end before anything they use goes.
  DockThread pollThread_;
  DockThread connectThread_;
};

}  // namespace cbx::dock
