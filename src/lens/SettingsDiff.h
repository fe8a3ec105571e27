// What a restore would change, in the words `settings dump` uses: custom modes, limiter,
// manual override, AF function, MF sensitivity, and the AF cells by focal length and zone.
#pragma once

#include <string>
#include <vector>

#include "lens/LensSettingsModel.h"
#include "update/LensUpdateInfo.h"

namespace cbx::lens {

// Which part of the settings a change is in, for a front end that names it in its own words.
enum class SettingArea { kCustomMode, kManualOverride, kAfFunctionButton, kMfSensitivity, kAfTable, kOtherBytes };

struct SettingChange {
  std::string topic;  // "custom mode 1", "AF 24mm", ...: what the short line names
  std::string text;   // "custom mode 1 AF speed: standard -> speed priority"
  SettingArea area = SettingArea::kOtherBytes;
  std::string part;   // the custom mode's number ("1") or the AF row's focal length ("24mm")
};

// A model of the lens described by `info` holding the given images, its values loaded from
// them as after a read.
lens::LensSettingsModel ModelWithImages(const update::CLensUpdateInfoData& info, lens::Image af, lens::Image cs);

// What changes when the lens holding `now` comes to hold `then`. The write counter is the
// lens's own and never counts; bytes no setting shows are summed up in one change.
std::vector<SettingChange> DiffSettings(const lens::LensSettingsModel& now, const lens::LensSettingsModel& then);

// The topics in one line ("custom mode 2, AF 24mm"), or "same as the lens".
std::string ShortDiffLine(const std::vector<SettingChange>& changes);

}  // namespace cbx::lens
