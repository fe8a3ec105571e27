#include "records/TransferJournal.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "app/DurableFile.h"
#include "app/FileBytes.h"
#include "app/Folders.h"
#include "app/Log.h"
#include "records/FolderOps.h"

namespace cbx::records {

namespace {

namespace fs = std::filesystem;

constexpr const char* kOperationKey = "operation";
constexpr const char* kPhaseKey = "phase";
constexpr const char* kLensKey = "lens";
constexpr const char* kDockKey = "dock";
constexpr const char* kMirrorKey = "mirror";
constexpr const char* kPartialKey = "partial";

constexpr const char* kImportWord = "import";
constexpr const char* kExportWord = "export";
constexpr const char* kSaveWord = "save";
constexpr const char* kAsideWord = "aside";
constexpr const char* kPlacedWord = "placed";
constexpr const char* kWritingWord = "writing";

constexpr const char* kNewContentSuffix = ".new";

constexpr const char* kHistoryNames[] = {kDockHistoryFileName, kLensHistoryFileName};

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

std::string JournalPath(const HistoryLocations& where) { return JoinPath(where.dataFolder, kTransferJournalName); }
std::string InData(const HistoryLocations& where, const std::string& name) { return JoinPath(where.dataFolder, name); }

bool HadBefore(const TransferJournal& journal, const std::string& name) {
  return name == kLensHistoryFileName ? journal.hadLensHistory : journal.hadDockHistory;
}

// "<name>.org-YYYYMMDD-HHMMSS" in local time, numbered when that name is taken.
std::string DatedName(const std::string& path) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = path + "-" + stamp;
  for (int n = 2; Exists(name); ++n) name = path + "-" + stamp + "-" + std::to_string(n);
  return name;
}

void RemoveWorkingFolders(const HistoryLocations& where) {
  for (const char* folder : {kImportStagingFolderName, kImportBackupFolderName}) {
    const std::string path = InData(where, folder);
    if (Exists(path)) DeleteFolderTree(path);
  }
  // A save that was cut short leaves its new content beside the untouched history file.
  for (const char* name : kHistoryNames) RemoveFile(InData(where, name) + kNewContentSuffix);
  RemoveFile(JournalPath(where) + kNewContentSuffix);
}

// Backups with no record: an older version's import that never finished. The backup is the
// user's history when the file itself is gone; otherwise both are kept.
Recovery KeepUnrecordedBackups(const HistoryLocations& where) {
  Recovery found = Recovery::kNothing;
  for (const char* name : kHistoryNames) {
    const std::string file = InData(where, name);
    const std::string backup = file + kBackupSuffix;
    if (!Exists(backup)) continue;
    if (!Exists(file)) {
      if (RenameDurably(backup, file)) found = Recovery::kImportRolledBack;
    } else if (RenameDurably(backup, DatedName(backup))) {
      found = Recovery::kBackupKept;
    }
  }
  return found;
}

}  // namespace

std::string TransferJournal::Serialize() const {
  std::ostringstream out;
  out << kOperationKey << '='
      << (operation == Operation::kImport ? kImportWord : operation == Operation::kExport ? kExportWord : kSaveWord)
      << '\n';
  out << kPhaseKey << '=' << (phase == Phase::kAside ? kAsideWord : phase == Phase::kPlaced ? kPlacedWord : kWritingWord)
      << '\n';
  out << kLensKey << '=' << hadLensHistory << '\n';
  out << kDockKey << '=' << hadDockHistory << '\n';
  out << kMirrorKey << '=' << hadMirror << '\n';
  out << kPartialKey << '=' << partial << '\n';
  return out.str();
}

std::optional<TransferJournal> TransferJournal::Parse(const std::string& text) {
  TransferJournal journal;
  bool haveOperation = false;
  bool havePhase = false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == kOperationKey) {
      haveOperation = value == kImportWord || value == kExportWord || value == kSaveWord;
      journal.operation = value == kExportWord ? Operation::kExport
                          : value == kSaveWord ? Operation::kSave
                                               : Operation::kImport;
    } else if (key == kPhaseKey) {
      havePhase = value == kAsideWord || value == kPlacedWord || value == kWritingWord;
      journal.phase = value == kPlacedWord ? Phase::kPlaced : value == kWritingWord ? Phase::kWriting : Phase::kAside;
    } else if (key == kLensKey) {
      journal.hadLensHistory = value != "0";
    } else if (key == kDockKey) {
      journal.hadDockHistory = value != "0";
    } else if (key == kMirrorKey) {
      journal.hadMirror = value != "0";
    } else if (key == kPartialKey) {
      journal.partial = value;
    }
  }
  if (!haveOperation || !havePhase) return std::nullopt;
  return journal;
}

bool WriteTransferJournal(const HistoryLocations& where, const TransferJournal& journal) {
  return WriteFileDurably(JournalPath(where), journal.Serialize());
}

bool RemoveTransferJournal(const HistoryLocations& where) {
  return RemoveFile(JournalPath(where)) && SyncFolder(where.dataFolder);
}

void RollBackImport(const HistoryLocations& where, const TransferJournal& journal) {
  for (const char* name : kHistoryNames) {
    const std::string file = InData(where, name);
    if (Exists(file + kBackupSuffix)) {
      RenameDurably(file + kBackupSuffix, file);
    } else if (!HadBefore(journal, name)) {
      RemoveFile(file);  // the import's file where there was none
    }
  }
  const std::string backup = InData(where, kImportBackupFolderName);
  if (IsFolder(backup) || !journal.hadMirror) {
    if (Exists(where.lensDatabase)) DeleteFolderTree(where.lensDatabase);
  }
  if (IsFolder(backup)) RenameDurably(backup, where.lensDatabase);
}

void RollForwardImport(const HistoryLocations& where) {
  for (const char* name : kHistoryNames) RemoveFile(InData(where, name) + kBackupSuffix);
  const std::string backup = InData(where, kImportBackupFolderName);
  if (Exists(backup)) DeleteFolderTree(backup);
}

Recovery RecoverInterruptedTransfer(const HistoryLocations& where) {
  Recovery done = Recovery::kNothing;
  const std::string journalPath = JournalPath(where);
  if (Exists(journalPath)) {
    // A record that cannot be read is taken as the earliest phase: nothing is thrown away.
    const std::optional<TransferJournal> journal =
        TransferJournal::Parse(ReadFileBytes(journalPath).value_or(std::string()));
    const TransferJournal recorded = journal.value_or(TransferJournal{});
    if (recorded.operation == TransferJournal::Operation::kSave) {
      // Both new files were complete: the save finishes what it started.
      for (const char* name : kHistoryNames) {
        const std::string file = InData(where, name);
        if (Exists(file + kNewContentSuffix)) RenameDurably(file + kNewContentSuffix, file);
      }
      done = Recovery::kSaveFinished;
    } else if (recorded.operation == TransferJournal::Operation::kExport) {
      if (!recorded.partial.empty()) RemoveFile(recorded.partial);
      done = Recovery::kExportRemoved;
    } else if (recorded.phase == TransferJournal::Phase::kPlaced) {
      RollForwardImport(where);
      done = Recovery::kImportRolledForward;
    } else {
      RollBackImport(where, recorded);
      done = Recovery::kImportRolledBack;
    }
    RemoveTransferJournal(where);
  }
  RemoveWorkingFolders(where);
  const Recovery backups = KeepUnrecordedBackups(where);
  if (done == Recovery::kNothing) done = backups;
  if (done != Recovery::kNothing) SyncFolder(where.dataFolder);
  return done;
}

}  // namespace cbx::records
