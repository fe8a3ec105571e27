// The real window in demo mode: a virtual lens dock inside the program and a loopback server
// serving the sample server tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <iostream>

#include "WindowFixture.h"
#include "ui/CMainDialogBar.h"
#include "sim/DeviceProfile.h"
#include "ui/controls/CBasicButton.h"
#include "ui/screens/LensHomeScreen.h"
#include "ui/screens/StartScreen.h"
#include "app/FileBytes.h"
#include "app/Language.h"
#include "app/MessageKinds.h"

namespace cbx::ui {
namespace {

using ::testing::HasSubstr;
using test::WaitUntil;

// Same fixture as the base window test, plus a typed handle on screen 0.
class MainWindowTest : public test::WindowTest {
 protected:
  LensHomeScreen* LensHome() const { return static_cast<LensHomeScreen*>(frame_->HomeView()->Screen(0)); }
};

TEST_F(MainWindowTest, MountedLensShowsItsHomeAndUnpluggingReturnsToTheStart) {
  // Before monitoring starts, the window reports no dock and shows screen -1, the start screen.
  EXPECT_FALSE(frame_->TopBar()->DockConnected());
  EXPECT_EQ(frame_->HomeView()->CurrentScreen(), -1);
  Screenshot("start-screen");
  StartMonitoring();
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == 0 && LensHome()->isVisible(); }));
  // The information line is filled after the screen is shown, so it is waited for separately.
  ASSERT_TRUE(WaitUntil([&] { return LensHome()->InformationText().contains(QStringLiteral("S/N 12345678")); }));
  EXPECT_THAT(LensHome()->InformationText().toStdString(), HasSubstr("1.02"));
  EXPECT_THAT(LensHome()->InformationText().toStdString(), HasSubstr("KV Mount"));
  // The product picture the check downloaded.
  EXPECT_TRUE(LensHome()->HasPicture());
  EXPECT_TRUE(frame_->TopBar()->DockConnected());
  EXPECT_FALSE(frame_->TopBar()->Title().isEmpty());
  // The newer program was announced and the lens's update offered; both declined.
  EXPECT_THAT(asked_, ::testing::ElementsAre(27, 11));
  Screenshot("lens-home");

  demo_->Device().Unplug();
  // Both conditions are awaited together, because the screen and the top bar may change at
  // different times.
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == -1 && !frame_->TopBar()->DockConnected(); }));
  EXPECT_TRUE(frame_->HomeView()->Screen(-1)->isVisible());
}

// The start screen and the title say what the user must do next: connect a device, or
// attach a lens to the dock that is connected; neither is left blank after an unplug.
TEST_F(MainWindowTest, StartScreenAndTitleSayWhatToDoNext) {
  // The same start screen object is reused across unmount and unplug, so its text is expected to
  // change in place.
  const auto* start = static_cast<StartScreen*>(frame_->HomeView()->Screen(-1));
  const QString connect = QStringLiteral("Connect your USB dock, mount converter or flash unit.");
  const QString attach = QStringLiteral("Attach a lens to the USB dock.");
  EXPECT_EQ(start->MessageText(), connect);
  EXPECT_EQ(frame_->TopBar()->Title(), QStringLiteral("No device connected"));
  StartMonitoring();
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == 0; }));
  EXPECT_EQ(frame_->TopBar()->Title(), QStringLiteral("ORVANE 24-70mm F2.8 Zoom"));

  // Unmounting keeps the dock on the link, so the start screen must ask for a lens rather than for
  // a device.
  demo_->Device().Unmount();
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == -1 && start->MessageText() == attach; }));
  EXPECT_TRUE(frame_->TopBar()->DockConnected());
  EXPECT_EQ(frame_->TopBar()->Title(), QStringLiteral("No lens attached"));

  demo_->Device().Unplug();
  ASSERT_TRUE(WaitUntil([&] { return !frame_->TopBar()->DockConnected() && start->MessageText() == connect; }));
  EXPECT_EQ(frame_->TopBar()->Title(), QStringLiteral("No device connected"));
}

