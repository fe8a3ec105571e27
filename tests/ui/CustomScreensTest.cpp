// The customisation screens against the demo's virtual zoom lens: what they show, what their
// buttons offer, and exactly which bytes of the lens a write changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QFileDialog>
#include <QTest>

#include "WindowFixture.h"
#include "cli/RunCli.h"
#include "lens/EmcTest.h"
#include "support/DockSim.h"
#include "ui/CEmcTestDlg.h"
#include "ui/CLensHistoryView.h"
#include "ui/RestoreSettingsDialog.h"
#include "ui/controls/CListCtrlBase.h"
#include "ui/controls/CAFAdjustGrid.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/CSpinBase.h"
#include "ui/screens/AfFineAdjustmentScreen.h"
#include "ui/screens/AfFunctionButtonScreen.h"
#include "ui/screens/AfSpeedScreen.h"
#include "ui/screens/CustomModesScreen.h"
#include "ui/screens/CustomisationMenuScreen.h"
#include "ui/screens/LensHomeScreen.h"
#include "ui/screens/ManualOverrideScreen.h"
#include "ui/screens/MfSensitivityMenuScreen.h"
#include "ui/screens/MfSensitivityScreen.h"
#include "ui/screens/ModeDetailsScreen.h"
#include "ui/screens/OsScreen.h"

