// Virtual devices pulled out and plugged in tell the host as a real device node does: a
// device-change event through the sink, even while nobody reads from the device.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SimTestSupport.h"
#include "dock/DockDevice.h"
#include "dock/VhidBackend.h"
#include "sim/SimBackend.h"
#include "sim/VhidServer.h"
#include "sim/VirtualDevice.h"
#include "support/ThreadCount.h"

namespace cbx::sim {
namespace {

constexpr auto kPatience = std::chrono::milliseconds(test::kPatienceMs);

// One virtual dock, in this process or behind the loopback link.
struct Rig {
  explicit Rig(bool overLink) : device(std::make_shared<VirtualDevice>(test::DockProfile())) {
    if (!overLink) {
      backend = std::make_shared<SimBackend>(std::vector<std::shared_ptr<VirtualDevice>>{device});
      return;
    }
    server = std::make_unique<VhidServer>(device, "127.0.0.1", 0);
    backend = std::make_shared<dock::VhidBackend>(
        std::vector<dock::VhidEndpoint>{{"127.0.0.1", std::to_string(server->Port())}});
  }
  // Returns once the link (if any) has acted on the device's changes.
  void Settle() const {
    if (server) server->Sync();
  }

  std::shared_ptr<VirtualDevice> device;
  std::unique_ptr<VhidServer> server;
  std::shared_ptr<dock::HidBackend> backend;
};

bool IsDeviceChange(const std::optional<Event>& e) {
  return e && e->message == WM_DEVICECHANGE && e->wParam == DBT_DEVNODES_CHANGED;
}

// Lets the connect thread find the device and open it.
void Connect(dock::DockDevice& dock, EventQueue& events) {
  dock.StartConnectThread();
  const auto opened = events.Next(kPatience);
  ASSERT_TRUE(opened && opened->message == WM_DOCK_OPENED);
  dock.StopConnectThread();
}

TEST(DeviceChange, PullingAnOpenDeviceIsToldThroughTheSinkUntilUnregistered) {
  for (const bool overLink : {false, true}) {
    SCOPED_TRACE(overLink ? "vhid" : "sim");
    const int threadsBefore = test::Threads();
    {
      Rig rig(overLink);
      EventQueue events;
      dock::DockDevice dock(rig.backend);
      dock.RegisterArrival(&events);
      ASSERT_NO_FATAL_FAILURE(Connect(dock, events));

      // No poll thread runs, as while a quiet question is open: only the notice tells.
      rig.device->Unplug();
      EXPECT_TRUE(IsDeviceChange(events.Next(kPatience)));
      rig.device->Plug();
      if (!overLink) {
        EXPECT_TRUE(IsDeviceChange(events.Next(kPatience))) << "plugging in is told too";
      }
      rig.device->Unmount();  // the device stays: nothing to tell

      // The lost device is closed while the watch runs, and the next one is watched too.
      dock.Close();
      ASSERT_NO_FATAL_FAILURE(Connect(dock, events));
      rig.device->Unplug();
      EXPECT_TRUE(IsDeviceChange(events.Next(kPatience)));

      dock.RegisterArrival(nullptr);
      rig.device->Plug();
      rig.device->Unplug();
      rig.Settle();
      EXPECT_EQ(events.Size(), 0u);
    }
    EXPECT_EQ(test::ThreadsOnceSettledAt(threadsBefore), threadsBefore) << "the watch's thread is joined";
  }
}

// The owner's failed read and the watch both see the hangup at once; whichever closes the
// link first, the pull is told exactly once, as a device node's removal would be.
TEST(DeviceChange, APullIsToldOnceEvenWhenTheOwnerClosesTheLinkFirst) {
  Rig rig(true);
  EventQueue events;
  dock::DockDevice dock(rig.backend);
  dock.RegisterArrival(&events);
  constexpr int kRounds = 30;  // the race goes either way; enough rounds to meet both
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(Connect(dock, events));
    rig.device->Unplug();
    EXPECT_FALSE(dock.RequestStatusExclusive());
    dock.Close();
    ASSERT_TRUE(IsDeviceChange(events.Next(kPatience)));
    rig.device->Plug();
    rig.Settle();
    EXPECT_EQ(events.Size(), 0u) << "told once";
  }
  dock.RegisterArrival(nullptr);
}

}  // namespace
}  // namespace cbx::sim
