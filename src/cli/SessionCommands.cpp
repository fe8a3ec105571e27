#include "cli/SessionCommands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/MessageKinds.h"
#include "cli/CheckFindings.h"
#include "cli/DeviceConnection.h"
#include "cli/HistoryNotice.h"
#include "cli/InterruptWatch.h"
#include "cli/RecordJson.h"
#include "cli/RunBound.h"
#include "cli/TerminalUi.h"
#include "dock/DeviceIdentity.h"
#include "lens/TransferHost.h"
#include "session/SessionRun.h"
#include "sim/BackendFactory.h"

namespace cbx::cli {

namespace {

using Clock = std::chrono::steady_clock;

struct SessionArgs {
  bool json = false;
  bool yes = false;
  std::string target;
  double waitSeconds = 3;
  double timeoutSeconds = kReadingTimeoutSeconds;  // --timeout; update's is longer
};

enum class Mode { kWatch, kCheck, kUpdate };

// A device that went away for its firmware restart and never came back.
constexpr auto kRestartLimit = std::chrono::seconds(60);

const char* MessageName(std::uint32_t message) {
  switch (message) {
    case WM_START_MONITORING: return "start-monitoring";
    case WM_DOCK_OPENED: return "dock-opened";
    case WM_DOCK_STATUS: return "dock-status";
    case WM_DOCK_ACCESS_DENIED: return "dock-access-denied";
    case WM_DOCK_RESTARTED: return "dock-restarted";
    case WM_CONVERTER_RESTARTED: return "converter-restarted";
    case WM_DEVICECHANGE: return "device-change";
    default: return "event";
  }
}

std::string Hex2(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(value) & 0xFF);
  return buffer;
}

nlohmann::ordered_json EventJson(const Event& e) {
  nlohmann::ordered_json out{{"event", "device"}, {"message", MessageName(e.message)}};
  if (e.message == WM_DOCK_STATUS) {
    out["previous"] = Hex2(PreviousDockStatus(e.wParam));
    out["status"] = Hex2(NewDockStatus(e.wParam));
  } else if (e.message == WM_DOCK_OPENED) {
    out["opened"] = e.wParam != 0;
  }
  return out;
}

// Which checks and transfers belong to the USB device itself.
class CliSession {
 public:
  CliSession(const CliContext& context, const SessionArgs& args, Mode mode)
      : args_(args), mode_(mode), ui_(args.yes),
        run_(sim::MakeBackend(sim::SelectedBackendSpec(context.device)), ui_, events_) {}

  int Run() {
    if (run_.Start() != session::SessionRun::StartResult::kStarted) {
      PrintDataFolderBusy(run_.Lifecycle(), std::cerr);
      return kExitBusy;
    }
    PrintStartNotices(run_.Lifecycle(), std::cerr);
    Configure();
    int code = 0;
    {
      // Reached: nothing more is agreed to, and an exchange still running fails at its next
      // report, so that the session ends its step and the run finishes as usual.
      std::optional<RunBound> bound;
      if (mode_ != Mode::kWatch) {
        bound.emplace(BoundOf(args_.timeoutSeconds), [this] {
          ui_.SetAnswerNo(true);
          run_.Dock().Close();
          events_.Wake();
        });
      }
      code = Pump(bound ? &*bound : nullptr);
      if (bound && bound->Expired()) code = bound->Report(std::cerr);
    }
    run_.Finish();
    if (mode_ == Mode::kWatch) return code;
    ReportRepeatedQuestions();
    if (code != 0) return code;
    if (cameBack_) {
      std::cerr << "calibrix-cli: the device was lost and came back; it was not served again in this run\n";
    }
    return mode_ == Mode::kCheck ? ReportCheck() : ReportUpdate();
  }

