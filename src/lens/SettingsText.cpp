/*
 * Renders a LensSettingsModel for the settings commands: CsRecordJson decodes the two custom-mode
 * groups and the class-specific fields into ordered JSON, AfTableJson decodes the current AF set's
 * edit buffer, and ImageJson turns image blocks into hex strings. PrintText builds its text from
 * those JSON keys, so renaming a key in CsRecordJson breaks the printout. ReloadFromImages
 * refreshes the model's edited values from its images after a write.
 */
#include "lens/SettingsText.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lens/AfGridView.h"
#include "lens/AfData.h"

namespace cbx::lens {

namespace {

// An offset as the dump prints it: "0x" and four upper-case hex digits.
std::string OffsetText(std::size_t at) {
  char buffer[16];
  // "%04X" sets a minimum width only, so offset 64 prints "0x0040" and offsets above 0xFFFF print
  // more digits.
  std::snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(at));
  return buffer;
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count) {
  std::string text;
  char digits[4];
  // Stops at the end of the vector, so a short last row prints only the bytes that exist.
  for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text;
}

// The cast back to a byte keeps the result in 0..255, so stored 0xF0 gives 15 rather than a
// negative int.
int Inverted(std::uint8_t stored) { return static_cast<std::uint8_t>(~stored); }

void PrintImage(const char* name, const lens::Image& image) {
  for (std::size_t b = 0; b < image.size(); ++b) {
    std::cout << name << " block " << b << ":\n";
    // Rows of 32 bytes: an 80-byte block prints rows at 0x0000, 0x0020 and 0x0040, the last
    // holding 16 bytes.
    for (std::size_t at = 0; at < image[b].size(); at += 32) {
      std::cout << "  " << OffsetText(at) << "  " << HexBytes(image[b], at, 32) << "\n";
    }
  }
}

}  // namespace

const char* ThreeWayName(int value, bool osMode) {
  static const char* const kAfSpeed[] = {"standard", "speed priority", "quality priority"};
  static const char* const kOs[] = {"standard", "mode 1", "mode 2"};
  // The value indexes a three-entry table, so callers must pass 0, 1 or 2.
  return osMode ? kOs[value] : kAfSpeed[value];
}

const char* SensitivityName(lens::MfSensitivity value) {
  switch (value) {
    case lens::MfSensitivity::kSlow: return "slow";
    case lens::MfSensitivity::kFast: return "fast";
    // Any value other than slow or fast prints as normal.
    default: return "normal";
  }
}


// The decoded record, as the screens show it.
nlohmann::ordered_json CsRecordJson(const lens::LensSettingsModel& model) {
  nlohmann::ordered_json out;
  const bool ml = model.IsMlMount();
  out["deviceClass"] = ml ? "ml-mount" : "standard";
  nlohmann::ordered_json modes = nlohmann::ordered_json::array();
  // Mode 1 comes first, then mode 2; byte 3 of each group always gives the OS mode.
  for (const std::uint32_t group : {model.mode1Group, model.mode2Group}) {
    nlohmann::ordered_json mode;
    if (ml) {
      // An ml-mount lens keeps a single limiter position in byte 1; a standard lens uses byte 0
      // for AF speed and bytes 1 and 2 for the upper and lower limits.
      mode["limiterPosition"] = Inverted(lens::GroupByte(group, 1));
    } else {
      mode["afSpeed"] = ThreeWayName(lens::DecodeThreeWay(lens::GroupByte(group, 0)), false);
      mode["limiterUpper"] = Inverted(lens::GroupByte(group, 1));
      mode["limiterLower"] = Inverted(lens::GroupByte(group, 2));
    }
    mode["osMode"] = ThreeWayName(lens::DecodeThreeWay(lens::GroupByte(group, 3)), true);
    modes.push_back(mode);
  }
  out["customModes"] = modes;
  if (ml) {
    out["writeCount"] = lens::WriteCount(model.writeCounter);
    out["mfSensitivity"] = SensitivityName(lens::DecodeMfSensitivity(model.mfSensitivityByte));
  } else {
    out["manualOverride"] = lens::MfSwitchOn(model.mfWord);
    out["manualOverrideLevel"] = lens::MfLevel(model.mfWord);
    out["afFunctionButton"] = lens::AfFunctionIsAfOn(model.afFunctionByte) ? "AF-ON" : "AFL";
  }
  return out;
}

