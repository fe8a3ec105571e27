/*
 * Checks the pure identification rules: version text layout by format byte, the lens and converter
 * mount tables, converter product names and teleconverter suffixes. It then checks DockDevice's
 * identification reads against a scripted device that answers each identification request code
 * with one encoded reply. The fixture's responder captures this, so it encodes the reply fields'
 * current values at every request. Open rebuilds backend, device and dock for each product and
 * kind. The read cases show that a read fails when its mount is missing from the table it uses, or
 * when the device does not answer.
 */
#include <gtest/gtest.h>

#include "dock/DockDevice.h"
#include "dock/IdentificationRules.h"
#include "ScriptedHid.h"

namespace cbx::dock {
namespace {

using test::ScriptedBackend;
using test::ScriptedDevice;

TEST(IdentificationRules, VersionTextFollowsTheFormatByte) {
  const struct {
    std::uint32_t version;
    std::uint8_t format;
    const char* text;
  } cases[] = {
      {0x10230045, 0xAA, "1.02.3004.5"},
      {0x10230045, 0x00, "1.0.23.0045"},
      {0x00FFFF00, 0xAA, "0.0F.FFF0.0"},
      {0xABCDEF01, 0x55, "A.B.CD.EF01"},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionText(c.version, c.format), c.text);
  // Only format 0xAA gives display text. Any other format byte here gives an empty string.
  EXPECT_EQ(DeviceVersionDisplay("0.0F.FFF0.0", 0xAA), "f.ff");
  EXPECT_EQ(DeviceVersionDisplay("1.02.3004.5", 0xAA), "1.02");
  EXPECT_EQ(DeviceVersionDisplay("1.0", 0xAA), "1.0");
  EXPECT_EQ(DeviceVersionDisplay("1.02.3004.5", 0x00), "");
}

// The lens and converter tables are separate, and only 0x90 appears in both. 0x61, 0x62, 0x71,
// 0x72, 0x91 and 0x92 are converter-only, while 0x60, 0x13 and 0xFF give empty text in both.
TEST(IdentificationRules, MountTables) {
  const struct {
    int code;
    const char* lens;
    const char* converter;
  } cases[] = {
      {0x10, "KV", ""}, {0x11, "KV", ""},   {0x22, "EO", ""},      {0x31, "NA", ""},
      {0x40, "PA", ""}, {0x52, "SO", ""},   {0x70, "FT or mFT", ""}, {0x90, "TL", "TL"},
      {0xA0, "EM", ""}, {0x60, "", ""},     {0x61, "", "SE"},      {0x62, "", "SE"},
      {0x71, "", "mFT-KV"}, {0x72, "", "mFT-EO"}, {0x91, "", "TL"}, {0x92, "", "TL"},
      {0x13, "", ""},   {0xFF, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LensMountText(c.code), c.lens) << std::hex << c.code;
    EXPECT_EQ(ConverterMountText(c.code), c.converter) << std::hex << c.code;
  }
}

// ProductCodeText writes uppercase hex without leading zeros, so 0x04A1 becomes "4A1" and 0 stays
// "0".
TEST(IdentificationRules, ConverterRenameAndTeleconverterSuffix) {
  const std::pair<int, const char*> renames[] = {{0x61, "89S"}, {0x72, "89S"}, {0x91, "89S"}, {0x62, "89E"},
                                                 {0x71, "89E"}, {0x92, "89E"}, {0x90, "TL"},  {0x10, ""}};
  for (const auto& [mount, text] : renames) EXPECT_EQ(ConverterProductText(mount), text);
  const std::pair<int, const char*> suffixes[] = {{0x11, " (1.4x)"}, {0x51, " (1.4x)"}, {0x42, " (2x)"},
                                                  {0x13, ""}, {0x61, ""}, {0x02, ""}, {0x10, ""}};
  for (const auto& [code, text] : suffixes) EXPECT_EQ(TeleconverterSuffix(code), text) << code;
  EXPECT_EQ(ProductCodeText(0x04A1), "4A1");
  EXPECT_EQ(ProductCodeText(0), "0");
}

// A device that answers identification requests with fixed replies.
class IdentificationReadTest : public ::testing::Test {
 protected:
  // Each call builds a fresh backend, device and dock, so fields changed beforehand take effect.
  // The responder answers the five identification codes with one reply each and ignores every
  // other code.
  void Open(std::uint16_t productId, DeviceKind kind) {
    backend_ = std::make_shared<ScriptedBackend>();
    device_ = backend_->Add(std::make_shared<ScriptedDevice>(productId, [this](const Report& r) {
      std::vector<Report> out;
      switch (CodeOf(r)) {
        case cmd::kProductCode: out.push_back(product.Encode()); break;
        case cmd::kSerialNumber: out.push_back(serial.Encode()); break;
        case cmd::kFirmwareVersion: out.push_back(firmware.Encode()); break;
        case cmd::kDeviceVersion: out.push_back(device.Encode()); break;
        case cmd::kPathCode: out.push_back(path.Encode()); break;
        default: break;
      }
      return out;
    }));
    dock_ = std::make_unique<DockDevice>(backend_);
    bool r = false, w = false;
    ASSERT_TRUE(dock_->FindDevice(productId, r, w));
    dock_->SetDeviceKind(kind);
    dock_->SetReadTimeoutMs(200);
  }

