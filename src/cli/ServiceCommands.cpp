/*
 * Runs the service bench: one session run that handles device events until interrupted and turns
 * what happened to each device into a report row. The front end keeps lists of checks and
 * transfers, and each row is built from the entries added since a Mark taken when its story began.
 * The controller's outcome callback closes rows for mounted lenses and flashes. The USB device's
 * row stays open until its arrival or restart event ends with no restart pending, the next
 * arrival, or the end of the bench. Every row is emitted as a row event and, with --report,
 * appended to the file.
 */
#include "cli/ServiceCommands.h"

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>

#include "app/MessageKinds.h"
#include "cli/HistoryNotice.h"
#include "cli/InterruptWatch.h"
#include "cli/ServiceReport.h"
#include "cli/TerminalUi.h"
#include "lens/TransferHost.h"
#include "session/SessionRun.h"
#include "sim/BackendFactory.h"

namespace cbx::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The front end assumes yes only when both update and yes are set.
struct ServiceArgs {
  bool json = false;
  bool update = false;
  bool yes = false;
  std::string report;
};

// The terminal front end, told before each transfer starts: the version a device had before
// its firmware went in is gone from the session's record afterwards.
class BenchUi final : public TerminalUi {
 public:
  explicit BenchUi(bool assumeYes) : TerminalUi(assumeYes) {}
  std::function<void(int transferType)> beforeTransfer;

  // The version is noted before the base call, while the session's record still holds the old one.
  int RunTransfer(int transferType, const std::function<int()>& transfer) override {
    if (beforeTransfer) beforeTransfer(transferType);
    return TerminalUi::RunTransfer(transferType, transfer);
  }
};

// Where a row's story starts among everything the front end recorded.
struct Mark {
  // Defaults take the time now but zero counts; MarkNow fills the counts so Collect skips entries
  // left by earlier devices.
  Clock::time_point start = Clock::now();
  std::string time = UtcTimestamp();
  std::size_t checks = 0;
  std::size_t transfers = 0;
};

// What happened to one device, from the front end's records and the session's outcome.
struct Facts {
  // Collect puts the first kept check here and each later one into recheck, so recheck ends as the
  // last.
  std::optional<int> check;    // the server's first answer
  std::optional<int> recheck;  // its answer after an update
  std::optional<int> transferResult;  // the firmware transfer, when one started
  bool settingsReadFailed = false;    // the settings to keep could not be read first
  bool installed = false;
  bool gone = false;          // the device is no longer there
  bool deviceFailed = false;  // it stopped answering or could not be identified
  bool settingsNotRestored = false;
  bool restartMissed = false;  // a USB device that never came back after its update
};

// An unknown code is printed as "result N".
std::string CheckText(std::optional<int> result) {
  if (!result) return "not checked";
  switch (*result) {
    case update::kCheckNewer: return "newer firmware";
    case update::kCheckNewest: return "newest";
    case update::kCheckFailed: return "server error";
    case update::kCheckDockTooOld: return "dock firmware too old";
    case update::kCheckNoInformation: return "unknown to the server";
    case update::kCheckProgramTooOld: return "needs a newer program";
    case update::kCheckNotPermitted: return "no update offered";
    default: return "result " + std::to_string(*result);
  }
}

std::string TransferFailureText(int result) {
  switch (result) {
    case lens::kTransferDeviceFailure: return "the device did not answer as required";
    case lens::kTransferDockFailure: return "the dock or converter failed";
    case lens::kTransferDataFailure: return "firmware file or data failure";
    default: return "transfer result " + std::to_string(result);
  }
}

