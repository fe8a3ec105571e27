// The about box, the licence viewer, the dock-information dialog and the File menu's rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <QTest>
#include <fstream>

#include "WindowFixture.h"
#include "support/ShippedTexts.h"
#include "ui/CAboutDlg.h"
#include "ui/CLicenseDlg.h"
#include "ui/CMainDialogBar.h"
#include "ui/QtSessionUi.h"
#include "ui/controls/CEditBase.h"
#include "ui/controls/CScrollBarBase.h"

#include <QScrollBar>

namespace cbx::ui {
namespace {

using test::WaitUntil;

TEST(AboutBox, AltVShowsTheFullVersion) {
  const TextTable texts = cbx::test::ShippedTexts();
  // No parent widget; the dialog lives on the stack for this test only.
  CAboutDlg about(texts, nullptr);
  EXPECT_EQ(about.VersionText(), QStringLiteral("Version 2.0.0"));
  QTest::keyClick(&about, Qt::Key_V, Qt::AltModifier);
  EXPECT_EQ(about.VersionText(), QStringLiteral("Version 2.0.0.0"));
}

TEST(AboutBox, EnterClosesItAsEscapeDoes) {
  const TextTable texts = cbx::test::ShippedTexts();
  // A fresh dialog for each key, so one key closing it cannot hide another key's failure; `<< key`
  // names the key that failed.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    CAboutDlg about(texts, nullptr);
    about.show();
    QTest::keyClick(&about, key);
    EXPECT_FALSE(about.isVisible()) << key;
  }
}

TEST(HistoryFileName, AnExportedNameWithoutExtensionGetsHist) {
  // With `true`, ".hist" is appended only when there is no extension; ".hist" and other extensions
  // are kept. With `false` the name is returned unchanged.
  EXPECT_EQ(WithHistorySuffix(QStringLiteral("/home/u/shop"), true), QStringLiteral("/home/u/shop.hist"));
  EXPECT_EQ(WithHistorySuffix(QStringLiteral("/home/u/shop.hist"), true), QStringLiteral("/home/u/shop.hist"));
  EXPECT_EQ(WithHistorySuffix(QStringLiteral("/home/u/shop.backup"), true), QStringLiteral("/home/u/shop.backup"));
  EXPECT_EQ(WithHistorySuffix(QStringLiteral("/home/u/shop"), false), QStringLiteral("/home/u/shop"));
}

TEST(LicenceViewer, ReadsAfterTheByteOrderMarkAndSaysWhenNothingCameIn) {
  const cbx::test::TempDir dir;
  // The explicit length 10 keeps the embedded zero bytes, which would otherwise end the string at
  // the first one.
  const std::string utf16 = dir.Write("utf16.txt", std::string("\xFF\xFE" "A\0b\0\n\0C\0", 10));
  const std::string plain = dir.Write("plain.txt", "first\nsecond");
  EXPECT_EQ(CLicenseDlg::LoadLicenceText(QString::fromStdString(utf16)), QStringLiteral("Ab\r\nC\r\n"));
  // Line ends come back as "\r\n", and one is added after the last line, as "first\nsecond" gives
  // "first\r\nsecond\r\n".
  EXPECT_EQ(CLicenseDlg::LoadLicenceText(QString::fromStdString(plain)), QStringLiteral("first\r\nsecond\r\n"));
  // A file that cannot be read yields this message as the content, not an empty string.
  EXPECT_EQ(CLicenseDlg::LoadLicenceText(QString::fromStdString(dir / "missing.txt")),
            QStringLiteral("Loading files failed."));
  TextTable texts;
  // The shipped file lists the libraries the program uses.
  const CLicenseDlg viewer(texts, nullptr);
  EXPECT_TRUE(viewer.Content().contains(QStringLiteral("libarchive")));
}

TEST(LicenceViewer, TextAreaScrollsWithTheKitsScrollBar) {
  TextTable texts;
  CLicenseDlg viewer(texts, nullptr);
  viewer.show();
  CScrollBarBase* bar = viewer.TextArea()->ScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->width(), 14);
  // QRect::right() is left plus width minus one, so the bar starts on the first pixel past the
  // text area.
  EXPECT_EQ(bar->geometry().left(), viewer.TextArea()->geometry().right() + 1);
  // The licences are longer than the area: a thumb shorter than the track, and the down
  // arrow moves the text by a line.
  EXPECT_LT(bar->ThumbRect().height(), bar->height() - 24);
  const int before = viewer.TextArea()->verticalScrollBar()->value();
  // x 7 is the middle of the 14-pixel bar, 6 pixels above its bottom edge, where the down arrow
  // is.
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(7, bar->height() - 6));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(7, bar->height() - 6));
  EXPECT_GT(viewer.TextArea()->verticalScrollBar()->value(), before);
}

