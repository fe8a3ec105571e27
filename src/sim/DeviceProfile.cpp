/*
 * Turns a JSON device profile into a DeviceProfile. ParseProfile parses the text, checks the
 * top-level keys, then hands each section to ReadDevice, ReadAttached (which uses ReadArea for
 * lens memory) and ReadBehaviour. All of them share one Reader, which puts the source name into
 * every error. Any problem throws ProfileError naming the source and the field's dotted path, and
 * optional fields that are absent keep the struct defaults. LoadProfile turns a file path or a
 * bare name under the program's devices folder into text for ParseProfile. ShippedProfileNames
 * lists that folder's profiles.
 */
#include "sim/DeviceProfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/Folders.h"
#include "dock/DockConfig.h"
#include "dock/IdentificationRules.h"
#include "sim/DataAreaHandlers.h"

namespace cbx::sim {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Walks one profile document; every failure names the file and the field's dotted path.
class Reader {
 public:
  // The Reader keeps only the source name, which it uses as the prefix of every error message.
  explicit Reader(std::string source) : source_(std::move(source)) {}

  // The message reads like "lens.json: device.productId: missing". With an empty field it is just
  // "lens.json: problem", which is how whole-document errors are reported.
  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    throw ProfileError(source_ + ": " + (field.empty() ? "" : field + ": ") + problem);
  }

  // Typos in field names would otherwise be silently ignored and leave defaults behind.
  void OnlyKeys(const json& object, const std::string& field,
                std::initializer_list<std::string_view> allowed) const {
    // Checking for an object first gives a section of the wrong type one clear error instead of a
    // stream of key errors.
    if (!object.is_object()) Fail(field, "expected an object");
    for (const auto& item : object.items()) {
      // The allowed list is searched linearly. An unknown key is reported with its full path, for
      // example "device.productID: unknown field".
      if (std::find(allowed.begin(), allowed.end(), item.key()) == allowed.end()) {
        Fail(Join(field, item.key()), "unknown field");
      }
    }
  }

  // Find returns a pointer into `object`, valid while that object lives. An explicit JSON null is
  // still found, so each caller decides whether null means absent.
  const json* Find(const json& object, const std::string& key) const {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  // Require is the only way a required field is read. A missing key fails with the joined path, so
  // callers never see a null pointer.
  const json& Require(const json& object, const std::string& field, const std::string& key) const {
    const json* value = Find(object, key);
    if (value == nullptr) Fail(Join(field, key), "missing");
    return *value;
  }

  // A JSON number or a text "0x.." (hex) or plain decimal digits, at most `max`.
  std::uint64_t Number(const json& value, const std::string& field, std::uint64_t max) const {
    // The message is built up front so every rejection path reports the same wording, including
    // the offending value as JSON.
    const std::string expected = "expected a number up to " + std::to_string(max) +
                                 " (a JSON number or a \"0x..\" text), got " + value.dump();
    std::uint64_t n = 0;
    // Only unsigned JSON integers pass here. Negative numbers, floats, booleans and null fall to
    // the final branch and fail.
    if (value.is_number_unsigned()) {
      n = value.get<std::uint64_t>();
    } else if (value.is_string()) {
      const std::string text = value.get<std::string>();
      // A bare "0x" is not taken as hex: it keeps its 'x' and fails the digit check. "0x1F"
      // becomes digits "1F" in base 16, giving 31.
      const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
      const std::string digits = hex ? text.substr(2) : text;
      const auto isDigit = [hex](char c) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
      };
      // Checking every character first stops strtoull from accepting leading spaces, a sign or its
      // own prefix handling. An empty text fails here.
      if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) Fail(field, expected);
      // errno is cleared because strtoull only sets it on error. ERANGE means the digits exceed 64
      // bits.
      errno = 0;
      n = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
      if (errno == ERANGE) Fail(field, expected);
    } else {
      Fail(field, expected);
    }
    // The range check applies to both forms. For example, "0x100" read as a Byte is 256, which is
    // above 0xFF and fails.
    if (n > max) Fail(field, expected);
    return n;
  }

  std::uint8_t Byte(const json& value, const std::string& field) const {
    // The cast cannot lose bits because Number already capped the value at 0xFF; Word does the
    // same at 0xFFFF.
    return static_cast<std::uint8_t>(Number(value, field, 0xFF));
  }
  std::uint16_t Word(const json& value, const std::string& field) const {
    return static_cast<std::uint16_t>(Number(value, field, 0xFFFF));
  }

  // Four bytes B0..B3 in wire order, as one 32-bit value with B0 the low byte.
  std::uint32_t VersionBytes(const json& value, const std::string& field) const {
    // The array must have exactly four entries. For example, [1, 2, 3, 4] yields 0x04030201, with
    // the first element in the lowest byte.
    if (!value.is_array() || value.size() != 4) Fail(field, "expected four bytes B0..B3, got " + value.dump());
    std::uint32_t version = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // Each element is checked as a Byte under its own path, such as "device.versionBytes[2]", so
      // errors point at the bad entry.
      version |= static_cast<std::uint32_t>(Byte(value[i], field + "[" + std::to_string(i) + "]")) << (8 * i);
    }
    return version;
  }

  std::string Text(const json& value, const std::string& field) const {
    if (!value.is_string()) Fail(field, "expected a text, got " + value.dump());
    return value.get<std::string>();
  }

  static std::string Join(const std::string& field, std::string_view key) {
    // Top-level fields pass an empty path, so "name" is reported without a leading dot.
    return field.empty() ? std::string(key) : field + "." + std::string(key);
  }

 private:
  std::string source_;
};

