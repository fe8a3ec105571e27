#include "update/LensHistory.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "app/Configuration.h"
#include "app/FileBytes.h"

namespace cbx::update {

namespace {

int CategoryRank(int category) {
  switch (category) {
    case 0: return 0;
    case 3: return 1;
    case 1: return 2;
    case 2: return 3;
    default: return 4;
  }
}

int LastFocalLength(const CLensUpdateInfoData& record) {
  return record.focalLengths.empty() ? 0 : TextToInt(record.focalLengths.back());
}

int TeleconverterRank(int mountCode) {
  const int mount = (mountCode >> 4) & 0x0F;
  if (mountCode < 0 || mountCode > 0xFF || mount < 1 || mount > 5) return 1;
  if ((mountCode & 0x0F) == 1) return 2;
  if ((mountCode & 0x0F) == 2) return 3;
  return 1;
}

// The identity IsSameDevice compares for records that name their device by product code.
std::string DeviceKey(const CLensUpdateInfoData& record) {
  std::string key = record.serialNumber;
  key += '\0';
  key += record.productCodeText;
  key += '\0';
  key += std::to_string(record.formatMarker) + ',' + std::to_string(record.mountCode);
  return key;
}

// A picture the stored record holds in its history file, and the new record names by the
// same path with the same bytes, is the same picture.
bool SamePicture(const CLensUpdateInfoData& stored, const CLensUpdateInfoData& next, PictureSlot slot) {
  const StoredPictures& before = stored.storedPictures;
  const StoredPictures& after = next.storedPictures;
  if (before.Holds(slot) != after.Holds(slot)) {
    if (!before.Holds(slot)) return false;
    const std::optional<std::string> held = before.file->Read(before.spans[slot]);
    return held && held == ReadFileBytes(PicturePath(next, slot));
  }
  return !before.Holds(slot) ||
         (before.file == after.file && before.spans[slot].offset == after.spans[slot].offset);
}

// Whether replacing `stored` by `next` would change nothing the history file holds; then the
// stored record stays, with its pictures where they lie.
bool KeepsContent(const CLensUpdateInfoData& stored, const CLensUpdateInfoData& next) {
  if (!(stored == next)) return false;
  for (std::size_t i = 0; i < kPictureSlots; ++i) {
    if (!SamePicture(stored, next, static_cast<PictureSlot>(i))) return false;
  }
  return true;
}

// Each device once, in the order it first appears, by the index of its last record; nothing
// where that would not give the order of adding each in turn.
std::optional<std::vector<std::size_t>> LastOfEachDevice(const std::vector<CLensUpdateInfoData>& records) {
  std::unordered_map<std::string, std::size_t> deviceOf;
  deviceOf.reserve(records.size());
  std::vector<std::size_t> last;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const CLensUpdateInfoData& record = records[i];
    if (record.productId != -1) return std::nullopt;
    const auto [place, added] = deviceOf.try_emplace(DeviceKey(record), last.size());
    if (added) {
      last.push_back(i);
      continue;
    }
    const CLensUpdateInfoData& earlier = records[last[place->second]];
    if (HistoryOrderBefore(earlier, record) || HistoryOrderBefore(record, earlier)) return std::nullopt;
    last[place->second] = i;
  }
  return last;
}

}  // namespace

bool HistoryOrderBefore(const CLensUpdateInfoData& a, const CLensUpdateInfoData& b) {
  const int rankA = CategoryRank(a.deviceCategory), rankB = CategoryRank(b.deviceCategory);
  if (rankA != rankB) return rankA < rankB;
  if (a.deviceCategory != b.deviceCategory) return a.deviceCategory < b.deviceCategory;
  const int serialA = TextToInt(a.serialNumber), serialB = TextToInt(b.serialNumber);
  if (a.deviceCategory != 0) return serialA < serialB;
  const int zoomA = a.ZoomLens != 0, zoomB = b.ZoomLens != 0;
  if (zoomA != zoomB) return zoomA < zoomB;
  const int focalA = LastFocalLength(a), focalB = LastFocalLength(b);
  if (focalA != focalB) return focalA < focalB;
  if (serialA != serialB) return serialA < serialB;
  return TeleconverterRank(a.mountCode) < TeleconverterRank(b.mountCode);
}