// Empty fixture; it only names the tests that need the window.
class HistoryFileDialogTest : public test::WindowTest {};

// Titled as the menu entries, in the Downloads folder first and then where the last file was
// chosen; an export without an extension is named so the import dialog sees it.
TEST_F(HistoryFileDialogTest, TitledStartingInDownloadsThenTheLastFolder) {
  const std::filesystem::path downloads = dir_ / "downloads";
  const std::filesystem::path exports = dir_ / "exports";
  std::filesystem::create_directories(downloads);
  std::filesystem::create_directories(exports);
  // The download folder resolves to a temporary one. It is unset after the first pick, so the
  // second dialog's folder can only come from the remembered last choice.
  setenv("XDG_DOWNLOAD_DIR", downloads.c_str(), 1);
  QString title, folder;
  const auto answer = [&](const std::filesystem::path& pick) {
    // `title` and `folder` are captured by reference and filled in on each show; an empty `pick`
    // makes the dialog cancel.
    ui_.onFileDialogShown = [&title, &folder, pick](QFileDialog* dialog) {
      title = dialog->windowTitle();
      folder = dialog->directory().absolutePath();
      if (!pick.empty()) dialog->selectFile(QString::fromStdString(pick.string()));
      // Accepted or rejected from a zero timer, so the dialog's modal loop is running when it
      // happens.
      QTimer::singleShot(0, dialog, [dialog, pick] { pick.empty() ? dialog->reject() : static_cast<QDialog*>(dialog)->accept(); });
    };
  };
  answer(exports / "shop");
  const std::optional<std::string> exported = ui_.ChooseHistoryFile(true);
  unsetenv("XDG_DOWNLOAD_DIR");
  ASSERT_TRUE(exported.has_value());
  // The export was picked without an extension, so ".hist" is appended.
  EXPECT_EQ(*exported, (exports / "shop.hist").string());
  EXPECT_EQ(title, QStringLiteral("Export Connection History"));
  EXPECT_EQ(folder, QString::fromStdString(downloads.string()));

  answer({});
  // A cancelled import gives no path.
  EXPECT_FALSE(ui_.ChooseHistoryFile(false).has_value());
  EXPECT_EQ(title, QStringLiteral("Import Connection History"));
  EXPECT_EQ(folder, QString::fromStdString(exports.string()));
}

// The window has one size: no maximise button is offered.
TEST_F(HistoryFileDialogTest, TheWindowOffersNoMaximise) {
  const Qt::WindowFlags flags = frame_->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  // Equal minimum and maximum sizes fix the window's size.
  EXPECT_EQ(frame_->minimumSize(), frame_->maximumSize());
}

class DockInformationTest : public test::WindowTest {};

TEST_F(DockInformationTest, MenuFollowsTheDeviceLinkAndDeviceLossClosesTheDialog) {
  // Before any device is linked: dock information is off and import is on; once linked, the two
  // swap.
  frame_->RefreshMenu();
  EXPECT_FALSE(frame_->DockInformationAction()->isEnabled());
  EXPECT_TRUE(frame_->ImportAction()->isEnabled());
  StartMonitoring();
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == 0; }));
  frame_->RefreshMenu();
  EXPECT_TRUE(frame_->DockInformationAction()->isEnabled());
  EXPECT_FALSE(frame_->ImportAction()->isEnabled());

  // The dialog runs modally; pulling the device while it is open closes it.
  bool opened = false;
  // Fires inside the modal loop that the trigger below enters; it records that a modal dialog is
  // up, then unplugs the device.
  QTimer::singleShot(100, [&] {
    opened = QApplication::activeModalWidget() != nullptr;
    demo_->Device().Unplug();
  });
  // Blocks until the dialog closes, which only the unplug above causes.
  frame_->DockInformationAction()->trigger();
  EXPECT_TRUE(opened);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(frame_->TopBar()->DockConnected());
  // After the device loss, the dialogs' `dialogEndable` state is checked to be true.
  EXPECT_TRUE(run_->State().dialogs.dialogEndable);
}

}  // namespace
}  // namespace cbx::ui
