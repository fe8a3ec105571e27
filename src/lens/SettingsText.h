// How the settings commands describe a lens's settings: the decoded record as the screens
// show it, the AF table, the raw images; shared by dump, set, backup and restore.
#pragma once

#include <nlohmann/json.hpp>

#include "lens/LensSettingsModel.h"

namespace cbx::lens {

const char* ThreeWayName(int value, bool osMode);
const char* SensitivityName(lens::MfSensitivity value);

// The decoded record, as the screens show it.
nlohmann::ordered_json CsRecordJson(const lens::LensSettingsModel& model);
// The current set's table as signed corrections, 16 rows of 32; null when the lens has none.
nlohmann::ordered_json AfTableJson(const lens::LensSettingsModel& model);
// Each block as hex.
nlohmann::ordered_json ImageJson(const lens::Image& image);
// The settings as `settings dump` prints them; `raw` adds the tables and images.
void PrintText(const lens::LensSettingsModel& model, bool raw);

// The edited values the screens show after a write, read back from the images.
void ReloadFromImages(lens::LensSettingsModel& model);

}  // namespace cbx::lens
