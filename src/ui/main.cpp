// calibrix: the desktop application.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <thread>

#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/ProgramVersion.h"
#include "session/SessionRun.h"
#include "sim/BackendFactory.h"
#include "ui/CMainFrame.h"
#include "ui/CSplashWnd.h"
#include "ui/CommandLine.h"
#include "ui/DemoMode.h"
#include "ui/DeviceEvent.h"
#include "ui/QtSessionUi.h"
#include "ui/SingleInstance.h"
#include "ui/WindowPlacement.h"

namespace {

bool HasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return true;
  return false;
}

// --quit-when-shown: once the main window has painted for the first time, prints "shown" and
// ends the program, so a start can be timed from outside the process.
class QuitWhenShown : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint || reported_) return false;
    reported_ = true;
    // Queued: the paint this event starts completes first.
    QTimer::singleShot(0, qApp, [] {
      std::cout << "shown" << std::endl;
      QCoreApplication::quit();
    });
    return false;
  }

 private:
  bool reported_ = false;
};

// The device link: the demo's virtual dock with its loopback server, or the configured backend.
struct DeviceLink {
  std::unique_ptr<cbx::ui::DemoMode> demo;
  std::shared_ptr<cbx::dock::HidBackend> backend;
};

bool OpenDeviceLink(bool demoWanted, DeviceLink& link) {
  try {
    if (demoWanted) {
      link.demo = std::make_unique<cbx::ui::DemoMode>("zoom-lens-dock", cbx::ui::DemoMode::DefaultServerFolder());
      link.backend = link.demo->Backend();
    } else {
      link.backend = cbx::sim::MakeBackend(cbx::sim::SelectedBackendSpec({}));
    }
    return true;
  } catch (const std::exception& e) {
    std::cerr << "calibrix: " << e.what() << "\n";
    return false;
  }
}

// The saved place, unless it is mostly off every screen.
void PlaceWindow(cbx::ui::CMainFrame& frame, const cbx::AppConfig& config) {
  frame.adjustSize();
  QRect place(QPoint(config.mainWindowX, config.mainWindowY), frame.frameGeometry().size());
  if (!cbx::ui::ScreenRectAcceptable(place, cbx::ui::ScreenBounds())) place.moveTo(0, 0);
  frame.move(place.topLeft());
}

// Runs the window's event loop. A start-up thread waits while the splash is up, then tells
// the window to begin device monitoring (at once without a splash).
int RunWithSplash(QApplication& app, cbx::ui::QtEventSink& events) {
  std::atomic<bool> splashShown{!cbx::ui::SplashSuppressed(QCoreApplication::arguments().mid(1))};
  if (splashShown) {
    auto* splash = new cbx::ui::CSplashWnd(
        QStringLiteral("Version %1").arg(QString::fromStdString(cbx::GetProgramVersion(true))),
        [&splashShown] { splashShown = false; });
    splash->show();
  }
  std::atomic<bool> quitting{false};
  std::thread startup([&] {
    while (splashShown && !quitting) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!quitting) events.Post(cbx::Event{cbx::WM_START_MONITORING, 0, 0});
  });
  const int exitCode = app.exec();
  quitting = true;
  startup.join();
  return exitCode;
}

// The window from its first show to its last position written; the device threads stop
// before the window they post to goes away.
int RunWindow(QApplication& app, cbx::session::SessionRun& run, cbx::ui::QtSessionUi& ui,
              cbx::ui::QtEventSink& events, const QString& socketName, cbx::ui::DemoMode* demo, bool quitWhenShown) {
  QuitWhenShown quitFilter;  // outlives the window it watches
  cbx::ui::CMainFrame frame(run, ui);
  ui.SetFrame(&frame);
  events.SetReceiver(&frame);
  cbx::ui::InstanceBeacon beacon(socketName, [&frame] { cbx::ui::BringForward(frame); });
  if (demo != nullptr) demo->AddMenu(frame);
  PlaceWindow(frame, run.Lifecycle().Config());
  if (quitWhenShown) frame.installEventFilter(&quitFilter);
  frame.show();

  const int exitCode = RunWithSplash(app, events);

  const QPoint position = frame.pos();
  const std::string dataFolder = run.Lifecycle().Locations().dataFolder;
  cbx::WriteWindowPosition(position.x(), position.y(), cbx::JoinPath(dataFolder, cbx::kConfigFileName));
  run.Finish();
  events.SetReceiver(nullptr);
  ui.SetFrame(nullptr);
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  DeviceLink link;
  if (!OpenDeviceLink(HasFlag(argc, argv, "--demo"), link)) return 1;

  cbx::ui::QtSessionUi ui;
  cbx::ui::QtEventSink events(nullptr);
  cbx::session::SessionRun run(link.backend, ui, events);
  if (link.demo) run.SetServerOverride(link.demo->ServerUrl());
  const QString socketName = cbx::ui::InstanceSocketName(run.Lifecycle().Locations().dataFolder);
  if (run.Start() != cbx::session::SessionRun::StartResult::kStarted) {
    // Another copy runs: it comes forward, this one ends without writing anything.
    if (!cbx::ui::InstanceBeacon::AskToRaise(socketName)) {
      std::cerr << "calibrix: ORVANE Calibrix is already running\n";
    }
    return 1;
  }
  ui.SetSession(run.State(), run.Texts(), run.Lifecycle().DocumentCopies());
  return RunWindow(app, run, ui, events, socketName, link.demo.get(), HasFlag(argc, argv, "--quit-when-shown"));
}
