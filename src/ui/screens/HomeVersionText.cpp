/*
 * Rewrites a device version string for the home screens by mount code; an empty string comes back
 * unchanged.
 */
#include "ui/screens/HomeVersionText.h"

#include "dock/IdentificationRules.h"

namespace cbx::ui {

namespace {
// Removes the one character at index 3, only when the string is longer than 3: "1234" becomes
// "123", while "123" stays.
void DropAt3(std::string& v) {
  if (v.size() > 3) v.erase(3, 1);
}
}  // namespace

std::string LensHomeVersion(std::string version, int mountCode) {
  if (version.empty()) return version;
  if (mountCode == dock::kMountMl) version[0] = '0';
  if (mountCode == dock::kMountTl) DropAt3(version);
  // EM inserts a dot after three characters: "1234" becomes "123.4", and "123" becomes "123.".
  if (mountCode == dock::kMountEm && version.size() >= 3) version = version.substr(0, 3) + "." + version.substr(3);
  return version;
}

std::string MountHomeVersion(std::string version, int mountCode) {
  if (version.empty()) return version;
  if (mountCode == dock::kMountMl) {
    version[0] = '0';
    DropAt3(version);
  } else if (dock::IsMlConverterMount(mountCode)) {
    DropAt3(version);
  }
  return version;
}

}  // namespace cbx::ui