namespace cbx::ui {
namespace {

using test::WaitUntil;

// Fixture over the window test. Its helpers reach screens by numeric id, walk the usual paths
// through the customisation screens, and compare lens memory images byte by byte.
class CustomScreensTest : public test::WindowTest {
 protected:
  template <class Screen>
  Screen* At(int id) const {
    // The static_cast is unchecked, so `id` must name a screen that really is a `Screen`; a wrong
    // pairing is undefined behaviour, not a test failure.
    return static_cast<Screen*>(frame_->HomeView()->Screen(id));
  }
  int Current() const { return frame_->HomeView()->CurrentScreen(); }
  // The lens identified, its settings read and its customisation offered.
  void ConnectLens() {
    StartMonitoring();
    auto* home = At<LensHomeScreen>(0);
    // The home screen is id 0, and its second button turning enabled is what tells the lens has
    // been read; the limit passed to WaitUntil is 20000. An ASSERT failure here returns only from
    // this helper, as gtest does for fatal failures in void helpers.
    ASSERT_TRUE(WaitUntil([&] { return Current() == 0 && home->SecondButton()->isEnabled(); }, 20000));
    ASSERT_FALSE(run_->Model().CsImage.empty());
    // Messages raised while connecting are dropped, so later ElementsAre checks on `asked_` see
    // only those the test itself caused.
    asked_.clear();
  }
  static CBasicButton* Back(QWidget* screen) {
    // The first child button whose text is exactly "Back" wins. Callers dereference the result
    // directly, so a screen without one crashes rather than fails.
    for (auto* b : screen->findChildren<CBasicButton*>())
      if (b->text() == QStringLiteral("Back")) return b;
    return nullptr;
  }
  void Click(CBasicButton* button) {
    // A disabled button's click() does nothing, so it is asserted enabled first; otherwise a test
    // could pass while nothing happened.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
  }
  // Lens home -> menu -> mode choice -> overview of the mode.
  void OpenMode(int mode) {
    // Each step checks the screen id reached: menu 1, mode choice 3, mode overview 4.
    Click(At<LensHomeScreen>(0)->SecondButton());
    ASSERT_EQ(Current(), 1);
    Screenshot("customisation-menu");
    Click(At<CustomisationMenuScreen>(1)->Button(CustomisationMenuScreen::kControlCustomModes));
    ASSERT_EQ(Current(), 3);
    Click(At<CustomModesScreen>(3)->ModeButton(mode));
    ASSERT_EQ(Current(), 4);
  }
  // Grid 0's leftmost cell three steps up, written; back at the customisation menu.
  void WriteAfCell() {
    // The menu is shown directly rather than reached from the home screen. The caller must already
    // have answered kMessageLensPrecautions with Continue, or the write does not go through.
    frame_->HomeView()->ShowScreen(1);
    Click(At<CustomisationMenuScreen>(1)->Button(CustomisationMenuScreen::kControlAfFine));
    auto* af = At<AfFineAdjustmentScreen>(2);
    QTest::mouseClick(af->Grid(0), Qt::LeftButton, {}, CAFAdjustGrid::HeaderCell(0).center());
    // Three clicks at the spin's right-hand point (84, 10), the same point the command-line test
    // calls `plus`.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(af->Spin(), Qt::LeftButton, {}, QPoint(84, 10));
    Click(af->Button(AfFineAdjustmentScreen::kControlWrite));
    // Ends back on the menu, so the next step can press a menu button again.
    frame_->HomeView()->ShowScreen(1);
  }
  // The next settings file dialog picks `file`.
  void PickFile(const std::filesystem::path& file) {
    // Replaces any earlier hook; `file` is captured by value, so the path outlives this call.
    ui_.onFileDialogShown = [file](QFileDialog* dialog) {
      dialog->selectFile(QString::fromStdString(file.string()));
      // The accept is queued with a zero timer, so it runs inside the dialog's own modal loop once
      // that loop is running, not before the dialog is shown.
      QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
    };
  }
  // Byte positions of every CS record place in the lens's area.
  std::vector<std::size_t> CsPlaces() const {
    const auto& lens = run_->Model().LensInfo();
    std::vector<std::size_t> places;
    for (std::size_t j = 0; j < lens.cs0List.index.size(); ++j) {
      const auto block = static_cast<std::size_t>(lens.cs0List.index[j]);
      // Each block start is scaled by 32 and the record's offset added: start 2 with offset 7
      // gives 71. Callers compare these against Changed, which lists ascending positions, so those
      // equalities also need this list to come out ascending.
      places.push_back(static_cast<std::size_t>(lens.csMap.start[block]) * 32 + lens.cs0List.offset[j]);
    }
    return places;
  }
  // Positions where two memory images differ.
  static std::vector<std::size_t> Changed(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
    std::vector<std::size_t> at;
    // Only the common length is compared, so bytes past the end of the shorter image are never
    // reported, and a change of size alone gives an empty list.
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
      if (before[i] != after[i]) at.push_back(i);
    return at;
  }
};

// A settings write keeps a snapshot; chosen in the restore dialog and confirmed, it puts
// the lens's AF area back byte for byte.
TEST_F(CustomScreensTest, AKeptSnapshotChosenInTheRestoreDialogPutsTheLensBack) {
  // Continue lets the write go through; Yes confirms the restore.
  answers_[kMessageLensPrecautions] = kResultContinue;
  answers_[kMessageQuestion] = kResultYes;
  ConnectLens();
  const std::vector<std::uint8_t> original = demo_->Device().AfArea();
  WriteAfCell();
  // The write must really have changed the area, or the equality at the end would prove nothing.
  ASSERT_NE(demo_->Device().AfArea(), original);

  asked_.clear();
  QString row;
  // Starts true so that, if the timer never runs inside the dialog, the EXPECT_FALSE below fails
  // instead of passing.
  bool restoreEnabledBeforeChoice = true;
  // The restore dialog is modal, and the Click below blocks in its loop; this zero timer fires
  // inside that loop. ASSERTs here return only from the lambda.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<RestoreSettingsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // One write was made since connecting, so exactly one snapshot row is expected.
    ASSERT_EQ(dialog->List()->RowCount(), 1);
    row = dialog->List()->RowText(0);
    restoreEnabledBeforeChoice = dialog->RestoreButton()->isEnabled();
    dialog->List()->setFocus();
    QTest::keyClick(dialog->List(), Qt::Key_Down);  // the newest snapshot
    Screenshot("restore-dialog", dialog);
    QTest::keyClick(dialog, Qt::Key_Return);        // Restore
    // If Return did not close the dialog, it is rejected so the blocked Click returns instead of
    // hanging the test.
    if (dialog->isVisible()) dialog->reject();
  });
  Click(At<CustomisationMenuScreen>(1)->Button(CustomisationMenuScreen::kControlRestore));
  EXPECT_FALSE(restoreEnabledBeforeChoice);
  EXPECT_THAT(row.toStdString(), ::testing::HasSubstr("AF "));  // what it changes back
  EXPECT_EQ(demo_->Device().AfArea(), original);
  EXPECT_THAT(asked_, ::testing::ElementsAre(kMessageQuestion, kMessageInformation));
}