 private:
  void Configure() {
    ui_.SetTexts(run_.Texts());
    reportTexts_ = run_.Texts();
    session::SessionController& controller = run_.Controller();
    AnswerTarget target = AnswerTarget::kAny;
    if (args_.target == "dock") target = AnswerTarget::kDock;
    if (args_.target == "attached") target = AnswerTarget::kAttached;
    ui_.SetTarget(target, [&controller] { return controller.AboutUsbDevice(); });
    AppState& state = run_.State();
    ui_.SetQuestionSubject([&state] {
      return state.currentDevice.productCodeText + "/" + state.currentDevice.serialNumber;
    });
    ui_.SetAnswerNo(mode_ == Mode::kCheck);
    // A check installs nothing: it reports what it found instead of asking.
    ui_.SetQuestionsShown(mode_ != Mode::kCheck);
    if (mode_ == Mode::kWatch) ui_.SetEventStream(&std::cout, args_.json);
    if (mode_ == Mode::kUpdate) {
      ui_.SetEventStream(&std::cout, args_.json);
      ui_.SetEventFilter({"message", "check", "transfer-start", "transfer-end", "web-page"});
      ui_.SetShowProgress(true);
    }
    controller.onLensOutcome = [this](session::LensVariant variant, const session::LensOutcome& outcome) {
      if (variant == session::LensVariant::kConverter) {
        // The converter identified itself; what the status then finds replaces it.
        converterRecord_ = run_.State().currentDevice;
        return;
      }
      attachedHandled_ = true;
      if (outcome.showDoneNotice && outcome.sequenceOk) attachedInstalled_ = true;
      // Kept now: a failed run clears the current device afterwards.
      if (!attachedRecord_) attachedRecord_ = run_.State().currentDevice;
    };
  }

  // A one-shot command serves the device it found once: the attached device's sequence
  // has ended and no firmware restart is awaited.
  bool Served() { return mode_ != Mode::kWatch && attachedHandled_ && !run_.State().session.restartPending; }

  // The run is over: the session owes nothing and no event waits. In this order, since the
  // session queues what it still has to say before it reports rest.
  bool AtRest() { return run_.Controller().AtRest() && events_.Size() == 0; }

  // Hands the device events to the controller, as the window's message loop does, until
  // the device found has been served, the session is at rest, or the bound is reached.
  int Pump(const RunBound* bound) {
    const InterruptWatch watch;
    // The start-up thread's message: no splash here, so at once.
    events_.Post(Event{WM_START_MONITORING, 0, 0});
    const auto start = Clock::now();
    auto lastActivity = start;
    bool opened = false;
    const auto wait = std::chrono::milliseconds(static_cast<long long>(args_.waitSeconds * 1000));
    AppState& state = run_.State();
    while (!InterruptWatch::Interrupted() && !(bound && bound->Expired())) {
      if (mode_ != Mode::kWatch && opened && AtRest()) break;
      if (auto e = events_.NextUnlessWoken(kInterruptCheck)) {
        if (mode_ == Mode::kWatch && e->message != WM_START_MONITORING) ui_.Emit(EventJson(*e));
        const bool arrival = e->message == WM_DOCK_OPENED && e->wParam != 0;
        if (arrival && opened && !state.session.restartPending && mode_ != Mode::kWatch) {
          // Back after a failure: serving it again would repeat what just failed.
          cameBack_ = true;
          break;
        }
        if (arrival) opened = true;
        run_.Controller().HandleEvent(*e);
        lastActivity = Clock::now();
        if (Served()) break;
        continue;
      }
      if (mode_ == Mode::kWatch) continue;
      const auto now = Clock::now();
      if (!opened && now - start > wait) return ReportNoDevice(run_.Dock(), std::cerr);
      if (state.session.restartPending && now - lastActivity > kRestartLimit) break;
    }
    if (attachedInstalled_) ReadStatusAfterInstall();
    return InterruptWatch::Interrupted() && mode_ != Mode::kWatch ? 1 : 0;
  }

  // What the attached device says once its firmware went in: reported, never acted on.
  void ReadStatusAfterInstall() {
    int status = dock::kStatusNoAnswer;
    if (run_.Dock().RequestStatusExclusive(&status)) statusAfterInstall_ = status;
  }

  void ReportRepeatedQuestions() const {
    for (const int kind : ui_.RepeatedKinds()) {
      std::cerr << "calibrix-cli: the device asked question " << kind
                << " again; --yes answers it once a run, so it was declined\n";
    }
  }

  // The first real check about each device: what the server said before any question.
  std::optional<int> FirstCheck(bool aboutUsb) const {
    for (const auto& c : ui_.Checks()) {
      if (c.aboutDock == aboutUsb && c.waitKind != 309) return c.result;
    }
    return std::nullopt;
  }

