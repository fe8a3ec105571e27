/*
 * Lists, in display words, the setting changes between two models of a lens. DiffSettings first
 * compares the JSON form of the CS record, with the custom modes before the record's own fields,
 * and then the AF cells grid by grid. Only when neither step yields a change does it count the
 * differing stored bytes as one catch-all change. A LensModelArgumentError from either step stops
 * the comparing but keeps any changes already found. ShortDiffLine folds the changes into their
 * distinct topics for a one-line summary.
 */
#include "lens/SettingsDiff.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "lens/AfGridView.h"
#include "lens/SettingsText.h"
#include "lens/CustomisationRules.h"

namespace cbx::lens {

namespace {

using Json = nlohmann::ordered_json;

struct FieldWord {
  std::string words;
  SettingArea area;
};

// The words of each field of CsRecordJson; fields not named here are not settings.
const std::map<std::string, FieldWord>& FieldWords() {
  // Built once on the first call and shared by every lookup; a key's area becomes the SettingArea
  // of each change found for it.
  static const std::map<std::string, FieldWord> words{
      {"afSpeed", {"AF speed", SettingArea::kCustomMode}},
      {"limiterUpper", {"limiter upper index", SettingArea::kCustomMode}},
      {"limiterLower", {"limiter lower index", SettingArea::kCustomMode}},
      {"limiterPosition", {"limiter position", SettingArea::kCustomMode}},
      {"osMode", {"OS mode", SettingArea::kCustomMode}},
      {"manualOverride", {"manual override", SettingArea::kManualOverride}},
      {"manualOverrideLevel", {"manual override level", SettingArea::kManualOverride}},
      {"afFunctionButton", {"AF function button", SettingArea::kAfFunctionButton}},
      {"mfSensitivity", {"MF sensitivity", SettingArea::kMfSensitivity}},
  };
  return words;
}

// Booleans read as "on" or "off" and strings read without quotes; anything else reads as compact
// JSON, so the number 3 reads "3".
std::string ValueText(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? "on" : "off";
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// `mode` is the custom mode's number for its fields, empty for the record's own.
void DiffFields(const std::string& mode, const Json& now, const Json& then, std::vector<SettingChange>& out) {
  // Keys present only in `now`, or equal in both, give no change, and keys only in `then` are
  // never visited. With mode "1" and a changed afSpeed, the change has topic "custom mode 1", text
  // "custom mode 1 AF speed: <now> -> <then>" and part "1". A record-level field such as
  // manualOverride uses its own words as the topic and has an empty part.
  const std::string topic = mode.empty() ? std::string() : "custom mode " + mode;
  for (const auto& [key, value] : now.items()) {
    const auto field = FieldWords().find(key);
    if (field == FieldWords().end() || !then.contains(key) || then[key] == value) continue;
    const std::string& words = field->second.words;
    const std::string subject = topic.empty() ? words : topic + " " + words;
    out.push_back({topic.empty() ? words : topic, subject + ": " + ValueText(value) + " -> " + ValueText(then[key]),
                   field->second.area, mode});
  }
}

void DiffRecord(const lens::LensSettingsModel& now, const lens::LensSettingsModel& then,
                std::vector<SettingChange>& out) {
  const Json a = CsRecordJson(now);
  const Json b = CsRecordJson(then);
  const Json& modesA = a["customModes"];
  const Json& modesB = b["customModes"];
  // Modes are paired by position and numbered from 1; modes beyond the shorter list are not
  // compared.
  for (std::size_t m = 0; m < modesA.size() && m < modesB.size(); ++m) {
    DiffFields(std::to_string(m + 1), modesA[m], modesB[m], out);
  }
  DiffFields("", a, b, out);
}

void DiffAfGrid(const lens::LensSettingsModel& now, const lens::LensSettingsModel& then,
                std::vector<SettingChange>& out) {
  // Only the `now` model's mount decides whether the AF grids are compared; if either view fails
  // to load, no AF change is reported.
  if (now.IsMlMount()) return;
  const std::optional<AfGridView> a = LoadAfGridView(now);
  const std::optional<AfGridView> b = LoadAfGridView(then);
  if (!a || !b) return;
  for (std::size_t g = 0; g < a->grids.size() && g < b->grids.size(); ++g) {
    // Each grid is named by its focal length, such as "AF 24mm", which serves as both the topic
    // and the part of its changes; zone names come from `now`'s view.
    const std::string topic = "AF " + a->focalLengths[g];
    for (std::size_t c = 0; c < a->zones.size(); ++c) {
      const auto from = a->grids[g].value[c];
      const auto to = b->grids[g].value[c];
      if (from == to) continue;
      out.push_back({topic, topic + ", " + a->zones[c] + ": " + lens::AfCellText(from) + " -> " + lens::AfCellText(to),
                     SettingArea::kAfTable, a->focalLengths[g]});
    }
  }
}

std::size_t DifferentBytes(const lens::Image& a, const lens::Image& b) {
  std::size_t count = 0;
  // A block missing from one image counts as empty, and every byte past the end of the shorter
  // block counts once: blocks of 4 and 6 bytes that agree in their first 4 give 2.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const lens::Block none;
    const lens::Block& x = i < a.size() ? a[i] : none;
    const lens::Block& y = i < b.size() ? b[i] : none;
    for (std::size_t k = 0; k < std::max(x.size(), y.size()); ++k) {
      if (k >= x.size() || k >= y.size() || x[k] != y[k]) ++count;
    }
  }
  return count;
}

// The write counter of an ml-mount lens is counted by the lens; it is not a setting.
lens::Image WithoutWriteCounter(const lens::LensSettingsModel& model) {
  // A standard lens's image comes back unchanged. An ml-mount image gets the two bytes at each CS0
  // place zeroed, clipped to the block, so both sides compare equal there.
  lens::Image image = model.CsImage;
  if (!model.IsMlMount() || image.empty()) return image;
  const auto& list = model.LensInfo().cs0List;
  for (std::size_t j = 0; j < std::min(list.index.size(), list.offset.size()); ++j) {
    if (list.index[j] < 0 || static_cast<std::size_t>(list.index[j]) >= image.size()) continue;
    lens::Block& block = image[static_cast<std::size_t>(list.index[j])];
    for (std::size_t k = list.offset[j]; k < list.offset[j] + sizeof(std::uint16_t) && k < block.size(); ++k) {
      block[k] = 0;
    }
  }
  return image;
}

}  // namespace

lens::LensSettingsModel ModelWithImages(const update::CLensUpdateInfoData& info, lens::Image af, lens::Image cs) {
  lens::LensSettingsModel model;
  model.SetLensInfo(info);
  model.AfImage = std::move(af);
  model.CsImage = std::move(cs);
  // If the reload throws LensModelArgumentError, the model is still returned with its info and
  // both images set.
  try {
    ReloadFromImages(model);
  } catch (const lens::LensModelArgumentError&) {
    // A record the product information cannot place shows its erased values.
  }
  return model;
}

std::vector<SettingChange> DiffSettings(const lens::LensSettingsModel& now, const lens::LensSettingsModel& then) {
  std::vector<SettingChange> out;
  try {
    DiffRecord(now, then, out);
    DiffAfGrid(now, then, out);
  } catch (const lens::LensModelArgumentError&) {
    // Without a placed record only the bytes can be compared.
  }
  // Counted only when no setting change was found, including when the comparing threw before
  // finding one, so a setting change never comes with an "other stored bytes" entry.
  if (out.empty()) {
    // A standard lens's CS image is its AF area again.
    const std::size_t bytes = now.IsMlMount() ? DifferentBytes(WithoutWriteCounter(now), WithoutWriteCounter(then))
                                              : DifferentBytes(now.AfImage, then.AfImage);
    if (bytes > 0) out.push_back({"other stored bytes", std::to_string(bytes) + " stored bytes no setting shows",
                                  SettingArea::kOtherBytes, ""});
  }
  return out;
}

std::string ShortDiffLine(const std::vector<SettingChange>& changes) {
  std::vector<std::string> topics;
  for (const SettingChange& change : changes) {
    // Topics keep their first-seen order without repeats: "custom mode 1", "custom mode 1", "AF
    // 24mm" give "custom mode 1, AF 24mm".
    if (std::find(topics.begin(), topics.end(), change.topic) == topics.end()) topics.push_back(change.topic);
  }
  if (topics.empty()) return "same as the lens";
  std::string line;
  for (const std::string& topic : topics) line += (line.empty() ? "" : ", ") + topic;
  return line;
}

}  // namespace cbx::lens
