// The lens history file a run loaded, kept open so its pictures are read from where they lie
// when first needed instead of all being written out at the start.
#pragma once

#include <optional>
#include <string>

#include "records/HistoryFiles.h"
#include "update/StoredPictures.h"

namespace cbx::records {

class HistoryPictureFile : public update::StoredPictureFile {
 public:
  // Nothing opened (IsOpen false) when the file cannot be read.
  HistoryPictureFile(const std::string& path, HistoryLocations where);
  ~HistoryPictureFile() override;
  HistoryPictureFile(const HistoryPictureFile&) = delete;
  HistoryPictureFile& operator=(const HistoryPictureFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  std::optional<std::string> Read(const update::StoredPictureSpan& span) const override;
  bool WriteOut(const update::StoredPictureSpan& span, const std::string& path,
                update::PictureSlot slot) const override;

 private:
  int fd_ = -1;
  HistoryLocations where_;
};

}  // namespace cbx::records
