#include "records/RunLifecycle.h"

#include <exception>
#include <filesystem>

#include "app/Folders.h"
#include "app/Language.h"
#include "app/LanguageChoice.h"
#include "app/Log.h"
#include "app/ProgramVersion.h"
#include "records/TransferJournal.h"

namespace cbx::records {

RunLifecycle::RunLifecycle(HistoryLocations locations) : locations_(std::move(locations)) {}

RunLifecycle::~RunLifecycle() { Finish(); }

RunLifecycle::StartResult RunLifecycle::Start(AppState& state) {
  if (!lock_.Acquire(locations_.dataFolder)) return StartResult::kAnotherInstance;
  state_ = &state;
  ReadConfiguration(config_, JoinPath(locations_.dataFolder, kConfigFileName));
  // The configured language, else the locale's, picks the tables; missing text files leave
  // them empty and the run goes on with empty texts.
  const int language = ChosenLanguage(config_.language, MessagesLocale());
  texts_.LoadTexts(LanguageFile(GetFolder(kFolderStrings), language, kStringFileName));
  texts_.LoadFonts(LanguageFile(GetFolder(kFolderFonts), language, kFontFileName));
  state.config.uiLanguage = SelectLanguage(texts_, state.config.uiLanguage);
  state.config.serverUrlOverride = config_.serverUrlOverride;
  state.config.emcTestEnabled = config_.emcTestEnabled;
  OpenRunLog(config_.logEnabled, locations_.dataFolder);
  // An import or export a crash cut short is put right before anything reads the histories.
  recovery_ = RecoverInterruptedTransfer(locations_);
  incomplete_.clear();
  if (HistoryLoadResult loaded = LoadDockHistory(state.dockHistory, locations_); !loaded.complete) {
    incomplete_.push_back(std::move(loaded));
  }
  loadedRevisions_.dock = state.dockHistory.Revision();
  LoadLensHistoryAside(state.lensHistory);
  return StartResult::kStarted;
}

// A shop's lens history takes a while to read: the window comes up meanwhile, and whatever
// uses the history first waits for the load to end.
void RunLifecycle::LoadLensHistoryAside(update::LensHistory& history) {
  history.BeginLoad();
  lensLoader_ = std::jthread([this, &history] {
    HistoryLoadResult loaded{JoinPath(locations_.dataFolder, kLensHistoryFileName), true, {}, {}};
    try {
      loaded = LoadLensUpdateInfoData(history, locations_);
    } catch (const std::exception& e) {
      // Treated as a file that did not load whole: nothing of this run saves over it.
      loaded.complete = false;
      loaded.reason = e.what();
      ProtectHistoryFile(loaded.path, true);
    }
    lensLoad_ = std::move(loaded);
    loadedRevisions_.lens = history.EndLoad();
  });
}

void RunLifecycle::AwaitLensHistory() const {
  std::lock_guard lock(loaderMutex_);
  if (!lensLoader_.joinable()) return;
  lensLoader_.join();
  if (!lensLoad_.complete) incomplete_.push_back(lensLoad_);
}

const std::vector<HistoryLoadResult>& RunLifecycle::IncompleteHistories() const {
  AwaitLensHistory();
  return incomplete_;
}

void RunLifecycle::Finish() {
  if (state_ == nullptr) return;
  AwaitLensHistory();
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
