#include "records/HistoryTransfer.h"

#include <filesystem>
#include <system_error>

#include "app/DurableFile.h"
#include "app/EnsureFolder.h"
#include "app/Folders.h"
#include "records/Archiver.h"
#include "records/FolderOps.h"
#include "records/HistoryCipher.h"
#include "records/TransferJournal.h"

namespace cbx::records {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHistoryNames[] = {kDockHistoryFileName, kLensHistoryFileName};
constexpr const char* kDecipheredSuffix = ".tmp";
constexpr const char* kPlainArchiveName = "CBXExport.zip";
constexpr const char* kPartialSuffix = ".partial";

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string InData(const HistoryLocations& l, const std::string& name) { return JoinPath(l.dataFolder, name); }
std::string Staging(const HistoryLocations& l) { return InData(l, kImportStagingFolderName); }

// The device link stays closed for the whole command, whatever its outcome.
class LinkSuspension {
 public:
  explicit LinkSuspension(TransferContext& context) : context_(context) {
    context_.state.frontEnd.exportImportRunning = true;
    if (context_.dock != nullptr) {
      context_.dock->StopPolling();
      context_.dock->StopConnectThread();
      context_.dock->Close();
    }
  }
  ~LinkSuspension() {
    context_.state.frontEnd.exportImportRunning = false;
    if (context_.dock != nullptr) context_.dock->StartConnectThread();
  }
  LinkSuspension(const LinkSuspension&) = delete;
  LinkSuspension& operator=(const LinkSuspension&) = delete;

