// The status poll paused for the length of a scope: an exchange interleaved with the poll's
// own status request could take its reply, and a present device would look lost.
#pragma once

#include "dock/DockDevice.h"

namespace cbx::dock {

class PollingPause {
 public:
  explicit PollingPause(DockDevice& device) : device_(device), wasPolling_(device.IsPolling()) {
    if (wasPolling_) device_.StopPolling();
  }
  ~PollingPause() {
    if (wasPolling_) device_.StartPolling();
  }
  PollingPause(const PollingPause&) = delete;
  PollingPause& operator=(const PollingPause&) = delete;

 private:
  DockDevice& device_;
  bool wasPolling_;
};

}  // namespace cbx::dock
