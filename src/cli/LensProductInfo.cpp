#include "cli/LensProductInfo.h"

#include "app/ProgramVersion.h"
#include "update/ProductInfoReaders.h"
#include "update/UpdateCheck.h"

namespace cbx::cli {

namespace {

// The check the session runs for this lens; the record it read when the server's file was
// usable lens product information.
std::optional<update::CLensUpdateInfoData> FromServer(AppState& state, dock::DockDevice& dock, SessionUi& ui,
                                                      const std::string& lensDatabase,
                                                      const update::CLensUpdateInfoData& identified,
                                                      bool throughConverter) {
  state.currentDevice = identified;
  state.session.converterAttached = throughConverter;
  update::UpdateChecker checker(state, dock, ui, lensDatabase, GetProgramVersion(true));
  checker.Run(throughConverter ? update::kCheckConverterLens : update::kCheckLens);
  // The file may be complete even when a later download of the check failed: it is read
  // again on its own, exactly as a file named on the command line is.
  const std::string path = state.currentDevice.productInfoPath;
  if (path.empty()) return std::nullopt;
  update::CLensUpdateInfoData record = identified;
  if (!update::ReadLensConfig(record, path, record.deviceCategory, throughConverter)) return std::nullopt;
  return record;
}

// The history's record of this lens, matched as the session matches it, when it says where
// the settings live.
std::optional<update::CLensUpdateInfoData> FromHistory(const AppState& state,
                                                       const update::CLensUpdateInfoData& identified) {
  update::CLensUpdateInfoData known;
  if (!state.lensHistory.Find(identified, known) || known.csMap.count == 0) return std::nullopt;
  known.rawVersion = identified.rawVersion;  // what the lens holds now
  return known;
}

}  // namespace

std::optional<LensProductInfo> ObtainLensProductInfo(AppState& state, dock::DockDevice& dock, SessionUi& ui,
                                                     const std::string& lensDatabase,
                                                     const update::CLensUpdateInfoData& identified,
                                                     bool throughConverter) {
  if (auto record = FromServer(state, dock, ui, lensDatabase, identified, throughConverter)) {
    return LensProductInfo{std::move(*record), "from the update server"};
  }
  if (auto record = FromHistory(state, identified)) {
    std::string source = "from the lens history's record of " + record->productName + ", S/N " +
                         record->serialNumber + " (the update server gave none)";
    return LensProductInfo{std::move(*record), std::move(source)};
  }
  return std::nullopt;
}

}  // namespace cbx::cli
