/*
 * Copies the settings places of one area image into another lens's image: every CS0 record place
 * and, for the AF area, every AF and AFPA table place. All other bytes stay as the lens has them.
 */
#include "lens/SettingsPlaces.h"

#include <algorithm>

namespace cbx::lens {

namespace {

void CopyPlaces(Image& into, const Image& from, const update::OffsetList& list, std::size_t bytes) {
  const std::size_t entries = std::min(list.index.size(), list.offset.size());
  for (std::size_t j = 0; j < entries; ++j) {
    if (list.index[j] < 0) continue;
    const auto block = static_cast<std::size_t>(list.index[j]);
    const std::size_t offset = list.offset[j];
    if (block >= into.size() || block >= from.size()) continue;
    Block& target = into[block];
    const Block& source = from[block];
    // A place is copied only if it lies wholly inside both blocks. The checks subtract instead of
    // adding offset and bytes, so they cannot overflow: offset 90 with 16 bytes in a 100-byte
    // block is skipped.
    if (offset > target.size() || bytes > target.size() - offset || offset > source.size() ||
        bytes > source.size() - offset) {
      continue;
    }
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), bytes,
                target.begin() + static_cast<std::ptrdiff_t>(offset));
  }
}

}  // namespace

Image WithSettingsPlacesOf(const Image& lens, const Image& from, const SnapshotLayout& layout, bool afArea) {
  Image out = lens;
  // A record spans count CS pages; a count of zero or less copies nothing.
  const std::size_t recordBytes =
      layout.cs0List.count > 0 ? static_cast<std::size_t>(layout.cs0List.count) * kCsPageSize : 0;
  CopyPlaces(out, from, layout.cs0List, recordBytes);
  if (afArea) {
    for (const update::OffsetList* list : {&layout.af0List, &layout.af1List, &layout.af2List, &layout.afpa0List,
                                           &layout.afpa1List, &layout.afpa2List}) {
      CopyPlaces(out, from, *list, kAfTableSize);
    }
  }
  return out;
}

}  // namespace cbx::lens