  // The version a firmware file on the server shows as.
  static std::string ShownVersion(const std::string& version, bool extendedFormat) {
    constexpr std::size_t kExtendedShownLength = 4;  // major.minor of the extended format
    return extendedFormat ? version.substr(0, kExtendedShownLength) : version;
  }

  CheckSubject UsbSubject() {
    const update::DockUpdateInfo& dock = run_.State().dock;
    CheckSubject subject;
    const dock::DeviceKind kind = run_.Dock().deviceKind();
    subject.device = kind == dock::DeviceKind::MountConverter ? CheckedDevice::kConverter : CheckedDevice::kUsbDevice;
    subject.installed = dock.dockDisplayVer.empty() ? dock.dockRawVersion : dock.dockDisplayVer;
    subject.offered = ShownVersion(dock.dockFwversion, dock.IsExtendedFormat());
    subject.versionUnreadable = dock.dockVersionUnreadable != 0;
    return subject;
  }

  // `converterItself`: nothing is mounted on the converter, so the record is the converter's.
  CheckSubject AttachedSubject(update::CLensUpdateInfoData& record, bool converterItself) {
    CheckSubject subject;
    subject.device = run_.Dock().deviceKind() == dock::DeviceKind::Flash ? CheckedDevice::kFlash
                     : converterItself                                    ? CheckedDevice::kConverter
                                                                          : CheckedDevice::kLens;
    subject.installed = update::GetDisplayVersion(record);
    if (subject.installed.empty()) subject.installed = record.rawVersion;
    subject.offered = ShownVersion(record.Fwversion, record.IsExtendedFormat());
    return subject;
  }

  int ReportCheck() {
    AppState& state = run_.State();
    const bool lost = !state.session.dockConnected;
    nlohmann::ordered_json usb;
    usb["deviceKind"] = dock::DeviceKindName(run_.Dock().deviceKind());
    const auto usbCheck = FirstCheck(true);
    usb["check"] = usbCheck ? nlohmann::ordered_json(*usbCheck) : nlohmann::ordered_json(nullptr);
    usb["finding"] = CheckFinding(reportTexts_, UsbSubject(), usbCheck);
    usb["dockRawVersion"] = state.dock.dockRawVersion;
    usb["dockId"] = state.dock.dockId;
    usb["dockDisplayVer"] = state.dock.dockDisplayVer;
    usb["dockMountName"] = state.dock.dockMountName;
    usb["dockFwversion"] = state.dock.dockFwversion;
    nlohmann::ordered_json attached = nullptr;
    const auto attachedCheck = FirstCheck(false);
    const bool converterItself = !attachedRecord_ && converterRecord_;
    if (!attachedRecord_) attachedRecord_ = converterRecord_;
    if (attachedRecord_) {
      attached["check"] = attachedCheck ? nlohmann::ordered_json(*attachedCheck) : nlohmann::ordered_json(nullptr);
      attached["finding"] =
          CheckFinding(reportTexts_, AttachedSubject(*attachedRecord_, converterItself), attachedCheck);
      attached["record"] = RecordSummaryJson(*attachedRecord_, state.lensHistory.IndexOf(*attachedRecord_));
    }
    const auto shown = ui_.ShownKinds();
    const bool newerProgram = std::find(shown.begin(), shown.end(), kMessageNewerProgram) != shown.end();
    nlohmann::ordered_json program{{"newerAvailable", newerProgram}};
    if (newerProgram) program["finding"] = kNewerProgramFinding;
    if (args_.json) {
      std::cout << nlohmann::ordered_json{{"usbDevice", usb}, {"attached", attached}, {"program", program}}.dump(2)
                << "\n";
    } else {
      std::cout << "USB device: " << usb["deviceKind"].get<std::string>() << ", firmware " << state.dock.dockRawVersion
                << " (" << state.dock.dockId << "): " << usb["finding"].get<std::string>() << "\n";
      if (attached.is_null()) {
        std::cout << "Attached:   nothing\n";
      } else {
        const auto& r = attached["record"];
        std::cout << "Attached:   " << r["productName"].get<std::string>() << " (" << r["productCodeText"].get<std::string>()
                  << ", S/N " << r["serialNumber"].get<std::string>() << "), firmware "
                  << r["rawVersion"].get<std::string>() << ": " << attached["finding"].get<std::string>() << "\n";
      }
      if (newerProgram) std::cout << "Program:    " << kNewerProgramFinding << "\n";
    }
    if (lost || state.dock.dockRawVersion.empty()) {
      std::cerr << "calibrix-cli: " << (lost ? "the device was lost during the check" : "cannot identify the USB device")
                << "\n";
      return 1;
    }
    return 0;
  }