// productId, versionBytes and mountCode are required. vendorId falls back to the dock's vendor id,
// and the other fields keep their UsbDeviceProfile defaults when absent.
UsbDeviceProfile ReadDevice(const Reader& r, const json& object) {
  const std::string f = "device";
  r.OnlyKeys(object, f,
             {"productId", "vendorId", "versionBytes", "formatByte", "mountCode", "capability", "pathCode",
              "reportLength"});
  UsbDeviceProfile d;
  d.productId = r.Word(r.Require(object, f, "productId"), "device.productId");
  const json* vendor = r.Find(object, "vendorId");
  d.vendorId = vendor ? r.Word(*vendor, "device.vendorId") : dock::DockVendorId();
  d.version = r.VersionBytes(r.Require(object, f, "versionBytes"), "device.versionBytes");
  d.mountCode = r.Byte(r.Require(object, f, "mountCode"), "device.mountCode");
  if (const json* v = r.Find(object, "formatByte")) d.formatByte = r.Byte(*v, "device.formatByte");
  if (const json* v = r.Find(object, "capability")) d.capability = r.Byte(*v, "device.capability");
  if (const json* v = r.Find(object, "pathCode")) {
    // pathCode must be a list of exactly two byte values; any other length or type is rejected
    // before either byte is read.
    if (!v->is_array() || v->size() != 2) r.Fail("device.pathCode", "expected two bytes, got " + v->dump());
    d.pathCode = {r.Byte((*v)[0], "device.pathCode[0]"), r.Byte((*v)[1], "device.pathCode[1]")};
  }
  if (const json* v = r.Find(object, "reportLength")) {
    // The length is capped at 4096 and must be at least 3, because the error text says a report
    // needs room for its number and code.
    d.reportLength = static_cast<std::size_t>(r.Number(*v, "device.reportLength", 4096));
    if (d.reportLength < 3) r.Fail("device.reportLength", "must be at least 3 (report number and code)");
  }
  return d;
}