 private:
  TransferContext& context_;
};

// A working file of the command that goes whatever the outcome.
class ScratchFile {
 public:
  explicit ScratchFile(std::string path) : path_(std::move(path)) {}
  ~ScratchFile() { RemoveFile(path_); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// ---- export ----

// The archive is made in the program's own temporary folder and reaches the chosen name
// only complete, enciphered and on the disk; an earlier file of that name stays until then.
bool WriteArchive(const HistoryLocations& l, const std::string& archive) {
  if (!EnsureFolder(l.tempFolder)) return false;
  const ScratchFile plain(JoinPath(l.tempFolder, kPlainArchiveName));
  RemoveFile(plain.Path());
  for (const char* name : kHistoryNames) CopyFolder(InData(l, name), l.lensDatabase);
  const std::string command = ExportCommand(plain.Path(), l.lensDatabase);
  const bool archived = !command.empty() && Archiver().Run(command).code == 0;
  for (const char* name : kHistoryNames) RemoveFile(JoinPath(l.lensDatabase, name));
  if (!archived) return false;

  TransferJournal journal;
  journal.operation = TransferJournal::Operation::kExport;
  journal.phase = TransferJournal::Phase::kWriting;
  // Numbered when a file of that name is there already: it is not ours to overwrite.
  journal.partial = FirstFreeName(archive + kPartialSuffix);
  if (!WriteTransferJournal(l, journal)) return false;
  const bool placed = EncipherTo(plain.Path(), archive, journal.partial);
  if (!placed) RemoveFile(journal.partial);
  RemoveTransferJournal(l);
  return placed;
}

// The archive carries every picture as a file of the mirror.
bool WriteAllPictures(const update::LensHistory& history) {
  bool written = true;
  for (const update::CLensUpdateInfoData& record : history.Records()) {
    written = update::WriteStoredPictures(record) && written;
  }
  return written;
}

// ---- import ----

// The archive's content, complete and with both history files on the disk, in the staging
// folder; nothing of the data folder has changed yet.
bool ExtractToStaging(const HistoryLocations& l, const std::string& deciphered, int& failureMessage) {
  const std::string staging = Staging(l);
  if (Exists(staging)) DeleteFolderTree(staging);
  const std::string command = ImportCommand(deciphered, staging);
  if (command.empty() || Archiver().Run(command).code != 0) {
    failureMessage = kMessageImportUnreadable;
    return false;
  }
  failureMessage = kMessageImportIncomplete;
  if (!IsImportComplete(staging)) return false;
  for (const char* name : kHistoryNames) {
    if (!SyncFile(JoinPath(staging, name))) return false;
  }
  return SyncFolder(staging);
}

// Sets the old files aside and puts the new ones in their place. Each step is a rename, and
// the journal says how far it got, so a crash anywhere is undone by the next start.
bool PlaceImport(const HistoryLocations& l, const TransferJournal& journal) {
  for (const char* name : kHistoryNames) {
    const std::string file = InData(l, name);
    if (Exists(file) && !RenameDurably(file, file + kBackupSuffix)) return false;
  }
  if (journal.hadMirror && !RenameDurably(l.lensDatabase, InData(l, kImportBackupFolderName))) return false;
  const std::string staging = Staging(l);
  for (const char* name : kHistoryNames) {
    if (!RenameDurably(JoinPath(staging, name), InData(l, name))) return false;
  }
  return RenameDurably(staging, l.lensDatabase);
}

// From a complete staging folder to the new history in place; false leaves the old one.
bool CommitImport(const HistoryLocations& l) {
  TransferJournal journal;
  journal.hadLensHistory = Exists(InData(l, kLensHistoryFileName));
  journal.hadDockHistory = Exists(InData(l, kDockHistoryFileName));
  journal.hadMirror = Exists(l.lensDatabase);
  if (!WriteTransferJournal(l, journal)) return false;
  bool committed = PlaceImport(l, journal);
  if (committed) {
    journal.phase = TransferJournal::Phase::kPlaced;
    committed = WriteTransferJournal(l, journal);
  }
  if (committed) {
    RollForwardImport(l);
  } else {
    RollBackImport(l, journal);
  }
  RemoveTransferJournal(l);
  return committed;
}

void ReloadHistories(TransferContext& context) {
  const HistoryLocations& l = context.locations;
  context.state.lensHistory.Clear();
  LoadDockHistory(context.state.dockHistory, l);
  LoadLensUpdateInfoData(context.state.lensHistory, l);
  context.state.shownDevice.serialNumber.clear();  // matches no device any more
  context.ui.HistoryImported();
}

}  // namespace

std::string ImportBackupFolder(const HistoryLocations& locations) {
  return InData(locations, kImportBackupFolderName);
}

bool CanExport(const HistoryLocations& l) {
  return IsFolder(l.lensDatabase) && IsFile(InData(l, kDockHistoryFileName)) &&
         IsFile(InData(l, kLensHistoryFileName));
}

bool IsImportComplete(const std::string& extracted) {
  return IsFolder(extracted) && IsFile(JoinPath(extracted, kDockHistoryFileName)) &&
         IsFile(JoinPath(extracted, kLensHistoryFileName));
}

TransferOutcome ExportHistory(TransferContext& context) {
  const HistoryLocations& l = context.locations;
  LinkSuspension suspended(context);
  const std::optional<std::string> chosen = context.ui.ChooseHistoryFile(true);
  if (!chosen) return TransferOutcome::kCancelled;

  const bool nothingToExport = context.state.lensHistory.Size() == 0 && context.state.dockHistory.Records().empty();
  // A history saved only in part would travel as if it were whole.
  const bool saved = SaveHistories(context.state.lensHistory, context.state.dockHistory, l);
  // A history without pictures has no mirror yet; the archive still carries its files.
  if (!nothingToExport && saved) EnsureFolder(l.lensDatabase);
  if (nothingToExport || !saved || !WriteAllPictures(context.state.lensHistory) || !CanExport(l) ||
      !WriteArchive(l, *chosen)) {
    context.ui.AskMessage(kMessageExportFailed);
    return TransferOutcome::kFailed;
  }
  return TransferOutcome::kDone;
}

TransferOutcome ImportHistory(TransferContext& context) {
  const HistoryLocations& l = context.locations;
  LinkSuspension suspended(context);
  if (context.ui.AskMessage(kMessageConfirmImport) != kResultYes) return TransferOutcome::kCancelled;
  const std::optional<std::string> chosen = context.ui.ChooseHistoryFile(false);
  if (!chosen) return TransferOutcome::kCancelled;

  // The working copy lives in the program's own folder: the archive's may be read-only.
  const ScratchFile deciphered(JoinPath(l.tempFolder, GetFileName(*chosen) + kDecipheredSuffix));
  if (!EnsureFolder(l.tempFolder) || !DecipherTo(*chosen, deciphered.Path())) {
    context.ui.AskMessage(kMessageImportUnreadable);
    return TransferOutcome::kFailed;
  }
  int failureMessage = kMessageImportIncomplete;
  const bool extracted = ExtractToStaging(l, deciphered.Path(), failureMessage);
  if (!extracted || !CommitImport(l)) {
    if (Exists(Staging(l))) DeleteFolderTree(Staging(l));
    context.ui.AskMessage(failureMessage);
    return TransferOutcome::kFailed;
  }
  ReloadHistories(context);
  return TransferOutcome::kDone;
}

}  // namespace cbx::records
