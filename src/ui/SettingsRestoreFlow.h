// Saved settings (a kept snapshot or a settings file) put back into the mounted lens from the
// window: the refusals, the question, the write with its progress dialog, the read-back and
// the result, each told in a message dialog.
#pragma once

#include <QString>

#include "lens/SettingsSnapshot.h"
#include "ui/screens/ScreenContext.h"

namespace cbx::ui {

// True when the settings went in and read back as written.
bool RestoreSavedSettings(ScreenContext& context, const lens::SettingsSnapshot& saved);

// What restoring `saved` would change in the lens now, in one short line.
QString ChangesLine(const ScreenContext& context, const lens::SettingsSnapshot& saved);

// Whether a lens whose settings can be customised is shown.
bool CustomisableLensShown(const ScreenContext& context);

}  // namespace cbx::ui
