#include "cli/HistoryNotice.h"

#include <filesystem>

namespace cbx::cli {

void PrintIncompleteHistories(const records::RunLifecycle& run, std::ostream& out) {
  for (const records::HistoryLoadResult& loaded : run.IncompleteHistories()) {
    out << "calibrix-cli: " << std::filesystem::path(loaded.path).filename().string()
        << " could not be read completely (" << loaded.reason << "); ";
    if (loaded.keptPath.empty()) {
      out << "it could not be kept aside, so this run leaves it as it is: " << loaded.path << "\n";
    } else {
      out << "the file as it was is kept as " << loaded.keptPath << "\n";
    }
  }
}

}  // namespace cbx::cli
