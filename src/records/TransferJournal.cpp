/*
 * Puts right, at the start of a run, an import, export or save that a previous run left half done,
 * using the record those operations keep in the data folder. The record is plain key=value lines:
 * Serialize writes them and Parse reads them back through small tables that map each enum value to
 * a word. RecoverInterruptedTransfer chooses one action from the recorded operation and phase and
 * removes the record. It then always clears the working folders and leftover new-content files,
 * and handles backups that no record accounts for. The import's rollback and roll-forward steps
 * are also shared with the import itself.
 */
#include "records/TransferJournal.h"

#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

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
constexpr const char* kPartialKey = "partial";
constexpr const char* kFalse = "0";

template <typename Value>
struct Word {
  Value value;
  const char* text;
};

using Operation = TransferJournal::Operation;
using Phase = TransferJournal::Phase;
constexpr Word<Operation> kOperationWords[] = {
    {Operation::kImport, "import"}, {Operation::kExport, "export"}, {Operation::kSave, "save"}};
constexpr Word<Phase> kPhaseWords[] = {{Phase::kAside, "aside"}, {Phase::kPlaced, "placed"}, {Phase::kWriting, "writing"}};

// Which of the data folder's things existed before an import, by key.
constexpr std::pair<const char*, bool TransferJournal::*> kHadKeys[] = {
    {"lens", &TransferJournal::hadLensHistory},
    {"dock", &TransferJournal::hadDockHistory},
    {"mirror", &TransferJournal::hadMirror}};

// A value missing from the table is written as the table's first word ("import" or "aside"), never
// as an empty text.
template <typename Value, std::size_t N>
const char* TextOf(const Word<Value> (&words)[N], Value value) {
  for (const Word<Value>& word : words) {
    if (word.value == value) return word.text;
  }
  return words[0].text;
}

// An unknown word gives nullopt, and Parse then rejects the whole record.
template <typename Value, std::size_t N>
std::optional<Value> ValueOf(const Word<Value> (&words)[N], const std::string& text) {
  for (const Word<Value>& word : words) {
    if (text == word.text) return word.value;
  }
  return std::nullopt;
}

constexpr const char* kNewContentSuffix = ".new";

constexpr const char* kHistoryNames[] = {kDockHistoryFileName, kLensHistoryFileName};

// symlink_status judges a link by itself, not by its target. A status that cannot be read is
// unknown, which counts as absent.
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

// Any name but the lens history's is taken as the dock history; it is only called with
// kHistoryNames.
bool HadBefore(const TransferJournal& journal, const std::string& name) {
  return name == kLensHistoryFileName ? journal.hadLensHistory : journal.hadDockHistory;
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
    } else if (RenameDurably(backup, FirstFreeName(backup + "-" + LocalTimeStamp()))) {
      found = Recovery::kBackupKept;
    }
  }
  return found;
}

}  // namespace

std::string TransferJournal::Serialize() const {
  std::ostringstream out;
  out << kOperationKey << '=' << TextOf(kOperationWords, operation) << '\n';
  out << kPhaseKey << '=' << TextOf(kPhaseWords, phase) << '\n';
  // Booleans stream as 1 or 0, the form Parse compares against "0".
  for (const auto& [key, had] : kHadKeys) out << key << '=' << this->*had << '\n';
  out << kPartialKey << '=' << partial << '\n';
  return out.str();
}

std::optional<TransferJournal> TransferJournal::Parse(const std::string& text) {
  TransferJournal journal;
  std::optional<Operation> operation;
  std::optional<Phase> phase;
  std::istringstream in(text);
  std::string line;
  // Lines without '=' and unknown keys are skipped. The value is everything after the first '=',
  // so a partial path that contains '=' comes back whole, and a repeated key keeps its last value.
  while (std::getline(in, line)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == kOperationKey) operation = ValueOf(kOperationWords, value);
    if (key == kPhaseKey) phase = ValueOf(kPhaseWords, value);
    if (key == kPartialKey) journal.partial = value;
    for (const auto& [hadKey, had] : kHadKeys) {
      // A missing flag keeps its default of true, and any value but exactly "0" (even an empty
      // one) reads as true. A doubtful flag therefore makes the rollback leave that file in place.
      if (key == hadKey) journal.*had = value != kFalse;
    }
  }
  // Both operation and phase must be present and be known words.
  if (!operation || !phase) return std::nullopt;
  journal.operation = *operation;
  journal.phase = *phase;
  return journal;
}

bool WriteTransferJournal(const HistoryLocations& where, const TransferJournal& journal) {
  return WriteFileDurably(JournalPath(where), journal.Serialize());
}

bool RemoveTransferJournal(const HistoryLocations& where) {
  // The folder is synced so that the removal itself lasts; false if either step fails.
  return RemoveFile(JournalPath(where)) && SyncFolder(where.dataFolder);
}

void RollBackImport(const HistoryLocations& where, const TransferJournal& journal) {
  for (const char* name : kHistoryNames) {
    const std::string file = InData(where, name);
    // A backup goes back over the import's file. A file with no backup is deleted only when it did
    // not exist before the import; otherwise it was never set aside and stays.
    if (Exists(file + kBackupSuffix)) {
      RenameDurably(file + kBackupSuffix, file);
    } else if (!HadBefore(journal, name)) {
      RemoveFile(file);  // the import's file where there was none
    }
  }
  const std::string backup = InData(where, kImportBackupFolderName);
  // The current mirror goes when a backup folder is there to replace it, or when no mirror existed
  // before the import. For example, with hadMirror false and no backup folder, the mirror is
  // deleted and nothing is renamed.
  if (IsFolder(backup) || !journal.hadMirror) {
    if (Exists(where.lensDatabase)) DeleteFolderTree(where.lensDatabase);
  }
  if (IsFolder(backup)) RenameDurably(backup, where.lensDatabase);
}

// The new files stay; only the set-aside history files and mirror are deleted.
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
    // The default record (import, aside, every had flag true) leads to a rollback that restores
    // backups and deletes nothing that existed before.
    const TransferJournal recorded = journal.value_or(TransferJournal{});
    if (recorded.operation == Operation::kSave) {
      // Both new files were complete: the save finishes what it started.
      for (const char* name : kHistoryNames) {
        const std::string file = InData(where, name);
        if (Exists(file + kNewContentSuffix)) RenameDurably(file + kNewContentSuffix, file);
      }
      done = Recovery::kSaveFinished;
    } else if (recorded.operation == Operation::kExport) {
      if (!recorded.partial.empty()) RemoveFile(recorded.partial);
      done = Recovery::kExportRemoved;
    } else if (recorded.phase == Phase::kPlaced) {
      RollForwardImport(where);
      done = Recovery::kImportRolledForward;
    } else {
      RollBackImport(where, recorded);
      done = Recovery::kImportRolledBack;
    }
    // Removed only after the steps above, so a start that is cut short here finds the record again
    // next time.
    RemoveTransferJournal(where);
  }
  RemoveWorkingFolders(where);
  const Recovery backups = KeepUnrecordedBackups(where);
  // The recorded operation's outcome wins; the backups' outcome is reported only when there was no
  // record.
  if (done == Recovery::kNothing) done = backups;
  if (done != Recovery::kNothing) SyncFolder(where.dataFolder);
  return done;
}

}  // namespace cbx::records
