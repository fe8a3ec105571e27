// The toolkit-free start and end of a run that every front end goes through: one
// instance per data folder, configuration and log, histories loaded at the start and
// saved at the end, the run's folders removed.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Configuration.h"
#include "app/InstanceLock.h"
#include "app/TextResources.h"
#include "records/FolderOps.h"
#include "records/HistoryFiles.h"
#include "records/TransferJournal.h"
#include "update/AppState.h"

namespace cbx::records {

class RunLifecycle {
 public:
  enum class StartResult { kStarted, kAnotherInstance };

  explicit RunLifecycle(HistoryLocations locations = HistoryLocations::Current());
  ~RunLifecycle();  // finishes a started run that was not finished
  RunLifecycle(const RunLifecycle&) = delete;
  RunLifecycle& operator=(const RunLifecycle&) = delete;

  // Takes the instance lock, loads the text and font tables and picks the language,
  // reads the configuration into `state`, opens the log with the start line and loads
  // the dock history, then starts loading the lens history beside the run (its users wait
  // for it).
  StartResult Start(AppState& state);
  // Saves the dock history, then the lens history (unless the run changed neither), removes the run's folders and the
  // document copies, writes the end line and lets the next instance in.
  void Finish();

  // The history files of this start that did not load completely, each with where the file
  // as it was is kept; the front end tells the user once. Waits for the lens history.
  const std::vector<HistoryLoadResult>& IncompleteHistories() const;

  const AppConfig& Config() const { return config_; }
  const TextTable& Texts() const { return texts_; }
  const HistoryLocations& Locations() const { return locations_; }
  DocumentCopyMap& DocumentCopies() { return documentCopies_; }
  // What the start found of an interrupted import or export and put right.
  Recovery StartRecovery() const { return recovery_; }

 private:
  struct Revisions {
    std::uint64_t lens = 0;
    std::uint64_t dock = 0;
  };

  bool HistoriesNeedSaving() const;
  void LoadLensHistoryAside(update::LensHistory& history);
  void AwaitLensHistory() const;

  HistoryLocations locations_;
  InstanceLock lock_;
  AppConfig config_;
  TextTable texts_;
  AppState* state_ = nullptr;
  DocumentCopyMap documentCopies_;
  mutable std::vector<HistoryLoadResult> incomplete_;
  Recovery recovery_ = Recovery::kNothing;
  Revisions loadedRevisions_;
  // The lens history's load and what it found, taken in by the first to wait for it.
  mutable std::mutex loaderMutex_;
  mutable std::jthread lensLoader_;
  HistoryLoadResult lensLoad_;
};

}  // namespace cbx::records
