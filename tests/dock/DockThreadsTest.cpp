// The connect and status-poll threads against scripted devices. The tests wait for
// events with generous limits and check events and their order, never timings.
#include <gtest/gtest.h>

#include "dock/DockDevice.h"
#include "ScriptedHid.h"

namespace cbx::dock {
namespace {

using namespace std::chrono_literals;
using test::ScriptedBackend;
using test::ScriptedDevice;
using test::StatusResponder;

// Upper bound for each event wait and each WaitUntil. It only matters when the expected event
// never comes.
constexpr auto kEventLimit = 10s;

// Packs a status change as now << 16 | previous. For example, 0 then 0xAA gives 0x00AA0000, and
// 0xCC then 1 gives 0x000100CC.
std::uintptr_t StatusChange(int previous, int now) {
  return (static_cast<std::uintptr_t>(now) << 16) | static_cast<std::uintptr_t>(previous);
}

// On timeout this records a non-fatal failure and returns a default Event, so the test carries on
// and its later checks fail.
Event NextEvent(EventQueue& events) {
  const auto e = events.Next(kEventLimit);
  if (!e) {
    ADD_FAILURE() << "no event arrived";
    return {};
  }
  return *e;
}

// Checks the condition every 10 ms and returns false once kEventLimit has passed without it
// holding.
bool WaitUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + kEventLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The first post goes from 0 to 0xAA because lastStatus starts at 0. A 0x55 answer is posted as
// status 1, after which the poll thread ends and posts nothing more.
TEST(DockThreads, PollThreadPostsEveryChangeAndEndsOnAFailedRequest) {
  auto backend = std::make_shared<ScriptedBackend>();
  StatusResponder responder;
  auto device = backend->Add(std::make_shared<ScriptedDevice>(kProductLensDock, responder));
  EventQueue events;
  DockDevice dock(backend);
  dock.SetReadTimeoutMs(300);
  dock.RegisterArrival(&events);
  bool r = false, w = false;
  ASSERT_TRUE(dock.FindDevice(kProductLensDock, r, w));

  dock.StartPolling();
  Event e = NextEvent(events);
  EXPECT_EQ(e.message, WM_DOCK_STATUS);
  EXPECT_EQ(e.wParam, StatusChange(0, 0xAA));
  // responder.status is an atomic shared with the scripted device, so storing into it changes the
  // answer to the poll thread's next request.
  responder.status->store(0xCC);
  EXPECT_EQ(NextEvent(events).wParam, StatusChange(0xAA, 0xCC));
  // A byte that is no status counts as a failed request, exactly like a lost device.
  responder.status->store(0x55);
  EXPECT_EQ(NextEvent(events).wParam, StatusChange(0xCC, 1));
  EXPECT_TRUE(WaitUntil([&] { return !dock.IsPolling(); }));
  EXPECT_EQ(dock.lastStatus(), 1);
  // Next(0ms) checks, without waiting, that the ended poll left no further event.
  EXPECT_FALSE(events.Next(0ms));
}

// With several products present, the connect thread opens the lens dock first, then the flash,
// then the mount converter. Each case posts WM_DOCK_OPENED with wParam 1.
TEST(DockThreads, ConnectThreadPrefersDockThenFlashThenConverter) {
  const struct {
    std::vector<std::uint16_t> present;
    DeviceKind expected;
  } cases[] = {
      {{kProductMountConverter, kProductFlash, kProductLensDock}, DeviceKind::LensDock},
      {{kProductMountConverter, kProductFlash}, DeviceKind::Flash},
      {{kProductMountConverter}, DeviceKind::MountConverter},
  };
  for (const auto& c : cases) {
    auto backend = std::make_shared<ScriptedBackend>();
    for (auto pid : c.present) backend->Add(std::make_shared<ScriptedDevice>(pid, StatusResponder{}));
    EventQueue events;
    DockDevice dock(backend);
    dock.RegisterArrival(&events);
    dock.StartConnectThread();
    const Event e = NextEvent(events);
    EXPECT_EQ(e.message, WM_DOCK_OPENED);
    EXPECT_EQ(e.wParam, 1u);
    EXPECT_EQ(dock.deviceKind(), c.expected);
    // Once a device is open, the connect thread ends by itself and the device stays ready.
    EXPECT_TRUE(WaitUntil([&] { return !dock.IsConnecting(); }));
    EXPECT_TRUE(dock.IsReady());
  }
}

// A locked node is announced once with WM_DOCK_ACCESS_DENIED and its path "scripted". Three
// connect intervals then pass with no further post while the thread keeps searching. Unlocking
// lets it open and clears the denied path.
TEST(DockThreads, LockedDeviceIsAnnouncedOnceThenOpensWhenAllowed) {
  auto backend = std::make_shared<ScriptedBackend>();
  auto device = backend->Add(std::make_shared<ScriptedDevice>(kProductLensDock, StatusResponder{}));
  device->locked = true;
  EventQueue events;
  DockDevice dock(backend);
  dock.RegisterArrival(&events);
  dock.StartConnectThread();
  EXPECT_EQ(NextEvent(events).message, WM_DOCK_ACCESS_DENIED);
  EXPECT_EQ(dock.DeniedDevicePath(), "scripted");
  // Later passes meet the same locked node and stay quiet.
  EXPECT_FALSE(events.Next(3 * kConnectInterval));
  EXPECT_TRUE(dock.IsConnecting());

  device->locked = false;
  const Event opened = NextEvent(events);
  EXPECT_EQ(opened.message, WM_DOCK_OPENED);
  EXPECT_EQ(opened.wParam, 1u);
  EXPECT_FALSE(dock.DeniedDevicePath());
}

// With 64-byte reports FindDevice still records the device, but it never becomes ready. Status
// requests fail, the connect thread posts nothing, and the device receives no report.
TEST(DockThreads, DeviceWithOtherReportLengthsNeverBecomesReady) {
  auto backend = std::make_shared<ScriptedBackend>();
  auto device = std::make_shared<ScriptedDevice>(kProductLensDock, StatusResponder{});
  device->reportLength = 64;
  backend->Add(device);
  EventQueue events;
  DockDevice dock(backend);
  dock.RegisterArrival(&events);
  bool r = false, w = false;
  ASSERT_TRUE(dock.FindDevice(kProductLensDock, r, w));
  EXPECT_TRUE(dock.Record().has_value());
  EXPECT_FALSE(dock.IsReady());
  EXPECT_EQ(dock.RequestStatus(), std::nullopt);
  dock.Close();

  dock.StartConnectThread();
  EXPECT_TRUE(dock.IsConnecting());
  EXPECT_FALSE(events.Next(1500ms)) << "a device that is never ready is never announced";
  dock.StopConnectThread();
  EXPECT_FALSE(dock.IsConnecting());
  EXPECT_TRUE(device->Written().empty()) << "no report moves to a device that is not ready";
}

// Losing the device during polling posts 0xAA → 1 and ends the poll. After the test's Close and a
// fresh connect thread, 700 ms with the device absent give no event. When the device returns it is
// opened, and polling reports again from 0.
TEST(DockThreads, UnplugDuringPollingThenReconnect) {
  auto backend = std::make_shared<ScriptedBackend>();
  auto device = backend->Add(std::make_shared<ScriptedDevice>(kProductLensDock, StatusResponder{}));
  EventQueue events;
  DockDevice dock(backend);
  dock.RegisterArrival(&events);

  dock.StartConnectThread();
  EXPECT_EQ(NextEvent(events).message, WM_DOCK_OPENED);
  ASSERT_TRUE(WaitUntil([&] { return !dock.IsConnecting(); }));
  dock.StartPolling();
  EXPECT_EQ(NextEvent(events).wParam, StatusChange(0, 0xAA));

  device->SetPresent(false);
  const Event lost = NextEvent(events);
  EXPECT_EQ(lost.message, WM_DOCK_STATUS);
  EXPECT_EQ(lost.wParam, StatusChange(0xAA, 1));
  ASSERT_TRUE(WaitUntil([&] { return !dock.IsPolling(); }));

  // What the controller does on loss: close, then look for the device again.
  dock.Close();
  dock.StartConnectThread();
  EXPECT_FALSE(events.Next(700ms));
  device->SetPresent(true);
  const Event opened = NextEvent(events);
  EXPECT_EQ(opened.message, WM_DOCK_OPENED);
  EXPECT_EQ(opened.wParam, 1u);
  dock.StartPolling();
  EXPECT_EQ(NextEvent(events).wParam, StatusChange(0, 0xAA)) << "Close resets the last status to 0";
}

// With an empty backend the connect thread keeps searching until StopConnectThread. The device
// kind stays NoDevice and no event is queued.
TEST(DockThreads, StopConnectEndsASearchWithNothingPresent) {
  auto backend = std::make_shared<ScriptedBackend>();
  EventQueue events;
  DockDevice dock(backend);
  dock.RegisterArrival(&events);
  dock.StartConnectThread();
  EXPECT_TRUE(dock.IsConnecting());
  std::this_thread::sleep_for(600ms);
  dock.StopConnectThread();
  EXPECT_FALSE(dock.IsConnecting());
  EXPECT_EQ(dock.deviceKind(), DeviceKind::NoDevice);
  EXPECT_EQ(events.Size(), 0u);
}

// An event handler that runs on the poll thread itself stops the poll: it must not wait
// for its own thread.
TEST(DockThreads, PollStoppedFromItsOwnEventHandlerEnds) {
  // Post runs on the poll thread and calls StopPolling from there. The test checks that this
  // returns and that exactly one post happened.
  struct StopOnPost : EventSink {
    DockDevice* dock = nullptr;
    std::atomic<int> posts{0};
    void Post(const Event&) override {
      ++posts;
      dock->StopPolling();
    }
  };
  auto backend = std::make_shared<ScriptedBackend>();
  backend->Add(std::make_shared<ScriptedDevice>(kProductLensDock, StatusResponder{}));
  DockDevice dock(backend);
  StopOnPost sink;
  sink.dock = &dock;
  dock.RegisterArrival(&sink);
  bool r = false, w = false;
  ASSERT_TRUE(dock.FindDevice(kProductLensDock, r, w));
  dock.StartPolling();
  ASSERT_TRUE(WaitUntil([&] { return !dock.IsPolling(); }));
  EXPECT_EQ(sink.posts.load(), 1);
  EXPECT_EQ(dock.lastStatus(), 0xAA);
  // Starting again after a self-stopped poll must give a running poll.
  dock.StartPolling();
  EXPECT_TRUE(dock.IsPolling()) << "the ended poll is joined and a new one starts";
  dock.StopPolling();
  EXPECT_FALSE(dock.IsPolling());
}

// RequestStatusExclusive returns the status while polling goes on. With no sink registered, a
// status change only updates lastStatus.
TEST(DockThreads, ExclusiveRequestPausesAndResumesPollingAndNullSinkSilencesPosts) {
  auto backend = std::make_shared<ScriptedBackend>();
  StatusResponder responder;
  backend->Add(std::make_shared<ScriptedDevice>(kProductLensDock, responder));
  EventQueue events;
  DockDevice dock(backend);
  bool r = false, w = false;
  ASSERT_TRUE(dock.FindDevice(kProductLensDock, r, w));
  dock.StartPolling();
  int status = 0;
  EXPECT_TRUE(dock.RequestStatusExclusive(&status));
  EXPECT_EQ(status, 0xAA);
  EXPECT_TRUE(dock.IsPolling());
  // No sink registered: the change is seen but nothing is posted.
  responder.status->store(0xEE);
  // No sink is registered, so the test waits on lastStatus instead of an event.
  ASSERT_TRUE(WaitUntil([&] { return dock.lastStatus() == 0xEE; }));
  EXPECT_FALSE(dock.IsNotBusy());
  EXPECT_EQ(events.Size(), 0u);
  dock.StopPolling();
  EXPECT_FALSE(dock.IsPolling());
}

}  // namespace
}  // namespace cbx::dock
