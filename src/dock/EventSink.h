// Events from the device threads to the controller, with the program's message numbers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace cbx {

inline constexpr std::uint32_t WM_APP_BASE = 0x8000;
inline constexpr std::uint32_t UM_SHOW_SCREEN = 0x8001;
inline constexpr std::uint32_t UM_SPIN_CHANGED = 0x8002;
inline constexpr std::uint32_t UM_GRID_SELECTED = 0x8003;
inline constexpr std::uint32_t UM_TRACK_CHANGED = 0x8004;
inline constexpr std::uint32_t UM_TRACK_FOCUS = 0x8005;
inline constexpr std::uint32_t WM_START_MONITORING = 0x8006;
inline constexpr std::uint32_t UM_LENS_HOME = 0x8007;
inline constexpr std::uint32_t WM_DOCK_RESTARTED = 0x8008;
inline constexpr std::uint32_t WM_CONVERTER_RESTARTED = 0x8009;
inline constexpr std::uint32_t UM_MOUNT_HOME = 0x8010;
inline constexpr std::uint32_t UM_FLASH_HOME = 0x8011;
inline constexpr std::uint32_t WM_DOCK_OPENED = 0x8100;
inline constexpr std::uint32_t WM_DOCK_STATUS = 0x8101;
inline constexpr std::uint32_t UM_WORKER_DONE = 0x8101;
// A matching device is present but this user may not open it; posted once until that changes.
inline constexpr std::uint32_t WM_DOCK_ACCESS_DENIED = 0x8102;
// The platform's "devices changed" notice; only the node-list change is used.
inline constexpr std::uint32_t WM_DEVICECHANGE = 0x0219;
inline constexpr std::uintptr_t DBT_DEVNODES_CHANGED = 7;

struct Event {
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// WM_DOCK_STATUS carries the new status in the high half of its word, the previous in the low.
inline constexpr int kStatusWordShift = 16;
inline constexpr std::uintptr_t kStatusWordMask = 0xFFFF;
constexpr std::uintptr_t DockStatusWord(int status, int previous) {
  return ((static_cast<std::uintptr_t>(status) & kStatusWordMask) << kStatusWordShift) |
         (static_cast<std::uintptr_t>(previous) & kStatusWordMask);
}
constexpr int NewDockStatus(std::uintptr_t word) {
  return static_cast<int>((word >> kStatusWordShift) & kStatusWordMask);
}
constexpr int PreviousDockStatus(std::uintptr_t word) { return static_cast<int>(word & kStatusWordMask); }

// Receives posted events; Post may be called from any thread and must not block long.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Post(const Event& event) = 0;
  // Tells a reader waiting for events to look again although nothing was posted: a device
  // thread has come to rest with nothing to say. A sink without such a reader ignores it.
  virtual void Wake() {}
};

// A thread-safe queue of events, for the CLI and for tests.
class EventQueue : public EventSink {
 public:
  void Post(const Event& event) override {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    }
    cv_.notify_all();
  }

  void Wake() override {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    cv_.notify_all();
  }

  // The next event, waiting at most `timeout`.
  std::optional<Event> Next(std::chrono::milliseconds timeout) { return Take(timeout, false); }
  // As Next, but also empty as soon as Wake was called since the last such call.
  std::optional<Event> NextUnlessWoken(std::chrono::milliseconds timeout) { return Take(timeout, true); }

  std::size_t Size() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  std::optional<Event> Take(std::chrono::milliseconds timeout, bool endOnWake) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, timeout, [&] { return !events_.empty() || (endOnWake && woken_); });
    // The reader looks at everything again after this call, so one wake is used up by it.
    if (endOnWake) woken_ = false;
    if (events_.empty()) return std::nullopt;
    Event e = events_.front();
    events_.pop_front();
    return e;
  }

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Event> events_;
  bool woken_ = false;
};

}  // namespace cbx
