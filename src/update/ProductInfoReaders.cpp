/*
 * Reads sections of product information files into device and dock records and decides whether
 * each file is complete enough to use. Each reader opens one section through SectionValues and
 * copies the values it asks for into the record. Only then does it judge completeness from the raw
 * texts it kept, so a key counts as present only if it was read before the check. The lens,
 * adapter and flash readers also rebuild the record's parsed lists or maps from the raw texts.
 * ReadProductInfo picks one of those readers by device kind and derives the firmware and document
 * folder URLs from the fields the reader set.
 */
#include "update/ProductInfoReaders.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <string_view>

#include "app/IniFile.h"
#include "dock/IdentificationRules.h"
#include "update/ParseRules.h"

namespace cbx::update {

namespace {

constexpr std::string_view kLensSection = "Lens Config";
constexpr std::string_view kDockSection = "Dock Config";
constexpr std::string_view kFlashSection = "Flash Config";
constexpr std::string_view kMessageSection = "Message Config";
constexpr std::string_view kProgramSection = "CBX Config";

// Programs after 1.3.9 look for their own minimum-version key first.
constexpr int kLastProgramWithoutOwnKey = 139;

// Reads the keys of one section in the order they are asked for and keeps each raw value,
// because the completeness checks look at the texts, not at what they were turned into.
// The file is read and parsed once, however many keys are asked for.
class SectionValues {
 public:
  // The section is kept as a view, not copied, so its text must outlive the object; the readers
  // here pass the namespace constants.
  SectionValues(std::string_view section, const std::string& path) : section_(section), file_(path) {}

  // A second Read of the same key replaces the kept text, so Raw then reports the latest value.
  const std::string& Read(std::string_view key, std::string_view defaultValue = {}) {
    auto& slot = values_[std::string(key)];
    slot = file_.Value(section_, key, defaultValue);
    return slot;
  }

  // The raw text of a key read before; empty for a key never read.
  const std::string& Raw(std::string_view key) const {
    static const std::string kNone;
    const auto it = values_.find(key);
    return it == values_.end() ? kNone : it->second;
  }

  // Presence means a non-empty text: a key written with an empty value counts as missing.
  bool Has(std::string_view key) const { return !Raw(key).empty(); }
  // Matching is exact, so "yes" or "Yes" do not count as YES.
  bool IsYes(std::string_view key) const { return Raw(key) == "YES"; }

  // Stops at the first missing key; an empty list gives true.
  bool HasAll(std::initializer_list<std::string_view> keys) const {
    for (const auto key : keys)
      if (!Has(key)) return false;
    return true;
  }

  // "FirmupMinCBXVerWin", falling back on the older "FirmupMinCBXVer" when allowed.
  std::string ReadMinimumVersion(bool fallbackAllowed) {
    // The older key is read only when the newer one is empty. Without the fallback, an empty newer
    // key leaves the result empty, and every caller here treats an empty minimum version as
    // incomplete.
    std::string value = Read("FirmupMinCBXVerWin");
    if (value.empty() && fallbackAllowed) value = Read("FirmupMinCBXVer");
    return value;
  }

