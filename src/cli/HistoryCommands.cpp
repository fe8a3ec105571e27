/*
 * Implements `history list`, `export` and `import`. Each command runs inside WithRun. WithRun
 * starts the program's run lifecycle, exiting with kExitBusy when the data folder is taken, prints
 * the start notices, runs the command and finishes the run. An export first checks its destination
 * before any run is started, and may ask on the terminal. Export and import go through a
 * TerminalUi, which takes the confirmations a window would ask. Each subcommand keeps its parsed
 * options in its own shared object, which its callback captures.
 */
#include "cli/HistoryCommands.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/HistoryNotice.h"
#include "cli/RecordJson.h"
#include "cli/TerminalUi.h"
#include "records/HistoryTransfer.h"
#include "records/RunLifecycle.h"

namespace cbx::cli {

namespace {

struct HistoryArgs {
  bool json = false;
  bool yes = false;
  std::string file;
};

// Values 1 to 3 are named; 0 and any other value read as a plain lens.
const char* CategoryName(int category) {
  switch (category) {
    case 1: return "mount converter";
    case 2: return "flash unit";
    case 3: return "cine lens";
    default: return "lens";
  }
}

// Runs a history command between the program's own start and end steps.
int WithRun(const std::function<int(AppState&, records::RunLifecycle&)>& command) {
  AppState state;
  records::RunLifecycle run;
  // Any start result other than kStarted is reported as a busy data folder, and the command is not
  // run.
  if (run.Start(state) != records::RunLifecycle::StartResult::kStarted) {
    PrintDataFolderBusy(run, std::cerr);
    return kExitBusy;
  }
  PrintStartNotices(run, std::cerr);
  const int code = command(state, run);
  // Finish is reached only after a started run, and whatever code the command returned is passed
  // on.
  run.Finish();
  return code;
}

int RunList(const HistoryArgs& args) {
  return WithRun([&args](AppState& state, records::RunLifecycle&) {
    const auto records = state.lensHistory.Records();
    if (args.json) {
      nlohmann::ordered_json out = nlohmann::ordered_json::array();
      // JSON rows carry the zero-based index, while the text list below counts from 1.
      for (std::size_t i = 0; i < records.size(); ++i) out.push_back(RecordSummaryJson(records[i], static_cast<int>(i)));
      std::cout << out.dump(2) << "\n";
      return 0;
    }
    if (records.empty()) std::cout << "The device history is empty.\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
      // The JSON summary is reused for the name and display version, so the text and JSON outputs
      // agree.
      const auto row = RecordSummaryJson(records[i], static_cast<int>(i));
      std::cout << i + 1 << ". " << row["productName"].get<std::string>() << "  ("
                << CategoryName(records[i].deviceCategory) << ", S/N " << records[i].serialNumber << ", version "
                << row["displayVersion"].get<std::string>() << ")\n";
    }
    return 0;
  });
}

// An export never replaces what is at the chosen path unless the user says so: on a
// terminal we ask, otherwise only --yes does.
bool MayWriteExport(const HistoryArgs& args) {
  std::error_code ec;
  // symlink_status judges a link itself, not its target; an error leaves the status "not found",
  // and the export is then allowed.
  const auto status = std::filesystem::symlink_status(args.file, ec);
  if (!std::filesystem::exists(status)) return true;
  if (std::filesystem::is_directory(status)) {
    std::cerr << "calibrix-cli: " << args.file << " is a folder; name a file to export to\n";
    return false;
  }
  if (args.yes) return true;
  // Without a terminal on stdin nobody can answer, so only --yes allows replacing the file.
  if (!::isatty(STDIN_FILENO)) {
    std::cerr << "calibrix-cli: " << args.file << " exists; add --yes to replace it\n";
    return false;
  }
  std::cerr << args.file << " exists. Replace it? [y/N] " << std::flush;
  std::string reply;
  std::getline(std::cin, reply);
  // Only "y", "Y" and "yes" accept; an empty reply or end of input cancels.
  if (reply == "y" || reply == "Y" || reply == "yes") return true;
  std::cerr << "calibrix-cli: export cancelled\n";
  return false;
}

int RunTransfer(const HistoryArgs& args, bool exporting) {
  // Checked before WithRun, so a refused export ends with 1 without starting a run.
  if (exporting && !MayWriteExport(args)) return 1;
  return WithRun([&args, exporting](AppState& state, records::RunLifecycle& run) {
    // Passing --yes lets the UI answer the transfer's own confirmations without asking.
    TerminalUi ui(run.Texts(), args.yes);
    // The path is made absolute against the current folder before the transfer uses it.
    ui.SetHistoryFile(std::filesystem::absolute(args.file).string());
    records::TransferContext context{state, ui, nullptr, run.Locations()};
    const records::TransferOutcome outcome =
        exporting ? records::ExportHistory(context) : records::ImportHistory(context);
    if (outcome == records::TransferOutcome::kDone) {
      std::cerr << "calibrix-cli: history " << (exporting ? "exported to " : "imported from ") << args.file << "\n";
      return 0;
    }
    if (outcome == records::TransferOutcome::kCancelled) {
      std::cerr << "calibrix-cli: import cancelled (confirm with --yes)\n";
    }
    // Every outcome other than kDone ends with exit code 1.
    return 1;
  });
}

}  // namespace

void AddHistoryCommands(CLI::App& app, CliContext& context) {
  auto* history = app.add_subcommand("history", "The device history: list, export, import");
  // Exactly one of list, export or import must be named.
  history->require_subcommand(1);

  auto listArgs = std::make_shared<HistoryArgs>();
  auto* list = history->add_subcommand("list", "List the devices met, in history order");
  list->add_flag("--json", listArgs->json, "Print JSON");
  list->callback([listArgs, &context] { context.exitCode = RunList(*listArgs); });

  auto exportArgs = std::make_shared<HistoryArgs>();
  auto* exportCommand = history->add_subcommand("export", "Write the history to a .hist archive");
  exportCommand->add_option("FILE", exportArgs->file, "Archive to write")->required();
  exportCommand->add_flag("--yes", exportArgs->yes, "Replace an existing FILE without asking");
  exportCommand->callback([exportArgs, &context] { context.exitCode = RunTransfer(*exportArgs, true); });

  auto importArgs = std::make_shared<HistoryArgs>();
  auto* importCommand = history->add_subcommand("import", "Replace the history with a .hist archive");
  // Only import requires FILE to exist when the command line is parsed; export may create it.
  importCommand->add_option("FILE", importArgs->file, "Archive to read")->required()->check(CLI::ExistingFile);
  importCommand->add_flag("--yes", importArgs->yes, "Confirm the replacement without asking");
  importCommand->callback([importArgs, &context] { context.exitCode = RunTransfer(*importArgs, false); });
}

}  // namespace cbx::cli