// An update that started: done, or why not.
std::string UpdateOutcome(const Facts& f) {
  if (f.installed) return "updated";
  if (f.gone) return "failed: removed during the update";
  if (f.restartMissed) return "failed: did not come back after its update";
  if (f.settingsNotRestored) return "failed: lens settings not restored";
  // Reached only with a transfer result: installed already returned above, and OutcomeText calls
  // this only when one of the two holds.
  if (f.transferResult != lens::kTransferSuccess) return "failed: " + TransferFailureText(*f.transferResult);
  // A transfer that succeeded but was not counted as installed; the text shows the last check's
  // answer.
  return "failed: new firmware not confirmed by the server (" + CheckText(f.recheck) + ")";
}

// Precedence: any update attempt, removal after a device failure, a failed settings read, a device
// failure, and last the server's first answer. For example, kCheckNotPermitted with no transfer
// reads "up to date".
std::string OutcomeText(const Facts& f) {
  if (f.transferResult || f.installed) return UpdateOutcome(f);
  if (f.gone && f.deviceFailed) return "removed";
  if (f.settingsReadFailed) return "failed: lens settings could not be read before the update";
  if (f.deviceFailed) return "failed: the device did not answer";
  if (!f.check) return "failed: not checked";
  switch (*f.check) {
    case update::kCheckNewer: return "update available";
    case update::kCheckNewest:
    case update::kCheckNotPermitted: return "up to date";
    default: return "failed: " + CheckText(f.check);
  }
}

// Any kind other than converter or flash is reported as a dock.
std::string KindOfUsbDevice(dock::DeviceKind kind) {
  switch (kind) {
    case dock::DeviceKind::MountConverter: return "converter";
    case dock::DeviceKind::Flash: return "flash";
    default: return "dock";
  }
}

// Falls back to the product code when the product information gave no name.
std::string ProductOf(const update::CLensUpdateInfoData& record) {
  return record.productName.empty() ? record.productCodeText : record.productName;
}

// The USB device's row, open from its arrival until its sequence (and restart) ended.
struct UsbRow {
  Mark mark;
  ServiceRow row;
};

class ServiceBench {
 public:
  // ui_ and events_ are declared before run_, so both exist when run_ is built with them.
  ServiceBench(const CliContext& context, const ServiceArgs& args)
      : args_(args), ui_(args.update && args.yes),
        run_(sim::MakeBackend(sim::SelectedBackendSpec(context.device)), ui_, events_) {}

  int Run() {
    // The report is opened before the run starts, so a bad report path fails before the data
    // folder is taken.
    if (!OpenReport()) return 1;
    if (run_.Start() != session::SessionRun::StartResult::kStarted) {
      PrintDataFolderBusy(run_.Lifecycle(), std::cerr);
      return kExitBusy;
    }
    PrintStartNotices(run_.Lifecycle(), std::cerr);
    Configure();
    Pump();
    // A USB row still open when interrupted, for example one waiting for a restart, is written
    // before the run finishes.
    if (usbRow_) FinishUsbRow();
    run_.Finish();
    // Only the last report write decides: a failure that a later write recovered from does not
    // count.
    return reportFailed_ ? 1 : 0;
  }

 private:
  // The extension picks the format, and an existing file that is not a report is refused. Earlier
  // rows are kept, and the file is written once up front, so an unwritable path fails before any
  // device is handled.
  bool OpenReport() {
    if (args_.report.empty()) return true;
    const auto format = ServiceReport::FormatOf(args_.report);
    if (!format) {
      std::cerr << "calibrix-cli: the report must be a .csv or a .json file: " << args_.report << "\n";
      return false;
    }
    report_.emplace(args_.report, *format);
    if (!report_->KeepEarlierRows()) {
      std::cerr << "calibrix-cli: " << args_.report << " is there but is not a service report; it is left alone\n";
      return false;
    }
    if (report_->Save()) return true;
    std::cerr << "calibrix-cli: cannot write the report " << args_.report << "\n";
    return false;
  }

