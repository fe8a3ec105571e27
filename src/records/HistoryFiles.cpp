#include "records/HistoryFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>

#include "app/DurableFile.h"
#include "app/EnsureFolder.h"
#include "app/FileBytes.h"
#include "app/Folders.h"
#include "app/Log.h"
#include "dock/IdentificationRules.h"
#include "records/HistoryFileParts.h"
#include "records/TransferJournal.h"
#include "update/Download.h"

namespace cbx::records {

namespace {

namespace fs = std::filesystem;

using update::CLensUpdateInfoData;

constexpr std::size_t kMaxPathUnits = 260;
constexpr std::string_view kDataPartBackslash = "ORVANE\\ORVANE Calibrix";
constexpr std::string_view kDataPartSlash = "ORVANE/ORVANE Calibrix";

std::function<bool(std::size_t)>& WriteHook() {
  static std::function<bool(std::size_t)> hook;
  return hook;
}

void Report(int functionNumber, int errorNumber, const std::string& detail) {
  ReportError(functionNumber, errorNumber, 0, detail);
}


// Out-of-range categories are stored as 0, so the pictures that follow must be those of 0.
int StoredCategory(int category) { return category >= 0 && category <= 3 ? category : 0; }

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string CacheName(const std::string& tempFolder, std::string_view prefix) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char name[64];
  std::snprintf(name, sizeof name, "%.*s_%04d%02d%02d_%02d%02d%02d%03d.dat", static_cast<int>(prefix.size()),
                prefix.data(), utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                utc.tm_sec, static_cast<int>(millis));
  return JoinPath(tempFolder, name);
}

bool WriteAll(std::FILE* file, const std::string& bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

template <std::size_t N>
std::string_view AsBytes(const std::array<std::uint8_t, N>& image) {
  return {reinterpret_cast<const char*>(image.data()), image.size()};
}

// The content of a picture file for the history file; nothing, with the error number to
// report, when it cannot be read or is larger than any picture the program downloads (a huge
// one would be read back by every later load).
std::optional<std::string> ReadPicture(const std::string& path, int& errorNumber) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  errorNumber = kErrOutOfRange;
  if (!ec && size > update::kPictureMaxBytes) return std::nullopt;
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (bytes && bytes->size() > update::kPictureMaxBytes) return std::nullopt;
  errorNumber = kErrOpenFile;
  return bytes;
}

// A picture still held by the history file it was loaded from is copied from there; others
// are read from their files.
std::optional<std::string> PictureBytes(const CLensUpdateInfoData& record, update::PictureSlot slot, int& errorNumber) {
  const update::StoredPictures& stored = record.storedPictures;
  if (!stored.Holds(slot)) return ReadPicture(update::PicturePath(record, slot), errorNumber);
  errorNumber = kErrOpenFile;
  return stored.file->Read(stored.spans[slot]);
}

std::set<std::string>& ProtectedFiles() {
  static std::set<std::string> files;
  return files;
}

std::mutex& ProtectedFilesMutex() {
  static std::mutex mutex;
  return mutex;
}

using EntryWriter = std::function<bool(DurableFile&, const std::string&)>;

// Where a save writes a history file's new content before it takes the file's place.
std::string NewContentPath(const std::string& historyPath) { return historyPath + ".new"; }

// Writes the complete new content of a history file as "<file>.new", on the disk, and leaves
// the file itself alone. Through the time-stamped cache when a file is being replaced,
// directly when there is none yet.
bool PrepareHistoryFile(const HistoryLocations& where, const char* fileName, bool report,
                        const EntryWriter& writeEntries) {
  const auto say = [report](int errorNumber, const std::string& detail) {
    if (report) Report(kFnSaveLens, errorNumber, detail);
    return false;
  };
  if (!EnsureFolder(where.dataFolder)) return say(kErrCreateFolder, where.dataFolder);
  const std::string historyPath = JoinPath(where.dataFolder, fileName);
  if (!EnsureFolder(where.tempFolder)) return say(kErrCreateFolder, where.tempFolder);

  const bool replacing = Exists(historyPath);
  const std::string cache = replacing ? HistoryCacheFileName(where.tempFolder) : std::string();
  DurableFile out(replacing ? cache : historyPath, cache);
  if (out.Failed()) return say(kErrOpenFile, out.ScratchPath());
  if (!writeEntries(out, out.ScratchPath())) return false;
  if (!out.Finish()) return say(kErrWriteFile, out.ScratchPath());
  if (!replacing) return true;

  // The cache is complete and on the disk: on one file system it becomes the new content by a
  // rename instead of a second copy of a history that may be hundreds of megabytes.
  const bool copied = RenameDurably(cache, NewContentPath(historyPath)) || CopyFileDurably(cache, historyPath, false);
  if (!copied) say(kErrOverwrite, historyPath);
  if (!RemoveFile(cache)) say(kErrDeleteTemp, cache);
  return copied;
}

// Puts a prepared "<file>.new" in place of the history file.
bool PlaceHistoryFile(const HistoryLocations& where, const char* fileName, bool report) {
  const std::string historyPath = JoinPath(where.dataFolder, fileName);
  if (RenameDurably(NewContentPath(historyPath), historyPath)) return true;
  if (report) Report(kFnSaveLens, kErrOverwrite, historyPath);
  RemoveFile(NewContentPath(historyPath));
  return false;
}

// What a damaged load could not keep aside stays on disk as it is.
bool SaveAllowed(const HistoryLocations& where, const char* fileName, bool report) {
  const std::string historyPath = JoinPath(where.dataFolder, fileName);
  if (!IsHistoryFileProtected(historyPath)) return true;
  if (report) Report(kFnSaveLens, kErrOverwrite, historyPath);
  return false;
}

bool SaveHistoryFile(const HistoryLocations& where, const char* fileName, bool report, const EntryWriter& writeEntries) {
  return SaveAllowed(where, fileName, report) && PrepareHistoryFile(where, fileName, report, writeEntries) &&
         PlaceHistoryFile(where, fileName, report);
}

// Ends a complete entry and lets a test fail or interrupt the save there; while a test
// watches, the entry is on disk by then.
bool EntryDone(DurableFile& out, std::size_t entries) {
  const auto& hook = WriteHook();
  if (!hook) return !out.Failed();
  return out.Flush() && hook(entries);
}

struct PictureToSave {
  const std::string* path = nullptr;
  int saveError = 0;         // (6, n) when it cannot be read or appended
  bool reportMissing = true;  // false where a missing picture is expected
  std::string bytes;
};

bool WriteLensEntries(DurableFile& out, const std::string& target, const update::LensHistory& history) {
  std::size_t entries = 0;
  for (const CLensUpdateInfoData& record : history.Records()) {
    const bool lens = StoredCategory(record.deviceCategory) == 0;
    const bool mlMount = dock::IsMlMount(record.mountCode);
    CLensUpdateInfoData stored = record;
    std::array<PictureToSave, 3> pictures{{
        {&record.lensImagePath, kErrSaveLensImage, true, {}},
        {&record.focusFcImagePath, kErrSaveFcImage, true, {}},
        {&record.focusFlImagePath, kErrSaveFlImage, !mlMount, {}},
    }};
    const bool appended[3] = {true, lens && !mlMount, lens};
    int* sizes[3] = {&stored.lensImageSize, &stored.focusFcImageSize, &stored.focusFlImageSize};

    // Sizes are settled before the record is written, so each equals the bytes that follow.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      *sizes[i] = 0;
      if (!appended[i] || pictures[i].path->empty()) continue;
      int readError = 0;
      std::optional<std::string> bytes = PictureBytes(record, static_cast<update::PictureSlot>(i), readError);
      if (!bytes) {
        Report(kFnSaveImage, readError, *pictures[i].path);
        if (pictures[i].reportMissing) Report(kFnSaveLens, pictures[i].saveError, *pictures[i].path);
        continue;
      }
      pictures[i].bytes = std::move(*bytes);
      *sizes[i] = static_cast<int>(pictures[i].bytes.size());
    }

    if (!out.Write(AsBytes(PackLensRecord(stored)))) {
      Report(kFnSaveLens, kErrWriteFile, target);
      return false;
    }
    for (const PictureToSave& picture : pictures) {
      if (out.Write(picture.bytes)) continue;
      Report(kFnSaveImage, kErrWriteFile, *picture.path);
      Report(kFnSaveLens, picture.saveError, *picture.path);
      return false;
    }
    if (!EntryDone(out, ++entries)) {
      Report(kFnSaveLens, kErrWriteFile, target);
      return false;
    }
  }
  return true;
}

