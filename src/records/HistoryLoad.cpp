// The load side of the history files: the lens and the dock history brought into a run, where
// each stored picture lies noted for when it is first needed, and a file that did not load
// completely kept as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/DurableFile.h"
#include "app/EnsureFolder.h"
#include "app/FileFaults.h"
#include "app/FileHandle.h"
#include "app/Folders.h"
#include "app/Log.h"
#include "records/FolderOps.h"
#include "records/HistoryFileParts.h"
#include "records/HistoryFiles.h"
#include "records/HistoryPictureFile.h"
#include "records/HistoryReader.h"
#include "update/Download.h"

namespace cbx::records {

namespace {

namespace fs = std::filesystem;

using update::CLensUpdateInfoData;

void Report(int functionNumber, int errorNumber, const std::string& detail) {
  ReportError(functionNumber, errorNumber, 0, detail);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A picture may only be written inside the LensDatabase folder.
bool IsInsideFolder(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty() || path.front() != '/') return false;
  const fs::path target(path);
  for (const auto& part : target) {
    if (part == "..") return false;
  }
  const fs::path base = fs::path(folder).lexically_normal();
  const fs::path normal = target.lexically_normal();
  auto b = base.begin();
  auto t = normal.begin();
  for (; b != base.end(); ++b, ++t) {
    if (b->empty()) continue;  // the trailing separator of a folder path
    if (t == normal.end() || *t != *b) return false;
  }
  return t != normal.end() && !t->empty();
}

// A stored picture and where it goes on loading.
struct PictureToLoad {
  PictureBlock block;
  std::string path;       // empty: the bytes are passed over
  std::string shownPath;  // the path named in reports
  int loadError = 0;
};

struct PictureSlot {
  std::string CLensUpdateInfoData::*path;
  int CLensUpdateInfoData::*size;
  int loadError;
};

PictureSlot SlotOf(PictureKind kind) {
  switch (kind) {
    case PictureKind::kFc:
      return {&CLensUpdateInfoData::focusFcImagePath, &CLensUpdateInfoData::focusFcImageSize, kErrLoadFcImage};
    case PictureKind::kFl:
      return {&CLensUpdateInfoData::focusFlImagePath, &CLensUpdateInfoData::focusFlImageSize, kErrLoadFlImage};
    default:
      return {&CLensUpdateInfoData::lensImagePath, &CLensUpdateInfoData::lensImageSize, kErrLoadLensImage};
  }
}

// Rebases the picture paths of a stored record and keeps only those inside the LensDatabase
// folder and no larger than any picture the update check downloads (an oversized one stored
// by an older copy is passed over, so it is not written back on every load); returns the
// record's pictures with where each goes.
std::vector<PictureToLoad> SettlePicturePaths(CLensUpdateInfoData& record, const std::vector<PictureBlock>& blocks,
                                              const HistoryLocations& where) {
  record.lensImagePath = RebaseDataPath(record.lensImagePath, where.localAppData);
  if (record.deviceCategory != 0) {
    record.focusFcImagePath.clear();
    record.focusFlImagePath.clear();
  }
  record.focusFcImagePath = RebaseDataPath(record.focusFcImagePath, where.localAppData);
  record.focusFlImagePath = RebaseDataPath(record.focusFlImagePath, where.localAppData);

  std::vector<PictureToLoad> pictures;
  for (const PictureBlock& block : blocks) {
    const PictureSlot slot = SlotOf(block.kind);
    std::string& path = record.*slot.path;
    PictureToLoad picture{block, path, path, slot.loadError};
    const bool oversized = static_cast<std::uint64_t>(std::max(block.size, 0)) > update::kPictureMaxBytes;
    if (oversized || !IsInsideFolder(path, where.lensDatabase)) {
      // Its bytes are passed over and the path forgotten, so no later save reads that file.
      if (!path.empty()) Report(kFnLoadLens, kErrOutOfRange, path);
      picture.path.clear();
      path.clear();
      record.*slot.size = 0;
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

update::PictureSlot SlotIndexOf(PictureKind kind) {
  switch (kind) {
    case PictureKind::kFc: return update::kSlotFc;
    case PictureKind::kFl: return update::kSlotFl;
    case PictureKind::kProduct: break;
  }
  return update::kSlotProduct;
}

// Notes where the entry's pictures lie in the file without reading them; false where the
// load stops.
bool LocatePictures(HistoryReader& reader, const std::vector<PictureToLoad>& pictures,
                    const std::shared_ptr<const update::StoredPictureFile>& file, CLensUpdateInfoData& record) {
  for (const PictureToLoad& picture : pictures) {
    update::StoredPictureSpan span;
    const auto locate = [&span](std::FILE* historyFile, std::size_t size) {
      const off_t at = ftello(historyFile);
      span = {static_cast<std::uint64_t>(std::max<off_t>(at, 0)), static_cast<std::int32_t>(size)};
      return at >= 0;
    };
    const HistoryReader::PictureResult result =
        picture.path.empty() ? reader.ReadPicture(picture.block) : reader.ReadPicture(picture.block, locate);
    if (result == HistoryReader::PictureResult::kRead) {
      if (span.size > 0) {
        record.storedPictures.file = file;
        record.storedPictures.spans[SlotIndexOf(picture.block.kind)] = span;
      }
      continue;
    }
    if (result == HistoryReader::PictureResult::kCut) Report(kFnLoadImage, kErrSizeDiffers, picture.shownPath);
    if (picture.block.failureIgnored) continue;
    Report(kFnLoadLens, picture.loadError, picture.shownPath);
    return false;
  }
  return true;
}

// "<path>.damaged-YYYYMMDD-HHMMSS" in local time.
std::string DamagedName(const std::string& path) { return path + ".damaged-" + LocalTimeStamp(); }

// A second name for the same bytes: it costs no space, and the save's rename over the history
// file leaves this name with the old bytes. Passes the file-fault seam as a rename does.
bool LinkFile(const std::string& from, const std::string& to) {
  if (const int fault = FileStepAllowed(FileStep::kRename); fault != 0) {
    errno = fault;
    return false;
  }
  return ::link(from.c_str(), to.c_str()) == 0;
}

// Keeps the file as it is under the first free damaged-name beside it, by a hard link where
// the file system allows one and by a durable copy otherwise. Empty when neither works.
std::string KeepBeside(const std::string& path, const std::string& folder) {
  const std::string name = FirstFreeName(DamagedName(path));
  if (!LinkFile(path, name) && !CopyFileDurably(path, name)) return {};
  SyncFolder(folder);
  return name;
}

// Ends a load: a complete one lifts any protection of the file, an incomplete one keeps the
// file as it was and says so once.
HistoryLoadResult FinishLoad(const std::string& path, const std::string& folder, int functionNumber,
                             const std::optional<std::string>& stopped) {
  HistoryLoadResult result{path, true, {}, {}};
  if (!stopped) {
    ProtectHistoryFile(path, false);
    return result;
  }
  result.complete = false;
  result.reason = *stopped;
  result.keptPath = KeepBeside(path, folder);
  if (result.keptPath.empty()) {
    // The file itself stays as it is: no save of this run replaces it.
    Report(functionNumber, kErrWriteFile, DamagedName(path));
    ProtectHistoryFile(path, true);
  }
  Report(functionNumber, kErrDamagedKept, result.keptPath.empty() ? path : result.keptPath);
  return result;
}

std::optional<std::string> StopText(const HistoryReader& reader) {
  if (!reader.Stop()) return std::nullopt;
  return reader.Stop()->Text();
}

constexpr const char* kCannotOpen = "the file cannot be opened";

}  // namespace

bool WritePictureFile(const std::string& bytes, const std::string& picturePath, const HistoryLocations& where) {
  if (bytes.empty()) return true;
  const std::string folder = FolderOf(picturePath);
  if (!EnsureFolder(folder)) {
    Report(kFnLoadImage, kErrCreateFolder, folder);
    return false;
  }
  if (!EnsureFolder(where.tempFolder)) {
    Report(kFnLoadImage, kErrCreateFolder, where.tempFolder);
    return false;
  }
  const bool replacing = Exists(picturePath);
  const std::string target = replacing ? ImageCacheFileName(where.tempFolder) : picturePath;
  FileHandle out = OpenFile(target, "wb");
  if (!out) {
    Report(kFnLoadImage, kErrOpenFile, target);
    return false;
  }
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size() && std::fflush(out.get()) == 0;
  if (!CloseWrittenFile(out) || !written) {
    Report(kFnLoadImage, kErrWriteFile, target);
    std::remove(target.c_str());
    return false;
  }
  if (replacing && std::rename(target.c_str(), picturePath.c_str()) != 0) {
    // Another file system: copy, then remove the cache.
    if (!CopyFileDurably(target, picturePath)) Report(kFnLoadImage, kErrOverwrite, picturePath);
    if (std::remove(target.c_str()) != 0) Report(kFnLoadImage, kErrDeleteTemp, target);
  }
  return true;
}

HistoryLoadResult LoadLensUpdateInfoData(update::LensHistory& history, const HistoryLocations& where) {
  const std::string path = JoinPath(where.dataFolder, kLensHistoryFileName);
  if (!Exists(path)) return FinishLoad(path, where.dataFolder, kFnLoadLens, std::nullopt);
  HistoryReader reader(path, kLensRecordSize);
  if (!reader.IsOpen()) {
    Report(kFnLoadLens, kErrOpenHistory, path);
    return FinishLoad(path, where.dataFolder, kFnLoadLens, kCannotOpen);
  }
  // What an earlier load or a download wrote may be written again from this file.
  update::ForgetWrittenPictureFiles();
  const auto pictureFile = std::make_shared<const HistoryPictureFile>(path, where);
  std::vector<CLensUpdateInfoData> records;
  while (std::optional<LensEntry> entry = reader.NextLensEntry()) {
    const std::vector<PictureToLoad> pictures = SettlePicturePaths(entry->record, entry->pictures, where);
    const bool whole = LocatePictures(reader, pictures, pictureFile, entry->record);
    records.push_back(std::move(entry->record));
    if (!whole) break;
  }
  history.ReplaceAll(std::move(records));
  if (reader.Stop() && reader.Stop()->cause == StopCause::kOversize) Report(kFnLoadLens, kErrOutOfRange, path);
  return FinishLoad(path, where.dataFolder, kFnLoadLens, StopText(reader));
}

HistoryLoadResult LoadDockHistory(update::DockHistory& history, const HistoryLocations& where) {
  const std::string path = JoinPath(where.dataFolder, kDockHistoryFileName);
  if (!Exists(path)) return FinishLoad(path, where.dataFolder, kFnLoadDock, std::nullopt);
  HistoryReader reader(path, kDockRecordSize);
  if (!reader.IsOpen()) return FinishLoad(path, where.dataFolder, kFnLoadDock, kCannotOpen);
  history.Clear();
  while (reader.NextRecord()) history.Add(UnpackDockRecord(reader.Image()));
  return FinishLoad(path, where.dataFolder, kFnLoadDock, StopText(reader));
}

std::vector<CLensUpdateInfoData> ReadLensHistoryFile(const std::string& path, std::string* error, HistoryStop* stop) {
  std::vector<CLensUpdateInfoData> records;
  if (error != nullptr) error->clear();
  HistoryReader reader(path, kLensRecordSize);
  if (!reader.IsOpen()) {
    if (error != nullptr) *error = "cannot open " + path;
    return records;
  }
  while (std::optional<LensEntry> entry = reader.NextLensEntry()) {
    records.push_back(std::move(entry->record));
    for (const PictureBlock& picture : entry->pictures) {
      if (reader.ReadPicture(picture) != HistoryReader::PictureResult::kRead && !picture.failureIgnored) break;
    }
  }
  if (reader.Stop()) {
    if (error != nullptr) *error = reader.Stop()->Text();
    if (stop != nullptr) *stop = *reader.Stop();
  }
  return records;
}

}  // namespace cbx::records
