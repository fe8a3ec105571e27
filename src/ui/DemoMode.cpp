/*
 * Runs the program against a simulated device and a local update server. One virtual device, built
 * from a named profile, is handed to a simulated backend, and an HTTP server serves a folder. The
 * constructor binds the server to a free loopback port, starts it on its own thread and waits
 * until it runs, so ServerUrl is usable at once; the destructor stops it and joins the thread.
 * AddMenu adds a Demo menu whose actions plug, unplug, unmount, mount or swap that same device.
 */
#include "ui/DemoMode.h"

#include <httplib.h>

#include <QMainWindow>
#include <QMenuBar>
#include <filesystem>

#include "app/Folders.h"
#include "sim/DeviceProfile.h"
#include "sim/SimBackend.h"

namespace cbx::ui {

DemoMode::DemoMode(const std::string& profile, const std::string& serverFolder)
    : device_(std::make_shared<sim::VirtualDevice>(sim::LoadProfile(profile))),
      backend_(std::make_shared<sim::SimBackend>(std::vector<std::shared_ptr<sim::VirtualDevice>>{device_})),
      server_(std::make_unique<httplib::Server>()) {
  // As slow as a real USB device, so that transfers take the time they take in real life.
  device_->SetLatency(std::chrono::milliseconds(1));
  server_->set_mount_point("/", serverFolder);
  // Picks a free port on the loopback address; ServerUrl reads port_.
  port_ = server_->bind_to_any_port("127.0.0.1");
  serverThread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

DemoMode::~DemoMode() {
  // stop() makes listen_after_bind return, so the join that follows can finish.
  server_->stop();
  if (serverThread_.joinable()) serverThread_.join();
}

std::string DemoMode::ServerUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string DemoMode::DefaultServerFolder() { return (std::filesystem::path(ProgramFolder()) / "server").string(); }

void DemoMode::AddMenu(QMainWindow& window) {
  QMenu* menu = window.menuBar()->addMenu(QStringLiteral("De&mo"));
  menu->addAction(QStringLiteral("&Plug in"), this, [this] { device_->Plug(); });
  menu->addAction(QStringLiteral("&Unplug"), this, [this] { device_->Unplug(); });
  menu->addAction(QStringLiteral("&Take off the attached device"), this, [this] { device_->Unmount(); });
  QMenu* mount = menu->addMenu(QStringLiteral("&Mount"));
  QMenu* swap = menu->addMenu(QStringLiteral("&Become"));
  for (const std::string& name : sim::ShippedProfileNames()) {
    const QString label = QString::fromStdString(name);
    swap->addAction(label, this, [this, name] { device_->Swap(sim::LoadProfile(name)); });
    // Loads the profile here only to see whether it has an attached device; the action reloads it
    // when clicked.
    try {
      if (sim::LoadProfile(name).attached) {
        mount->addAction(label, this, [this, name] {
          if (auto attached = sim::LoadProfile(name).attached) device_->Mount(*attached);
        });
      }
    } catch (const std::exception&) {
      // A profile that cannot be read is simply not offered.
    }
  }
}

}  // namespace cbx::ui
