/*
 * Builds the server addresses and the local mirror paths used by the update check, picks file
 * names by interface language, and turns a program version a.b.c into a number that chooses the
 * program folder. It also tests server values before they become path names. Server addresses are
 * plain text joins on a base that ends in "/", while local paths are built one segment at a time
 * with JoinPath.
 */
#include "update/UpdatePaths.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>

#include "app/Configuration.h"
#include "app/Folders.h"
#include "update/ServerFolder.h"
#include "update/UpdateConfig.h"

namespace cbx::update {

std::string GetServerBaseUrl(const std::string& serverUrlOverride) {
  std::string base = serverUrlOverride.empty() ? std::string(kBuiltInServerUrl) : FolderServerUrl(serverUrlOverride);
  if (base.back() != '/') base.push_back('/');
  return base;
}

std::string LanguageCode(int uiLanguage) {
  static constexpr const char* kCodes[] = {"jpn", "eng", "deu", "fra", "kor",
                                           "esp", "ita", "chs", "cht", "rus"};
  // Values 1 to 10 index the table: 1 gives "jpn", 2 gives "eng" and 10 gives "rus"; 0, negative
  // values and anything above 10 give "eng".
  if (uiLanguage >= 1 && uiLanguage <= 10) return kCodes[uiLanguage - 1];
  return "eng";
}

std::string MessageFileName(int uiLanguage) { return LanguageCode(uiLanguage) + ".ini"; }
std::string DocumentFileName(int uiLanguage) { return LanguageCode(uiLanguage) + ".htm"; }

std::string ProductFolderUrl(const std::string& base, const std::string& productCode,
                             const std::string& mountText, const std::string& lensCode) {
  // No "/" after base, since GetServerBaseUrl ends it with one. The result has no trailing "/", so
  // files are added with UrlJoin; for example, "P1", "EF" and "L2" give base + "P1/EF/L2".
  return base + productCode + "/" + mountText + "/" + lensCode;
}

std::string ImageFolderUrl(const std::string& base, const std::string& productCode) {
  // Unlike the product folder, this ends with "/", and the checker appends picture names to it
  // directly.
  return base + productCode + "/Image/";
}

std::string MessageFileUrl(const std::string& base, const std::string& productCode, int uiLanguage) {
  return base + productCode + "/Message/" + MessageFileName(uiLanguage);
}

std::string DockFolderUrl(const std::string& base, bool flashDock, const std::string& dockId) {
  return base + (flashDock ? "USBDock_F/" : "USBDock/") + dockId;
}

int ProgramVersionNumber(const std::string& programVersion) {
  std::istringstream in(programVersion);
  std::string part;
  std::int64_t fields[3] = {0, 0, 0};
  // Fewer than three parts leave the rest 0, and a fourth part is ignored. For example, "1.3.9"
  // gives 100+30+9 = 139, while "1.10.0" gives 100+100 = 200, so a two-digit part carries into the
  // next place.
  for (int i = 0; i < 3 && std::getline(in, part, '.'); ++i) fields[i] = TextToInt(part);
  // Held to the int range: the text may come from the user.
  const std::int64_t value = 100 * fields[0] + 10 * fields[1] + fields[2];
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

std::string ProgramFolderName(const std::string& programVersion) {
  // Programs up to 1.3.9 looked for their announcement in another folder.
  return ProgramVersionNumber(programVersion) <= 139 ? "CBX" : "Win";
}

std::string ProgramFolderUrl(const std::string& base, const std::string& programVersion) {
  return base + ProgramFolderName(programVersion);
}

// Always inserts "/", so a folder URL that already ends with "/" would give "//"; the product,
// dock and program folder URLs have no trailing slash.
std::string UrlJoin(const std::string& folderUrl, const std::string& name) { return folderUrl + "/" + name; }

std::string DockVersionText(const std::string& dockRawVersion, bool extendedFormat) {
  // For example, a raw "1234AB" in the extended format gives "1234"; a shorter text is kept whole
  // because substr stops at its end.
  return extendedFormat ? dockRawVersion.substr(0, 4) : dockRawVersion;
}

std::string LocalProductFolder(const std::string& r, const std::string& p, const std::string& m,
                               const std::string& l) {
  return JoinPath(JoinPath(JoinPath(r, p), m), l);
}

std::string LocalImageFolder(const std::string& r, const std::string& p) {
  return JoinPath(JoinPath(r, p), "Image");
}

std::string LocalMessageFolder(const std::string& r, const std::string& p) {
  return JoinPath(JoinPath(r, p), "Message");
}

std::string LocalDocumentFolder(const std::string& r, const std::string& p, const std::string& m,
                                const std::string& l, const std::string& fwversion) {
  // Gives R/P/M/L/<fwversion>/DOCFolder. The checker passes fwversion only after IsSafePathSegment
  // has accepted it.
  return JoinPath(JoinPath(LocalProductFolder(r, p, m, l), fwversion), "DOCFolder");
}

std::string LocalFirmwareFolder(const std::string& r, const std::string& p, const std::string& m,
                                const std::string& l, const std::string& fwversion) {
  return JoinPath(JoinPath(LocalProductFolder(r, p, m, l), fwversion), "FWFolder");
}

std::string LocalDockFolder(const std::string& r, bool flashDock, const std::string& dockId) {
  return JoinPath(JoinPath(r, flashDock ? "USBDock_F" : "USBDock"), dockId);
}

std::string LocalDockFirmwareFolder(const std::string& r, bool flashDock, const std::string& dockId,
                                    const std::string& dockFwversion) {
  return JoinPath(JoinPath(LocalDockFolder(r, flashDock, dockId), dockFwversion), "FWFolder");
}

std::string LocalProgramFolder(const std::string& r, const std::string& programVersion) {
  return JoinPath(r, ProgramFolderName(programVersion));
}

bool IsSafePathSegment(std::string_view value) {
  // For example, "1.20" passes, while "", "..", "a/b", "a\b" and "C:x" fail. The view has length 4
  // so that the NUL character is among those searched for.
  if (value.empty() || value == "." || value == "..") return false;
  // ":" would name a drive on some systems.
  return value.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace cbx::update
