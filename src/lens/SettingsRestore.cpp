#include "lens/SettingsRestore.h"

#include "dock/IdentificationRules.h"
#include "lens/CustomisationRules.h"
#include "lens/SettingsPlaces.h"
#include "lens/SettingsText.h"

namespace cbx::lens {

namespace {

// The edited values the writers compose from: the restored record as it stands. The ml
// limiter bytes are taken raw, so an erased byte stays erased instead of becoming the
// product default the screens show for it.
void LoadEditedValues(LensSettingsModel& model, std::uint16_t lensCounter) {
  ReloadFromImages(model);
  model.writeCounter = lensCounter;  // the lens counts its writes, the file does not
  if (!model.IsMlMount()) return;
  const Block& block = model.CsImage.front();
  const std::size_t at = model.CsRecordOffset();
  constexpr std::size_t kMode1Limiter = 4, kMode1Os = 5, kMode2Limiter = 6, kMode2Os = 7;
  if (block.size() < at + kMlCsRecordBytes) return;
  model.mode1Group = MakeGroup(0, block[at + kMode1Limiter], 0, block[at + kMode1Os]);
  model.mode2Group = MakeGroup(0, block[at + kMode2Limiter], 0, block[at + kMode2Os]);
}

}  // namespace

RestoreRefusal RefusalOf(const SettingsSnapshot& saved, const LensSettingsModel& model) {
  const update::CLensUpdateInfoData& info = model.LensInfo();
  if (saved.productCode != info.productCodeText) return RestoreRefusal::kOtherProduct;
  if (dock::IsMlMount(saved.mountCode) != model.IsMlMount()) return RestoreRefusal::kOtherMount;
  if (!SnapshotLayout::Of(info).FirstDifference(saved.layout).empty()) return RestoreRefusal::kOtherLayout;
  if ((model.IsMlMount() ? saved.csArea : saved.afArea).empty()) return RestoreRefusal::kNoArea;
  try {
    model.CsRecordOffset();
  } catch (const LensModelArgumentError&) {
    return RestoreRefusal::kNoRecord;
  }
  if (model.IsMlMount() && info.MFSensCtrl == 0) return RestoreRefusal::kNotCustomisable;
  if (model.IsMlMount() && !CustomisationAllowed(info, model.writeCounter)) return RestoreRefusal::kWriteLimit;
  return RestoreRefusal::kNone;
}

RestoredImages RestoredOf(const SettingsSnapshot& saved, const LensSettingsModel& model) {
  if (model.IsMlMount()) return {model.AfImage, WithSettingsPlacesOf(model.CsImage, saved.csArea, saved.layout, false)};
  Image af = WithSettingsPlacesOf(model.AfImage, saved.afArea, saved.layout, true);
  return {af, af};
}

void InstallRestored(LensSettingsModel& model, const RestoredImages& restored) {
  const std::uint16_t lensCounter = model.writeCounter;
  model.AfImage = restored.af;
  model.CsImage = restored.cs;
  LoadEditedValues(model, lensCounter);
}

const Image& SettingsArea(const LensSettingsModel& model) { return model.IsMlMount() ? model.CsImage : model.AfImage; }

}  // namespace cbx::lens
