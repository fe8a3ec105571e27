// What a lens held at one moment: its data areas as last read, who it is, and the layout
// the product information gave those areas, so that the bytes can be put back later and
// only into a lens that keeps them in the same places. Stored as JSON (src/lens/README.md).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "lens/LensSettingsModel.h"
#include "update/LensUpdateInfo.h"

namespace cbx::lens {

// Where the areas and records lie; two lenses with equal layouts read each other's bytes
// the same way.
struct SnapshotLayout {
  update::BlockMap afMap, csMap;  // start, length and total of each block (addresses not kept)
  update::OffsetList cs0List, af0List, af1List, af2List, afpa0List, afpa1List, afpa2List;

  static SnapshotLayout Of(const update::CLensUpdateInfoData& info);
  bool operator==(const SnapshotLayout&) const = default;
  // Empty when equal, else the first part that differs ("AF area map", "CS0 places", ...).
  std::string FirstDifference(const SnapshotLayout& other) const;
};

class SettingsSnapshot {
 public:
  static constexpr int kFormatVersion = 1;

  std::string productCode;
  std::string serialNumber;
  int mountCode = 0;
  std::string firmwareVersion;
  std::string takenUtc;  // "YYYY-MM-DDThh:mm:ss.mmmZ"
  std::string reason;    // what was about to be written: "af-write", "cs-write", "reset", ...
  SnapshotLayout layout;
  // The areas as read; a standard lens keeps its CS record in its AF area, so its CS area is
  // empty, and an ml-mount lens has no AF area.
  Image afArea;
  Image csArea;

  // The lens as the model holds it now.
  static SettingsSnapshot Of(const LensSettingsModel& model, std::string reason,
                             std::chrono::system_clock::time_point when = std::chrono::system_clock::now());
  // The same, with the identity and layout of the lens as it was when the images were read
  // (its firmware may have been replaced since).
  static SettingsSnapshot Of(const update::CLensUpdateInfoData& readWith, const LensSettingsModel& model,
                             std::string reason,
                             std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

  std::string ToJson() const;
  // Nothing (and why in `error`) for text that is not a snapshot of a known format version,
  // or whose areas do not fit its own layout.
  static std::optional<SettingsSnapshot> FromJson(std::string_view text, std::string* error = nullptr);

  // The area images as the model keeps them for this snapshot's device class.
  Image ModelAfImage() const;
  Image ModelCsImage() const;
};

std::string UtcTimeText(std::chrono::system_clock::time_point when);

}  // namespace cbx::lens
