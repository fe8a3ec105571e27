// Saved settings (a backup file or a kept snapshot) put back into the mounted lens: whether
// they may go in, the areas they make, and the edited values the writers compose from.
// Shared by `settings restore` and the window's restore.
#pragma once

#include <cstdint>

#include "lens/LensSettingsModel.h"
#include "lens/SettingsSnapshot.h"

namespace cbx::lens {

// Why saved settings cannot go into the lens; kNone when they can.
enum class RestoreRefusal {
  kNone,
  kOtherProduct,     // saved from another product
  kOtherMount,       // saved from the lens on another kind of mount
  kOtherLayout,      // the lens's firmware keeps its settings in another layout
  kNoArea,           // the saved settings hold no area of this lens
  kNoRecord,         // the product information places no settings record
  kNotCustomisable,  // an ml-mount lens that cannot be customised
  kWriteLimit,       // an ml-mount lens that has taken its limit of writes
};
RestoreRefusal RefusalOf(const SettingsSnapshot& saved, const LensSettingsModel& model);

// The lens's areas with every settings place taken from the saved settings.
struct RestoredImages {
  Image af;
  Image cs;
};
RestoredImages RestoredOf(const SettingsSnapshot& saved, const LensSettingsModel& model);

// Puts the restored images into the model and loads the edited values from them, keeping the
// lens's own write count: the `install` step of SettingsController::WriteSavedSettings.
void InstallRestored(LensSettingsModel& model, const RestoredImages& restored);

// The area that holds the lens's settings: CS on an ml-mount lens, else AF.
const Image& SettingsArea(const LensSettingsModel& model);

}  // namespace cbx::lens
