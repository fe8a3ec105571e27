/*
 * Captures a lens's identity, layout and settings area in a SettingsSnapshot and turns it to and
 * from versioned JSON. Of keeps only the area where the mount holds its settings (CS for ml-mount,
 * AF otherwise) and strips the layout maps to their placing fields. ToJson writes each block as
 * one hex string. FromJson checks the format name and version, turns any JSON error into error
 * text, and accepts the result only if each area fits its own layout's map. FirstDifference lets
 * RefusalOf refuse a lens whose layout differs.
 */
#include "lens/SettingsSnapshot.h"

#include <cstdio>
#include <ctime>
#include <utility>
#include <nlohmann/json.hpp>

#include "dock/IdentificationRules.h"
#include "dock/Protocol.h"

namespace cbx::lens {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormatName = "calibrix-settings-snapshot";
constexpr int kMillisPerSecond = 1000;
constexpr int kHexBase = 16;
constexpr int kBitsPerNibble = 4;

// Only what places the bytes: the firmware-image addresses may move between versions
// without moving anything in the lens.
update::BlockMap PlacesOf(const update::BlockMap& map) {
  // Only count, total, start and length are copied. Other fields stay default, so two maps that
  // differ only in those fields compare equal once passed through here.
  update::BlockMap out;
  out.count = map.count;
  out.total = map.total;
  out.start = map.start;
  out.length = map.length;
  return out;
}

Json MapJson(const update::BlockMap& map) {
  return Json{{"count", map.count}, {"total", map.total}, {"start", map.start}, {"length", map.length}};
}

// at() throws on a missing key and get() on a wrong type; FromJson turns either into an error
// message.
update::BlockMap MapFrom(const Json& j) {
  update::BlockMap map;
  map.count = j.at("count").get<int>();
  map.total = j.at("total").get<int>();
  map.start = j.at("start").get<std::vector<int>>();
  map.length = j.at("length").get<std::vector<int>>();
  return map;
}

Json ListJson(const update::OffsetList& list) {
  return Json{{"count", list.count}, {"index", list.index}, {"offset", list.offset}};
}

update::OffsetList ListFrom(const Json& j) {
  update::OffsetList list;
  list.count = j.at("count").get<int>();
  list.index = j.at("index").get<std::vector<int>>();
  list.offset = j.at("offset").get<std::vector<std::uint32_t>>();
  return list;
}

// The offset lists by the product information's key names.
using ListMember = update::OffsetList SnapshotLayout::*;
// One table drives FirstDifference, ToJson and FromJson, so the JSON key names and the order in
// which differences are reported stay in step.
constexpr std::pair<const char*, ListMember> kLists[] = {
    {"CS0", &SnapshotLayout::cs0List},     {"AF0", &SnapshotLayout::af0List},     {"AF1", &SnapshotLayout::af1List},
    {"AF2", &SnapshotLayout::af2List},     {"AFPA0", &SnapshotLayout::afpa0List}, {"AFPA1", &SnapshotLayout::afpa1List},
    {"AFPA2", &SnapshotLayout::afpa2List},
};

// Each byte becomes two upper-case digits, high nibble first, so 0x3A becomes "3A".
std::string HexOf(const Block& block) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(block.size() * 2);
  for (const std::uint8_t b : block) {
    text += kDigits[b >> kBitsPerNibble];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::optional<Block> BlockFromHex(const std::string& text) {
  // Odd lengths are rejected, either letter case is accepted, and any other character fails:
  // "3a0F" gives {0x3A, 0x0F}, and an empty string gives an empty block.
  if (text.size() % 2 != 0) return std::nullopt;
  Block block;
  block.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      const char c = text[k];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return std::nullopt;
      value = value * kHexBase + static_cast<unsigned>(digit);
    }
    block.push_back(static_cast<std::uint8_t>(value));
  }
  return block;
}

Json AreaJson(const Image& image) {
  Json blocks = Json::array();
  for (const Block& block : image) blocks.push_back(HexOf(block));
  return blocks;
}

// One bad block rejects the whole area; a non-string entry throws a JSON type error instead.
std::optional<Image> AreaFrom(const Json& j) {
  Image image;
  for (const Json& block : j) {
    auto bytes = BlockFromHex(block.get<std::string>());
    if (!bytes) return std::nullopt;
    image.push_back(std::move(*bytes));
  }
  return image;
}

// An area is either absent or exactly the blocks its map describes.
bool FitsMap(const Image& image, const update::BlockMap& map) {
  // An empty area fits any map. Otherwise the block count must equal map.count, and block i must
  // be map.length[i] units of dock::kUnitSize bytes.
  if (image.empty()) return true;
  if (map.count < 0 || image.size() != static_cast<std::size_t>(map.count)) return false;
  if (map.length.size() < image.size()) return false;
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (map.length[i] < 0 || image[i].size() != static_cast<std::size_t>(map.length[i]) * dock::kUnitSize) return false;
  }
  return true;
}

// Always returns false, so a caller can record the reason and return nullopt in one statement.
bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

}  // namespace