  int ReportUpdate() {
    // The USB device's update counts once it came back and its re-check passed.
    bool anyTransfer = false;
    int usbTransferred = 0;  // place of the last complete transfer to the USB device
    for (const auto& t : ui_.Transfers()) {
      if (lens::IsFirmwareTransfer(t.transferType)) anyTransfer = true;
      if (lens::IsUsbTransfer(t.transferType) && t.result == lens::kTransferSuccess) usbTransferred = t.order;
    }
    bool usbInstalled = false;
    for (const auto& c : ui_.Checks()) {
      if (usbTransferred != 0 && c.aboutDock && c.order > usbTransferred) usbInstalled = c.result != 2 && c.result != 5;
    }
    const bool wantUsb = args_.target != "attached";
    const bool wantAttached = args_.target != "dock";
    const bool installed = (wantUsb && usbInstalled) || (wantAttached && attachedInstalled_);
    if (installed) {
      std::cerr << "calibrix-cli: firmware installed and checked\n";
      if (statusAfterInstall_ && *statusAfterInstall_ != dock::kStatusDone) {
        std::cerr << "calibrix-cli: the attached device still reports status " << Hex2(*statusAfterInstall_)
                  << " after its update\n";
      }
      return 0;
    }
    std::cerr << "calibrix-cli: " << (anyTransfer ? "the firmware update did not complete" : "no firmware was installed")
              << "\n";
    return 1;
  }

  SessionArgs args_;
  Mode mode_;
  // The run's texts, kept for the report made after the run has ended and freed its own.
  TextTable reportTexts_;
  TerminalUi ui_;
  EventQueue events_;
  session::SessionRun run_;
  bool attachedInstalled_ = false;
  bool attachedHandled_ = false;
  bool cameBack_ = false;
  std::optional<int> statusAfterInstall_;
  std::optional<update::CLensUpdateInfoData> attachedRecord_;
  std::optional<update::CLensUpdateInfoData> converterRecord_;
};

void AddCommand(CLI::App& app, CliContext& context, Mode mode, const char* name, const char* description) {
  auto args = std::make_shared<SessionArgs>();
  auto* command = app.add_subcommand(name, description);
  command->add_flag("--json", args->json, mode == Mode::kCheck ? "Print the report as JSON" : "One JSON object per line");
  if (mode != Mode::kWatch) {
    command->add_option("--wait", args->waitSeconds, "Seconds to wait for a device (default 3)")
        ->check(CLI::NonNegativeNumber);
    args->timeoutSeconds = mode == Mode::kUpdate ? kUpdateTimeoutSeconds : kReadingTimeoutSeconds;
    command->add_option("--timeout", args->timeoutSeconds, "Seconds the whole command may take")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
  }
  if (mode == Mode::kUpdate) {
    command->add_flag("--yes", args->yes, "Answer yes to the questions about the target");
    command->add_option("--target", args->target, "Which device to update: dock (the USB device) or attached")
        ->check(CLI::IsMember({"dock", "attached"}));
  }
  command->callback([args, &context, mode] { context.exitCode = CliSession(context, *args, mode).Run(); });
}

}  // namespace

void AddSessionCommands(CLI::App& app, CliContext& context) {
  AddCommand(app, context, Mode::kWatch, "watch", "Follow devices as they come and go, one line per event, until interrupted");
  AddCommand(app, context, Mode::kCheck, "check",
             "Identify the device and what is mounted, check the server, install nothing");
  AddCommand(app, context, Mode::kUpdate, "update", "Check and install newer firmware, as when a device is plugged in");
}

}  // namespace cbx::cli