// File > Save Lens Settings keeps what the lens holds and Load puts it back after a change;
// a file of another product is refused, saying why, and nothing is written.
TEST_F(CustomScreensTest, ASavedSettingsFileLoadsBackAndAnotherProductsIsRefused) {
  answers_[kMessageLensPrecautions] = kResultContinue;
  answers_[kMessageQuestion] = kResultYes;
  std::vector<QString> told;
  // The previous hook is kept and called after the text is recorded, so the preset `answers_`
  // still decide each message.
  const auto answer = ui_.onMessageShown;
  ui_.onMessageShown = [&](CMessageDlg* dialog) {
    told.push_back(dialog->MessageText());
    answer(dialog);
  };
  ConnectLens();
  const std::vector<std::uint8_t> original = demo_->Device().AfArea();
  // The menu is refreshed after connecting, so the Save action's enabled state reflects the lens.
  frame_->RefreshMenu();
  ASSERT_TRUE(frame_->SaveSettingsAction()->isEnabled());
  // Picked without an extension; the check below expects "lens.json", so the save appends ".json".
  PickFile(dir_ / "lens");
  frame_->SaveSettingsAction()->trigger();
  const std::filesystem::path saved = dir_ / "lens.json";
  ASSERT_TRUE(std::filesystem::exists(saved));
  WriteAfCell();
  ASSERT_NE(demo_->Device().AfArea(), original);

  asked_.clear();
  PickFile(saved);
  frame_->LoadSettingsAction()->trigger();
  EXPECT_EQ(demo_->Device().AfArea(), original);
  // Loading asks a question first (answered Yes), then reports.
  EXPECT_THAT(asked_, ::testing::ElementsAre(kMessageQuestion, kMessageInformation));

  // The same file as another product's.
  std::ifstream in(saved);
  nlohmann::json other = nlohmann::json::parse(in);
  bool renamed = false;
  // Recurses only into objects, so a "productCode" key inside an array is never reached; every
  // matching key in nested objects is changed.
  std::function<void(nlohmann::json&)> rename = [&](nlohmann::json& node) {
    if (node.is_object()) {
      for (auto& [key, value] : node.items()) {
        if (key == "productCode") { value = "9Z9"; renamed = true; }
        else rename(value);
      }
    }
  };
  rename(other);
  // Guards against the test passing on an unchanged file that has no such key.
  ASSERT_TRUE(renamed);
  const std::filesystem::path foreign = dir_ / "other.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(foreign) << other.dump();
  const std::vector<std::uint8_t> before = demo_->Device().AfArea();
  asked_.clear();
  told.clear();
  PickFile(foreign);
  frame_->LoadSettingsAction()->trigger();
  EXPECT_EQ(demo_->Device().AfArea(), before);
  // A refused file raises one message and no confirmation question.
  EXPECT_THAT(asked_, ::testing::ElementsAre(kMessageInformation));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], QStringLiteral("These settings belong to another lens model and cannot be restored into this lens."));
}

