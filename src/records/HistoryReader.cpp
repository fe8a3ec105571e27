/*
 * Walks a history file in order with one shared read position. NextRecord skips zero size words
 * and checks each size word against the record length and the bytes left (known from fstat at
 * open) before reading. NextLensEntry unpacks a lens record and lists its pictures, and
 * ReadPicture consumes them one by one so position_ reaches the next size word. The first failure
 * is kept in stop_, and after that no call reads again.
 */
#include "dock/IdentificationRules.h"
#include "records/HistoryReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "records/HistoryFileParts.h"
#include "records/RecordCodec.h"

namespace cbx::records {

namespace {

constexpr std::size_t kSizeWordBytes = 4;


// The product picture always comes first. FC and FL follow only for category 0, and only the FC
// picture of an ml-mount lens may fail without stopping.
std::vector<PictureBlock> PicturesOf(const update::CLensUpdateInfoData& record) {
  std::vector<PictureBlock> pictures{{PictureKind::kProduct, record.lensImageSize, false}};
  if (record.deviceCategory == 0) {
    pictures.push_back({PictureKind::kFc, record.focusFcImageSize, dock::IsMlMount(record.mountCode)});
    pictures.push_back({PictureKind::kFl, record.focusFlImageSize, false});
  }
  return pictures;
}

}  // namespace

std::string HistoryStop::Text() const { return "entry " + std::to_string(entry) + ": " + reason; }

// With no regular file, file_ stays null. An empty file or a failed fstat leaves size_ at 0, so
// BytesLeft is 0 and any record with bytes after its size word stops as cut.
HistoryReader::HistoryReader(const std::string& path, std::size_t recordLength) : image_(recordLength) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  file_ = OpenFile(path, "rb");
  struct stat info {};
  if (file_ != nullptr && fstat(fileno(file_.get()), &info) == 0 && info.st_size > 0) {
    size_ = static_cast<std::uint64_t>(info.st_size);
  }
}

bool HistoryReader::NextRecord() {
  if (file_ == nullptr || stop_) return false;
  for (;;) {
    // No size query per word: a file may hold millions of zero words.
    std::array<std::uint8_t, kSizeWordBytes> word{};
    const std::uint64_t at = position_;
    const std::size_t got = std::fread(word.data(), 1, word.size(), file_.get());
    position_ += got;
    // Fewer than four bytes means the end of the file; EndAt decides whether it ended cleanly.
    if (got < word.size()) return EndAt(at, std::span(word).first(got));
    if (ReadU32(word, 0) != 0) return ReadRecordAfter(at, word);
  }
}

// The entry is numbered entries_ + 1 because it is not counted until fully read. For example, a
// size word of 100 needs 96 more bytes before the end of the file.
bool HistoryReader::ReadRecordAfter(std::uint64_t at, std::span<const std::uint8_t> sizeWord) {
  const std::uint32_t size = ReadU32(sizeWord, 0);
  const std::string sizeText = "size field " + std::to_string(size);
  const std::size_t entry = entries_ + 1;
  // A larger record is never read: the bytes after this one's length belong to no one known.
  if (size > image_.size()) return StopAt(StopCause::kOversize, entry, at, sizeText + " exceeds the record length");
  if (size < kSizeWordBytes) return StopAt(StopCause::kUndersize, entry, at, sizeText + " is too small");
  const std::size_t rest = size - kSizeWordBytes;
  if (BytesLeft() < rest) return StopAt(StopCause::kRecordCut, entry, at, "record cut short");
  // Zero-filling first means a shorter record leaves no bytes of the previous one in the image.
  std::fill(image_.begin(), image_.end(), std::uint8_t{0});
  std::copy(sizeWord.begin(), sizeWord.end(), image_.begin());
  const std::size_t got = std::fread(image_.data() + kSizeWordBytes, 1, rest, file_.get());
  position_ += got;
  if (got != rest) return StopAt(StopCause::kRecordCut, entry, at, "record cut short");
  entries_ = entry;
  recordOffset_ = at;
  return true;
}

// The end of the file: clean after whole words; a few bytes of a size word that are not all
// zero are the start of an entry cut off.
bool HistoryReader::EndAt(std::uint64_t at, std::span<const std::uint8_t> partialWord) {
  // Leftover bytes that are all zero count as padding like the skipped zero words, so reading ends
  // without a stop.
  const bool cut = std::any_of(partialWord.begin(), partialWord.end(), [](std::uint8_t b) { return b != 0; });
  if (cut) StopAt(StopCause::kRecordCut, entries_ + 1, at, "record cut short");
  return false;
}

std::optional<LensEntry> HistoryReader::NextLensEntry() {
  if (!NextRecord()) return std::nullopt;
  LensEntry entry{UnpackLensRecord(image_), recordOffset_, {}};
  // Without its ending NUL the path runs into the next field: the record cannot be trusted.
  if (Utf16Length(entry.record.focusFlImagePath) >= kTextFieldUnits) {
    StopAt(StopCause::kPathWithoutEnd, entries_, entry.offset, "focusFlImagePath has no end");
    return std::nullopt;
  }
  entry.pictures = PicturesOf(entry.record);
  return entry;
}

HistoryReader::PictureResult HistoryReader::ReadPicture(const PictureBlock& picture, const TakePicture& take) {
  if (file_ == nullptr || stop_) return PictureResult::kCut;
  const std::uint64_t at = position_;
  if (picture.size < 0) {
    return PictureFailed(picture, PictureResult::kCut, at,
                         "picture size " + std::to_string(picture.size) + " is below zero");
  }
  const auto size = static_cast<std::uint64_t>(picture.size);
  if (BytesLeft() < size) return PictureFailed(picture, PictureResult::kCut, at, "picture bytes cut short");
  // A zero-size picture counts as read without calling take or seeking.
  if (size == 0) return PictureResult::kRead;
  // Without take, the picture counts as taken and its bytes are passed over by the seek below.
  const bool taken = !take || take(file_.get(), static_cast<std::size_t>(size));
  // Wherever `take` left the file, the next block starts after this one.
  position_ = at + size;
  if (fseeko(file_.get(), static_cast<off_t>(position_), SEEK_SET) != 0) {
    return PictureFailed(picture, PictureResult::kCut, at, "picture bytes cut short");
  }
  // position_ has already moved past the bytes, so when the failure is ignored the next picture
  // starts after them.
  if (!taken) return PictureFailed(picture, PictureResult::kNotTaken, at, "picture could not be written back");
  return PictureResult::kRead;
}

HistoryReader::PictureResult HistoryReader::PictureFailed(const PictureBlock& picture, PictureResult result,
                                                          std::uint64_t at, std::string reason) {
  // An ignored failure still returns its result to the caller but leaves stop_ empty, so reading
  // goes on.
  const StopCause cause = result == PictureResult::kCut ? StopCause::kPictureCut : StopCause::kPictureNotTaken;
  if (!picture.failureIgnored) StopAt(cause, entries_, at, std::move(reason));
  return result;
}

// Always returns false, so the record paths can return it directly.
bool HistoryReader::StopAt(StopCause cause, std::size_t entry, std::uint64_t offset, std::string reason) {
  stop_ = HistoryStop{cause, entry, offset, std::move(reason)};
  return false;
}

}  // namespace cbx::records
