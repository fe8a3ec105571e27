// A user without a mouse: update the lens, change and write one AF cell, and export the
// history, with key events only.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <filesystem>

#include "WindowFixture.h"
#include "ui/controls/CAFAdjustGrid.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/CSpinBase.h"
#include "ui/screens/AfFineAdjustmentScreen.h"
#include "ui/screens/CustomisationMenuScreen.h"
#include "ui/screens/LensHomeScreen.h"

namespace cbx::ui {
namespace {

using test::WaitUntil;

class KeyboardWalkTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    demo_->AddMenu(*frame_);
    // Every question is answered from the keyboard: Escape declines the offer made as the
    // lens connects, Enter gives every other dialog its default.
    ui_.onMessageShown = [this](CMessageDlg* dialog) {
      asked_.push_back(dialog->Kind());
      const bool decline = dialog->Kind() == kMessageOfferLensUpdate && !declinedOffer_;
      declinedOffer_ = declinedOffer_ || decline;
      QTimer::singleShot(0, dialog, [dialog, decline] { QTest::keyClick(dialog, decline ? Qt::Key_Escape : Qt::Key_Return); });
    };
    Activate();
  }
  void Activate() {
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    // The offscreen platform leaves no window active after a menu closed; a desktop gives the
    // activation back to the window by itself.
    if (QApplication::activeWindow() != frame_.get()) QApplication::setActiveWindow(frame_.get());
  }
  QWidget* Focus() const { return QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : frame_.get(); }
  // Tab until `target` has the focus.
  bool TabTo(QWidget* target) {
    for (int i = 0; i < 80 && Focus() != target; ++i) QTest::keyClick(Focus(), Qt::Key_Tab);
    return Focus() == target;
  }
  ScreenBase* Screen(int id) const { return frame_->HomeView()->Screen(id); }
  bool Showing(int id) {
    return WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == id && QApplication::activeModalWidget() == nullptr; }, 20000);
  }
  bool declinedOffer_ = false;
};

TEST_F(KeyboardWalkTest, UpdateTheLensWriteAnAfCellAndExportTheHistoryWithKeysOnly) {
  StartMonitoring();
  ASSERT_TRUE(Showing(lens::kScreenLensHome));
  auto* home = static_cast<LensHomeScreen*>(Screen(lens::kScreenLensHome));
  Activate();
  ASSERT_TRUE(TabTo(home->UpdateButton()));
  QTest::keyClick(Focus(), Qt::Key_Space);
  ASSERT_TRUE(WaitUntil([&] { return run_->State().currentDevice.rawVersion == "1.03.0412.1"; }, 30000));
  ASSERT_TRUE(Showing(lens::kScreenLensHome));

  // Customise by its Alt+letter, then Tab to the AF fine adjustment.
  Activate();
  const QChar customise = home->SecondButton()->Mnemonic();
  ASSERT_FALSE(customise.isNull());
  QTest::keyClick(frame_.get(), Qt::Key(customise.unicode()), Qt::AltModifier);
  ASSERT_TRUE(Showing(lens::kScreenCustomMenu));
  auto* menu = static_cast<CustomisationMenuScreen*>(Screen(lens::kScreenCustomMenu));
  ASSERT_TRUE(TabTo(menu->Button(CustomisationMenuScreen::kControlAfFine)));
  QTest::keyClick(Focus(), Qt::Key_Return);
  ASSERT_TRUE(Showing(lens::kScreenAfFocus));

  // The first cell of the second row, one step up, written.
  auto* af = static_cast<AfFineAdjustmentScreen*>(Screen(lens::kScreenAfFocus));
  ASSERT_GT(af->GridCount(), 1);
  const std::vector<std::uint8_t> before = demo_->Device().AfArea();
  ASSERT_TRUE(TabTo(af->Grid(0)));
  QTest::keyClick(Focus(), Qt::Key_Right);
  QTest::keyClick(Focus(), Qt::Key_Down);
  ASSERT_EQ(Focus(), af->Grid(1));
  EXPECT_EQ(af->Grid(1)->SelectedCell(), 0);
  EXPECT_EQ(af->Grid(0)->SelectedCell(), -1);
  const int value = af->Grid(1)->SelectedValue();
  QTest::keyClick(Focus(), Qt::Key_Tab);
  ASSERT_EQ(Focus(), af->Spin());
  QTest::keyClick(Focus(), Qt::Key_Up);
  EXPECT_EQ(af->Grid(1)->SelectedValue(), value + 1);
  ASSERT_TRUE(TabTo(af->Button(AfFineAdjustmentScreen::kControlWrite)));
  QTest::keyClick(Focus(), Qt::Key_Space);
  ASSERT_TRUE(WaitUntil([&] { return demo_->Device().AfArea() != before && !af->HasUnsavedChanges(); }, 20000));

  // Demo > Unplug by their letters: the history is exported with no device on the link.
  Activate();
  QMenu* demoMenu = frame_->menuBar()->actions().back()->menu();
  QTest::keyClick(frame_.get(), Qt::Key_M, Qt::AltModifier);
  ASSERT_TRUE(WaitUntil([&] { return demoMenu->isVisible(); }, 2000));
  QTest::keyClick(demoMenu, Qt::Key_U);
  ASSERT_TRUE(Showing(lens::kScreenStart));

  // File > Export Connection History, and a file name typed into the file dialog.
  // The dialog opens in an empty Downloads folder, so no completion list takes the keys.
  const std::filesystem::path downloads = dir_.path() / "downloads";
  std::filesystem::create_directories(downloads);
  setenv("XDG_DOWNLOAD_DIR", downloads.c_str(), 1);
  const std::filesystem::path exported = downloads / "walk.hist";
  ui_.onFileDialogShown = [&](QFileDialog* dialog) {
    QTimer::singleShot(0, dialog, [dialog] {
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      QTest::keyClicks(name, QStringLiteral("walk"));
      QTest::keyClick(name, Qt::Key_Return);
    });
  };
  Activate();
  QMenu* file = frame_->menuBar()->actions().front()->menu();
  QTest::keyClick(frame_.get(), Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(WaitUntil([&] { return file->isVisible(); }, 2000));
  const QString exportText = Text(run_->Texts(), kTextMenuExportHistory);
  for (int i = 0; i < 8 && (file->activeAction() == nullptr || file->activeAction()->text() != exportText); ++i) {
    QTest::keyClick(file, Qt::Key_Down);
  }
  ASSERT_NE(file->activeAction(), nullptr);
  ASSERT_EQ(file->activeAction()->text(), exportText);
  QTest::keyClick(file, Qt::Key_Return);
  const bool written = WaitUntil([&] { return std::filesystem::exists(exported) && std::filesystem::file_size(exported) > 0; }, 20000);
  unsetenv("XDG_DOWNLOAD_DIR");
  EXPECT_TRUE(written);
}

}  // namespace
}  // namespace cbx::ui