  void Configure() {
    ui_.SetTexts(run_.Texts());
    AppState& state = run_.State();
    ui_.SetTarget(AnswerTarget::kAny, [this] { return run_.Controller().AboutUsbDevice(); });
    // The subject is read when a question is asked, so it names whatever device is current then.
    ui_.SetQuestionSubject([&state] {
      return state.currentDevice.productCodeText + "/" + state.currentDevice.serialNumber;
    });
    // Without --update the bench only looks: every offer is declined, quietly.
    ui_.SetAnswerNo(!args_.update);
    ui_.SetQuestionsShown(args_.update);
    ui_.SetEventStream(&std::cout, args_.json);
    ui_.SetEventFilter({"message", "check", "transfer-start", "transfer-end", "web-page", "taken-off", "lost", "row"});
    ui_.SetShowProgress(true);
    ui_.beforeTransfer = [this](int type) { NoteVersionBefore(type); };
    // A converter's outcome only fills the open USB row; every other variant closes a row of its
    // own.
    run_.Controller().onLensOutcome = [this](session::LensVariant variant, const session::LensOutcome& outcome) {
      if (variant == session::LensVariant::kConverter) {
        NoteConverter();
      } else {
        FinishAttachedRow(variant, outcome);
      }
    };
  }

  // Hands the device events to the controller as the window's message loop does, until
  // interrupted. A sequence runs to its end inside HandleEvent, so a stop only ever comes
  // between devices.
  void Pump() {
    const InterruptWatch watch;
    // Posted before the loop, so the first event the controller handles begins monitoring.
    events_.Post(Event{WM_START_MONITORING, 0, 0});
    while (!InterruptWatch::Interrupted()) {
      // Each wait lasts at most kInterruptCheck, so an interrupt is noticed within that time once
      // the current event is done.
      if (const auto e = events_.NextUnlessWoken(kInterruptCheck)) Handle(*e);
    }
  }

  void Handle(const Event& e) {
    AppState& state = run_.State();
    // With a restart pending, a dock opening is the device returning after its update and starts
    // no new row.
    const bool arrival = e.message == WM_DOCK_OPENED && e.wParam != 0 && !state.session.restartPending;
    if (arrival) {
      // A row left open by the previous device is closed before the new one begins.
      if (usbRow_) FinishUsbRow();
      usbRow_.emplace(UsbRow{MarkNow(), {}});
    }
    // Reset for each event: a lens row collects only what this event's handling recorded, and no
    // earlier before-version carries over.
    eventMark_ = MarkNow();
    versionBefore_.reset();
    run_.Controller().HandleEvent(e);
    const bool restart = e.message == WM_DOCK_RESTARTED || e.message == WM_CONVERTER_RESTARTED;
    // An arrival or restart closes the USB row once its sequence is over; while a restart is still
    // pending, the row stays open for the restart event.
    if (usbRow_ && (arrival || restart) && !state.session.restartPending) FinishUsbRow();
    TellRemoval(e);
  }

  // The steps a bench watches for before mounting the next lens.
  void TellRemoval(const Event& e) {
    // The same status AttachedGone takes to mean that nothing is mounted.
    if (e.message == WM_DOCK_STATUS && NewDockStatus(e.wParam) == dock::kStatusNotFinished) {
      ui_.Emit({{"event", "taken-off"}});
    }
    // lost is emitted once, on the event where the connection drops, and not while a restart is
    // expected.
    if (wasConnected_ && !run_.State().session.dockConnected && !run_.State().session.restartPending) {
      ui_.Emit({{"event", "lost"}});
    }
    wasConnected_ = run_.State().session.dockConnected;
  }

  Mark MarkNow() const { return Mark{Clock::now(), UtcTimestamp(), ui_.Checks().size(), ui_.Transfers().size()}; }

