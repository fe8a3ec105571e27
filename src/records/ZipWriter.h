// The writing half of the archiver: a Deflate zip, protected with traditional PKWARE
// encryption when a password is given. Entries are compressed on a pool of worker threads and
// written in the order they are listed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/Archiver.h"

namespace cbx::records {

// Writes the listed files and folders below `base` (relative names with "/" separators) to a
// new archive at archivePath, leaving the archive itself out when it lies below base. On any
// failure (an unreadable file, a failed write) the archive is removed and the first failure
// is the result; a finished archive is on the disk.
Archiver::Result WriteZip(const std::string& archivePath, const std::filesystem::path& base,
                          const std::vector<std::string>& names, const std::optional<std::string>& password);

}  // namespace cbx::records
