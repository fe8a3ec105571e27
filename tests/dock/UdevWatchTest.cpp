// The udev device-change source, fed with monitor events as udev reports them: which ones
// mean "a device of ours came or went", and the watch thread that delivers them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "dock/UdevWatch.h"
#include "support/ThreadCount.h"

namespace cbx::dock {
namespace {

// The node paths and HID_ID strings embed either kOurs or another vendor id, in the forms udev
// reports.
constexpr std::uint16_t kOurs = 0x2C2C;
constexpr char kOurNode[] = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:2C2C:8781.0007/hidraw/hidraw3";
constexpr char kOtherNode[] = "/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/0003:046D:C52B.0002/hidraw/hidraw1";
constexpr char kOurHidId[] = "0003:00002C2C:00008781";
constexpr char kOtherHidId[] = "0003:0000046D:0000C52B";

// Only "add" and "remove" on the hidraw subsystem can count. When HID_ID is present it alone
// decides, even when empty. The bus field does not matter, and any malformed value counts as no
// change. Without HID_ID the devpath's HID device is read instead.
TEST(UdevWatch, OnlyOurHidrawNodesComingOrGoingAreDeviceChanges) {
  const struct {
    const char* what;
    MonitorEvent event;
    bool change;
  } cases[] = {
      {"ours plugged", {"add", "hidraw", kOurNode, kOurHidId}, true},
      // A removed node's parent is gone from sysfs: the devpath still names it.
      {"ours pulled", {"remove", "hidraw", kOurNode, std::nullopt}, true},
      {"ours pulled, parent still read", {"remove", "hidraw", kOurNode, kOurHidId}, true},
      {"ours on bluetooth", {"add", "hidraw", kOurNode, "0005:00002C2C:00008781"}, true},
      {"another vendor plugged", {"add", "hidraw", kOtherNode, kOtherHidId}, false},
      {"another vendor pulled", {"remove", "hidraw", kOtherNode, std::nullopt}, false},
      {"ours, not a hidraw node", {"add", "input", "/devices/.../0003:2C2C:8781.0007/input/input9", kOurHidId}, false},
      {"ours, changed only", {"change", "hidraw", kOurNode, kOurHidId}, false},
      {"HID_ID with two fields", {"add", "hidraw", kOurNode, "0003:00002C2C"}, false},
      {"HID_ID not hex", {"add", "hidraw", kOurNode, "0003:0000ZC2C:00008781"}, false},
      {"HID_ID vendor too wide", {"add", "hidraw", kOurNode, "0003:00012C2C:00008781"}, false},
      {"HID_ID empty", {"add", "hidraw", kOurNode, ""}, false},
      {"no HID_ID, devpath without a HID device", {"remove", "hidraw", "/devices/virtual/hidraw/hidraw0", {}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDeviceChangeOf(c.event, kOurs), c.change) << c.what;
}

// Recorded events behind a pipe, as the monitor's socket becomes readable for each.
class RecordedMonitor : public MonitorSource {
 public:
  // If pipe fails both ends are -1, so Fd returns -1 and Feed's write assertion fails.
  RecordedMonitor() {
    if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~RecordedMonitor() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int Fd() const override { return fds_[0]; }
  // Each event costs one token. A failed or short read returns nullopt before the queue is
  // touched.
  std::optional<MonitorEvent> Receive() override {
    char token = 0;
    if (::read(fds_[0], &token, 1) != 1) return std::nullopt;
    std::lock_guard lock(mutex_);
    MonitorEvent e = events_.front();
    events_.pop_front();
    return e;
  }
  // The event is queued under the lock before its token is written, so Receive never finds a token
  // with an empty queue.
  void Feed(MonitorEvent event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    const char token = 1;
    ASSERT_EQ(::write(fds_[1], &token, 1), 1);
  }

 private:
  int fds_[2];
  std::mutex mutex_;
  std::deque<MonitorEvent> events_;
};

// Start with no source yields no watch. With a source it runs exactly one thread, reports only our
// changes, and destroying it joins that thread.
TEST(UdevWatch, WatchThreadTellsOurChangesAndIsJoinedWhenStopped) {
  EXPECT_FALSE(DeviceChangeWatch::Start(nullptr, kOurs, [] {})) << "without udev there is no watch";
  const int threadsBefore = test::Threads();
  std::mutex mutex;
  std::condition_variable told;
  int changes = 0;
  auto source = std::make_unique<RecordedMonitor>();
  RecordedMonitor& monitor = *source;
  auto watch = DeviceChangeWatch::Start(std::move(source), kOurs, [&] {
    std::lock_guard lock(mutex);
    ++changes;
    told.notify_all();
  });
  ASSERT_TRUE(watch);
  EXPECT_EQ(test::Threads(), threadsBefore + 1);

  monitor.Feed({"add", "hidraw", kOtherNode, kOtherHidId});
  monitor.Feed({"remove", "hidraw", kOurNode, std::nullopt});
  monitor.Feed({"add", "hidraw", kOurNode, kOurHidId});
  {
    std::unique_lock lock(mutex);
    // Of the three events fed, only our remove and add count, so the callback must run exactly
    // twice.
    ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(10), [&] { return changes == 2; }));
  }
  // Stopping wakes the thread out of its wait; nothing is left behind.
  watch.reset();
  // After reset the thread count must settle back to its value before Start.
  EXPECT_EQ(test::ThreadsOnceSettledAt(threadsBefore), threadsBefore);
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace cbx::dock
