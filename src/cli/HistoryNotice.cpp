/*
 * Writes the stderr notices about a run's start. One says that another instance holds the data
 * folder. One says what an interrupted history operation was put right as. For each history that
 * could not be fully read, one says whether the original file was kept aside.
 */
#include "cli/HistoryNotice.h"

#include <filesystem>

namespace cbx::cli {

namespace {

// Nothing for a start that found nothing to put right.
const char* RecoveryText(records::Recovery recovery) {
  switch (recovery) {
    case records::Recovery::kImportRolledBack: return "a history import that was cut short was undone; the history is the one before it";
    case records::Recovery::kImportRolledForward: return "a history import that was cut short after it was complete was finished";
    case records::Recovery::kExportRemoved: return "the partial archive of a history export that was cut short was removed";
    case records::Recovery::kSaveFinished: return "a history save that was cut short after it was complete was finished";
    case records::Recovery::kBackupKept: return "a history backup found beside the history was kept under a dated name";
    case records::Recovery::kNothing: break;
  }
  // kNothing, and any value not listed, gives null, which makes PrintStartNotices skip the
  // recovery line.
  return nullptr;
}

}  // namespace

void PrintDataFolderBusy(const records::RunLifecycle& run, std::ostream& out) {
  out << "calibrix-cli: another ORVANE Calibrix is using " << run.Locations().dataFolder << "; close it and try again\n";
}

void PrintStartNotices(const records::RunLifecycle& run, std::ostream& out) {
  // At most one recovery line is printed, before any incomplete-history lines.
  if (const char* text = RecoveryText(run.StartRecovery())) out << "calibrix-cli: " << text << "\n";
  for (const records::HistoryLoadResult& loaded : run.IncompleteHistories()) {
    // Only the file name opens the line; the full path appears in the second half.
    out << "calibrix-cli: " << std::filesystem::path(loaded.path).filename().string()
        << " could not be read completely (" << loaded.reason << "); ";
    // An empty keptPath means the unreadable file could not be set aside and stays in place.
    if (loaded.keptPath.empty()) {
      out << "it could not be kept aside, so this run leaves it as it is: " << loaded.path << "\n";
    } else {
      out << "the file as it was is kept as " << loaded.keptPath << "\n";
    }
  }
}

}  // namespace cbx::cli
