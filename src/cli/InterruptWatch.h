// Ctrl+C and SIGTERM while a command follows the device session: the handler only sets a
// flag, which the command's event loop reads between events, so nothing is stopped in the
// middle of a device exchange or a firmware write.
#pragma once

#include <chrono>

namespace cbx::cli {

// How soon an event loop notices the flag: it waits for events no longer than this.
inline constexpr std::chrono::milliseconds kInterruptCheck{100};

class InterruptWatch {
 public:
  InterruptWatch();   // clears the flag and installs the handlers
  ~InterruptWatch();  // the default handlers again
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  static bool Interrupted();
};

}  // namespace cbx::cli