// "View Update Details" opens a copy in the Downloads folder, made once per run, so the
// viewer keeps it when the run's LensDatabase folder goes.
TEST_F(MainWindowTest, UpdateDetailsOpenACopyInTheDownloadsFolder) {
  const std::filesystem::path downloads = dir_ / "downloads";
  std::filesystem::create_directories(downloads);
  // Set before monitoring starts, so the copy lands in the test's own folder; removed once the
  // documents have been opened.
  setenv("XDG_DOWNLOAD_DIR", downloads.c_str(), 1);
  std::vector<std::string> opened;
  // Replaces the viewer launch: each request only records the local file path and reports success.
  ui_.openDocument = [&](const QUrl& url) {
    opened.push_back(url.toLocalFile().toStdString());
    return true;
  };
  // The previous handler is copied so the wrapper can still let it answer the dialog; calling
  // ui_.onMessageShown from inside would call the wrapper itself.
  const auto answer = ui_.onMessageShown;
  ui_.onMessageShown = [&, answer](CMessageDlg* dialog) {
    if (dialog->Kind() == kMessageOfferLensUpdate) {
      QTimer::singleShot(0, dialog, [dialog] {
        // Clicking twice in one posted call opens the details twice; the test expects one copy and
        // the same path both times.
        dialog->Button(1045)->click();
        dialog->Button(1045)->click();
      });
    }
    // The offer dialog is still answered as usual, so monitoring can go on to the lens home.
    answer(dialog);
  };
  StartMonitoring();
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == 0 && !opened.empty(); }));
  unsetenv("XDG_DOWNLOAD_DIR");
  const std::string source = run_->State().currentDevice.docLocalPath;
  // Two opens, one per click, with equal paths, show that the second click reused the first copy.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], opened[1]);
  const std::filesystem::path copy = opened[0];
  // The copy sits in a per-run folder whose name starts with CBXTemp_, two folder levels below
  // downloads, and keeps the source file's name.
  EXPECT_EQ(copy.parent_path().parent_path(), downloads / "ORVANE" / "ORVANE Calibrix");
  EXPECT_THAT(copy.parent_path().filename().string(), ::testing::StartsWith("CBXTemp_"));
  EXPECT_EQ(copy.filename(), std::filesystem::path(source).filename());
  const auto copied = ReadFileBytes(copy.string());
  ASSERT_TRUE(copied.has_value());
  // The copy must match the source byte for byte.
  EXPECT_EQ(copied, ReadFileBytes(source));
}

// A German locale: the window speaks German, and the lens's message file and release note
// come from the server's German files.
class GermanWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, so the window and its texts are built in German; it is removed
    // only after the base teardown.
    setenv("LANG", "de_DE.UTF-8", 1);
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    unsetenv("LANG");
  }
};

TEST_F(GermanWindowTest, TheWindowAndTheServerFilesFollowTheLocale) {
  const auto* start = static_cast<StartScreen*>(frame_->HomeView()->Screen(-1));
  EXPECT_EQ(start->MessageText(), QStringLiteral("USB-Dock, Bajonettadapter oder Blitzgerät anschließen."));
  EXPECT_EQ(frame_->TopBar()->Title(), QStringLiteral("Kein Gerät verbunden"));
  StartMonitoring();
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == 0 && LensHome()->isVisible(); }));
  EXPECT_EQ(run_->State().config.uiLanguage, kLanguageGerman);
  // The release note downloaded for the lens is the German file.
  EXPECT_THAT(run_->State().currentDevice.docLocalPath, ::testing::EndsWith("deu.htm"));
}

TEST_F(MainWindowTest, DemoDeviceBecomingAFlashUnitShowsTheFlashHome) {
  StartMonitoring();
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == 0; }));
  // The demo device changes profile while still on the link; no unplug happens, so the dock should
  // stay connected.
  demo_->Device().Swap(sim::LoadProfile(CALIBRIX_SOURCE_DIR "/demo/devices/flash-unit.json"));
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == 10; }, 15000));
  EXPECT_TRUE(frame_->TopBar()->DockConnected());
  EXPECT_EQ(run_->Dock().deviceKind(), dock::DeviceKind::Flash);
}

