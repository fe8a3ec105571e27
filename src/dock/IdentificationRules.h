// How identification answers become the texts the program stores, shows and puts into
// update-server paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cbx::dock {

class DockDevice;

inline constexpr std::uint8_t kVersionFormatDotted = 0xAA;
inline constexpr int kMountCodeUnidentified = 255;

// Version text of four version bytes (B0 the low byte of `version`) and a format byte:
// 0xAA gives D1.D2D3.D4D5D6D7.D8, any other byte D1.D2.D3D4.D5D6D7D8.
std::string VersionText(std::uint32_t version, std::uint8_t formatByte);

// The mount codes of the ml-mount family: 0x60 (no mount text of its own), "TL" and "EM" on
// the lens dock; 0x60 and "TL" (0x90 to 0x92) behind the mount converter. Lenses of this
// family keep their settings in two areas and show their versions differently.
inline constexpr int kMountMl = 0x60;
inline constexpr int kMountTl = 0x90;
inline constexpr int kMountEm = 0xA0;
inline constexpr int kMountTlConverterLast = 0x92;
bool IsMlMount(int mountCode);
bool IsMlConverterMount(int mountCode);
// The converter's table when the code came through the mount converter.
bool IsMlMount(int mountCode, bool throughConverter);

// Mount texts; empty for codes that no device of that kind carries.
std::string LensMountText(int mountCode);
std::string ConverterMountText(int mountCode);

// The product text of a converter that reports "890", chosen by its mount code.
std::string ConverterProductText(int mountCode);

// " (1.4x)", " (2x)" or nothing, from a mount code carrying a teleconverter nibble.
std::string TeleconverterSuffix(int teleconverterCode);

// What the screens show of a device version: the first four characters for format 0xAA
// ("f.ff" for the unreadable version), nothing for other formats.
std::string DeviceVersionDisplay(std::string_view versionText, std::uint8_t formatByte);

// Product codes that mean a mount converter sits on the lens dock.
bool IsConverterProductCode(std::uint16_t productCode);

// Whether a lens dock carries a mount converter: asks the attached device for its product
// code, keeps a readable code as the device's product code and judges it. A failed request
// or an unreadable code (0 or 0xFFFF) means a plain lens.
bool ConverterOnDock(DockDevice& dock);

// "%X" of a product code.
std::string ProductCodeText(std::uint16_t productCode);

// The serial number bytes in reading order; a NUL ends the text, other bytes are Latin-1.
std::string SerialNumberText(const char (&bytes)[8]);

}  // namespace cbx::dock
