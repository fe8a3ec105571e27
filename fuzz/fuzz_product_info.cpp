// Every reader of the product information files the update server publishes.
//
// Input: the identification facts the readers look at (device category, mount code,
// format marker, versions), then the file. Every reader runs on the same file.
#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "update/ProductInfoReaders.h"

// Splits the fuzz input into the identification facts the product-information readers consult,
// writes the rest as one file, and hands that same file to every reader in turn. Each lens-style
// reader gets its own record from freshRecord, built from the same facts, so one reader's changes
// never reach the next. Most results are discarded. Two relations are checked: a valid flash dock
// location needs a valid dock location, and a program version that reads back is never empty.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cbx::update;
  FuzzedDataProvider in(data, size);
  const int deviceKind = in.ConsumeIntegralInRange(0, 3);
  const int category = in.ConsumeIntegralInRange(0, 3);
  const bool converterAttached = in.ConsumeBool();
  const int mountCode = in.ConsumeIntegralInRange(-1, 255);
  const std::uint8_t formatMarker = in.ConsumeIntegral<std::uint8_t>();
  const std::string rawVersion = in.ConsumeRandomLengthString(16);
  const std::string programVersion = in.ConsumeRandomLengthString(16);
  const std::string content = in.ConsumeRemainingBytesAsString();

  // Static, so the folder is made once per process and the same file path is overwritten on every
  // run.
  static const std::string folder = cbx::fuzz::FreshFolder("productinfo");
  const std::string path = folder + "/1.01.ini";
  cbx::fuzz::WriteBytes(path, content);

  auto freshRecord = [&] {
    CLensUpdateInfoData record;
    record.deviceCategory = category;
    record.mountCode = mountCode;
    record.formatMarker = formatMarker;
    record.rawVersion = rawVersion;
    return record;
  };
  const std::string folderUrl = "http://server.example/4A1/KV/0123";
  CLensUpdateInfoData lens = freshRecord();
  static_cast<void>(ReadLensConfig(lens, path, category, converterAttached));
  CLensUpdateInfoData adapter = freshRecord();
  static_cast<void>(ReadAdapterConfig(adapter, path));
  CLensUpdateInfoData flash = freshRecord();
  static_cast<void>(ReadFlashConfig(flash, path));
  CLensUpdateInfoData message = freshRecord();
  ReadMessageConfig(message, path);

  DockUpdateInfo dock;
  dock.dockRawVersion = rawVersion;
  dock.dockFormatMarker = formatMarker;
  const FirmwareLocation dockFiles = ReadDockConfig(dock, path, folderUrl);
  // Copied after ReadDockConfig has run, so the flash dock reader starts from whatever the dock
  // reader left in `dock`, not from the bare facts.
  DockUpdateInfo dockF = dock;
  const FirmwareLocation dockFFiles = ReadDockFConfig(dockF, path, folderUrl, programVersion);
  // The flash unit's file is the dock's file and more.
  if (dockFFiles.valid && !dockFiles.valid) cbx::fuzz::Fail("a flash dock file is valid without its dock keys");
  const std::optional<std::string> version = ReadProgramVersionInfo(path);
  if (version && version->empty()) cbx::fuzz::Fail("an empty program version counts as read");

  CLensUpdateInfoData product = freshRecord();
  static_cast<void>(ReadProductInfo(deviceKind, path, folderUrl, product, converterAttached));
  return 0;
}