// One data area: "units" of 32 bytes filled with "fill", then "patches" laid over it in
// order, each {"at", "hex"} or {"at", "fill", "length"}.
std::vector<std::uint8_t> ReadArea(const Reader& r, const json& object, const std::string& f) {
  // The area size is units × 32 bytes, and fill defaults to 0xFF. With at most 0xFFFF units an
  // area holds up to 2,097,120 bytes.
  r.OnlyKeys(object, f, {"units", "fill", "patches"});
  const auto units = static_cast<std::size_t>(r.Number(r.Require(object, f, "units"), f + ".units", 0xFFFF));
  std::uint8_t fill = 0xFF;
  if (const json* v = r.Find(object, "fill")) fill = r.Byte(*v, f + ".fill");
  // For example, "units": 4 with no fill gives 128 bytes of 0xFF before any patch is applied.
  std::vector<std::uint8_t> area(units * 32, fill);
  const json* patches = r.Find(object, "patches");
  if (patches == nullptr) return area;
  if (!patches->is_array()) r.Fail(f + ".patches", "expected a list");
  for (std::size_t i = 0; i < patches->size(); ++i) {
    const std::string pf = f + ".patches[" + std::to_string(i) + "]";
    const json& patch = (*patches)[i];
    r.OnlyKeys(patch, pf, {"at", "hex", "fill", "length"});
    // The offset may be anything from 0 to the area size. Whether the patch fits is checked only
    // after its bytes are known.
    const auto at = static_cast<std::size_t>(r.Number(r.Require(patch, pf, "at"), pf + ".at", area.size()));
    std::vector<std::uint8_t> bytes;
    if (const json* hex = r.Find(patch, "hex")) {
      // A patch must use either hex, or fill with length, not both. A patch with neither fails at
      // the Require for "fill" as missing.
      if (r.Find(patch, "fill") || r.Find(patch, "length")) r.Fail(pf, "give either hex or fill and length");
      std::string digits;
      // Spaces are skipped, so "01 02 0a" gives the three bytes 0x01, 0x02 and 0x0A. Any other
      // non-hex character fails.
      for (const char c : r.Text(*hex, pf + ".hex")) {
        if (c == ' ') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) r.Fail(pf + ".hex", "expected hex digits");
        digits += c;
      }
      // An odd count of digits is rejected, so every byte comes from exactly two digits.
      if (digits.size() % 2 != 0) r.Fail(pf + ".hex", "expected whole bytes");
      for (std::size_t k = 0; k < digits.size(); k += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(k, 2), nullptr, 16)));
      }
    } else {
      const std::uint8_t value = r.Byte(r.Require(patch, pf, "fill"), pf + ".fill");
      // The length is capped at the area size. A length of 0 is accepted and writes nothing.
      const auto length = static_cast<std::size_t>(r.Number(r.Require(patch, pf, "length"), pf + ".length", area.size()));
      bytes.assign(length, value);
    }
    // For example, in a 64-byte area a patch at 60 with 8 bytes would end at 68, so it fails
    // instead of writing past the end.
    if (at + bytes.size() > area.size()) r.Fail(pf, "runs past the end of the area");
    // Patches are applied in list order, so where two overlap the later one wins.
    std::copy(bytes.begin(), bytes.end(), area.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return area;
}

// productCode, mountCode, serialNumber and versionBytes are required. formatByte, status and the
// memory areas keep their AttachedProfile defaults when absent.
AttachedProfile ReadAttached(const Reader& r, const json& object) {
  const std::string f = "attached";
  r.OnlyKeys(object, f,
             {"productCode", "mountCode", "serialNumber", "versionBytes", "formatByte", "status", "memory"});
  AttachedProfile a;
  a.productCode = r.Word(r.Require(object, f, "productCode"), "attached.productCode");
  a.mountCode = r.Byte(r.Require(object, f, "mountCode"), "attached.mountCode");
  a.serialNumber = r.Text(r.Require(object, f, "serialNumber"), "attached.serialNumber");
  // Each character must be from 1 to 0x7F. The unsigned cast matters where char is signed, and an
  // empty serial passes.
  const bool ascii = std::all_of(a.serialNumber.begin(), a.serialNumber.end(),
                                 [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; });
  if (a.serialNumber.size() > 8 || !ascii) r.Fail("attached.serialNumber", "expected up to 8 ASCII characters");
  a.version = r.VersionBytes(r.Require(object, f, "versionBytes"), "attached.versionBytes");
  if (const json* v = r.Find(object, "formatByte")) a.formatByte = r.Byte(*v, "attached.formatByte");
  if (const json* v = r.Find(object, "status")) a.status = r.Byte(*v, "attached.status");
  if (const json* memory = r.Find(object, "memory")) {
    // memory accepts only "af" and "cs", and each is optional.
    r.OnlyKeys(*memory, "attached.memory", {"af", "cs"});
    if (const json* v = r.Find(*memory, "af")) a.afArea = ReadArea(r, *v, "attached.memory.af");
    if (const json* v = r.Find(*memory, "cs")) {
      // mountCode was read above, so a CS area can be refused here for any mount that
      // dock::IsMlMount does not accept.
      if (!dock::IsMlMount(a.mountCode)) r.Fail("attached.memory.cs", "a standard lens keeps its CS record in the AF area");
      a.csArea = ReadArea(r, *v, "attached.memory.cs");
    }
  }
  return a;
}