TEST_F(CustomScreensTest, Mode2AfSpeedWrittenFromTheOverviewChangesOnlyItsByte) {
  // Only the precautions message is preset; the test also expects no question when returning from
  // the speed screen.
  answers_[kMessageLensPrecautions] = kResultContinue;  // write
  ConnectLens();
  OpenMode(2);
  auto* details = At<ModeDetailsScreen>(4);
  EXPECT_EQ(details->Line(0), QStringLiteral("Custom Mode C2"));
  // Write stays disabled until something is edited.
  EXPECT_FALSE(details->Button(ModeDetailsScreen::kControlWrite)->isEnabled());
  Click(details->Button(ModeDetailsScreen::kControlAfSpeed));
  ASSERT_EQ(Current(), 5);
  auto* speed = At<AfSpeedScreen>(5);
  EXPECT_EQ(speed->SelectedChoice(), 0);  // the lens holds speed priority
  Click(speed->Choice(2));               // quality priority
  Screenshot("af-speed");
  // Plain click, not Click: Back needs no enabled check here, and no question may be asked.
  Back(speed)->click();  // Back: no question
  ASSERT_EQ(Current(), 4);
  EXPECT_THAT(details->Line(1).toStdString(), ::testing::HasSubstr("Smooth"));

  const std::vector<std::uint8_t> before = demo_->Device().AfArea();
  Click(details->Button(ModeDetailsScreen::kControlWrite));
  const std::vector<std::uint8_t> after = demo_->Device().AfArea();
  std::vector<std::size_t> expected;
  // Every CS record gets exactly one changed byte, four bytes past the record's start.
  for (std::size_t place : CsPlaces()) expected.push_back(place + 4);
  EXPECT_EQ(Changed(before, after), expected);
  for (std::size_t at : expected) EXPECT_EQ(after[at], 0xFD);
  // After a write nothing is pending, so Write is disabled again.
  EXPECT_FALSE(details->Button(ModeDetailsScreen::kControlWrite)->isEnabled());
  // The messages are checked by their raw ids.
  EXPECT_THAT(asked_, ::testing::ElementsAre(12, 2));
}

// The command line and the screens make the same edit of the same lens: the lenses end up
// holding the same bytes.
TEST_F(CustomScreensTest, CommandLineWritesWhatTheScreensWrite) {
  answers_[kMessageLensPrecautions] = kResultContinue;
  ConnectLens();
  const std::vector<std::uint8_t> original = demo_->Device().AfArea();
  // Mode 2's AF speed to quality priority, written from the overview.
  OpenMode(2);
  auto* details = At<ModeDetailsScreen>(4);
  Click(details->Button(ModeDetailsScreen::kControlAfSpeed));
  // Same path as the overview test, without its checks.
  At<AfSpeedScreen>(5)->Choice(2)->click();
  Back(At<AfSpeedScreen>(5))->click();
  Click(details->Button(ModeDetailsScreen::kControlWrite));
  // Manual override level 3.
  frame_->HomeView()->ShowScreen(1);
  Click(At<CustomisationMenuScreen>(1)->Button(CustomisationMenuScreen::kControlManual));
  auto* manual = At<ManualOverrideScreen>(8);
  // Left and right points of the spin, used to step it down and up.
  const QPoint minus(9, 10), plus(84, 10);
  // Stops as soon as the value is 3 or less, and after at most 15 clicks so a spin that does not
  // move cannot loop forever; from 8 it takes five clicks.
  for (int i = 0; i < 15 && manual->Spin()->Value() > 3; ++i) QTest::mouseClick(manual->Spin(), Qt::LeftButton, {}, minus);
  Click(manual->Button(ManualOverrideScreen::kControlWrite));
  // Grid 1's leftmost cell to +5.
  frame_->HomeView()->ShowScreen(1);
  Click(At<CustomisationMenuScreen>(1)->Button(CustomisationMenuScreen::kControlAfFine));
  auto* af = At<AfFineAdjustmentScreen>(2);
  QTest::mouseClick(af->Grid(1), Qt::LeftButton, {}, CAFAdjustGrid::HeaderCell(0).center());
  // The two bounded loops bring the cell to exactly 5 from either side.
  for (int i = 0; i < 40 && af->Spin()->Value() < 5; ++i) QTest::mouseClick(af->Spin(), Qt::LeftButton, {}, plus);
  for (int i = 0; i < 40 && af->Spin()->Value() > 5; ++i) QTest::mouseClick(af->Spin(), Qt::LeftButton, {}, minus);
  Click(af->Button(AfFineAdjustmentScreen::kControlWrite));
  // Taken after all three writes, to compare with the command line's result.
  const std::vector<std::uint8_t> screens = demo_->Device().AfArea();

  // A second device from the same profile, written by the command line rather than the screens.
  cbx::test::DockSim sim(CALIBRIX_DOCK_SIM, "zoom-lens-dock");
  ASSERT_FALSE(sim.Device().empty());
  // The flags repeat the three screen edits: mode 2's AF speed, manual override level 3, and grid
  // 1's cell 0 set to 5.
  const auto result = cbx::test::RunCli(
      "", {"settings", "set", "--device", sim.Device(), "--product-info",
           CALIBRIX_SOURCE_DIR "/demo/server/4A1/KV/0123/1.03.ini", "--mode", "2", "--af-speed", "quality",
           "--manual-override-level", "3", "--af-cell", "1:0=5"});
  // The command's output is printed if it fails.
  ASSERT_EQ(result.exitCode, 0) << result.out;
  const std::vector<std::uint8_t> cli = sim.Memory("af");
  EXPECT_EQ(cli, screens);
  // Without this, two untouched lenses would also compare equal.
  EXPECT_NE(screens, original);
}

