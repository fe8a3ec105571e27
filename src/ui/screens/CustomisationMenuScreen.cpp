/*
 * Builds the customisation menu as a three-column, two-row grid of lens buttons, some with
 * descriptions. Refresh enables each button from the lens's customisation rights. Each click
 * checks the right again before it navigates. Reset All runs a question loop, writes the defaults,
 * then reloads into the model whichever parts the lens has and takes a fresh CS snapshot.
 */
#include "ui/screens/CustomisationMenuScreen.h"

#include "ui/RestoreSettingsDialog.h"
#include "ui/controls/CBasicButton.h"

namespace cbx::ui {

namespace {
constexpr int kColumn[] = {20, 226, 432};
constexpr int kRow1 = 104, kRow2 = 246;
constexpr int kButtonW = 199, kButtonH = 64;
constexpr QRect kRestorePlace(20, 404, 315, 28);
// For example, Place(1, kRow1) gives QRect(226, 104, 199, 64).
QRect Place(int column, int top) { return QRect(kColumn[column], top, kButtonW, kButtonH); }
// The description starts 4 pixels below the button: Below(1, kRow1) gives QRect(226, 172, 199,
// 64).
QRect Below(int column, int top) { return QRect(kColumn[column], top + kButtonH + 4, kButtonW, 64); }
}  // namespace

CustomisationMenuScreen::CustomisationMenuScreen(ScreenContext& context, QWidget* parent)
    : CustomisationScreen(context, lens::kScreenCustomMenu, parent) {
  LayOut();
}

void CustomisationMenuScreen::LayOut() {
  AddTitle(kTextCustomiseTitle);
  AddMessage(kTextCustomiseMessage);
  afFine_ = AddLensButton(kStyleLarge, kTextCustomiseAfFine, Place(0, kRow1), [this] {
    // The right is checked again on click, so a stale enabled state cannot open the screen.
    if (Rights().afFineAdjustment) Show(lens::kScreenAfFocus);
  });
  AddText(Below(0, kRow1), kTextCustomiseAfFineDescription, kFormatWordBreak);
  customModes_ = AddLensButton(kStyleLarge, kTextCustomiseCustomModes, Place(1, kRow1), [this] {
    if (Rights().customModes) Show(lens::kScreenSelectMode);
  });
  AddText(Below(1, kRow1), kTextCustomiseCustomModesDescription, kFormatWordBreak);
  manual_ = AddLensButton(kStyleLarge, kTextCustomiseManualOverride, Place(2, kRow1), [this] {
    if (Rights().manualOverride) Show(lens::kScreenManual);
  });
  afFunction_ = AddLensButton(kStyleLarge, kTextCustomiseAfFunction, Place(0, kRow2), [this] {
    if (Rights().afFunction) Show(lens::kScreenAfFunction);
  });
  reset_ = AddLensButton(kStyleLarge, kTextCustomiseResetAll, Place(1, kRow2), [this] { ResetAll(); });
  AddText(Below(1, kRow2), kTextCustomiseResetDescription, kFormatWordBreak);
  // The EMC button is not gated by any right. Refresh only shows or hides it.
  emc_ = AddLensButton(kStyleLarge, kTextCustomiseEmcTest, Place(2, kRow2), [this] { context_.controller.EmcTest(); });
  restore_ = AddLensButton(kStyleWide, kTextCustomiseRestore, kRestorePlace, [this] { RestoreEarlier(); });
  back_ = AddButton(kStyleNormal, kTextCustomiseBack, QRect(487, 404, 0, 0), [this] { Show(lens::kScreenLensHome); });
}

// Looks up a button by its Control id. Any id that is not listed gives nullptr.
CBasicButton* CustomisationMenuScreen::Button(int control) const {
  switch (control) {
    case kControlAfFine: return afFine_;
    case kControlCustomModes: return customModes_;
    case kControlManual: return manual_;
    case kControlAfFunction: return afFunction_;
    case kControlReset: return reset_;
    case kControlEmc: return emc_;
    case kControlBack: return back_;
    case kControlRestore: return restore_;
    default: return nullptr;
  }
}

void CustomisationMenuScreen::Refresh() {
  const lens::CustomisationRights r = Rights();
  afFine_->setEnabled(r.afFineAdjustment);
  customModes_->setEnabled(r.customModes);
  manual_->setEnabled(r.manualOverride);
  afFunction_->setEnabled(r.afFunction);
  reset_->setEnabled(r.resetAll);
  // Restore is tied to the resetAll right, the same as Reset.
  restore_->setEnabled(r.resetAll);
  // The EMC test is for service use only.
  emc_->setVisible(context_.state.config.emcTestEnabled);
  update();
}

void CustomisationMenuScreen::RestoreEarlier() {
  // If the lens is gone or resetAll is not granted, nothing opens.
  if (!Rights().resetAll || !LensLoaded()) return;
  RestoreSettingsDialog dialog(context_, window());
  dialog.exec();
  // The dialog can outlast the lens, so Refresh runs only if a lens is still loaded.
  if (LensLoaded()) Refresh();
}

void CustomisationMenuScreen::ResetAll() {
  if (!Rights().resetAll) return;
  // The reset question comes first, then the precautions. Go Back from the precautions asks the
  // reset question again. Any answer other than Continue, or a lens lost meanwhile, ends the reset
  // without writing.
  while (true) {
    if (!ResetFlow()) return;
    const int answer = context_.ui.AskMessage(kMessageLensPrecautions);
    if (answer == kResultGoBack) continue;  // back to the first question
    if (answer != kResultContinue || !LensLoaded()) return;
    break;
  }
  bool failed = false;
  // On failure, `failed` tells TellWriteFailure whether the lens refused the write, or whether the
  // device may have gone.
  if (!context_.settings.ResetCustomData(failed, false)) {
    TellWriteFailure(failed);
    return;
  }
  context_.ui.AskMessage(kMessageInformation, TextOf(kTextSettingsWritten).toStdString());
  if (!LensLoaded()) return;
  // The images now hold what was written: the edited values follow them.
  lens::LensSettingsModel& m = Model();
  const update::CLensUpdateInfoData& lens = Lens();
  // Function number 0 means a failed AF reload is not reported, and the edit buffer keeps its old
  // contents.
  if (lens.FocusCtrl != 0) ReloadAfTable(0);
  if (lens.CustomSW != 0) m.ReadModeGroups(m.mode1Group, m.mode2Group);
  bool cs = false;
  if (lens.MFCtrl != 0) {
    std::uint16_t word = 0;
    if (m.ReadMfWord(word)) m.mfWord = word;
    cs = true;
  }
  if (lens.AFFuncBCtrl != 0) {
    m.ReadAfFunctionByte(m.afFunctionByte);
    cs = true;
  }
  // A new snapshot is taken only if a CS part (custom modes, MF word or AF function byte) was read
  // again.
  if (cs || lens.CustomSW != 0) m.SaveCsSnapshot();
  Refresh();
}

}  // namespace cbx::ui
