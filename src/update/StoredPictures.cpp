/*
 * Writes a record's pictures out of the history file it was loaded from and keeps one process-wide
 * set of paths written in this run, guarded by one mutex. WriteStoredPictures skips a path already
 * in the set, whether a history write or a noted download put it there, so nothing is written
 * twice until ForgetWrittenPictureFiles clears the set.
 */
#include "update/StoredPictures.h"

#include <filesystem>
#include <mutex>
#include <set>

#include "update/LensUpdateInfo.h"

namespace cbx::update {

namespace {

struct WrittenFiles {
  std::mutex mutex;
  std::set<std::string> paths;
};

WrittenFiles& Written() {
  static WrittenFiles written;
  return written;
}

// Keys are the lexically normal form, so "a/./b" and "a/b" are one entry; links are not resolved.
std::string KeyOf(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

}  // namespace

const std::string& PicturePath(const CLensUpdateInfoData& record, PictureSlot slot) {
  switch (slot) {
    case kSlotFc: return record.focusFcImagePath;
    case kSlotFl: return record.focusFlImagePath;
    // kSlotProduct, and any value outside the three named slots, gives the product picture path.
    case kSlotProduct: break;
  }
  return record.lensImagePath;
}

bool WriteStoredPictures(const CLensUpdateInfoData& record) {
  const StoredPictures& stored = record.storedPictures;
  bool written = true;
  for (std::size_t i = 0; i < kPictureSlots; ++i) {
    const auto slot = static_cast<PictureSlot>(i);
    const std::string& path = PicturePath(record, slot);
    if (!stored.Holds(slot) || path.empty()) continue;
    // Held while writing, so two threads showing one record write it once.
    WrittenFiles& files = Written();
    std::lock_guard lock(files.mutex);
    if (files.paths.contains(KeyOf(path))) continue;
    // A failed write keeps the path out of the set, so a later call tries it again, and the loop
    // goes on with the other slots.
    if (!stored.file->WriteOut(stored.spans[slot], path, slot)) {
      written = false;
      continue;
    }
    files.paths.insert(KeyOf(path));
  }
  return written;
}

void NotePictureFileWritten(const std::string& path) {
  std::lock_guard lock(Written().mutex);
  Written().paths.insert(KeyOf(path));
}

bool PictureFileWritten(const std::string& path) {
  std::lock_guard lock(Written().mutex);
  return Written().paths.contains(KeyOf(path));
}

void ForgetWrittenPictureFiles() {
  std::lock_guard lock(Written().mutex);
  Written().paths.clear();
}

}  // namespace cbx::update