TEST_F(CustomScreensTest, BackFromTheOverviewAsksBeforeDroppingAnEdit) {
  ConnectLens();
  OpenMode(2);
  auto* details = At<ModeDetailsScreen>(4);
  // The model's value before any edit, so the discard can be checked against it.
  const std::uint32_t lensGroup = run_->Model().mode2Group;
  Screenshot("custom-mode-details");
  // The choice screens and the limiter go back to the overview without a question.
  for (int control : {1016, 1017, 1021}) {
    Click(details->Button(control));
    ASSERT_NE(Current(), 4);
    auto* screen = frame_->HomeView()->Screen(Current());
    // Screen 6 is not photographed; screen 5 is saved as "af-speed", any other as "os-mode".
    if (Current() != 6) Screenshot(Current() == 5 ? "af-speed" : "os-mode");
    if (auto* choice = dynamic_cast<ChoiceScreen*>(screen)) choice->Choice(2)->click();
    Back(screen)->click();
    ASSERT_EQ(Current(), 4);
  }
  EXPECT_TRUE(asked_.empty());
  // The edits already sit in the model, pending, before anything is written.
  ASSERT_NE(run_->Model().mode2Group, lensGroup);

  // No keeps the overview shown; Yes leaves to the mode choice and puts the model's value back.
  answers_[kMessageDiscardChanges] = kResultNo;  // stay
  Click(details->Button(ModeDetailsScreen::kControlBack));
  EXPECT_EQ(Current(), 4);
  answers_[kMessageDiscardChanges] = kResultYes;  // drop the edit
  Click(details->Button(ModeDetailsScreen::kControlBack));
  EXPECT_EQ(Current(), 3);
  EXPECT_EQ(run_->Model().mode2Group, lensGroup);
  EXPECT_THAT(asked_, ::testing::ElementsAre(25, 25));
  Screenshot("custom-mode-choice");
}

TEST_F(CustomScreensTest, ManualOverrideOffWritesTheSwitchByteEverywhere) {
  answers_[kMessageLensPrecautions] = kResultContinue;
  ConnectLens();
  // The same route as OpenMode's first step, then to the manual override screen, id 8.
  Click(At<LensHomeScreen>(0)->SecondButton());
  Click(At<CustomisationMenuScreen>(1)->Button(CustomisationMenuScreen::kControlManual));
  ASSERT_EQ(Current(), 8);
  auto* manual = At<ManualOverrideScreen>(8);
  // The lens holds "on" at level 8.
  EXPECT_TRUE(manual->UseSelected());
  EXPECT_EQ(manual->Spin()->Value(), 8);
  // Write starts disabled, since the screen still shows what the lens holds.
  EXPECT_FALSE(manual->Button(ManualOverrideScreen::kControlWrite)->isEnabled());
  Screenshot("manual-override");
  Click(manual->Button(ManualOverrideScreen::kControlNotUse));
  // Turning the override off disables its level spin and its reset button.
  EXPECT_FALSE(manual->Spin()->isEnabled());
  EXPECT_FALSE(manual->Button(ManualOverrideScreen::kControlReset)->isEnabled());
  const std::vector<std::uint8_t> before = demo_->Device().AfArea();
  Click(manual->Button(ManualOverrideScreen::kControlWrite));
  const std::vector<std::uint8_t> after = demo_->Device().AfArea();
  std::vector<std::size_t> expected;
  // One byte per CS record, eight bytes past its start.
  for (std::size_t place : CsPlaces()) expected.push_back(place + 8);
  EXPECT_EQ(Changed(before, after), expected);
  for (std::size_t at : expected) EXPECT_EQ(after[at], 0xFF);
  // After the write the screen shows the switch as written.
  EXPECT_FALSE(manual->UseSelected());
}

