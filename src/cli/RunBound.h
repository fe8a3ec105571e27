// The overall time bound of a one-shot command: when it is reached, `onExpiry` runs once on
// the bound's own thread (it must only set flags or end a device exchange) and Expired()
// turns true; the command then ends at its next step.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

namespace cbx::cli {

// The default bounds: an update may transfer a large image; the others only read.
inline constexpr double kUpdateTimeoutSeconds = 15 * 60;
inline constexpr double kReadingTimeoutSeconds = 3 * 60;

class RunBound {
 public:
  RunBound(std::chrono::milliseconds limit, std::function<void()> onExpiry);
  ~RunBound();  // joins the bound's thread
  RunBound(const RunBound&) = delete;
  RunBound& operator=(const RunBound&) = delete;

  bool Expired() const { return expired_.load(); }
  // Says that the bound was reached, and returns the exit code for it.
  int Report(std::ostream& out) const;

 private:
  std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> expired_{false};
  std::thread thread_;
};

// --timeout in seconds as a duration.
std::chrono::milliseconds BoundOf(double seconds);

}  // namespace cbx::cli
