/*
 * Adds `inspect history`, which reads a lens history file without writing anything. It prints
 * every record it kept as JSON: indented by default, on one line with --json. When reading stopped
 * early, the error and the byte offset are added to the JSON and also written to stderr. A path
 * that is not a regular file exits with code 2, and a read error exits with code 1 after the
 * output has been printed.
 */
#include "cli/HistoryInspect.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/RecordJson.h"
#include "records/HistoryFiles.h"
#include "records/HistoryReader.h"

namespace cbx::cli {

namespace {

struct HistoryInspectArgs {
  std::string file;
  bool json = false;
};

}  // namespace

void AddHistoryInspectCommand(CLI::App& inspect) {
  auto args = std::make_shared<HistoryInspectArgs>();
  auto* history = inspect.add_subcommand(
      "history", "Print every record of a lens history file (LensHistory.dat); writes nothing");
  history->add_option("FILE", args->file, "Lens history file")->required();
  history->add_flag("--json", args->json, "Print compact JSON on one line");
  history->callback([args] {
    std::error_code ec;
    // The error_code form turns a missing or unreadable path into false instead of an exception.
    if (!std::filesystem::is_regular_file(args->file, ec)) {
      std::cerr << "calibrix-cli: cannot open the file " << args->file << "\n";
      throw CLI::RuntimeError(2);
    }
    std::string error;
    records::HistoryStop stop;
    const auto records = records::ReadLensHistoryFile(args->file, &error, &stop);
    nlohmann::ordered_json out;
    out["records"] = nlohmann::ordered_json::array();
    for (const auto& record : records) out["records"].push_back(ToJson(record));
    // A cut or damaged file still shows the entries a load keeps, and where reading stopped.
    std::string where;
    if (!error.empty()) out["error"] = error;
    // A nonzero stop entry means reading stopped at a known place, whose offset goes into both the
    // JSON and the stderr message.
    if (stop.entry != 0) {
      out["errorOffset"] = stop.offset;
      where = " (at byte " + std::to_string(stop.offset) + ")";
    }
    // Records are printed before the error is reported, so partial content still reaches stdout.
    std::cout << (args->json ? out.dump() : out.dump(2)) << "\n";
    if (!error.empty()) {
      std::cerr << "calibrix-cli: " << error << where << "\n";
      // CLI11 turns this exception into the program's exit code 1.
      throw CLI::RuntimeError(1);
    }
  });
}

}  // namespace cbx::cli