TEST_F(CustomScreensTest, LeavingAnEditedScreenByCloseOrHistoryAsksFirst) {
  ConnectLens();
  Click(At<LensHomeScreen>(0)->SecondButton());
  Click(At<CustomisationMenuScreen>(1)->Button(CustomisationMenuScreen::kControlAfFunction));
  ASSERT_EQ(Current(), 11);
  auto* function = At<AfFunctionButtonScreen>(11);
  Screenshot("af-function-button");
  // Whichever option is not selected gets pressed, so the click is always an edit.
  Click(function->Button(function->AfOnSelected() ? AfFunctionButtonScreen::kControlAfl : AfFunctionButtonScreen::kControlAfOn));
  // An enabled Write shows a change is pending.
  ASSERT_TRUE(function->Button(AfFunctionButtonScreen::kControlWrite)->isEnabled());

  answers_[kMessageDiscardChanges] = kResultNo;
  // Declining the discard question makes close() return false and keeps the window open.
  EXPECT_FALSE(frame_->close());
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_FALSE(frame_->HomeView()->LeaveShownScreen());
  EXPECT_TRUE(run_->Model().IsAfFunctionChanged());
  answers_[kMessageDiscardChanges] = kResultYes;
  EXPECT_TRUE(frame_->HomeView()->LeaveShownScreen());
  EXPECT_FALSE(run_->Model().IsAfFunctionChanged());
  // One question for the close and one for each of the two leaves.
  EXPECT_THAT(asked_, ::testing::ElementsAre(25, 25, 25));
}

TEST_F(CustomScreensTest, MenuOffersWhatTheLensAllows) {
  ConnectLens();
  run_->State().config.emcTestEnabled = false;
  AppState& st = run_->State();
  // Both fields are zeroed; the expectations below show which menu entries that disables and that
  // manual override stays enabled.
  st.currentDevice.FocusCtrl = 0;
  st.currentDevice.CustomSW = 0;
  // The state is changed before the menu is shown, and the checks read the buttons as shown.
  frame_->HomeView()->ShowScreen(1);
  auto* menu = At<CustomisationMenuScreen>(1);
  EXPECT_FALSE(menu->Button(CustomisationMenuScreen::kControlReset)->isEnabled());
  EXPECT_FALSE(menu->Button(CustomisationMenuScreen::kControlAfFine)->isEnabled());
  EXPECT_FALSE(menu->Button(CustomisationMenuScreen::kControlCustomModes)->isEnabled());
  EXPECT_TRUE(menu->Button(CustomisationMenuScreen::kControlManual)->isEnabled());
  EXPECT_FALSE(menu->Button(CustomisationMenuScreen::kControlEmc)->isVisible());
  // A disabled entry does nothing even when pressed.
  menu->Button(CustomisationMenuScreen::kControlCustomModes)->setEnabled(true);
  // Forcing the button enabled shows the screen's own handler refuses the entry; the screen stays
  // the menu.
  menu->Button(CustomisationMenuScreen::kControlCustomModes)->click();
  EXPECT_EQ(Current(), 1);
  // Without a lens nothing happens either.
  st.currentDevice = update::CLensUpdateInfoData{};
  menu->Button(CustomisationMenuScreen::kControlManual)->click();
  EXPECT_EQ(Current(), 1);
}