 private:
  std::string_view section_;
  IniFile file_;
  std::map<std::string, std::string, std::less<>> values_;  // nodes stay put: references hold
};

// Anything but the exact text YES gives 0, including an empty value or "yes".
int Flag(const std::string& value) { return value == "YES" ? 1 : 0; }

std::string FirstChars(const std::string& text, std::size_t count) { return text.substr(0, count); }

// Extended-format devices show their own version; the file's text is for the others.
std::string DisplayVersionFor(const CLensUpdateInfoData& record, const std::string& fileValue) {
  // Takes at most the first four characters of the version the device reported; a shorter version
  // is used whole.
  return record.IsExtendedFormat() ? FirstChars(record.rawVersion, 4) : fileValue;
}

std::int16_t Low16(int value) {
  // Keeps the low 16 bits and reads them as signed: 65535 becomes -1, 40000 becomes -25536, and
  // 70000 keeps only 4464. The range check in LensConfigValid judges the number before this
  // conversion.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned>(value) & 0xFFFFu));
}

bool IsYesOrNo(const std::string& value) { return value == "YES" || value == "NO"; }

// These are the checks shared by the lens branches, except a lens on an ml mount read through a
// converter. A non-extended device needs its display version. The MF and AF function B switches
// must be spelled exactly YES or NO. When a switch is on, it needs its companion keys, or a reset
// text of exactly 0x00 or 0xAA.
bool LensCommonChecks(const SectionValues& v, const CLensUpdateInfoData& record) {
  if (!record.IsExtendedFormat() && !v.Has("DisplayVer")) return false;
  // Any text other than YES or NO fails, so a misspelt switch rejects the whole file.
  if (!IsYesOrNo(v.Raw("MFCtrl"))) return false;
  if (v.IsYes("MFCtrl") && !v.HasAll({"MFfunc", "MFreset"})) return false;
  if (!IsYesOrNo(v.Raw("AFFuncBCtrl"))) return false;
  if (v.IsYes("AFFuncBCtrl")) {
    const std::string& reset = v.Raw("AFFuncBReset");
    if (reset != "0x00" && reset != "0xAA") return false;
  }
  return true;
}

// Picks one of four required key lists, tested in this order: cine lenses (category 3), ml mounts
// with a converter, ml mounts alone, then all other lenses, which need the longest list. Each
// branch also needs a minimum program version. A category 3 lens on an ml mount therefore takes
// the cine list, because that test comes first.
bool LensConfigValid(const SectionValues& v, const CLensUpdateInfoData& record, int deviceCategory,
                     bool converterAttached) {
  const bool hasMinimumVersion = !record.FirmupMinCBXVer.empty();
  const bool ml = dock::IsMlMount(record.mountCode, converterAttached);
  bool ok = false;
  bool commonChecks = true;
  if (deviceCategory == 3) {
    ok = hasMinimumVersion && v.HasAll({"FWFileName", "Fwversion", "UpDate", "DockVersion", "Fwpath",
                                        "InfoPath", "LensName", "MountName", "FW", "FwupOk"});
    // For cine lenses, either the custom or the OS switch brings in the CS block texts and the
    // protection flags.
    if (v.IsYes("CustomSW") || v.IsYes("OScontrol"))
      ok = ok && v.HasAll({"MustFwUp", "CS", "CS0", "AfCsProtect", "AfCsProtectReset"});
  } else if (ml && converterAttached) {
    ok = hasMinimumVersion && v.HasAll({"FWFileName", "Fwversion", "UpDate", "DockVersion", "Fwpath",
                                        "InfoPath", "LensName", "MountName", "FW", "FwupOk",
                                        "FirmupTransCtrl"});
    // An ml-mount lens behind a converter skips the display version and the MF and AF function B
    // checks.
    commonChecks = false;
  } else if (ml) {
    ok = hasMinimumVersion &&
         v.HasAll({"FWFileName", "Fwversion", "UpDate", "DockVersion", "Fwpath", "InfoPath", "LensName",
                   "MustFwUp", "MountName", "FW", "CS", "CS0", "AfCsProtect", "AfCsProtectReset",
                   "FwupOk", "MFSensCtrl", "FirmupTransCtrl"});
    if (v.IsYes("CustomSW"))
      ok = ok && v.HasAll({"OScontrol", "FocusLimitCtrl", "FocusLimitCtrlReset", "EncoderPosition"});
    // The write limit is judged on its raw parsed number, before Low16. "65535" passes, while
    // "65536" or "-1" fail. A missing key fails through Has, whatever it parses to.
    if (v.IsYes("MFSensCtrl") || v.IsYes("CustomSW")) {
      const int limit = AtoiLike(v.Raw("DataWriteNumLimit"));
      ok = ok && v.Has("DataWriteNumLimit") && limit >= 0 && limit <= 65535;
    }
  } else {
    ok = hasMinimumVersion &&
         v.HasAll({"FWFileName", "Fwversion", "UpDate", "DockVersion", "Fwpath", "InfoPath", "LensName",
                   "MustFwUp", "CustomSW", "OScontrol", "FocusLimitCtrl", "AFspeedCtrl", "FocusCtrl",
                   "ZoomLens", "FocalLength", "MountName", "EncoderPosition", "ScaleRatio", "ZoomRatio",
                   "FW", "AF", "AF0", "AF1", "AF2", "CS", "CS0", "AfCsProtect", "AfCsProtectReset",
                   "FwupOk"});
  }
  if (commonChecks) ok = ok && LensCommonChecks(v, record);
  if (record.mountCode >= 0x40 && record.mountCode <= 0x42)
    ok = ok && !record.FWFileName.empty() && !record.Fwversion.empty() && !record.UpDate.empty();
  return ok;
}

// The keys every Dock Config file of the USB device starts with; valid when they and the
// display version are all there.
FirmwareLocation ReadDockCommon(SectionValues& v, DockUpdateInfo& dock, const std::string& folderUrl) {
  // The location and dock fields are filled even when invalid. Example: folder URL ".../dock" with
  // Fwpath "fw" gives ".../dock/fw". For extended-format docks the display version comes from the
  // dock's own raw version and marker. DisplayVer is then never read, so it plays no part in
  // validity.
  FirmwareLocation location;
  location.fwFileName = v.Read("FWFileName");
  dock.dockFwversion = v.Read("Fwversion");
  dock.dockUpDate = v.Read("UpDate");
  dock.dockMountName = v.Read("MountName");
  ParseBlockMap(v.Read("FW"), dock.dockFwMap);
  location.fwFolderUrl = folderUrl + "/" + v.Read("Fwpath");
  if (dock.IsExtendedFormat())
    dock.dockDisplayVer = dock::DeviceVersionDisplay(dock.dockRawVersion, dock.dockFormatMarker);
  else
    dock.dockDisplayVer = v.Read("DisplayVer");
  location.valid = v.HasAll({"FWFileName", "Fwversion", "UpDate", "MountName", "FW", "Fwpath"}) &&
                   !dock.dockDisplayVer.empty();
  return location;
}

// 100·a + 10·b + c of "a.b.c", held to the int range: the text may come from the user.
int ProgramVersionValue(std::string_view version) {
  // Example: "1.3.9" gives 139 and "1.4.0" gives 140. "1.3" gives 130, because the loop stops when
  // no dot remains. "1.10.0" gives 200, so a two-digit part spills into the higher place. Parts
  // after the third are ignored.
  const std::int64_t weights[] = {100, 10, 1};
  std::int64_t value = 0;
  for (const std::int64_t weight : weights) {
    const std::size_t dot = version.find('.');
    value += weight * AtoiLike(version.substr(0, dot));
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  // The weights and the sum are 64-bit, so large parts cannot overflow before the clamp.
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

// Every field is assigned before LensConfigValid runs, because that check reads the record
// (minimum version, format marker, mount code) as well as the raw texts kept in v. A key tested
// there must be read here first, or it counts as missing. The format marker and mount code are not
// set here and must already be in the record.
bool ReadLensConfig(CLensUpdateInfoData& record, const std::string& path, int deviceCategory,
                    bool converterAttached) {
  SectionValues v(kLensSection, path);
  record.FWFileName = v.Read("FWFileName");
  record.Fwversion = v.Read("Fwversion");
  record.UpDate = v.Read("UpDate");
  record.DockVersion = v.Read("DockVersion");
  record.Fwpath = v.Read("Fwpath");
  record.InfoPath = v.Read("InfoPath");
  record.productName = v.Read("LensName");
  record.MustFwUp = Flag(v.Read("MustFwUp"));
  record.CustomSW = Flag(v.Read("CustomSW"));
  record.OScontrol = Flag(v.Read("OScontrol"));
  record.FocusLimitCtrl = Flag(v.Read("FocusLimitCtrl"));
  record.FocusLimitCtrlReset = v.Read("FocusLimitCtrlReset");
  record.AFspeedCtrl = Flag(v.Read("AFspeedCtrl"));
  record.FocusCtrl = Flag(v.Read("FocusCtrl"));
  record.ZoomLens = Flag(v.Read("ZoomLens"));
  record.rawFocalLength = v.Read("FocalLength");
  record.MountName = v.Read("MountName");
  record.rawEncoderPosition = v.Read("EncoderPosition");
  record.rawScaleRatio = v.Read("ScaleRatio");
  record.rawZoomRatio = v.Read("ZoomRatio");
  record.rawFW = v.Read("FW");
  record.rawAF = v.Read("AF");
  record.rawAF0 = v.Read("AF0");
  record.rawAF1 = v.Read("AF1");
  record.rawAF2 = v.Read("AF2");
  record.rawCS = v.Read("CS");
  record.rawCS0 = v.Read("CS0");
  record.rawAFPA0 = v.Read("AFPA0");
  record.rawAFPA1 = v.Read("AFPA1");
  record.rawAFPA2 = v.Read("AFPA2");
  record.DisplayVer = DisplayVersionFor(record, v.Read("DisplayVer"));
  record.AfCsProtect = Flag(v.Read("AfCsProtect"));
  record.AfCsProtectReset = Flag(v.Read("AfCsProtectReset"));
  record.FwupOk = Flag(v.Read("FwupOk"));
  // Category 1 records may not fall back on the older key, so for them only FirmupMinCBXVerWin
  // counts.
  record.FirmupMinCBXVer = v.ReadMinimumVersion(deviceCategory != 1);
  record.MFCtrl = Flag(v.Read("MFCtrl", "NO"));
  record.MFfunc = SwitchByte(v.Read("MFfunc"));
  record.MFreset = ClampMFreset(v.Read("MFreset"));
  record.AFFuncBCtrl = Flag(v.Read("AFFuncBCtrl", "NO"));
  record.AFFuncBReset = SwitchByte(v.Read("AFFuncBReset"));
  record.MFSensCtrl = Flag(v.Read("MFSensCtrl", "NO"));
  record.FirmupTransCtrl = AtoiLike(v.Read("FirmupTransCtrl"));
  record.DataWriteNumLimit = Low16(AtoiLike(v.Read("DataWriteNumLimit")));
  // The lists are rebuilt from the raw texts just read; the validity result below does not look at
  // them.
  BuildListsFromRawTexts(record);
  return LensConfigValid(v, record, deviceCategory, converterAttached);
}

namespace {

// The keys a mount converter's and a flash unit's own files share; `nameKey` names the product.
void ReadDeviceFirmwareKeys(SectionValues& v, CLensUpdateInfoData& record, std::string_view nameKey) {
  // Only texts and flags are set here; the callers rebuild the maps and judge completeness. The
  // minimum version may always fall back on the older key.
  record.FWFileName = v.Read("FWFileName");
  record.Fwversion = v.Read("Fwversion");
  record.UpDate = v.Read("UpDate");
  record.Fwpath = v.Read("Fwpath");
  record.productName = v.Read(nameKey);
  record.MountName = v.Read("MountName");
  record.rawFW = v.Read("FW");
  record.DisplayVer = DisplayVersionFor(record, v.Read("DisplayVer"));
  record.InfoPath = v.Read("InfoPath");
  record.FwupOk = Flag(v.Read("FwupOk"));
  record.FirmupMinCBXVer = v.ReadMinimumVersion(true);
}

}  // namespace

// Completeness is decided before the maps are rebuilt from rawFW. It looks at neither DisplayVer
// nor DockVersion, and the fields are filled either way.
bool ReadAdapterConfig(CLensUpdateInfoData& record, const std::string& path) {
  SectionValues v(kDockSection, path);
  ReadDeviceFirmwareKeys(v, record, "AdapterName");
  const bool complete = v.HasAll({"FWFileName", "Fwversion", "UpDate", "Fwpath", "AdapterName", "MountName",
                                   "FW", "FwupOk", "InfoPath"}) &&
                        !record.FirmupMinCBXVer.empty();
  BuildMapsFromRawTexts(record);
  return complete;
}

// Works like the adapter reader, with three differences: the name key is FlashName, DockVersion is
// also required, and a non-extended flash must carry DisplayVer.
bool ReadFlashConfig(CLensUpdateInfoData& record, const std::string& path) {
  SectionValues v(kFlashSection, path);
  ReadDeviceFirmwareKeys(v, record, "FlashName");
  record.DockVersion = v.Read("DockVersion");
  const bool complete = v.HasAll({"FWFileName", "Fwversion", "UpDate", "DockVersion", "Fwpath",
                                   "FlashName", "MountName", "FW", "FwupOk", "InfoPath"}) &&
                        !record.FirmupMinCBXVer.empty() &&
                        (record.IsExtendedFormat() || v.Has("DisplayVer"));
  BuildMapsFromRawTexts(record);
  return complete;
}

// The ml test here uses the mount code alone, with no converter flag.
void ReadMessageConfig(CLensUpdateInfoData& record, const std::string& path) {
  SectionValues v(kMessageSection, path);
  const int mount = record.mountCode;
  if (dock::IsMlMount(mount)) {
    // Files for these mounts carry only the OS texts; the AF speed texts stay as they are.
    record.btnOsText1 = v.Read("ml_btn_OScontrol_1");
    record.btnOsText2 = v.Read("ml_btn_OScontrol_2");
    record.btnOsText3 = v.Read("ml_btn_OScontrol_3");
    record.msgOsText1 = v.Read("ml_msg_OScontrol_1");
    record.msgOsText2 = v.Read("ml_msg_OScontrol_2");
    record.msgOsText3 = v.Read("ml_msg_OScontrol_3");
    return;
  }
  // Other mounts read all twelve texts from the keys without the ml_ prefix.
  record.btnOsText1 = v.Read("btn_OScontrol_1");
  record.btnOsText2 = v.Read("btn_OScontrol_2");
  record.btnOsText3 = v.Read("btn_OScontrol_3");
  record.msgOsText1 = v.Read("msg_OScontrol_1");
  record.msgOsText2 = v.Read("msg_OScontrol_2");
  record.msgOsText3 = v.Read("msg_OScontrol_3");
  record.btnAfSpeedText1 = v.Read("btn_AFspeed_1");
  record.btnAfSpeedText2 = v.Read("btn_AFspeed_2");
  record.btnAfSpeedText3 = v.Read("btn_AFspeed_3");
  record.msgAfSpeedText1 = v.Read("msg_AFspeed_1");
  record.msgAfSpeedText2 = v.Read("msg_AFspeed_2");
  record.msgAfSpeedText3 = v.Read("msg_AFspeed_3");
}

// The dock's format marker and raw version must already be set, since they decide where the
// display version comes from.
FirmwareLocation ReadDockConfig(DockUpdateInfo& dock, const std::string& path, const std::string& folderUrl) {
  SectionValues v(kDockSection, path);
  return ReadDockCommon(v, dock, folderUrl);
}

FirmwareLocation ReadDockFConfig(DockUpdateInfo& dock, const std::string& path, const std::string& folderUrl,
                                 const std::string& programVersion) {
  SectionValues v(kDockSection, path);
  FirmwareLocation location = ReadDockCommon(v, dock, folderUrl);
  dock.dockFwupOk = Flag(v.Read("FwupOk"));
  // Program version 1.3.9 gives 139 and reads only the older key; 1.4.0 gives 140 and reads
  // FirmupMinCBXVerWin, falling back on the older key.
  if (ProgramVersionValue(programVersion) > kLastProgramWithoutOwnKey)
    dock.dockFirmupMinCBXVer = v.ReadMinimumVersion(true);
  else
    dock.dockFirmupMinCBXVer = v.Read("FirmupMinCBXVer");
  // Narrows the common result: a file without FwupOk or without a minimum version is invalid even
  // when the dock keys are complete.
  location.valid = location.valid && v.Has("FwupOk") && !dock.dockFirmupMinCBXVer.empty();
  return location;
}

std::optional<std::string> ReadProgramVersionInfo(const std::string& path) {
  // An empty or missing Fwversion gives nothing rather than an empty version.
  std::string version = ReadIniValue(kProgramSection, "Fwversion", "", path);
  if (version.empty()) return std::nullopt;
  return version;
}

// Any kind other than 1 or 2 reads a lens file, using the category already stored in the record.
// The URLs are built from the record's Fwpath and InfoPath even when the file is invalid, so
// callers should check valid before using them.
FirmwareLocation ReadProductInfo(int deviceKind, const std::string& path, const std::string& folderUrl,
                                 CLensUpdateInfoData& record, bool converterAttached) {
  FirmwareLocation location;
  if (deviceKind == kProductKindAdapter)
    location.valid = ReadAdapterConfig(record, path);
  else if (deviceKind == kProductKindFlash)
    location.valid = ReadFlashConfig(record, path);
  else
    location.valid = ReadLensConfig(record, path, record.deviceCategory, converterAttached);
  location.fwFileName = record.FWFileName;
  location.fwFolderUrl = folderUrl + "/" + record.Fwpath;
  location.docFolderUrl = folderUrl + "/" + record.InfoPath;
  // The adapter keeps its AdapterName as read; other kinds get a display name made from the name
  // just read.
  if (deviceKind != kProductKindAdapter) record.productName = MakeDisplayName(record);
  return location;
}

}  // namespace cbx::update
