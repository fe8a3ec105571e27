/*
 * Registers the product-info and compare inspect subcommands. product-info checks that the file
 * exists, and ReadWith then dispatches on --reader. The program reader yields only a version, and
 * dock and dockf fill a dock record. message fills only the button and message texts, while lens,
 * adapter and flash run ReadProductInfo on a lens record seeded from the options. compare passes
 * two version strings and their flags to IsNewerFirmware and prints the two results. Options live
 * in shared structs captured by the callbacks, which run after the add functions have returned.
 */
#include "cli/ProductInfoCommands.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/ProgramVersion.h"
#include "cli/RecordJson.h"
#include "update/DockUpdateInfo.h"
#include "update/LensUpdateInfo.h"
#include "update/ProductInfoReaders.h"
#include "update/VersionCompare.h"

namespace cbx::cli {

namespace {

using nlohmann::ordered_json;
using update::CLensUpdateInfoData;
using update::DockUpdateInfo;
// The record printers are shared with the other inspect commands.
using cli::ToJson;

// The numeric options are kept as text so that kNumber can accept hexadecimal and an unset option
// can be told from zero.
struct ProductInfoArgs {
  std::string file;
  std::string reader;
  int category = 0;
  std::string mountCode;
  std::string formatMarker;
  std::string rawVersion;
  std::string folderUrl;
  std::string programVersion;
  bool converter = false;
  bool json = false;
};

// An empty mountCode becomes -1 when compared.
struct CompareArgs {
  std::string device, server;
  int type = 0;
  bool extended = false;
  std::string mountCode;
  bool lensUnreadable = false;
  bool dockUnreadable = false;
};

// "0x"-prefixed hexadecimal or decimal.
std::optional<int> NumberFromText(std::string_view text) {
  // Only a prefix followed by more text counts as hexadecimal, so "0x" alone is parsed as decimal
  // and fails at the x.
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars must consume the whole text: "0x1F" gives 31 and "-5" gives -5, while "12a", "",
  // and values beyond int give nothing.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// In CLI11 an empty string means accepted and any other string is the error message shown.
const CLI::Validator kNumber(
    [](std::string& text) {
      return NumberFromText(text) ? std::string() : "not a number (decimal or 0x-hexadecimal): " + text;
    },
    "NUMBER");

// An unset option (empty text) or unparseable text keeps the fallback.
int NumberOr(const std::string& text, int fallback) {
  return text.empty() ? fallback : NumberFromText(text).value_or(fallback);
}

// Dock counterpart of the shared lens record printer; its firmware map goes through the shared
// BlockMap printer.
ordered_json ToJson(const DockUpdateInfo& d) {
  ordered_json out;
  out["dockRawVersion"] = d.dockRawVersion;
  out["dockId"] = d.dockId;
  out["dockFormatMarker"] = d.dockFormatMarker;
  out["dockVersionUnreadable"] = d.dockVersionUnreadable;
  out["dockMountName"] = d.dockMountName;
  out["dockUpDate"] = d.dockUpDate;
  out["dockFwversion"] = d.dockFwversion;
  out["dockDisplayVer"] = d.dockDisplayVer;
  out["dockFwupOk"] = d.dockFwupOk;
  out["dockFirmupMinCBXVer"] = d.dockFirmupMinCBXVer;
  out["dockProgramVersionOk"] = d.dockProgramVersionOk;
  out["dockFwMap"] = ToJson(d.dockFwMap);
  out["dockFwLocalPath"] = d.dockFwLocalPath;
  return out;
}

// Only the twelve fields the message reader fills, in the same order as the full record printer.
ordered_json MessageJson(const CLensUpdateInfoData& r) {
  return {{"btnOsText1", r.btnOsText1},           {"btnOsText2", r.btnOsText2},
          {"btnOsText3", r.btnOsText3},           {"msgOsText1", r.msgOsText1},
          {"msgOsText2", r.msgOsText2},           {"msgOsText3", r.msgOsText3},
          {"btnAfSpeedText1", r.btnAfSpeedText1}, {"btnAfSpeedText2", r.btnAfSpeedText2},
          {"btnAfSpeedText3", r.btnAfSpeedText3}, {"msgAfSpeedText1", r.msgAfSpeedText1},
          {"msgAfSpeedText2", r.msgAfSpeedText2}, {"msgAfSpeedText3", r.msgAfSpeedText3}};
}

ordered_json ReadWith(const ProductInfoArgs& args) {
  if (args.reader == "program") {
    const std::optional<std::string> version = update::ReadProgramVersionInfo(args.file);
    return {{"version", version.value_or("")}, {"valid", version ? 1 : 0}};
  }
  // Both dock readers start from a record holding only the given raw version and format marker.
  if (args.reader == "dock" || args.reader == "dockf") {
    DockUpdateInfo dock;
    dock.dockRawVersion = args.rawVersion;
    // Only the low byte is kept, so --format-marker 0x1AA becomes 0xAA.
    dock.dockFormatMarker = static_cast<std::uint8_t>(NumberOr(args.formatMarker, 0) & 0xFF);
    update::FirmwareLocation firmware;
    if (args.reader == "dock") {
      firmware = update::ReadDockConfig(dock, args.file, args.folderUrl);
    } else {
      const std::string programVersion =
          args.programVersion.empty() ? GetProgramVersion(true) : args.programVersion;
      firmware = update::ReadDockFConfig(dock, args.file, args.folderUrl, programVersion);
    }
    ordered_json out = ToJson(dock);
    out["fwFileName"] = firmware.fwFileName;
    out["fwFolderUrl"] = firmware.fwFolderUrl;
    out["valid"] = firmware.valid ? 1 : 0;
    return out;
  }

  CLensUpdateInfoData record;
  record.deviceCategory = args.category;
  // An unset mount code keeps the record's default instead of zero.
  record.mountCode = NumberOr(args.mountCode, record.mountCode);
  record.formatMarker = static_cast<std::uint8_t>(NumberOr(args.formatMarker, 0) & 0xFF);
  record.rawVersion = args.rawVersion;
  if (args.reader == "message") {
    update::ReadMessageConfig(record, args.file);
    return MessageJson(record);
  }
  // message has already returned, so only lens reaches kind 0 here.
  const int kind = args.reader == "adapter" ? update::kProductKindAdapter
                   : args.reader == "flash" ? update::kProductKindFlash
                                            : 0;
  const update::FirmwareLocation firmware =
      update::ReadProductInfo(kind, args.file, args.folderUrl, record, args.converter);
  ordered_json out = ToJson(record);
  out["fwFileName"] = firmware.fwFileName;
  out["fwFolderUrl"] = firmware.fwFolderUrl;
  out["docFolderUrl"] = firmware.docFolderUrl;
  // What the update check looks up and what the screens show for this device.
  out["versionText"] = update::GetVersionText(record);
  out["displayVersion"] = update::GetDisplayVersion(record);
  // valid is the reader's firmware location result as 1 or 0, as in the dock output.
  out["valid"] = firmware.valid ? 1 : 0;
  return out;
}

}  // namespace

void AddProductInfoCommands(CLI::App& inspect) {
  // Shared with the callback, which runs after parsing, when this function has long returned.
  auto args = std::make_shared<ProductInfoArgs>();
  auto* info = inspect.add_subcommand(
      "product-info", "Read a product information file as an update check would and print the result");
  info->add_option("FILE", args->file, "Product information file")->required();
  info->add_option("--reader", args->reader, "Which file kind to read it as")
      ->required()
      ->check(CLI::IsMember({"lens", "adapter", "flash", "message", "dock", "dockf", "program"}));
  info->add_option("--category", args->category,
                   "Device category of the lens: 0 lens, 1 through a converter, 2 flash, 3 cine lens");
  info->add_option("--mount-code", args->mountCode, "Mount code of the device")->check(kNumber);
  info->add_option("--format-marker", args->formatMarker, "Version format byte (0xAA: extended)")
      ->check(kNumber);
  info->add_option("--raw-version", args->rawVersion, "Version text the device reported");
  info->add_flag("--converter", args->converter, "A mount converter is attached");
  info->add_option("--folder-url", args->folderUrl, "Server folder the file came from");
  info->add_option("--program-version", args->programVersion,
                   "Program version a.b.c for the dockf reader (default: this program's)");
  info->add_flag("--json", args->json, "Print compact JSON on one line");
  info->callback([args] {
    std::error_code ec;
    // A missing file, a folder or a failed status query all end with exit code 2 before any reader
    // runs.
    if (!std::filesystem::is_regular_file(args->file, ec)) {
      std::cerr << "calibrix-cli: cannot open the file " << args->file << "\n";
      throw CLI::RuntimeError(2);
    }
    const ordered_json out = ReadWith(*args);
    // Indented by two spaces unless --json asks for one line.
    std::cout << (args->json ? out.dump() : out.dump(2)) << "\n";
  });

  auto compareArgs = std::make_shared<CompareArgs>();
  auto* compare = inspect.add_subcommand("compare", "Compare a device firmware version with the server's");
  compare->add_option("DEVICE", compareArgs->device, "Version the device reports")->required();
  compare->add_option("SERVER", compareArgs->server, "Version on the server")->required();
  compare->add_option("--type", compareArgs->type,
                      "Compare type: 0 lens, 1 dock, 3 adapter, 4 flash USB side, 5 flash, 7 converter lens")
      ->required();
  compare->add_flag("--extended", compareArgs->extended, "Extended version format");
  compare->add_option("--mount-code", compareArgs->mountCode, "Mount code of the device")->check(kNumber);
  compare->add_flag("--lens-unreadable", compareArgs->lensUnreadable, "The device version could not be read");
  compare->add_flag("--dock-unreadable", compareArgs->dockUnreadable, "The dock version could not be read");
  compare->callback([compareArgs] {
    const auto& a = *compareArgs;
    const update::CompareResult result =
        update::IsNewerFirmware(a.device, a.server, a.extended, a.type, NumberOr(a.mountCode, -1),
                                {a.lensUnreadable, a.dockUnreadable});
    std::cout << ordered_json{{"newer", result.newer}, {"comparable", result.comparable}}.dump() << "\n";
  });
}

}  // namespace cbx::cli