// The current set's table as signed corrections, 16 rows of 32.
nlohmann::ordered_json AfTableJson(const lens::LensSettingsModel& model) {
  nlohmann::ordered_json out;
  const auto set = model.CurrentAfSet();
  // JSON null signals that there is no table to show; PrintText tests for it with is_null.
  if (model.IsMlMount() || !set) return nullptr;
  out["set"] = *set;
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (int r = 0; r < lens::kAfTableRows; ++r) {
    nlohmann::ordered_json row = nlohmann::ordered_json::array();
    for (int c = 0; c < lens::kAfTableColumns; ++c) {
      // Row-major index: row 2, column 5 reads element 2*32+5 = 69.
      row.push_back(lens::DecodeAfValue(model.afEditBuffer[static_cast<std::size_t>(r * lens::kAfTableColumns + c)]));
    }
    rows.push_back(row);
  }
  out["rows"] = rows;
  const auto grid = LoadAfGridView(model);
  // The key is always present, holding null when no grid view can be loaded.
  out["grid"] = grid ? AfGridJson(*grid) : nlohmann::ordered_json(nullptr);
  return out;
}

nlohmann::ordered_json ImageJson(const lens::Image& image) {
  nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
  for (const lens::Block& block : image) blocks.push_back(HexBytes(block, 0, block.size()));
  return blocks;
}


void PrintText(const lens::LensSettingsModel& model, bool raw) {
  const auto record = CsRecordJson(model);
  std::cout << "Lens:        " << model.LensInfo().productName << " (" << record["deviceClass"].get<std::string>()
            << ")\n";
  int m = 1;
  for (const auto& mode : record["customModes"]) {
    std::cout << "Custom mode " << m++ << ":";
    // The presence of afSpeed marks the standard layout, which prints its limits as lower..upper.
    if (mode.contains("afSpeed")) {
      std::cout << " AF speed " << mode["afSpeed"].get<std::string>() << ", limiter " << mode["limiterLower"].get<int>()
                << ".." << mode["limiterUpper"].get<int>();
    } else {
      std::cout << " limiter position " << mode["limiterPosition"].get<int>();
    }
    std::cout << ", OS " << mode["osMode"].get<std::string>() << "\n";
  }
  // Only the ml-mount record carries writeCount, so this picks the field set.
  if (record.contains("writeCount")) {
    std::cout << "Writes:      " << record["writeCount"].get<int>() << "\n"
              << "MF sensitivity: " << record["mfSensitivity"].get<std::string>() << "\n";
  } else {
    std::cout << "Manual override: " << (record["manualOverride"].get<bool>() ? "on" : "off") << ", level "
              << record["manualOverrideLevel"].get<int>() << "\n"
              << "AF function button: " << record["afFunctionButton"].get<std::string>() << "\n";
  }
  const auto af = AfTableJson(model);
  if (!af.is_null()) {
    std::cout << "AF fine adjustment, set " << af["set"].get<int>() << ", as its screen shows it:\n";
    // The header prints even when no grid loads.
    if (const auto grid = LoadAfGridView(model)) PrintAfGrid(*grid, std::cout);
  }
  if (!af.is_null() && raw) {
    std::cout << "AF fine-adjustment table, set " << af["set"].get<int>() << ", 16 rows of 32:\n";
    for (const auto& row : af["rows"]) {
      std::ostringstream line;
      for (const auto& value : row) {
        char cell[8];
        // Each correction is right-aligned in four columns, so -3 prints as "  -3".
        std::snprintf(cell, sizeof cell, "%4d", value.get<int>());
        line << cell;
      }
      std::cout << line.str() << "\n";
    }
  }
  if (raw) {
    PrintImage("AF area", model.AfImage);
    PrintImage("CS image", model.CsImage);
  }
}

// The edited values the screens show after a write, read back from the images.
void ReloadFromImages(lens::LensSettingsModel& model) {
  // Both lens classes read their mode groups before the branch.
  model.ReadModeGroups(model.mode1Group, model.mode2Group);
  if (model.IsMlMount()) {
    model.ReadWriteCounter(model.writeCounter);
    model.ReadMfSensitivityByte(model.mfSensitivityByte);
    return;
  }
  model.ReadMfWord(model.mfWord);
  model.ReadAfFunctionByte(model.afFunctionByte);
  try {
    // Only LensModelArgumentError is swallowed; any other exception reaches the caller.
    model.ReadAfTable(model.afEditBuffer);
  } catch (const lens::LensModelArgumentError&) {
    // A lens without an AF table of its current set shows none.
  }
}

}  // namespace cbx::lens
