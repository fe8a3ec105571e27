// Where a loaded record's pictures still lie: in the history file it was loaded from. A start
// of a shop's history would otherwise write thousands of picture files nobody looks at, so
// each is written to its path below the LensDatabase folder when something first needs it
// (a screen shows the record, an update check or an export), once per run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace cbx::update {

class CLensUpdateInfoData;

// The three pictures of a record, in the order they follow it in the history file.
enum PictureSlot : std::size_t { kSlotProduct = 0, kSlotFc = 1, kSlotFl = 2 };
inline constexpr std::size_t kPictureSlots = 3;

// A picture's bytes inside the history file; a size of 0 means there is none there.
struct StoredPictureSpan {
  std::uint64_t offset = 0;
  std::int32_t size = 0;
};

// The history file the pictures were loaded from, kept open for the run (a save that
// replaces the file leaves the loaded bytes readable through it).
class StoredPictureFile {
 public:
  virtual ~StoredPictureFile() = default;
  // The bytes, or nothing when the file no longer holds them.
  virtual std::optional<std::string> Read(const StoredPictureSpan& span) const = 0;
  // Writes the bytes to `path`; false when that failed (reported as a load of the history
  // reports a picture it cannot write back).
  virtual bool WriteOut(const StoredPictureSpan& span, const std::string& path, PictureSlot slot) const = 0;
};

struct StoredPictures {
  std::shared_ptr<const StoredPictureFile> file;
  std::array<StoredPictureSpan, kPictureSlots> spans{};

  bool Holds(PictureSlot slot) const { return file != nullptr && spans[slot].size > 0; }
  // Where the bytes lie is no part of a record's content: records compare by what they say.
  bool operator==(const StoredPictures&) const { return true; }
};

// The picture path of a slot in a record.
const std::string& PicturePath(const CLensUpdateInfoData& record, PictureSlot slot);

// Writes every picture of `record` still held only by its history file to its path, unless
// this run wrote that path already (from the history file or by a download). False when one
// could not be written.
bool WriteStoredPictures(const CLensUpdateInfoData& record);

// What this run wrote below the LensDatabase folder: a newer download is never overwritten by
// the bytes of the history file. A history load starts the list afresh.
void NotePictureFileWritten(const std::string& path);
bool PictureFileWritten(const std::string& path);
void ForgetWrittenPictureFiles();

}  // namespace cbx::update
