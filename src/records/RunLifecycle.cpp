#include "records/RunLifecycle.h"

#include <filesystem>

#include "app/Folders.h"
#include "app/Language.h"
#include "app/Log.h"
#include "app/ProgramVersion.h"
#include "records/TransferJournal.h"

namespace cbx::records {

RunLifecycle::RunLifecycle(HistoryLocations locations) : locations_(std::move(locations)) {}

RunLifecycle::~RunLifecycle() { Finish(); }

RunLifecycle::StartResult RunLifecycle::Start(AppState& state) {
  if (!lock_.Acquire(locations_.dataFolder)) return StartResult::kAnotherInstance;
  state_ = &state;
  // Missing text files leave the tables empty; the run goes on with empty texts.
  texts_.LoadTexts(JoinPath(GetFolder(kFolderStrings), kStringFileName));
  texts_.LoadFonts(JoinPath(GetFolder(kFolderFonts), kFontFileName));
  state.config.uiLanguage = SelectLanguage(texts_, state.config.uiLanguage);
  ReadConfiguration(config_, JoinPath(locations_.dataFolder, kConfigFileName));
  state.config.serverUrlOverride = config_.serverUrlOverride;
  state.config.emcTestEnabled = config_.emcTestEnabled;
  OpenRunLog(config_.logEnabled, locations_.dataFolder);
  // An import or export a crash cut short is put right before anything reads the histories.
  recovery_ = RecoverInterruptedTransfer(locations_);
  incomplete_.clear();
  for (HistoryLoadResult loaded : {LoadDockHistory(state.dockHistory, locations_),
                                   LoadLensUpdateInfoData(state.lensHistory, locations_)}) {
    if (!loaded.complete) incomplete_.push_back(std::move(loaded));
  }
  loadedRevisions_ = {state.lensHistory.Revision(), state.dockHistory.Revision()};
  return StartResult::kStarted;
}

void RunLifecycle::Finish() {
  if (state_ == nullptr) return;
  if (HistoriesNeedSaving()) SaveHistories(state_->lensHistory, state_->dockHistory, locations_);
  RemoveRunFolders(locations_.lensDatabase, locations_.tempFolder, documentCopies_);
  CloseRunLog();
  state_ = nullptr;
  texts_.ClearTexts();
  texts_.ClearFonts();
  lock_.Release();
}

// A run that changed neither history leaves both files as they are (bytes and time stamps); a
// file that did not load whole, or is not there yet, is written as before.
bool RunLifecycle::HistoriesNeedSaving() const {
  const bool changed = state_->lensHistory.Revision() != loadedRevisions_.lens ||
                       state_->dockHistory.Revision() != loadedRevisions_.dock;
  const auto exists = [this](const char* name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(JoinPath(locations_.dataFolder, name), ec);
  };
  return changed || !incomplete_.empty() || !exists(kLensHistoryFileName) || !exists(kDockHistoryFileName);
}

}  // namespace cbx::records
