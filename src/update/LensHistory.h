// The lens history: one record per device ever identified, kept in a fixed order so the
// history list always shows lenses first, then cine lenses, converters and flash units.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "update/LensUpdateInfo.h"

namespace cbx::update {

// History order: category 0, 3, 1, 2 (others after, by number); categories other than 0 by
// serial number; lenses by zoom flag, last focal length, serial number, teleconverter rank.
bool HistoryOrderBefore(const CLensUpdateInfoData& a, const CLensUpdateInfoData& b);

// Used from the user-interface thread and from an update-check worker while the user
// interface waits for it; a mutex makes that safe even if the waiting ever stops.
class LensHistory {
 public:
  // Replaces the first record of the same device (true) or appends (false), then moves that
  // one record to its place; records that compare equal keep their relative order.
  bool AddOrReplace(const CLensUpdateInfoData& record);
  // The content of a history file, in file order: a later record of the same device replaces
  // the first one's content in its place, then the list is put in history order (stable).
  // The same list AddOrReplace of each gives, in O(n log n). Called by the load itself: it
  // does not wait for one.
  void ReplaceAll(std::vector<CLensUpdateInfoData> records);

  // A load that runs beside the start of a run: from BeginLoad to EndLoad every other use
  // waits, so nobody sees a history half read. EndLoad gives the revision the load left.
  void BeginLoad();
  std::uint64_t EndLoad();
  // First record r with record.IsSameDevice(r), or -1.
  int IndexOf(const CLensUpdateInfoData& record) const;
  // Callers pass only indexes inside the list (GetAt throws std::out_of_range otherwise,
  // RemoveAt ignores them).
  CLensUpdateInfoData GetAt(int index) const;
  void RemoveAt(int index);
  void Clear();
  int Size() const;
  // A snapshot: another thread may change the list right after.
  std::vector<CLensUpdateInfoData> Records() const;
  // Counts the changes of content: a run whose history kept its revision need not save it.
  std::uint64_t Revision() const;

  // Whether `device` (the connected one) is known.
  bool Contains(const CLensUpdateInfoData& device) const;
  // Copies the record of `device` into `out`; `out` is untouched when there is none.
  bool Find(const CLensUpdateInfoData& device, CLensUpdateInfoData& out) const;

 private:
  // The lock, once no load is under way.
  std::unique_lock<std::mutex> Ready() const;
  bool AddOrReplaceLocked(const CLensUpdateInfoData& record);
  int IndexOfLocked(const CLensUpdateInfoData& record) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable loaded_;
  bool loading_ = false;
  std::vector<CLensUpdateInfoData> records_;
  std::uint64_t revision_ = 0;
};

}  // namespace cbx::update
