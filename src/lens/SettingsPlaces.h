// The places of an area image that hold the owner's settings: every CS record place and,
// in the AF area, every AF table and half-scale table place. Everything else in an area is
// the lens's own and never travels from one lens to another.
#pragma once

#include "lens/LensSettingsModel.h"
#include "lens/SettingsSnapshot.h"

namespace cbx::lens {

// `lens` with the bytes of every settings place taken from `from` (same block sizes); a
// place that does not lie inside both blocks is left as the lens has it. `afArea` says
// whether the images are of the AF area, whose AF table places count too.
Image WithSettingsPlacesOf(const Image& lens, const Image& from, const SnapshotLayout& layout, bool afArea);

}  // namespace cbx::lens
