/*
 * Keeps one HidBackend connection and its record under a mutex. FindDevice replaces both, and
 * ReadyConnection hands out a shared copy only when both report lengths equal kReportSize. Reads
 * and writes use that copy outside the lock, so Close can drop the link while a transfer still
 * finishes on it.
 */
#include "dock/DockTransport.h"

#include "dock/DockConfig.h"

namespace cbx::dock {

bool DockTransport::FindDevice(std::uint16_t productId, bool& readOpened, bool& writeOpened) {
  readOpened = false;
  writeOpened = false;
  // When nothing is found, the previous record, connection and denied flag stay as they were.
  std::optional<HidInterface> found = backend_->FindAndOpen(DockVendorId(), productId);
  if (!found) return false;
  HidInterfaceRecord record{found->devicePath,
                            {found->inputReportLength, found->outputReportLength},
                            {found->vendorId, found->productId}};
  readOpened = writeOpened = found->connection != nullptr;
  std::lock_guard lock(mutex_);
  // Only a found node that did not open and that the backend marked as access-denied counts as
  // locked.
  lastFindDenied_ = !found->connection && found->accessDenied;
  record_ = std::move(record);
  connection_ = std::move(found->connection);
  return true;
}

bool DockTransport::IsReady() const { return ReadyConnection() != nullptr; }

std::shared_ptr<HidConnection> DockTransport::ReadyConnection() const {
  std::lock_guard lock(mutex_);
  if (!record_ || !connection_) return nullptr;
  // An opened device whose reports differ from kReportSize in either direction is treated as not
  // ready.
  if (record_->caps.inputReportByteLength != kReportSize ||
      record_->caps.outputReportByteLength != kReportSize) {
    return nullptr;
  }
  return connection_;
}

std::optional<HidInterfaceRecord> DockTransport::Record() const {
  std::lock_guard lock(mutex_);
  return record_;
}

std::optional<std::string> DockTransport::LockedDevicePath() const {
  std::lock_guard lock(mutex_);
  if (!lastFindDenied_ || !record_) return std::nullopt;
  return record_->devicePath;
}

void DockTransport::Close() {
  std::shared_ptr<HidConnection> connection;
  {
    std::lock_guard lock(mutex_);
    record_.reset();
    // Swapped out under the lock; the local copy releases its reference after the lock is gone.
    connection.swap(connection_);
  }
  // The connection closes when the last transfer holding it has finished.
}

bool DockTransport::WriteReport(const Report& report) {
  const auto connection = ReadyConnection();
  if (!connection) return false;
  // Success requires the whole report to be written; a short write counts as failure.
  return connection->Write(report.data(), report.size()) == static_cast<int>(kReportSize);
}

ReadResult DockTransport::ReadReport(Report& buffer, int timeoutMs) {
  // Zero-filled first, so a failed or short read leaves no stale bytes from an earlier reply.
  buffer.fill(0);
  const auto connection = ReadyConnection();
  if (!connection) return ReadResult::kFailed;
  const int n = connection->Read(buffer.data(), buffer.size(), timeoutMs);
  // No bytes means the wait ran out; any count other than kReportSize, including a negative one,
  // is a failure.
  if (n == 0) return ReadResult::kTimeout;
  return n == static_cast<int>(kReportSize) ? ReadResult::kOk : ReadResult::kFailed;
}

}  // namespace cbx::dock