  void NoteVersionBefore(int type) {
    // Only the first firmware transfer of an event sets the before-version, so a second one in the
    // same sequence cannot overwrite it.
    if (!lens::IsFirmwareTransfer(type) || versionBefore_) return;
    const bool dockItself = type == lens::kTransferDockFirmware;
    // The dock's own firmware takes the dock's version; any other firmware transfer takes the
    // current device's.
    versionBefore_ = dockItself ? run_.State().dock.dockRawVersion : run_.State().currentDevice.rawVersion;
    // Only USB transfers touch the USB row; a lens's version stays in versionBefore_ for its own
    // row.
    if (usbRow_ && lens::IsUsbTransfer(type)) usbRow_->row.versionBefore = *versionBefore_;
  }

  // The converter identified itself; its row waits for its restart when it was updated.
  void NoteConverter() {
    if (!usbRow_) return;
    const update::CLensUpdateInfoData& record = run_.State().currentDevice;
    usbRow_->row.product = ProductOf(record);
    usbRow_->row.serialNumber = record.serialNumber;
    // A version noted before a transfer wins; otherwise the version at identification serves as
    // the before value.
    if (usbRow_->row.versionBefore.empty()) usbRow_->row.versionBefore = record.rawVersion;
  }

  // The checks and firmware transfers about one device since `mark`.
  Facts Collect(const Mark& mark, bool aboutUsb) const {
    Facts f;
    const auto checks = ui_.Checks();
    for (std::size_t i = mark.checks; i < checks.size(); ++i) {
      const auto& c = checks[i];
      // Checks about the other side, and those made while a flash is being prepared, are skipped.
      if (c.aboutDock != aboutUsb || c.waitKind == kMessageFlashPreparing) continue;
      (f.check ? f.recheck : f.check) = c.result;
    }
    const auto transfers = ui_.Transfers();
    for (std::size_t i = mark.transfers; i < transfers.size(); ++i) {
      const auto& t = transfers[i];
      // Only the last matching firmware transfer's result is kept.
      if (lens::IsFirmwareTransfer(t.transferType) && lens::IsUsbTransfer(t.transferType) == aboutUsb) {
        f.transferResult = t.result;
      }
      // A failed settings read before an update marks the facts whichever side they are about.
      if (t.transferType == lens::kTransferBothReadBeforeUpdate && t.result != lens::kTransferSuccess) {
        f.settingsReadFailed = true;
      }
    }
    return f;
  }

  // Whether what was mounted is still there; asked only after a run that went wrong.
  bool AttachedGone() {
    int status = dock::kStatusNoAnswer;
    // A status request that fails also counts as gone.
    return !run_.Dock().RequestStatusExclusive(&status) || status == dock::kStatusNotFinished;
  }

  void FinishAttachedRow(session::LensVariant variant, const session::LensOutcome& outcome) {
    const update::CLensUpdateInfoData& record = run_.State().currentDevice;
    Facts f = Collect(eventMark_, false);
    // Installed needs both the done notice and a sequence that succeeded.
    f.installed = outcome.showDoneNotice && outcome.sequenceOk;
    f.deviceFailed = outcome.deviceFailed;
    f.settingsNotRestored = outcome.blockedBySettings;
    // The device is only asked when the sequence failed, so a good run costs no extra exchange.
    f.gone = !outcome.sequenceOk && AttachedGone();
    ServiceRow row;
    row.time = eventMark_.time;
    row.kind = variant == session::LensVariant::kFlash ? "flash" : "lens";
    row.product = ProductOf(record);
    row.serialNumber = record.serialNumber;
    row.versionAfter = record.rawVersion;
    // Without a firmware transfer, before and after are the same version.
    row.versionBefore = versionBefore_.value_or(record.rawVersion);
    row.check = CheckText(f.check);
    row.outcome = OutcomeText(f);
    row.seconds = Seconds(eventMark_);
    Record(std::move(row));
  }

