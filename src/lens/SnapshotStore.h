// The kept snapshots of every lens: <folder>/<product>-<serial>/<time>.json, the newest
// kKeptSnapshots of each lens. A new snapshot is written durably before anything older is
// removed, so a failed write never costs one that was kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lens/SettingsSnapshot.h"

namespace cbx::lens {

inline constexpr std::size_t kKeptSnapshots = 20;

class SnapshotStore {
 public:
  // `folder` is the data folder's "Backups".
  explicit SnapshotStore(std::string folder) : folder_(std::move(folder)) {}
  static SnapshotStore InDataFolder(const std::string& dataFolder);

  const std::string& Folder() const { return folder_; }
  // The lens's own folder; product and serial are device texts, so anything but letters,
  // digits, '.', '_' and '-' becomes '_' and the name can never climb out.
  std::string LensFolder(const std::string& productCode, const std::string& serialNumber) const;

  // The lens's snapshot files, oldest first.
  std::vector<std::string> List(const std::string& productCode, const std::string& serialNumber) const;

  // The path of the new file, or nothing (errno in `error`) when it could not be written
  // completely; then nothing was removed.
  std::optional<std::string> Keep(const SettingsSnapshot& snapshot, int* error = nullptr) const;

 private:
  // Removes the oldest files beyond kKeptSnapshots.
  void Prune(const std::string& productCode, const std::string& serialNumber) const;

  std::string folder_;
};

}  // namespace cbx::lens