// Every behaviour field is optional. workingReports is capped at 1000 and restartMs at 600000.
BehaviourProfile ReadBehaviour(const Reader& r, const json& object) {
  r.OnlyKeys(object, "behaviour",
             {"workingReports", "sectorTableAnswers", "restartMs", "productIdAfterRestart", "versionBytesAfterUpdate"});
  BehaviourProfile b;
  if (const json* v = r.Find(object, "workingReports")) {
    b.workingReports = static_cast<int>(r.Number(*v, "behaviour.workingReports", 1000));
  }
  if (const json* v = r.Find(object, "sectorTableAnswers")) {
    const std::string text = r.Text(*v, "behaviour.sectorTableAnswers");
    // Only the exact lower-case texts "every" and "first" are accepted.
    if (text == "every") b.sectorTableAnswers = SectorTableAnswers::Every;
    else if (text == "first") b.sectorTableAnswers = SectorTableAnswers::First;
    else r.Fail("behaviour.sectorTableAnswers", "expected \"every\" or \"first\", got " + v->dump());
  }
  if (const json* v = r.Find(object, "restartMs")) {
    b.restartMs = static_cast<int>(r.Number(*v, "behaviour.restartMs", 600000));
  }
  if (const json* v = r.Find(object, "productIdAfterRestart")) {
    b.productIdAfterRestart = r.Word(*v, "behaviour.productIdAfterRestart");
  }
  if (const json* v = r.Find(object, "versionBytesAfterUpdate")) {
    b.versionAfterUpdate = r.VersionBytes(*v, "behaviour.versionBytesAfterUpdate");
  }
  return b;
}

bool LooksLikePath(const std::string& text) {
  // A text containing '/' or ending in ".json" is used as a file path as is. Anything else may be
  // looked up in the profile folder, so "lens" becomes devices/lens.json. A backslash does not
  // count as a path separator.
  return text.find('/') != std::string::npos || text.ends_with(".json");
}

}  // namespace

// `source` serves both as the prefix of every error and as the origin of the id:
// "devices/lens-a.json" gives the id "lens-a".
DeviceProfile ParseProfile(const std::string& jsonText, const std::string& source) {
  const Reader r(source);
  json doc;
  try {
    doc = json::parse(jsonText);
  } catch (const json::parse_error& e) {
    // Parse errors from the JSON library are rethrown as ProfileError, so callers only ever see
    // one exception type with the source prefix.
    r.Fail("", std::string("not valid JSON: ") + e.what());
  }
  // This check also rejects a document whose root is not an object.
  r.OnlyKeys(doc, "", {"name", "device", "attached", "emptyStatus", "behaviour"});

  DeviceProfile p;
  p.source = source;
  p.id = fs::path(source).stem().string();
  p.name = r.Text(r.Require(doc, "", "name"), "name");
  p.device = ReadDevice(r, r.Require(doc, "", "device"));
  // An explicit "attached": null is treated the same as leaving the key out, so p.attached keeps
  // its default.
  if (const json* v = r.Find(doc, "attached"); v != nullptr && !v->is_null()) p.attached = ReadAttached(r, *v);
  if (const json* v = r.Find(doc, "emptyStatus")) p.emptyStatus = r.Byte(*v, "emptyStatus");
  if (const json* v = r.Find(doc, "behaviour")) p.behaviour = ReadBehaviour(r, *v);
  return p;
}

std::string ProfileFolder() { return JoinPath(ProgramFolder(), "devices"); }

DeviceProfile LoadProfile(const std::string& fileOrName) {
  if (fileOrName.empty()) throw ProfileError("no device profile named");
  std::error_code ec;
  std::string file = fileOrName;
  // A bare name that exists as a file in the working directory is used directly. The error_code
  // overloads turn filesystem failures into "not found" instead of exceptions.
  if (!LooksLikePath(fileOrName) && !fs::is_regular_file(fileOrName, ec)) {
    file = JoinPath(ProfileFolder(), fileOrName + ".json");
    if (!fs::is_regular_file(file, ec)) {
      throw ProfileError("no device profile \"" + fileOrName + "\" (looked for " + file + ")");
    }
  }
  std::ifstream in(file, std::ios::binary);
  // An open failure and a read failure both give the same error, naming the resolved file rather
  // than the name that was passed in.
  if (!in) throw ProfileError(file + ": cannot be read");
  // The file is read whole, in binary mode, so its bytes reach the parser unchanged.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only bad() signals a read failure here, since stopping at end of file is the normal way the
  // read ends.
  if (in.bad()) throw ProfileError(file + ": cannot be read");
  return ParseProfile(text, file);
}

std::vector<std::string> ShippedProfileNames() {
  std::vector<std::string> names;
  std::error_code ec;
  // Any error, including a missing folder, ends the loop without throwing, so the result may be
  // empty or partial.
  for (fs::directory_iterator it(ProfileFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json") names.push_back(it->path().stem().string());
  }
  // Sorting gives a stable order, independent of the order the directory lists its entries.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cbx::sim
