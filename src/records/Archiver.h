// The zip archiver behind history export and import. It understands two command texts:
//   a -tzip -hide -p<password> <archive> <folder>/ *      add everything below <folder>
//   x <archive> -hide -p<password> -aoa -o<folder>         extract with full paths, overwriting
// Tokens are separated by blanks; double quotation marks let a token hold blanks and are
// removed. Archives are Deflate zips protected with traditional PKWARE encryption, so other
// zip tools can read them with the password. Both commands work on every core: entries are
// deflated and enciphered, or extracted, on worker threads that are joined before Run returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cbx::records {

// The password of history archives.
inline constexpr std::string_view kHistoryZipPassword = "HrTavelQsULnx";

// Longest command text the archiver accepts, in bytes.
inline constexpr std::size_t kMaxCommandBytes = 1023;

// Extraction leaves at least this much of the output folder's disk free.
inline constexpr std::uint64_t kExtractFreeSpaceMarginBytes = std::uint64_t{64} << 20;
// However big the disk, no archive unpacks to more than this: a history is far smaller.
inline constexpr std::uint64_t kMaxExtractBytes = std::uint64_t{8} << 30;

// Bytes free for new files on the file system holding `folder`; nothing when it cannot be told.
using FreeSpaceProbe = std::optional<std::uint64_t> (*)(const std::string& folder);
std::optional<std::uint64_t> FreeSpaceOf(const std::string& folder);

class Archiver {
 public:
  struct Result {
    int code = 0;  // 0: the command succeeded; anything else: it failed
    std::string message;
  };

  Archiver() = default;
  // Extraction asks `freeSpace` how much room the output folder has (a test can pretend a
  // small disk).
  explicit Archiver(FreeSpaceProbe freeSpace) : freeSpace_(freeSpace) {}

  // Runs one command text. Extraction puts nothing into the output folder unless every entry
  // is acceptable and the whole archive reads back intact: absolute names, ".." components,
  // entries other than files and folders, names too long for the output folder's file system
  // and archives that would not fit on its disk fail the whole command before anything is
  // written; so does any failed write to the disk. Names are UTF-8 on both sides: export
  // flags non-ASCII names as UTF-8, import reads unflagged names that are not UTF-8 as DOS
  // code page 437.
  Result Run(const std::string& commandText);

 private:
  FreeSpaceProbe freeSpace_ = FreeSpaceOf;
};

// The export command for an archive and the "LensDatabase" folder, both quoted so blanks work.
// Empty when a path holds a double quotation mark (it cannot be quoted).
std::string ExportCommand(const std::string& archivePath, const std::string& lensDatabaseFolder);

// The import command extracting the archive into the "LensDatabase" folder; empty under the
// same condition.
std::string ImportCommand(const std::string& tmpArchivePath, const std::string& lensDatabaseFolder);

}  // namespace cbx::records