  // The defaults are product 0x04A1 on mount 0x11 and a firmware version with format 0xAA. The
  // device version is on mount 0x10 with capability 0x06.
  ProductCodeReply product{0x04A1, 0x11};
  SerialNumberReply serial{{'1', '2', '3', '4', '5', '6', '7', '8'}};
  FirmwareVersionReply firmware{0x10230045, 0xAA};
  DeviceVersionReply device{0x00FFFF00, 0x10, 0xAA, 0x06};
  PathCodeReply path{0x02, 0x3C};
  std::shared_ptr<ScriptedBackend> backend_;
  std::shared_ptr<ScriptedDevice> device_;
  std::unique_ptr<DockDevice> dock_;
};

TEST_F(IdentificationReadTest, LensOnADock) {
  Open(kProductLensDock, DeviceKind::LensDock);
  const auto productRead = dock_->ReadProductCode();
  ASSERT_TRUE(productRead);
  EXPECT_EQ(productRead->text, "4A1");
  EXPECT_EQ(productRead->mountText, "KV");
  EXPECT_EQ(productRead->mountCode, 0x11);
  const auto serialText = dock_->ReadSerialNumber();
  ASSERT_TRUE(serialText);
  // The wire carries the serial number last character first.
  EXPECT_EQ(*serialText, "12345678");
  // Each answered read wrote exactly one request.
  EXPECT_EQ(device_->Written().size(), 2u);
  // In the encoded reply '1' sits at byte 14 and '8' at byte 7, confirming that the reversed wire
  // order is undone by the read.
  Report raw = serial.Encode();
  EXPECT_EQ(raw[14], '1');
  EXPECT_EQ(raw[7], '8');
  const auto version = dock_->ReadFirmwareVersion(productRead->mountCode);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->text, "1.02.3004.5");
  EXPECT_EQ(version->formatByte, 0xAA);
  const auto pathRead = dock_->ReadPathCode();
  ASSERT_TRUE(pathRead);
  EXPECT_EQ(pathRead->pathClass, 2);
  EXPECT_EQ(pathRead->text, "023C");
}

// A NUL in the serial field ends the text, so the characters after it are dropped.
TEST_F(IdentificationReadTest, SerialNumberEndsAtANul) {
  serial = SerialNumberReply{{'A', 'B', '\0', 'C', 'D', 'E', 'F', 'G'}};
  Open(kProductLensDock, DeviceKind::LensDock);
  EXPECT_EQ(dock_->ReadSerialNumber(), "AB");
}

// Mount 0x60 is in neither table, so both product reads fail.
TEST_F(IdentificationReadTest, UnlistedMountFails) {
  product = {0x04A1, 0x60};
  Open(kProductLensDock, DeviceKind::LensDock);
  EXPECT_FALSE(dock_->ReadProductCode());
  EXPECT_FALSE(dock_->ReadProductCodeOnConverter());
}

// Product 0x0890 on a converter is renamed by its mount. Mount 0x71 is converter-only, so the
// lens-table read fails.
TEST_F(IdentificationReadTest, ConverterRenamesProduct890ByMount) {
  const std::pair<int, const char*> cases[] = {{0x61, "89S"}, {0x62, "89E"}, {0x90, "TL"}};
  for (const auto& [mount, text] : cases) {
    product = {0x0890, static_cast<std::uint8_t>(mount)};
    Open(kProductMountConverter, DeviceKind::MountConverter);
    const auto read = dock_->ReadProductCodeOnConverter();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, text);
  }
  // 0x71 reads on the converter table only.
  product = {0x0890, 0x71};
  Open(kProductMountConverter, DeviceKind::MountConverter);
  const auto read = dock_->ReadProductCodeOnConverter();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->mountText, "mFT-KV");
  EXPECT_FALSE(dock_->ReadProductCode());
}

