/*
 * Turns identification answers into the texts the program keeps and shows. ConverterOnDock is the
 * only function that talks to a device: it runs one product-code exchange on a DockDevice and
 * records the code. The rest are pure mappings from version bytes, mount codes, product codes and
 * serial bytes to strings or yes/no answers, and they return an empty string for any code their
 * table does not list.
 */
#include "dock/IdentificationRules.h"

#include <cstdio>

#include "dock/DockDevice.h"

namespace cbx::dock {

namespace {

// Product codes of an attached device that did not give a readable code.
inline constexpr std::uint16_t kProductCodeNone = 0;
inline constexpr std::uint16_t kProductCodeUnread = 0xFFFF;

}  // namespace

bool IsConverterProductCode(std::uint16_t productCode) {
  return productCode == 0x825 || productCode == 0x826 || productCode == 0x890;
}

// Sending and reading must come in this order on the same device. If either step fails, the dock
// is taken to carry a plain lens and the stored product code is left untouched.
bool ConverterOnDock(DockDevice& dock) {
  if (!dock.SendCommand(cmd::kProductCode)) return false;
  Report reply;
  if (!dock.ReadResponse(cmd::kProductCodeReply, reply)) return false;
  const std::uint16_t code = ProductCodeReply::Decode(reply).productCode;
  // Codes 0 and 0xFFFF return before SetProductCode. Any other code is stored, even when it is not
  // a converter's.
  if (code == kProductCodeNone || code == kProductCodeUnread) return false;
  dock.SetProductCode(code);
  return IsConverterProductCode(code);
}

std::string VersionText(std::uint32_t version, std::uint8_t formatByte) {
  const unsigned b0 = version & 0xFF, b1 = (version >> 8) & 0xFF, b2 = (version >> 16) & 0xFF,
                 b3 = (version >> 24) & 0xFF;
  char buffer[32];
  // Example for version 0x12345678 with format 0xAA: the digits are "12345678", and the inserts at
  // 7, 3 and 1 give "1.23.4567.8". Inserting from the back keeps each earlier position pointing at
  // the original digits.
  if (formatByte == kVersionFormatDotted) {
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X", b3, b2, b1, b0);
    std::string text = buffer;
    text.insert(7, ".");
    text.insert(3, ".");
    text.insert(1, ".");
    return text;
  }
  // The same version in the other format prints as "12.34.5678", and the insert at 1 then gives
  // "1.2.34.5678".
  std::snprintf(buffer, sizeof buffer, "%02X.%02X.%02X%02X", b3, b2, b1, b0);
  std::string text = buffer;
  text.insert(1, ".");
  return text;
}

bool IsMlMount(int mountCode) { return mountCode == kMountMl || mountCode == kMountTl || mountCode == kMountEm; }

// Through the converter, every code from 0x90 to 0x92 counts. So 0x91 is ml-mount here but not for
// IsMlMount(int), which accepts only 0x90 and 0xA0 besides 0x60.
bool IsMlConverterMount(int mountCode) {
  return mountCode == kMountMl || (mountCode >= kMountTl && mountCode <= kMountTlConverterLast);
}

bool IsMlMount(int mountCode, bool throughConverter) {
  return throughConverter ? IsMlConverterMount(mountCode) : IsMlMount(mountCode);
}

std::string LensMountText(int mountCode) {
  switch (mountCode) {
    case 0x10: case 0x11: case 0x12: return "KV";
    case 0x20: case 0x21: case 0x22: return "EO";
    case 0x30: case 0x31: case 0x32: return "NA";
    case 0x40: case 0x41: case 0x42: return "PA";
    case 0x50: case 0x51: case 0x52: return "SO";
    case 0x70: return "FT or mFT";
    case 0x90: return "TL";
    case 0xA0: return "EM";
    default: return {};
  }
}

std::string ConverterMountText(int mountCode) {
  switch (mountCode) {
    case 0x61: case 0x62: return "SE";
    case 0x71: return "mFT-KV";
    case 0x72: return "mFT-EO";
    case 0x90: case 0x91: case 0x92: return "TL";
    default: return {};
  }
}

std::string ConverterProductText(int mountCode) {
  switch (mountCode) {
    case 0x61: case 0x72: case 0x91: return "89S";
    case 0x62: case 0x71: case 0x92: return "89E";
    case 0x90: return "TL";
    default: return {};
  }
}

// The high nibble must be 1 to 5 and the low nibble 1 or 2. So 0x31 gives " (1.4x)", 0x52 gives "
// (2x)", and 0x91 and 0x33 give nothing. Values outside 0..0xFF give nothing even when their
// nibbles would fit.
std::string TeleconverterSuffix(int teleconverterCode) {
  const int high = (teleconverterCode >> 4) & 0x0F;
  const int low = teleconverterCode & 0x0F;
  if (teleconverterCode < 0 || teleconverterCode > 0xFF || high < 1 || high > 5) return {};
  if (low == 1) return " (1.4x)";
  if (low == 2) return " (2x)";
  return {};
}

std::string DeviceVersionDisplay(std::string_view versionText, std::uint8_t formatByte) {
  if (formatByte != kVersionFormatDotted) return {};
  if (versionText == "0.0F.FFF0.0") return "f.ff";
  // substr also copes with texts shorter than four characters; "1.23.4567.8" gives "1.23".
  return std::string(versionText.substr(0, 4));
}

std::string ProductCodeText(std::uint16_t productCode) {
  char buffer[8];
  // A 16-bit code needs at most four hex digits, so it fits the buffer; 0x890 gives "890".
  std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(productCode));
  return buffer;
}

std::string SerialNumberText(const char (&bytes)[8]) {
  std::string text;
  for (char c : bytes) {
    if (c == '\0') break;
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up become two-byte UTF-8, so 0xE9 gives 0xC3 0xA9. When no byte is NUL, all
    // eight bytes are used.
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

}  // namespace cbx::dock
