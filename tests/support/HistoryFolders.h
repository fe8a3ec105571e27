// The folders of a run below a test's own `share` folder (what XDG_DATA_HOME names): the data
// folder "ORVANE/ORVANE Calibrix" with its Temp and LensDatabase folders.
#pragma once

#include <filesystem>

#include "app/Folders.h"
#include "records/HistoryFiles.h"

namespace cbx::test {

inline records::HistoryLocations HistoryFoldersBelow(const std::filesystem::path& share) {
  records::HistoryLocations where;
  where.localAppData = share.string();
  where.dataFolder = (share / "ORVANE/ORVANE Calibrix").string();
  where.tempFolder = JoinPath(where.dataFolder, "Temp");
  where.lensDatabase = JoinPath(where.dataFolder, "LensDatabase");
  return where;
}

}  // namespace cbx::test
