// How the home screens write a device version for its mount.
#pragma once

#include <string>

namespace cbx::ui {

// Lens home: the ml code puts "0" first, TL drops the character at index 3, EM inserts "." there.
std::string LensHomeVersion(std::string version, int mountCode);
// Mount-converter home: the ml code puts "0" first and drops index 3; the TL codes drop index 3.
std::string MountHomeVersion(std::string version, int mountCode);

}  // namespace cbx::ui