// An EMC test that did not end with result 0 starts again when its menu is shown or the lens
// home comes back; a clean end stops that.
TEST_F(CustomScreensTest, EmcTestStartsAgainUntilItEndsCleanly) {
  ConnectLens();
  // The wait is set through the class, so it outlasts this test; it is set back to 3000 at the
  // end.
  lens::EmcLoop::SetWaitMs(5);
  AppState& st = run_->State();
  st.config.emcTestEnabled = true;
  int shown = 0;
  ui_.onEmcTestShown = [&](CEmcTestDlg* dialog) {
    ++shown;
    // Each dialog shown is counted, then cancelled after 20 ms so the modal run returns.
    QTimer::singleShot(20, dialog, [dialog] { dialog->CancelButton()->click(); });
  };
  st.session.emcRunning = true;
  frame_->HomeView()->ShowScreen(1);
  // Showing the menu with `emcRunning` set starts the test once; cancelling clears the flag, so
  // showing it again starts nothing.
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(st.session.emcRunning);
  frame_->HomeView()->ShowScreen(1);
  EXPECT_EQ(shown, 1);

  st.session.emcRunning = true;  // as after a test the device broke off
  frame_->HomeView()->ShowScreen(0);
  // Returning to the lens home starts it asynchronously, hence the wait, and ends on the menu.
  ASSERT_TRUE(WaitUntil([&] { return shown == 2; }));
  EXPECT_EQ(Current(), 1);
  // The menu's own button, shown only in EMC mode.
  auto* emc = At<CustomisationMenuScreen>(1)->Button(CustomisationMenuScreen::kControlEmc);
  ASSERT_TRUE(emc->isVisible());
  Click(emc);
  // The button starts the test even when none was left running.
  EXPECT_EQ(shown, 3);
  EXPECT_FALSE(st.session.emcRunning);
  lens::EmcLoop::SetWaitMs(3000);
}

}  // namespace
}  // namespace cbx::ui

namespace cbx::ui {
namespace {

class MlMountScreensTest : public CustomScreensTest {
 protected:
  // Every helper and test setting stays the same; only the demo profile changes.
  std::string Profile() const override { return "ml-mount-lens"; }
};

TEST_F(MlMountScreensTest, MfSensitivityWriteCountsTheWrite) {
  answers_[kMessageLensPrecautions] = kResultContinue;
  ConnectLens();
  Click(At<LensHomeScreen>(0)->SecondButton());
  // On this lens the home screen's second button leads to the MF sensitivity menu, id 12, not to
  // menu 1.
  ASSERT_EQ(Current(), 12);
  Screenshot("mf-sensitivity-menu");
  auto* menu = At<MfSensitivityMenuScreen>(12);
  EXPECT_TRUE(menu->Button(MfSensitivityMenuScreen::kControlCustomModes)->isEnabled());
  Click(menu->Button(MfSensitivityMenuScreen::kControlMfSensitivity));
  ASSERT_EQ(Current(), 13);
  auto* sensitivity = At<MfSensitivityScreen>(13);
  EXPECT_EQ(sensitivity->SelectedChoice(), 1);  // normal
  EXPECT_FALSE(sensitivity->WriteButton()->isEnabled());
  Click(sensitivity->Choice(2));  // fast
  Screenshot("mf-sensitivity");
  // The CS area is compared here, not the AF area.
  const std::vector<std::uint8_t> before = demo_->Device().CsArea();
  Click(sensitivity->WriteButton());
  const std::vector<std::uint8_t> after = demo_->Device().CsArea();
  // Four writes so far, and fast.
  EXPECT_EQ(Changed(before, after), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(after[0], 0xFB);
  EXPECT_EQ(after[2], 0xFD);
  // The model's counter, after decoding, agrees with the count the comment above gives.
  EXPECT_EQ(lens::WriteCount(run_->Model().writeCounter), 4);
  EXPECT_FALSE(sensitivity->WriteButton()->isEnabled());
}

}  // namespace
}  // namespace cbx::ui
