/*
 * Keeps settings snapshots as JSON files in one folder per lens below the store's folder, each
 * named after its UTC time so that sorting the names puts the oldest first. Keep makes the lens
 * folder, picks a free name and writes the file through DurableFile. Only after the commit
 * succeeds does it call Prune, which lists the folder again and removes the oldest files beyond
 * kKeptSnapshots.
 */
#include "lens/SnapshotStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/DurableFile.h"
#include "app/EnsureFolder.h"
#include "app/Folders.h"

namespace cbx::lens {

namespace {

constexpr const char* kBackupsFolderName = "Backups";
constexpr const char* kSnapshotExtension = ".json";
// Two writes within one millisecond get a numbered name after the first.
constexpr int kMaxSameTimeNames = 100;

// Works byte by byte, so each byte of a multi-byte UTF-8 character becomes its own '_'; for
// example "AB/12 x" becomes "AB_12_x".
std::string SafeName(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || c == '.';
    out += plain ? c : '_';
  }
  // A name of dots alone would name this folder or its parent.
  if (out.find_first_not_of('.') == std::string::npos) out = "_" + out;
  // An empty text has no non-dot character either, so it comes back as "_".
  return out;
}

// "2026-12-13T21:50:03.123Z" without the characters some file systems refuse.
std::string FileStem(const std::string& takenUtc) {
  std::string stem = takenUtc;
  // Only ':' is swapped here; 'T', 'Z', '.' and '-' pass SafeName unchanged, so the stems still
  // sort by time.
  std::replace(stem.begin(), stem.end(), ':', '-');
  return SafeName(stem);
}

}  // namespace

SnapshotStore SnapshotStore::InDataFolder(const std::string& dataFolder) {
  return SnapshotStore(JoinPath(dataFolder, kBackupsFolderName));
}

std::string SnapshotStore::LensFolder(const std::string& productCode, const std::string& serialNumber) const {
  return JoinPath(folder_, SafeName(productCode) + "-" + SafeName(serialNumber));
}

std::vector<std::string> SnapshotStore::List(const std::string& productCode, const std::string& serialNumber) const {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(LensFolder(productCode, serialNumber), ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && name.size() > std::string(kSnapshotExtension).size() &&
        name.ends_with(kSnapshotExtension)) {
      files.push_back(entry.path().string());
    }
  }
  // The names are UTC times, so their order is the order they were taken in.
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<std::string> SnapshotStore::Keep(const SettingsSnapshot& snapshot, int* error) const {
  const auto fail = [&](int number) -> std::optional<std::string> {
    if (error) *error = number;
    return std::nullopt;
  };
  const std::string folder = LensFolder(snapshot.productCode, snapshot.serialNumber);
  if (!EnsureFolder(folder)) return fail(errno != 0 ? errno : EIO);
  const std::string stem = JoinPath(folder, FileStem(snapshot.takenUtc));
  std::string path = stem + kSnapshotExtension;
  std::error_code ec;
  // With T.json taken, the loop tries T_01.json, T_02.json and so on; '.' sorts before '_', so
  // List still puts T.json first.
  for (int n = 1; std::filesystem::exists(path, ec) && n < kMaxSameTimeNames; ++n) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "_%02d", n);
    path = stem + suffix + kSnapshotExtension;
  }
  DurableFile file(path);
  // Returning here skips Prune; the error is the file's own error number, or EIO when it gives 0.
  if (!file.Write(snapshot.ToJson()) || !file.Commit()) return fail(file.Error() != 0 ? file.Error() : EIO);
  Prune(snapshot.productCode, snapshot.serialNumber);
  return path;
}

void SnapshotStore::Prune(const std::string& productCode, const std::string& serialNumber) const {
  const std::vector<std::string> files = List(productCode, serialNumber);
  if (files.size() <= kKeptSnapshots) return;
  // With 23 files and 20 kept, i runs from 0 to 2 and the three oldest are removed; adding instead
  // of subtracting keeps the unsigned test from wrapping.
  for (std::size_t i = 0; i + kKeptSnapshots < files.size(); ++i) RemoveFile(files[i]);
  SyncFolder(LensFolder(productCode, serialNumber));
}

}  // namespace cbx::lens
