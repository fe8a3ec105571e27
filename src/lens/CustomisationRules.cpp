/*
 * Works out from the lens record which customisation items are offered and whether an ml-mount
 * lens may still be written. It also clamps edits into their ranges, stores an edited AF cell
 * through the model, and formats cell text and zone labels.
 */
#include "dock/IdentificationRules.h"
#include "lens/CustomisationRules.h"

#include <algorithm>

namespace cbx::lens {

CustomisationRights RightsOf(const update::CLensUpdateInfoData& lens) {
  CustomisationRights r;
  r.mfSensitivityMenu = lens.MFSensCtrl != 0;
  // An MF-sensitivity lens always gets MF sensitivity and reset-all, but never AF fine adjustment,
  // manual override or AF function. Other lenses take each item from its own flag.
  if (r.mfSensitivityMenu) {
    r.mfSensitivity = true;
    // This mount has no custom modes of its own whatever its information says.
    r.customModes = lens.CustomSW != 0 && lens.mountCode != dock::kMountEm;
    r.resetAll = true;
  } else {
    r.afFineAdjustment = lens.FocusCtrl != 0;
    r.customModes = lens.CustomSW != 0;
    r.manualOverride = lens.MFCtrl != 0;
    r.afFunction = lens.AFFuncBCtrl != 0;
    r.resetAll = lens.FocusCtrl != 0 || lens.CustomSW != 0;
  }
  // ml-mount records carry no AF speed.
  r.afSpeed = r.customModes && lens.AFspeedCtrl != 0 && !dock::IsMlMount(lens.mountCode);
  // Like AF speed, the limiter and OS mode require custom modes in both branches.
  r.focusLimiter = r.customModes && lens.FocusLimitCtrl != 0;
  r.osMode = r.customModes && lens.OScontrol != 0;
  return r;
}

bool CustomisationAllowed(const update::CLensUpdateInfoData& lens, std::uint16_t writeCounter) {
  if (!dock::IsMlMount(lens.mountCode)) return true;
  // The counter is stored complemented, with 0 meaning nothing written yet. For example, 0xFFFC
  // gives 3, which is allowed only while the limit exceeds 3.
  const std::uint16_t written = writeCounter != 0 ? static_cast<std::uint16_t>(~writeCounter) : 0;
  return lens.MFSensCtrl != 0 && written < static_cast<std::uint16_t>(lens.DataWriteNumLimit);
}

int ClampLimiterIndex(const LensSettingsModel& model, int index) {
  return std::clamp(index, 0, model.EncoderPositionCount());
}

int ClampMlLimiterPosition(const LensSettingsModel& model, int index) {
  // Caps the index at n-1, and at 0 when there are no positions.
  return std::clamp(ClampLimiterIndex(model, index), 0, std::max(model.EncoderPositionCount() - 1, 0));
}

int ClampAfCell(std::int32_t value, std::int32_t base) {
  const std::int64_t v = value;
  // 64-bit arithmetic keeps base plus the range bounds from overflowing, even for extreme bases.
  return static_cast<int>(std::clamp<std::int64_t>(v, std::int64_t{base} + kAfValueMin, std::int64_t{base} + kAfValueMax));
}

bool EditAfCell(LensSettingsModel& model, std::span<AfGridState> grids, int grid, int cell, int value) {
  AfGridState& g = grids[static_cast<std::size_t>(grid)];
  const auto c = static_cast<std::size_t>(cell);
  g.value[c] = ClampAfCell(value, g.base[c]);
  // Only the edited grid is stored back.
  return model.StoreGridValues(grids, grid);
}

bool LoadManualOverride(LensSettingsModel& model) {
  if (!model.LoadMfWord()) return false;
  model.SetMfLevel(MfLevel(model.mfWord));
  return true;
}

int AfGridCount(const update::CLensUpdateInfoData& lens) { return lens.ZoomLens != 0 ? kAfGridCount : 1; }

std::string AfCellText(std::int32_t value) {
  if (value == kAfCellNotLoaded) return {};
  return value > 0 ? "+" + std::to_string(value) : std::to_string(value);
}

std::string AfZoneLabel(int cell) { return "zone " + std::to_string(cell + 1); }

}  // namespace cbx::lens
