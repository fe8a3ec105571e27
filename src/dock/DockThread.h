// One device thread (the status poll or the connect search): started and stopped from any
// thread, always joined, and woken from its waits the moment a stop is asked for.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace cbx::dock {

class DockThread {
 public:
  using Body = std::function<void(std::stop_token)>;

  DockThread() = default;
  ~DockThread() { Stop(); }
  DockThread(const DockThread&) = delete;
  DockThread& operator=(const DockThread&) = delete;

  // Runs `body` on a new thread unless one is running; a body that ended on its own is
  // joined first.
  void Start(Body body);
  // Asks the body to stop and returns when it has ended. Called from the body itself (an
  // event handler on the thread), it only asks: the body ends after its current round,
  // and the next Start or Stop joins it.
  void Stop();
  bool IsRunning() const { return running_.load(); }
  // Waits `period`, ending early when a stop is asked for; true when it was.
  bool WaitUnlessStopped(const std::stop_token& stop, std::chrono::milliseconds period);

 private:
  bool OnOwnThread() const { return bodyThread_.load() == std::this_thread::get_id(); }

  std::mutex threadMutex_;  // orders Start and Stop; guards thread_ and stopSource_
  std::jthread thread_;
  std::stop_source stopSource_;  // the running body's; the body asks it without the lock
  std::atomic<bool> running_{false};
  std::atomic<std::thread::id> bodyThread_{};
  std::mutex waitMutex_;
  std::condition_variable_any wake_;
};

}  // namespace cbx::dock
