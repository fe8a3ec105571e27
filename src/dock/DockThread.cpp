#include "dock/DockThread.h"

namespace cbx::dock {

void DockThread::Start(Body body) {
  if (OnOwnThread()) return;  // it is running: the caller is its body
  std::lock_guard lock(threadMutex_);
  if (running_.load()) return;
  if (thread_.joinable()) thread_.join();
  running_.store(true);
  // A source of its own, set before the body runs, so that the body can ask for its own stop.
  stopSource_ = std::stop_source{};
  thread_ = std::jthread([this, body = std::move(body), stop = stopSource_.get_token()] {
    bodyThread_.store(std::this_thread::get_id());
    body(stop);
    bodyThread_.store({});
    running_.store(false);
  });
}

void DockThread::Stop() {
  if (OnOwnThread()) {
    // Joining here would wait for itself; nothing replaces stopSource_ while the body runs.
    stopSource_.request_stop();
    return;
  }
  std::lock_guard lock(threadMutex_);
  if (!thread_.joinable()) return;
  stopSource_.request_stop();
  thread_.join();
}

bool DockThread::WaitUnlessStopped(const std::stop_token& stop, std::chrono::milliseconds period) {
  std::unique_lock lock(waitMutex_);
  return wake_.wait_for(lock, stop, period, [&stop] { return stop.stop_requested(); });
}

}  // namespace cbx::dock