  void FinishUsbRow() {
    // Moved out and reset first, so nothing after this sees the row as still open.
    UsbRow open = std::move(*usbRow_);
    usbRow_.reset();
    AppState& state = run_.State();
    const dock::DeviceKind kind = run_.Dock().deviceKind();
    Facts f = Collect(open.mark, true);
    f.gone = !state.session.dockConnected;
    f.restartMissed = state.session.restartPending;
    // For a dock or flash an empty dock version counts as a device failure; a converter fails here
    // only by being gone.
    f.deviceFailed = f.gone || (kind != dock::DeviceKind::MountConverter && state.dock.dockRawVersion.empty());
    // Success plus a pending restart, or success plus a recheck of kCheckNewer, stays a failure.
    f.installed = f.transferResult == lens::kTransferSuccess && !f.restartMissed &&
                  (f.recheck == update::kCheckNewest || f.recheck == update::kCheckNotPermitted);
    // A confirmed install is not reported as removed even if the dock is gone by now.
    if (f.installed) f.gone = false;
    ServiceRow& row = open.row;
    row.time = open.mark.time;
    row.kind = KindOfUsbDevice(kind);
    if (kind != dock::DeviceKind::MountConverter) {
      // Falls back to the dock id when no mount name was read.
      row.product = state.dock.dockMountName.empty() ? state.dock.dockId : state.dock.dockMountName;
      row.versionAfter = state.dock.dockRawVersion;
    } else {
      row.versionAfter = state.currentDevice.rawVersion;
    }
    // With no transfer noted, before and after are the same version.
    if (row.versionBefore.empty()) row.versionBefore = row.versionAfter;
    row.check = CheckText(f.check);
    row.outcome = OutcomeText(f);
    row.seconds = Seconds(open.mark);
    Record(std::move(row));
  }

  static double Seconds(const Mark& mark) {
    return std::chrono::duration<double>(Clock::now() - mark.start).count();
  }

  // Printed as a step, and kept on disk before the bench goes on.
  void Record(ServiceRow row) {
    // The row's fields follow "event":"row" in one object.
    nlohmann::ordered_json event{{"event", "row"}};
    event.update(RowJson(row));
    ui_.Emit(event);
    if (!report_) return;
    const bool saved = report_->Append(std::move(row));
    // The warning is printed on the first of a run of failed writes only; a successful write
    // re-arms it.
    if (!saved && !reportFailed_) {
      std::cerr << "calibrix-cli: cannot write the report " << args_.report << "; the bench goes on and tries again\n";
    }
    reportFailed_ = !saved;
  }

  ServiceArgs args_;
  BenchUi ui_;
  EventQueue events_;
  session::SessionRun run_;
  std::optional<ServiceReport> report_;
  bool reportFailed_ = false;
  Mark eventMark_;
  std::optional<UsbRow> usbRow_;
  std::optional<std::string> versionBefore_;
  bool wasConnected_ = false;
};

int RunService(const CliContext& context, const ServiceArgs& args) {
  // Without --update nothing is asked, and with --yes every offer is taken; only the case in
  // between needs a terminal on standard input.
  if (args.update && !args.yes && !::isatty(STDIN_FILENO)) {
    std::cerr << "calibrix-cli: service --update asks before each update and needs a terminal; add --yes to "
                 "update every device without asking\n";
    return 1;
  }
  return ServiceBench(context, args).Run();
}

}  // namespace

void AddServiceCommands(CLI::App& app, CliContext& context) {
  auto args = std::make_shared<ServiceArgs>();
  auto* command = app.add_subcommand(
      "service", "Service bench: check (and update) every device that comes, one report row each, until interrupted");
  auto* update = command->add_flag("--update", args->update, "Install newer firmware (asks on a terminal unless --yes)");
  // CLI11 rejects --yes given without --update.
  command->add_flag("--yes", args->yes, "With --update: update every device without asking")->needs(update);
  command->add_option("--report", args->report, "Report file, FILE.csv or FILE.json, written after every device");
  command->add_flag("--json", args->json, "One JSON object per event on standard output");
  // The context is captured by reference and receives the bench's exit code.
  command->callback([args, &context] { context.exitCode = RunService(context, *args); });
}

}  // namespace cbx::cli