EntryWriter LensEntries(const update::LensHistory& history) {
  return [&history](DurableFile& out, const std::string& target) { return WriteLensEntries(out, target, history); };
}

EntryWriter DockEntries(const update::DockHistory& history) {
  return [&history](DurableFile& out, const std::string&) {
    std::size_t entries = 0;
    for (const update::DockInfoRecord& record : history.Records()) {
      if (!out.Write(AsBytes(PackDockRecord(record))) || !EntryDone(out, ++entries)) return false;
    }
    return true;
  };
}

std::string LocalAppDataOf(std::string dataFolder) {
  const std::string suffix = std::string("/") + std::string(kDataPartSlash);
  if (!dataFolder.ends_with(suffix)) return {};
  dataFolder.resize(dataFolder.size() - suffix.size());
  return dataFolder.empty() ? std::string("/") : dataFolder;
}

}  // namespace

HistoryLocations HistoryLocations::Current() {
  HistoryLocations where;
  where.dataFolder = GetFolder(kFolderData);
  where.tempFolder = GetFolder(kFolderTemp);
  where.lensDatabase = GetFolder(kFolderLensDatabase);
  where.localAppData = LocalAppDataOf(where.dataFolder);
  return where;
}

std::string RebaseDataPath(const std::string& storedPath, const std::string& localAppDataFolder) {
  if (Utf16Length(storedPath) >= kMaxPathUnits) return {};
  if (localAppDataFolder.empty()) return storedPath;
  std::size_t found = std::string::npos;
  for (const std::string_view part : {kDataPartBackslash, kDataPartSlash}) {
    const std::size_t at = storedPath.rfind(part);
    if (at != std::string::npos && at >= 1 && (found == std::string::npos || at > found)) found = at;
  }
  if (found == std::string::npos) return storedPath;
  std::string tail = storedPath.substr(found);
  std::replace(tail.begin(), tail.end(), '\\', kPathSeparator);
  return JoinPath(localAppDataFolder, tail);
}