// On a converter the mount picks the request: 0x61 and 0x72 ask for the device version, 0x91 and
// 0x60 for the firmware version. On a lens dock, mount 0x61 still asks for the firmware version.
TEST_F(IdentificationReadTest, FirmwareVersionOnAConverterDependsOnTheMount) {
  const std::pair<int, std::uint16_t> cases[] = {{0x91, cmd::kFirmwareVersion}, {0x61, cmd::kDeviceVersion},
                                                 {0x60, cmd::kFirmwareVersion}, {0x72, cmd::kDeviceVersion}};
  for (const auto& [mount, request] : cases) {
    Open(kProductMountConverter, DeviceKind::MountConverter);
    const auto version = dock_->ReadFirmwareVersion(mount);
    ASSERT_TRUE(version);
    EXPECT_EQ(CodeOf(device_->Written().back()), request) << std::hex << mount;
    EXPECT_EQ(version->text, request == cmd::kDeviceVersion ? "0.0F.FFF0.0" : "1.02.3004.5");
  }
  Open(kProductLensDock, DeviceKind::LensDock);
  ASSERT_TRUE(dock_->ReadFirmwareVersion(0x61));
  EXPECT_EQ(CodeOf(device_->Written().back()), cmd::kFirmwareVersion);
}

// The device version reply yields the text, the raw version, mount 0x10 shown as "KV", and
// capability 0x06.
TEST_F(IdentificationReadTest, DeviceVersionOfTheUsbDevice) {
  Open(kProductLensDock, DeviceKind::LensDock);
  const auto read = dock_->ReadDeviceVersion();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text, "0.0F.FFF0.0");
  EXPECT_EQ(DeviceVersionDisplay(read->text, read->formatByte), "f.ff");
  EXPECT_EQ(read->mountText, "KV");
  EXPECT_EQ(read->mountCode, 0x10);
  EXPECT_EQ(read->version, 0x00FFFF00u);
  EXPECT_EQ(read->capability, 0x06);
  // The same answer is no converter mount: the read fails.
  EXPECT_FALSE(dock_->ReadDeviceVersionOnConverter());
}

// With the responder removed nothing is answered, and every read comes back empty.
TEST_F(IdentificationReadTest, UnansweredReadsAreEmpty) {
  Open(kProductLensDock, DeviceKind::LensDock);
  device_->SetResponder(nullptr);
  EXPECT_FALSE(dock_->ReadProductCode());
  EXPECT_FALSE(dock_->ReadSerialNumber());
  EXPECT_FALSE(dock_->ReadFirmwareVersion(0xFF));
  EXPECT_FALSE(dock_->ReadDeviceVersion());
  EXPECT_FALSE(dock_->ReadPathCode());
}

}  // namespace
}  // namespace cbx::dock
