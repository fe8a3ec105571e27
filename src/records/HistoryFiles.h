// The two history files in the data folder: "LensHistory.dat" (lens records, each followed by
// the device's pictures) and "DockHistory.dat" (dock records). They let the history list show
// a device while it is unplugged and the update server is out of reach.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "records/RecordCodec.h"
#include "update/DockHistory.h"
#include "update/LensHistory.h"
#include "update/LensUpdateInfo.h"

namespace cbx::records {

inline constexpr const char* kLensHistoryFileName = "LensHistory.dat";
inline constexpr const char* kDockHistoryFileName = "DockHistory.dat";

// Where the history files, their caches and the pictures live.
struct HistoryLocations {
  std::string dataFolder;    // holds the two history files
  std::string tempFolder;    // cache files
  std::string lensDatabase;  // the only folder pictures are written to
  std::string localAppData;  // the folder that holds "ORVANE/ORVANE Calibrix"

  static HistoryLocations Current();
};

// Moves a stored absolute path below `localAppDataFolder`: the part from the last
// "ORVANE\ORVANE Calibrix" (or with '/') on is kept, with '/' between all its parts. Paths of
// 260 or more characters give an empty text; paths without that part come back unchanged.
std::string RebaseDataPath(const std::string& storedPath, const std::string& localAppDataFolder);
std::string RebaseDataPath(const std::string& storedPath);

// "<temp>/CBXCahce_YYYYMMDD_hhmmssmmm.dat" and "<temp>/CBXImageCahce_....dat", in UTC. The
// spelling is part of the file set other copies of the program expect.
std::string HistoryCacheFileName(const std::string& tempFolder);
std::string ImageCacheFileName(const std::string& tempFolder);

struct HistoryStop;

// How a history file loaded. One that did not load completely (a damaged or cut entry, a
// picture that could not be written back) is kept as it was beside itself as
// "<file>.damaged-YYYYMMDD-HHMMSS" (local time; "-2", "-3" when taken) until the user deletes
// it, so the save at the end of the run loses nothing. When even that fails, the file is
// protected. Either way it is reported once (ErrNo. 541 or 941) and the run goes on with what
// was readable.
struct HistoryLoadResult {
  std::string path;       // the history file
  bool complete = true;   // read to its clean end, or there was no file
  std::string reason;     // where and why reading stopped: "entry 2: record cut short"
  std::string keptPath;   // the file as it was; empty when it could not be kept (protected)
};

// Replaces the lens history with the file's content. The stored pictures stay in the file
// until something needs them (update::WriteStoredPictures writes them below the LensDatabase
// folder); a save takes them from there too. Without a file the history stays as it is.
HistoryLoadResult LoadLensUpdateInfoData(update::LensHistory& history, const HistoryLocations& where);
// Writes the lens history and its pictures; the old file is replaced only by a complete one
// that is on the disk. False when the file was left as it was.
bool SaveLensUpdateInfoData(const update::LensHistory& history, const HistoryLocations& where);

// Saves the dock history, then the lens history, as one: both new files are complete on the
// disk before either replaces its old file. False when either was left as it was.
bool SaveHistories(const update::LensHistory& lenses, const update::DockHistory& docks, const HistoryLocations& where);

// Writes a picture of the history to `picturePath` (an existing picture is replaced through
// an image cache file). No bytes write nothing.
bool WritePictureFile(const std::string& bytes, const std::string& picturePath, const HistoryLocations& where);
// Appends the whole picture file to `historyFile`.
bool SaveImageFile(std::FILE* historyFile, const std::string& picturePath);

// Same as the lens history; only a file that did not load completely is reported.
HistoryLoadResult LoadDockHistory(update::DockHistory& history, const HistoryLocations& where);
bool SaveDockHistory(const update::DockHistory& history, const HistoryLocations& where);

// The records of a lens history file as stored (paths not moved, pictures skipped), for
// looking into a file without touching anything. Lists the entries a load keeps and stops
// where a load stops; `error` then says why ("entry 2: record cut short") and `stop` also
// where, and the records before that point are returned.
std::vector<update::CLensUpdateInfoData> ReadLensHistoryFile(const std::string& path,
                                                             std::string* error = nullptr,
                                                             HistoryStop* stop = nullptr);

// A history file that did not load completely and could not be kept beside is protected:
// saves of this run leave it alone, so the entries after the damage stay on disk. A complete
// load (or an import that replaced the file) lifts the protection.
void ProtectHistoryFile(const std::string& path, bool isProtected);
bool IsHistoryFileProtected(const std::string& path);

// Testing seam: called after each complete entry has been written and flushed to the new
// file of a save, with the number of entries so far. Returning false fails the save as a
// full disk would. An empty function removes the hook.
void SetHistoryWriteHookForTesting(std::function<bool(std::size_t entriesWritten)> hook);

}  // namespace cbx::records