std::string UtcTimeText(std::chrono::system_clock::time_point when) {
  // These are the milliseconds past the whole second, 0 to 999 for times after the epoch;
  // to_time_t supplies the whole seconds.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % kMillisPerSecond;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  // gmtime_r is the reentrant POSIX form, so concurrent calls do not share a static tm.
  gmtime_r(&seconds, &utc);
  char text[64];  // room for any year the int fields can hold
  // tm counts years from 1900 and months from 0, hence the additions.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

SnapshotLayout SnapshotLayout::Of(const update::CLensUpdateInfoData& info) {
  SnapshotLayout layout;
  // The maps pass through PlacesOf; the offset lists are kept whole.
  layout.afMap = PlacesOf(info.afMap);
  layout.csMap = PlacesOf(info.csMap);
  layout.cs0List = info.cs0List;
  layout.af0List = info.af0List;
  layout.af1List = info.af1List;
  layout.af2List = info.af2List;
  layout.afpa0List = info.afpa0List;
  layout.afpa1List = info.afpa1List;
  layout.afpa2List = info.afpa2List;
  return layout;
}

std::string SnapshotLayout::FirstDifference(const SnapshotLayout& other) const {
  // Maps are compared before lists, and lists in kLists order, so only the first difference is
  // named; equal layouts give "".
  if (!(afMap == other.afMap)) return "AF area map";
  if (!(csMap == other.csMap)) return "CS area map";
  for (const auto& [name, member] : kLists) {
    if (!(this->*member == other.*member)) return std::string(name) + " places";
  }
  return "";
}

SettingsSnapshot SettingsSnapshot::Of(const LensSettingsModel& model, std::string reason,
                                      std::chrono::system_clock::time_point when) {
  return Of(model.LensInfo(), model, std::move(reason), when);
}

SettingsSnapshot SettingsSnapshot::Of(const update::CLensUpdateInfoData& info, const LensSettingsModel& model,
                                      std::string reason, std::chrono::system_clock::time_point when) {
  SettingsSnapshot s;
  s.productCode = info.productCodeText;
  s.serialNumber = info.serialNumber;
  s.mountCode = info.mountCode;
  s.firmwareVersion = info.rawVersion;
  s.takenUtc = UtcTimeText(when);
  s.reason = std::move(reason);
  s.layout = SnapshotLayout::Of(info);
  // Only the area that matches the mount is filled; the other stays empty.
  if (dock::IsMlMount(info.mountCode)) {
    s.csArea = model.CsImage;
  } else {
    s.afArea = model.AfImage;
  }
  return s;
}

std::string SettingsSnapshot::ToJson() const {
  Json layoutJson{{"af", MapJson(layout.afMap)}, {"cs", MapJson(layout.csMap)}};
  for (const auto& [name, member] : kLists) layoutJson[name] = ListJson(layout.*member);
  const Json out{
      {"format", kFormatName},
      {"formatVersion", kFormatVersion},
      {"takenUtc", takenUtc},
      {"reason", reason},
      {"lens",
       {{"productCode", productCode},
        {"serialNumber", serialNumber},
        {"mountCode", mountCode},
        {"firmwareVersion", firmwareVersion}}},
      {"layout", layoutJson},
      {"areas", {{"af", AreaJson(afArea)}, {"cs", AreaJson(csArea)}}},
  };
  // ordered_json keeps the keys in insertion order; dump(2) indents by two spaces, and a newline
  // ends the text.
  return out.dump(2) + "\n";
}

std::optional<SettingsSnapshot> SettingsSnapshot::FromJson(std::string_view text, std::string* error) {
  SettingsSnapshot s;
  try {
    const Json j = Json::parse(text);
    // The format name is checked before the version, so a foreign JSON file reports "not a
    // settings snapshot".
    if (j.at("format").get<std::string>() != kFormatName) return Fail(error, "not a settings snapshot"), std::nullopt;
    const int version = j.at("formatVersion").get<int>();
    if (version != kFormatVersion) {
      return Fail(error, "snapshot format version " + std::to_string(version) + " is not known"), std::nullopt;
    }
    s.takenUtc = j.at("takenUtc").get<std::string>();
    // reason is the only optional field and defaults to empty; every other key is required.
    s.reason = j.value("reason", "");
    const Json& lens = j.at("lens");
    s.productCode = lens.at("productCode").get<std::string>();
    s.serialNumber = lens.at("serialNumber").get<std::string>();
    s.mountCode = lens.at("mountCode").get<int>();
    s.firmwareVersion = lens.at("firmwareVersion").get<std::string>();
    const Json& layout = j.at("layout");
    s.layout.afMap = MapFrom(layout.at("af"));
    s.layout.csMap = MapFrom(layout.at("cs"));
    for (const auto& [name, member] : kLists) s.layout.*member = ListFrom(layout.at(name));
    auto af = AreaFrom(j.at("areas").at("af"));
    auto cs = AreaFrom(j.at("areas").at("cs"));
    if (!af || !cs) return Fail(error, "an area is not hex bytes"), std::nullopt;
    s.afArea = std::move(*af);
    s.csArea = std::move(*cs);
  } catch (const nlohmann::json::exception& e) {
    return Fail(error, std::string("not a settings snapshot (") + e.what() + ")"), std::nullopt;
  }
  // Checked after parsing, so well-formed JSON whose areas disagree with its own layout is still
  // refused.
  if (!FitsMap(s.afArea, s.layout.afMap) || !FitsMap(s.csArea, s.layout.csMap)) {
    return Fail(error, "its areas do not match its own layout"), std::nullopt;
  }
  return s;
}

Image SettingsSnapshot::ModelAfImage() const { return afArea; }

// For a standard lens, the model's CS image is its AF area, so the saved AF area serves both.
Image SettingsSnapshot::ModelCsImage() const { return dock::IsMlMount(mountCode) ? csArea : afArea; }

}  // namespace cbx::lens
