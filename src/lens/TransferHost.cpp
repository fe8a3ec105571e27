/*
 * Runs transfer workers one at a time under a mutex, either through the front end, which draws
 * their progress, or on a bare thread that is joined at once. Exceptions stop at each boundary:
 * ReportWorkerException reports them for Guarded and drops a report that fails, Run's wrapper
 * turns them into kTransferDataFailure, and Wait's wrapper, used only with a front end, turns them
 * into 0. TransferProgress keeps its range and position in atomics and passes every change to a
 * listener that Run sets for the front end and clears afterwards.
 */
#include "lens/TransferHost.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "app/Log.h"

namespace cbx::lens {

void ReportWorkerException(int functionNumber, const char* what) noexcept {
  if (functionNumber == 0) return;
  try {
    ReportError(functionNumber, kErrOther, 0, what);
  } catch (...) {
  }
}

int TransferMessageTextId(int transferType) {
  switch (transferType) {
    case kTransferAfWrite: case kTransferCsWrite: case kTransferReset: return 3123;
    case kTransferBothRead: case kTransferCsRead: return 3122;
    case kTransferBothReadBeforeUpdate: return 3136;
    case kTransferRestore: case kTransferResetFromFirmware: case kTransferRestoreMl: case kTransferResetMl:
      return 3137;
    default: return 0;
  }
}

void TransferProgress::SetTotal(int total) {
  // For example, SetTotal(-5) gives the range -5..0 and SetTotal(8) gives 0..8; the old position
  // is then clamped into the new range.
  min_ = std::min(0, total);
  max_ = std::max(0, total);
  position_ = std::clamp(position_.load(), min_.load(), max_.load());
  Notify();
}

void TransferProgress::SetPosition(int position) {
  position_ = std::clamp(position, min_.load(), max_.load());
  Notify();
}

void TransferProgress::SetListener(std::function<void(int, int, int)> listener) {
  std::lock_guard lock(listenerMutex_);
  listener_ = std::move(listener);
}

void TransferProgress::Notify() {
  std::lock_guard lock(listenerMutex_);
  if (listener_) listener_(min_, max_, position_);
}

int TransferHost::Run(int transferType, const Worker& worker, TransferProgress& progress) {
  std::lock_guard lock(oneAtATime_);
  const auto body = [&]() noexcept {
    try {
      return worker(progress);
    } catch (...) {
      return static_cast<int>(kTransferDataFailure);  // nothing escapes the worker
    }
  };
  if (ui_ != nullptr) {
    SessionUi* ui = ui_;
    progress.SetListener([ui, transferType](int min, int max, int position) {
      ui->TransferProgressed(transferType, min, max, position);
    });
    const int result = ui->RunTransfer(transferType, body);
    // Clearing the listener takes listenerMutex_, so it waits for a running Notify, and no later
    // progress call reaches the front end.
    progress.SetListener({});
    return result;
  }
  int result = kTransferDataFailure;
  std::thread thread([&] { result = body(); });
  thread.join();
  return result;
}

int TransferHost::Wait(const std::function<int()>& exchange) {
  if (ui_ == nullptr) return exchange();
  return ui_->RunDeviceWait([&]() noexcept {
    try {
      return exchange();
    } catch (...) {
      return 0;  // nothing escapes the waiting thread
    }
  });
}

int TransferHost::Run(int transferType, const Worker& worker) {
  TransferProgress progress;
  return Run(transferType, worker, progress);
}

}  // namespace cbx::lens
