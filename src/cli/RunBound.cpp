/*
 * A helper thread waits on the condition variable for up to the limit. If the destructor sets
 * stopping_ and wakes it first, the thread returns without doing anything. Otherwise it sets
 * expired_ and runs onExpiry after releasing the lock. The destructor then joins the thread, so it
 * also waits for an onExpiry that is still running.
 */
#include "cli/RunBound.h"

#include "cli/CliContext.h"

namespace cbx::cli {

RunBound::RunBound(std::chrono::milliseconds limit, std::function<void()> onExpiry) : limit_(limit) {
  thread_ = std::thread([this, onExpiry = std::move(onExpiry)] {
    std::unique_lock lock(mutex_);
    // wait_for with a predicate returns the predicate's value, so true means the destructor
    // stopped the wait before the limit.
    if (wake_.wait_for(lock, limit_, [this] { return stopping_; })) return;
    expired_ = true;
    lock.unlock();
    if (onExpiry) onExpiry();
  });
}

RunBound::~RunBound() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

int RunBound::Report(std::ostream& out) const {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit_).count();
  out << "calibrix-cli: stopped after " << seconds << " s (--timeout); the work in progress was ended\n";
  return kExitTimedOut;
}

std::chrono::milliseconds BoundOf(double seconds) {
  // Fractions of a millisecond are cut off, so 2.5 s becomes 2500 ms and 0.0004 s becomes 0.
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

}  // namespace cbx::cli
