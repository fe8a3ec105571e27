// The report link to the one opened device: finding and opening it through a HidBackend,
// and bounded reads and writes of 65-byte reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "dock/HidBackend.h"
#include "dock/Protocol.h"

namespace cbx::dock {

// Every read is bounded: a silent device ends the exchange as a failed read.
inline constexpr int kReadTimeoutMs = 3000;

struct HidCaps {
  std::size_t inputReportByteLength = 0;
  std::size_t outputReportByteLength = 0;
};

struct HidAttributes {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

struct HidInterfaceRecord {
  std::string devicePath;
  HidCaps caps;
  HidAttributes attributes;
};

enum class ReadResult { kOk, kTimeout, kFailed };

class DockTransport {
 public:
  explicit DockTransport(std::shared_ptr<HidBackend> backend) : backend_(std::move(backend)) {}

  // Opens the first interface of the dock vendor with this product; the record and the
  // connection are kept even when opening failed (IsReady then stays false).
  bool FindDevice(std::uint16_t productId, bool& readOpened, bool& writeOpened);
  // Open, with 65-byte reports both ways.
  bool IsReady() const;
  void Close();
  std::optional<HidInterfaceRecord> Record() const;
  // The node of the device the last FindDevice found but could not open for lack of
  // permission.
  std::optional<std::string> LockedDevicePath() const;
  const HidBackend& Backend() const { return *backend_; }
  HidBackend& Backend() { return *backend_; }

  bool WriteReport(const Report& report);
  ReadResult ReadReport(Report& buffer, int timeoutMs);
  // Bounded by the read timeout.
  ReadResult ReadReport(Report& buffer) { return ReadReport(buffer, readTimeoutMs_.load()); }
  int ReadTimeoutMs() const { return readTimeoutMs_.load(); }
  void SetReadTimeoutMs(int ms) { readTimeoutMs_.store(ms); }

 private:
  std::shared_ptr<HidConnection> ReadyConnection() const;

  std::shared_ptr<HidBackend> backend_;
  mutable std::mutex mutex_;  // guards record_, connection_ and lastFindDenied_
  std::optional<HidInterfaceRecord> record_;
  std::shared_ptr<HidConnection> connection_;
  bool lastFindDenied_ = false;  // the last FindDevice met a locked node
  std::atomic<int> readTimeoutMs_{kReadTimeoutMs};
};

}  // namespace cbx::dock
