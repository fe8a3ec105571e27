// Reads a history file entry by entry, by the one set of rules every reader of the file
// follows: the loaders of the lens and the dock history, and the support tool that looks
// into a file. So the tool shows exactly what the program reads, and both say where and
// why reading stopped when it stopped before the clean end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/FileHandle.h"
#include "update/LensUpdateInfo.h"

namespace cbx::records {

enum class StopCause {
  kOversize,        // a size field larger than a record
  kUndersize,       // a size field smaller than its own size word
  kRecordCut,       // the file ends inside a record
  kPathWithoutEnd,  // a focusFlImagePath of a whole field, without its ending NUL
  kPictureCut,      // a picture size below zero or beyond the end of the file
  kPictureNotTaken  // the reader's caller could not use a picture (it was not written back)
};

// Where and why reading stopped before the clean end of a file.
struct HistoryStop {
  StopCause cause = StopCause::kRecordCut;
  std::size_t entry = 0;     // 1-based number of the entry that could not be read
  std::uint64_t offset = 0;  // byte offset of the part of it that could not be read
  std::string reason;        // e.g. "size field 70000 exceeds the record length"

  // "entry 2: size field 70000 exceeds the record length"
  std::string Text() const;
};

enum class PictureKind { kProduct, kFc, kFl };

// One picture stored after a lens record.
struct PictureBlock {
  PictureKind kind = PictureKind::kProduct;
  std::int32_t size = 0;        // as the record says
  bool failureIgnored = false;  // the FC picture of an ml-mount lens: reading goes on after it
};

// A lens record as stored (paths not moved), with the pictures that follow it in file order:
// the product picture, then for category 0 the FC and the FL picture.
struct LensEntry {
  update::CLensUpdateInfoData record;
  std::uint64_t offset = 0;  // of its size word
  std::vector<PictureBlock> pictures;
};

class HistoryReader {
 public:
  enum class PictureResult { kRead, kCut, kNotTaken };
  // Gets the file at the first byte of a picture and its byte count; must read them all.
  using TakePicture = std::function<bool(std::FILE*, std::size_t)>;

  // Opens `path` for records of `recordLength` bytes (kLensRecordSize or kDockRecordSize).
  HistoryReader(const std::string& path, std::size_t recordLength);

  // False when the path is no regular file or cannot be opened.
  bool IsOpen() const { return file_ != nullptr; }

  // The next record, zero-filled to the full length (a shorter record of an earlier layout
  // leaves the rest zero). Zero size words between records are skipped. False at the clean
  // end of the file and where reading stops; nothing past a record is ever read.
  bool NextRecord();
  std::span<const std::uint8_t> Image() const { return image_; }

  // Lens files: the next record with its pictures, each of which must then be read with
  // ReadPicture before the next entry. Nothing at the end and where reading stops.
  std::optional<LensEntry> NextLensEntry();

  // Reads the next picture of the entry: `take` reads its bytes, no `take` skips them. A size
  // below zero or beyond the end of the file (kCut, nothing read) or a `take` that fails
  // (kNotTaken, the bytes passed) stops the reading, unless the picture's failure is ignored:
  // then the next picture follows from where this one left the file.
  PictureResult ReadPicture(const PictureBlock& picture, const TakePicture& take = {});

  // Where and why reading stopped; nothing while it goes on and after the clean end.
  const std::optional<HistoryStop>& Stop() const { return stop_; }

 private:
  bool ReadRecordAfter(std::uint64_t at, std::span<const std::uint8_t> sizeWord);
  bool EndAt(std::uint64_t at, std::span<const std::uint8_t> partialWord);
  bool StopAt(StopCause cause, std::size_t entry, std::uint64_t offset, std::string reason);
  PictureResult PictureFailed(const PictureBlock& picture, PictureResult result, std::uint64_t at,
                              std::string reason);
  std::uint64_t BytesLeft() const { return size_ > position_ ? size_ - position_ : 0; }

  FileHandle file_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  std::vector<std::uint8_t> image_;
  std::size_t entries_ = 0;  // records read so far
  std::uint64_t recordOffset_ = 0;  // of the last record's size word
  std::optional<HistoryStop> stop_;
};

}  // namespace cbx::records
