// The AF fine-adjustment table as its screen shows it: one row per focal length (one row for
// a prime lens), one column per zone in the screen's order, the value each cell shows; and
// the cells that `settings set --af-cell` names by label or by index.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "lens/AfData.h"
#include "lens/LensSettingsModel.h"

namespace cbx::lens {

struct AfGridView {
  std::vector<std::string> focalLengths;  // row labels
  std::vector<std::string> zones;         // column labels, left to right
  std::vector<lens::AfGridState> grids;   // one per row, loaded as the screen loads them
};

// Nothing when the lens has no table of its current set.
std::optional<AfGridView> LoadAfGridView(const lens::LensSettingsModel& model);
nlohmann::ordered_json AfGridJson(const AfGridView& view);
// A header line of zone labels, then one line per focal length.
void PrintAfGrid(const AfGridView& view, std::ostream& out);

// GRID:CELL=VALUE, each of GRID and CELL a label or an index.
struct AfCellRef {
  std::string grid;
  std::string cell;
  int value = 0;
};
std::optional<AfCellRef> ParseAfCellRef(const std::string& text);

// The grid and cell a reference names; `error` says why there is none.
struct AfCellTarget {
  int grid = -1;
  int cell = -1;
  std::string error;
};
AfCellTarget ResolveAfCell(const AfCellRef& ref, const AfGridView& view);

}  // namespace cbx::lens
