// The record an import or an export keeps in the data folder while it changes files there,
// so that a run that ends in the middle (a crash, kill -9, a power cut) is put right by the
// next start before anything loads or saves the histories.
#pragma once

#include <optional>
#include <string>

#include "records/HistoryFiles.h"

namespace cbx::records {

inline constexpr const char* kTransferJournalName = "HistoryTransfer.journal";
// Where an import extracts the archive before it takes the place of the mirror.
inline constexpr const char* kImportStagingFolderName = "LensDatabase_new";
// The mirror set aside while an import puts the new one in place.
inline constexpr const char* kImportBackupFolderName = "LensDatabase_org";
inline constexpr const char* kBackupSuffix = ".org";

struct TransferJournal {
  enum class Operation { kImport, kExport, kSave };
  enum class Phase {
    kAside,   // import: the old files are (being) set aside; rolled back after a crash
    kPlaced,  // import: the new files are complete and in place; save: both new files are
              // complete beside the old ones. Rolled forward
    kWriting  // export: `partial` is being written beside the chosen file
  };
  Operation operation = Operation::kImport;
  Phase phase = Phase::kAside;
  // Which of the data folder's files existed before the import set them aside.
  bool hadLensHistory = true;
  bool hadDockHistory = true;
  bool hadMirror = true;
  std::string partial;  // export: the half-written archive to remove

  std::string Serialize() const;
  static std::optional<TransferJournal> Parse(const std::string& text);
};

// Written durably; false (nothing changed) when it cannot be.
bool WriteTransferJournal(const HistoryLocations& where, const TransferJournal& journal);
bool RemoveTransferJournal(const HistoryLocations& where);

// What the start of a run found and put right.
enum class Recovery { kNothing, kImportRolledBack, kImportRolledForward, kExportRemoved, kSaveFinished, kBackupKept };

// Finishes or undoes an import or export that a previous run left half done, and clears the
// working folders an interrupted run may have left. A backup found without a record (left
// by an older version) is restored when its history file is missing, and otherwise kept
// under a dated name so that nothing saves over it.
Recovery RecoverInterruptedTransfer(const HistoryLocations& where);

// The import's own steps, shared with the recovery.
void RollBackImport(const HistoryLocations& where, const TransferJournal& journal);
void RollForwardImport(const HistoryLocations& where);

}  // namespace cbx::records