bool LensHistory::AddOrReplace(const CLensUpdateInfoData& record) {
  const auto lock = Ready();
  return AddOrReplaceLocked(record);
}

bool LensHistory::AddOrReplaceLocked(const CLensUpdateInfoData& record) {
  const int found = IndexOfLocked(record);
  std::size_t at = 0;
  if (found >= 0) {
    at = static_cast<std::size_t>(found);
    if (KeepsContent(records_[at], record)) return true;
    records_[at] = record;
  } else {
    records_.push_back(record);
    at = records_.size() - 1;
  }
  ++revision_;
  // Only the new record can be out of place: walk it past the records it must precede or
  // follow, never past one that compares equal.
  while (at > 0 && HistoryOrderBefore(records_[at], records_[at - 1])) {
    std::swap(records_[at], records_[at - 1]);
    --at;
  }
  while (at + 1 < records_.size() && HistoryOrderBefore(records_[at + 1], records_[at])) {
    std::swap(records_[at], records_[at + 1]);
    ++at;
  }
  // A list that came in out of order (an old or edited history file) is put right whole.
  if (!std::is_sorted(records_.begin(), records_.end(), HistoryOrderBefore))
    std::stable_sort(records_.begin(), records_.end(), HistoryOrderBefore);
  return found >= 0;
}

void LensHistory::ReplaceAll(std::vector<CLensUpdateInfoData> records) {
  std::lock_guard lock(mutex_);
  ++revision_;
  records_.clear();
  const std::optional<std::vector<std::size_t>> last = LastOfEachDevice(records);
  if (!last) {
    // Rare files (our saves write neither): a device named by number, whose IsSameDevice
    // compares one way only, or one repeated with a new place in the order. They take the
    // steps of adding each in turn, so the list is the same.
    for (const CLensUpdateInfoData& record : records) AddOrReplaceLocked(record);
    return;
  }
  // Sorting places rather than records: each record is moved once.
  std::vector<std::size_t> order(last->size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&records, &last](std::size_t a, std::size_t b) {
    return HistoryOrderBefore(records[(*last)[a]], records[(*last)[b]]);
  });
  records_.reserve(order.size());
  for (const std::size_t device : order) records_.push_back(std::move(records[(*last)[device]]));
}

void LensHistory::BeginLoad() {
  std::lock_guard lock(mutex_);
  loading_ = true;
}

std::uint64_t LensHistory::EndLoad() {
  std::lock_guard lock(mutex_);
  loading_ = false;
  loaded_.notify_all();
  return revision_;
}

std::unique_lock<std::mutex> LensHistory::Ready() const {
  std::unique_lock lock(mutex_);
  loaded_.wait(lock, [this] { return !loading_; });
  return lock;
}

int LensHistory::IndexOfLocked(const CLensUpdateInfoData& record) const {
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (record.IsSameDevice(records_[i])) return static_cast<int>(i);
  return -1;
}

int LensHistory::IndexOf(const CLensUpdateInfoData& record) const {
  const auto lock = Ready();
  return IndexOfLocked(record);
}

CLensUpdateInfoData LensHistory::GetAt(int index) const {
  const auto lock = Ready();
  return records_.at(static_cast<std::size_t>(index));
}

void LensHistory::RemoveAt(int index) {
  const auto lock = Ready();
  if (index < 0 || static_cast<std::size_t>(index) >= records_.size()) return;
  records_.erase(records_.begin() + index);
  ++revision_;
}

void LensHistory::Clear() {
  const auto lock = Ready();
  if (!records_.empty()) ++revision_;
  records_.clear();
}

int LensHistory::Size() const {
  const auto lock = Ready();
  return static_cast<int>(records_.size());
}

std::vector<CLensUpdateInfoData> LensHistory::Records() const {
  const auto lock = Ready();
  return records_;
}

std::uint64_t LensHistory::Revision() const {
  const auto lock = Ready();
  return revision_;
}

bool LensHistory::Contains(const CLensUpdateInfoData& device) const { return IndexOf(device) >= 0; }

bool LensHistory::Find(const CLensUpdateInfoData& device, CLensUpdateInfoData& out) const {
  const auto lock = Ready();
  const int index = IndexOfLocked(device);
  if (index < 0) return false;
  out = records_[static_cast<std::size_t>(index)];
  return true;
}

}  // namespace cbx::update
