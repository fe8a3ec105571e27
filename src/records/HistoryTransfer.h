// History export and import: the device histories and the run's server mirror travel
// as one enciphered, password-protected archive (".hist").
#pragma once

#include <string>

#include "app/SessionUi.h"
#include "dock/DockDevice.h"
#include "records/HistoryFiles.h"
#include "update/AppState.h"

namespace cbx::records {

struct TransferContext {
  AppState& state;
  SessionUi& ui;
  dock::DockDevice* dock;  // null when no device link runs (command line)
  HistoryLocations locations;
};

enum class TransferOutcome { kDone, kCancelled, kFailed };

TransferOutcome ExportHistory(TransferContext& context);
TransferOutcome ImportHistory(TransferContext& context);

// Export: the two history files are in the data folder and the mirror exists.
bool CanExport(const HistoryLocations& locations);
// Import: the extracted folder holds both history files.
bool IsImportComplete(const std::string& extractedFolder);
std::string ImportBackupFolder(const HistoryLocations& locations);  // D/LensDatabase_org

}  // namespace cbx::records
