/*
 * Serves picture bytes straight out of an open lens history file. The constructor opens it
 * read-only and the destructor closes it. Read fetches one stored span, and WriteOut hands those
 * bytes to WritePictureFile for the target path, reporting failures by picture slot.
 */
#include "records/HistoryPictureFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/Log.h"
#include "records/HistoryFileParts.h"

namespace cbx::records {

namespace {

// What a load reports for a picture of this slot that it cannot write back.
int LoadErrorOf(update::PictureSlot slot) {
  // kSlotProduct, and any value not listed, falls through to the lens image error.
  switch (slot) {
    case update::kSlotFc: return kErrLoadFcImage;
    case update::kSlotFl: return kErrLoadFlImage;
    case update::kSlotProduct: break;
  }
  return kErrLoadLensImage;
}

}  // namespace

HistoryPictureFile::HistoryPictureFile(const std::string& path, HistoryLocations where)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), where_(std::move(where)) {}

HistoryPictureFile::~HistoryPictureFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> HistoryPictureFile::Read(const update::StoredPictureSpan& span) const {
  if (fd_ < 0 || span.size < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(span.size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pread leaves the descriptor's offset alone, so reads of different spans never disturb each
    // other.
    const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(span.offset + done));
    if (got < 0 && errno == EINTR) continue;
    // A result of zero means the file ended inside the span, so no partial picture is returned.
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

bool HistoryPictureFile::WriteOut(const update::StoredPictureSpan& span, const std::string& path,
                                  update::PictureSlot slot) const {
  const std::optional<std::string> bytes = Read(span);
  // A failed read is reported twice: here as a size mismatch, then below with the slot's load
  // error.
  if (!bytes) ReportError(kFnLoadImage, kErrSizeDiffers, 0, path);
  if (bytes && WritePictureFile(*bytes, path, where_)) return true;
  ReportError(kFnLoadLens, LoadErrorOf(slot), 0, path);
  return false;
}

}  // namespace cbx::records