TEST_F(MainWindowTest, FirmwareTransferNeverBlocksTheEventLoop) {
  // Accepting the offer and the precautions lets the firmware transfer actually run.
  answers_[kMessageOfferLensUpdate] = kResultYes;
  answers_[kMessageLensPrecautions] = kResultContinue;
  // A probe timer: the longest gap between two of its ticks while a transfer's progress
  // dialog is up is the longest the window went without handling events.
  QElapsedTimer clock;
  clock.start();
  // last is -1 whenever the previous tick fell outside a transfer, so gaps are measured only
  // between two ticks that both see the progress dialog.
  qint64 last = -1, worst = 0;
  int ticksInTransfer = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    // A transfer is taken to be running while the active modal widget is a CProgressDialog.
    const bool inTransfer = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget()) != nullptr;
    const qint64 now = clock.elapsed();
    // Example: ticks at 100 and 112 ms inside a transfer give a gap of 12. A tick at 130 outside
    // resets last, so a later in-transfer tick at 400 is not compared with 112.
    if (inTransfer && last >= 0) {
      worst = std::max(worst, now - last);
      ++ticksInTransfer;
      // Only the twentieth tick inside transfers takes the screenshot, so it is taken once.
      if (ticksInTransfer == 20) Screenshot("progress-dialog", QApplication::activeModalWidget());
    }
    last = inTransfer ? now : -1;
  });
  // A 5 ms precise timer; any gap well above 5 ms means the event loop was held up.
  probe.start(5);
  const auto answer = ui_.onMessageShown;
  ui_.onMessageShown = [&](CMessageDlg* dialog) {
    if (dialog->Kind() == kMessageOfferLensUpdate) Screenshot("update-question", dialog);
    answer(dialog);
  };
  StartMonitoring();
  // The version string changing is the sign that the transfer finished and the lens was read
  // again.
  ASSERT_TRUE(WaitUntil([&] { return run_->State().currentDevice.rawVersion == "1.03.0412.1"; }, 20000));
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == 0; }));
  EXPECT_THAT(LensHome()->InformationText().toStdString(), HasSubstr("1.03"));
  // Requiring more than ten ticks ensures the gap was measured over a real transfer, not one or
  // two samples.
  EXPECT_GT(ticksInTransfer, 10);
  EXPECT_LT(worst, 100) << "ms without events during a transfer";
  std::cout << "longest gap of the event loop during transfers: " << worst << " ms over " << ticksInTransfer
            << " probe ticks\n";
}

// A run whose start found the lens history cut short.
class DamagedHistoryWindowTest : public test::WindowTest {
 protected:
  // The damaged file is written before the base SetUp, so the run finds it when it starts.
  void SetUp() override {
    dir_.Write("share/ORVANE/ORVANE Calibrix/LensHistory.dat", std::string("\x04\x78\x00\x00", 4) + "cut");
    WindowTest::SetUp();
  }
};

TEST_F(DamagedHistoryWindowTest, SaysOnceWhereTheFileAsItWasIsKept) {
  const auto answer = ui_.onMessageShown;
  QStringList notices;
  ui_.onMessageShown = [&](CMessageDlg* dialog) {
    // Only information notices are collected; every dialog is still answered by the previous
    // handler.
    if (dialog->Kind() == kMessageInformation) notices << dialog->MessageText();
    answer(dialog);
  };
  StartMonitoring();
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == 0; }));
  const auto& incomplete = run_->Lifecycle().IncompleteHistories();
  ASSERT_EQ(incomplete.size(), 1u);
  // One damaged history must produce exactly one notice, and that notice names where the file was
  // kept.
  ASSERT_EQ(notices.size(), 1);
  EXPECT_THAT(notices[0].toStdString(), HasSubstr("could not be read completely"));
  EXPECT_THAT(notices[0].toStdString(), HasSubstr(incomplete[0].keptPath));
  EXPECT_THAT(incomplete[0].keptPath, HasSubstr("/LensHistory.dat.damaged-"));
}

}  // namespace
}  // namespace cbx::ui