std::string RebaseDataPath(const std::string& storedPath) {
  return RebaseDataPath(storedPath, HistoryLocations::Current().localAppData);
}

std::string HistoryCacheFileName(const std::string& tempFolder) { return CacheName(tempFolder, "CBXCahce"); }

std::string ImageCacheFileName(const std::string& tempFolder) {
  return CacheName(tempFolder, "CBXImageCahce");
}

bool SaveImageFile(std::FILE* historyFile, const std::string& picturePath) {
  int readError = 0;
  const std::optional<std::string> bytes = ReadPicture(picturePath, readError);
  if (!bytes) {
    Report(kFnSaveImage, readError, picturePath);
    return false;
  }
  if (!WriteAll(historyFile, *bytes)) {
    Report(kFnSaveImage, kErrWriteFile, picturePath);
    return false;
  }
  return true;
}

bool SaveLensUpdateInfoData(const update::LensHistory& history, const HistoryLocations& where) {
  return SaveHistoryFile(where, kLensHistoryFileName, true, LensEntries(history));
}

bool SaveDockHistory(const update::DockHistory& history, const HistoryLocations& where) {
  return SaveHistoryFile(where, kDockHistoryFileName, false, DockEntries(history));
}

bool SaveHistories(const update::LensHistory& lenses, const update::DockHistory& docks, const HistoryLocations& where) {
  // Both files are prepared before either is replaced, and a record says so, so a crash
  // between the two renames is finished by the next start: never a new dock history beside
  // an old lens history.
  const bool saveDock = SaveAllowed(where, kDockHistoryFileName, false);
  const bool saveLens = SaveAllowed(where, kLensHistoryFileName, true);
  if (saveDock && !PrepareHistoryFile(where, kDockHistoryFileName, false, DockEntries(docks))) return false;
  if (saveLens && !PrepareHistoryFile(where, kLensHistoryFileName, true, LensEntries(lenses))) {
    if (saveDock) RemoveFile(NewContentPath(JoinPath(where.dataFolder, kDockHistoryFileName)));
    return false;
  }
  TransferJournal journal;
  journal.operation = TransferJournal::Operation::kSave;
  journal.phase = TransferJournal::Phase::kPlaced;
  if (!WriteTransferJournal(where, journal)) {
    for (const char* name : {kDockHistoryFileName, kLensHistoryFileName}) {
      RemoveFile(NewContentPath(JoinPath(where.dataFolder, name)));
    }
    if (saveLens) Report(kFnSaveLens, kErrWriteFile, JoinPath(where.dataFolder, kLensHistoryFileName));
    return false;
  }
  bool placed = !saveDock || PlaceHistoryFile(where, kDockHistoryFileName, false);
  placed = (!saveLens || PlaceHistoryFile(where, kLensHistoryFileName, true)) && placed;
  RemoveTransferJournal(where);
  return placed && saveDock && saveLens;
}

void ProtectHistoryFile(const std::string& path, bool isProtected) {
  std::lock_guard lock(ProtectedFilesMutex());
  if (isProtected) {
    ProtectedFiles().insert(path);
  } else {
    ProtectedFiles().erase(path);
  }
}

bool IsHistoryFileProtected(const std::string& path) {
  std::lock_guard lock(ProtectedFilesMutex());
  return ProtectedFiles().contains(path);
}

void SetHistoryWriteHookForTesting(std::function<bool(std::size_t entriesWritten)> hook) {
  WriteHook() = std::move(hook);
}

}  // namespace cbx::records
