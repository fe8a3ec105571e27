// Readers of the product information files that the update server publishes per product,
// per dock model and for the program itself. Each reader fills its record in every case and
// says whether the file is complete enough to be used. A missing file or section reads as all
// defaults and so is never valid.
#pragma once

#include <optional>
#include <string>

#include "update/DockUpdateInfo.h"
#include "update/LensUpdateInfo.h"

namespace cbx::update {

// Device kinds of ReadProductInfo; any other value reads a lens file.
inline constexpr int kProductKindAdapter = 1;
inline constexpr int kProductKindFlash = 2;

// Where the server keeps a device's firmware (and documents), as its file names them.
struct FirmwareLocation {
  std::string fwFileName;
  std::string fwFolderUrl;   // the folder URL + "/" + Fwpath
  std::string docFolderUrl;  // the folder URL + "/" + InfoPath; product files only
  bool valid = false;        // the file is complete enough to be used
};

// "Lens Config". `deviceCategory` picks the cine rules (3) and whether the older minimum
// program version key may stand in (not for 1); the ml-mount test uses the record's mount
// code and `converterAttached`.
[[nodiscard]] bool ReadLensConfig(CLensUpdateInfoData& record, const std::string& path, int deviceCategory,
                                  bool converterAttached);

// "Dock Config" of a mount adapter.
[[nodiscard]] bool ReadAdapterConfig(CLensUpdateInfoData& record, const std::string& path);

// "Flash Config".
[[nodiscard]] bool ReadFlashConfig(CLensUpdateInfoData& record, const std::string& path);

// "Message Config": the twelve button and message texts in the user's language.
void ReadMessageConfig(CLensUpdateInfoData& record, const std::string& path);

// "Dock Config" of the lens dock. The dock fields and the location are filled whether or
// not the file is valid.
FirmwareLocation ReadDockConfig(DockUpdateInfo& dock, const std::string& path, const std::string& folderUrl);

// "Dock Config" of a flash unit's USB side: as ReadDockConfig plus the update permission
// and the minimum program version, whose key depends on `programVersion` ("a.b.c").
FirmwareLocation ReadDockFConfig(DockUpdateInfo& dock, const std::string& path, const std::string& folderUrl,
                                 const std::string& programVersion);

// "CBX Config": the program's newest version; nothing when it is missing or empty.
std::optional<std::string> ReadProgramVersionInfo(const std::string& path);

// Reads the product file of `deviceKind` (a lens file with the record's device category),
// gives the firmware file name and the firmware and document folder URLs, and for every
// kind but the adapter turns the product name into its display name.
FirmwareLocation ReadProductInfo(int deviceKind, const std::string& path, const std::string& folderUrl,
                                 CLensUpdateInfoData& record, bool converterAttached);

}  // namespace cbx::update
