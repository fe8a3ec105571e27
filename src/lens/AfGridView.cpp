/*
 * Builds a printable view of the connected lens's AF grids, renders it as JSON or aligned text,
 * and parses GRID:CELL=VALUE references and resolves them against the view's labels.
 * LoadAfGridView comes first, because ResolveAfCell looks labels up in the view it returns.
 */
#include "lens/AfGridView.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iomanip>
#include <ostream>

#include "lens/CustomisationRules.h"

namespace cbx::lens {

namespace {

// The narrowest a value column is, so that "+20" and "-20" line up under short labels.
constexpr std::size_t kMinColumnWidth = 6;
constexpr std::size_t kColumnGap = 2;

// The label of a row the product information gives no focal length for.
std::string RowLabel(const lens::AfGridState& grid, std::size_t index, std::size_t rows) {
  if (!grid.label.empty()) return grid.label;
  // The fallback label counts from one: a single row is "all", and otherwise index 1 becomes "band
  // 2".
  return rows == 1 ? "all" : "band " + std::to_string(index + 1);
}

// Labels compare without case and spaces: "24 MM" names "24mm".
std::string Folded(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::optional<int> WholeNumber(const std::string& text) {
  int value = 0;
  // A leading '+' is skipped because from_chars does not accept one, while a '-' is parsed by
  // from_chars itself. Trailing text, overflow, or nothing left after the sign gives nullopt.
  const char* first = text.data() + (text.rfind('+', 0) == 0 ? 1 : 0);
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{} || end != last || first == last) return std::nullopt;
  return value;
}

// A label first, then an index below `count`; -1 for neither.
int Lookup(const std::string& token, const std::vector<std::string>& labels) {
  const std::string wanted = Folded(token);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Labels are matched before indices, so a label that is itself a number shadows that index.
    if (Folded(labels[i]) == wanted) return static_cast<int>(i);
  }
  const auto index = WholeNumber(token);
  // An index must be a plain non-negative number below the label count. With four zones, "ZONE2"
  // and "1" both give 1, while "+1" and "4" give -1.
  if (token.rfind('+', 0) != 0 && index && *index >= 0 && static_cast<std::size_t>(*index) < labels.size()) {
    return *index;
  }
  return -1;
}

std::string Listed(const std::vector<std::string>& labels) {
  std::string out;
  for (const std::string& label : labels) out += (out.empty() ? "" : ", ") + label;
  return out;
}

}  // namespace

std::optional<AfGridView> LoadAfGridView(const lens::LensSettingsModel& model) {
  AfGridView view;
  // Sized to four grids for a zoom lens and one otherwise, before the model fills them.
  view.grids.resize(static_cast<std::size_t>(lens::AfGridCount(model.LensInfo())));
  try {
    model.UpdateAFGridValue(view.grids);
  } catch (const lens::LensModelArgumentError&) {
    return std::nullopt;  // no place for the table of this lens's set
  }
  for (std::size_t k = 0; k < view.grids.size(); ++k) {
    view.focalLengths.push_back(RowLabel(view.grids[k], k, view.grids.size()));
  }
  for (int cell = 0; cell < lens::kAfGridCells; ++cell) view.zones.push_back(lens::AfZoneLabel(cell));
  return view;
}

nlohmann::ordered_json AfGridJson(const AfGridView& view) {
  nlohmann::ordered_json values = nlohmann::ordered_json::array();
  for (const lens::AfGridState& grid : view.grids) {
    nlohmann::ordered_json row = nlohmann::ordered_json::array();
    for (const std::int32_t value : grid.value) {
      // Cells that were never loaded become JSON null rather than a number.
      row.push_back(value == lens::kAfCellNotLoaded ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(value));
    }
    values.push_back(row);
  }
  return {{"focalLengths", view.focalLengths}, {"zones", view.zones}, {"values", values}};
}

void PrintAfGrid(const AfGridView& view, std::ostream& out) {
  std::size_t labelWidth = 0;
  for (const std::string& label : view.focalLengths) labelWidth = std::max(labelWidth, label.size());
  std::size_t width = kMinColumnWidth;
  for (const std::string& zone : view.zones) width = std::max(width, zone.size());
  // Each column is at least six characters wide and as wide as the longest zone label, plus the
  // gap. For example, "zone 1" gives a width of 6, so each column takes 8.
  const auto w = static_cast<int>(width + kColumnGap);
  out << "  " << std::string(labelWidth, ' ');
  for (const std::string& zone : view.zones) out << std::setw(w) << zone;
  out << "\n";
  for (std::size_t k = 0; k < view.grids.size(); ++k) {
    // Labels are left-aligned to the longest one, then the stream goes back to right alignment for
    // the values.
    out << "  " << std::left << std::setw(static_cast<int>(labelWidth)) << view.focalLengths[k] << std::right;
    for (const std::int32_t value : view.grids[k].value) out << std::setw(w) << lens::AfCellText(value);
    out << "\n";
  }
}

std::optional<AfCellRef> ParseAfCellRef(const std::string& text) {
  const std::size_t equals = text.rfind('=');
  const std::size_t colon = text.find(':');
  // The value follows the last '=', and the grid ends at the first ':', which must come before it.
  // For example, "24mm:zone 2=-3" gives 24mm, zone 2 and -3, while "a:b=c=4" gives the cell "b=c"
  // and the value 4.
  if (equals == std::string::npos || colon == std::string::npos || colon > equals) return std::nullopt;
  AfCellRef ref{text.substr(0, colon), text.substr(colon + 1, equals - colon - 1), 0};
  const auto value = WholeNumber(text.substr(equals + 1));
  // Empty grid or cell text, or a value that is not a whole number, rejects the reference.
  if (ref.grid.empty() || ref.cell.empty() || !value) return std::nullopt;
  ref.value = *value;
  return ref;
}

AfCellTarget ResolveAfCell(const AfCellRef& ref, const AfGridView& view) {
  AfCellTarget target;
  target.grid = Lookup(ref.grid, view.focalLengths);
  if (target.grid < 0) {
    target.error = "'" + ref.grid + "' names no AF grid of this lens: give a focal length (" + Listed(view.focalLengths) +
                   ") or an index 0.." + std::to_string(view.focalLengths.size() - 1);
    return target;
  }
  // The cell is looked up only once the grid has resolved, so after a grid error the cell stays
  // -1.
  target.cell = Lookup(ref.cell, view.zones);
  if (target.cell < 0) {
    target.error = "'" + ref.cell + "' names no AF cell: give a zone (" + Listed(view.zones) +
                   ") or an index 0.." + std::to_string(view.zones.size() - 1) + " (0 = leftmost)";
  }
  return target;
}

}  // namespace cbx::lens
