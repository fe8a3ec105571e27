// Every language's texts fit their places: the demo window in each language, every screen and
// dialog drawn, and no text may have been cut with an ellipsis or wrapped out of its place.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <set>

#include "WindowFixture.h"
#include "app/MessageKinds.h"
#include "ui/CAboutDlg.h"
#include "ui/screens/CustomisationMenuScreen.h"
#include "ui/CLicenseDlg.h"
#include "ui/controls/CBasicButton.h"
#include "ui/screens/LensHomeScreen.h"

namespace cbx::ui {
namespace {

using test::WaitUntil;

// The highest message kind tried; kinds whose MessageKind does not map back to the same number are
// skipped below.
constexpr int kLastMessageKind = 400;
// Every screen id from the start screen (-1) to 13, shown in this order.
constexpr int kScreens[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

class TranslationFitTest : public test::WindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // LANG and the listener are set before the base SetUp, so texts drawn while the window is built
  // are also caught. Each cut text is stored with its rectangle size, and the set keeps repeats
  // only once.
  void SetUp() override {
    setenv("LANG", GetParam(), 1);
    SetTextCutListener([this](const QString& text, const QRect& rect) {
      cut_.insert(text.toStdString() + "  [" + std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + "]");
    });
    WindowTest::SetUp();
  }
  void TearDown() override {
    // The listener captures this, so it is removed before the fixture goes away, and later drawing
    // cannot reach a destroyed cut_.
    SetTextCutListener({});
    WindowTest::TearDown();
    unsetenv("LANG");
  }
  // Drawn once, so every text item of the widget goes through the text drawer.
  static void Draw(QWidget* widget) { widget->grab(); }
  // A modal dialog the action opens, drawn and closed.
  static void DrawModal(QAction* action) {
    // The timer is queued before the trigger, so it fires inside the dialog's own event loop. If
    // the action opens no modal dialog, it does nothing.
    QTimer::singleShot(0, [] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        Draw(dialog);
        dialog->close();
      }
    });
    action->trigger();
  }

  std::set<std::string> cut_;
};

TEST_P(TranslationFitTest, NoTextIsCutOnAnyScreenOrDialog) {
  // The start state is drawn before monitoring, while no device is connected.
  Draw(frame_.get());
  StartMonitoring();
  auto* home = static_cast<LensHomeScreen*>(frame_->HomeView()->Screen(0));
  // Waiting until the customisation button is enabled ensures the screens that depend on a
  // customisable lens have data when they are drawn.
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == 0 && home->SecondButton()->isEnabled(); }, 20000))
      << "the lens's customisation was not offered";
  // The first two letters of the locale, e.g. "de_DE.UTF-8" gives "de".
  const std::string language = std::string(GetParam()).substr(0, 2);
  for (const int screen : kScreens) {
    frame_->HomeView()->ShowScreen(screen);
    Draw(frame_.get());
    // The README shows two of the languages.
    if ((language == "de" || language == "ja") && (screen == 0 || screen == 2)) {
      Screenshot(((screen == 0 ? "lens-home-" : "af-fine-adjustment-") + language).c_str());
    }
  }
  const TextTable& texts = run_->Texts();
  for (int kind = 0; kind <= kLastMessageKind; ++kind) {
    // Dialogs are built and drawn without being run, so none of them waits for an answer.
    if (MessageKind(kind).kind != kind) continue;
    CMessageDlg dialog(texts, kind, QStringLiteral("1.02"), frame_.get());
    Draw(&dialog);
  }
  // The restore's own messages, each with its longest arguments.
  const QString serialQuestion = Text(texts, kTextRestoreOtherSerial).arg(QStringLiteral("12345678"), QStringLiteral("87654321"));
  const QString changes = Text(texts, kTextRestoreQuestion).arg(QStringLiteral("custom mode 1, manual override, AF 24mm"));
  for (const auto& [kind, text] : {std::pair{kMessageQuestion, serialQuestion}, std::pair{kMessageQuestion, changes},
                                   std::pair{kMessageQuestion, Text(texts, kTextRestoreWriteCount).arg(999).arg(999)},
                                   std::pair{kMessageInformation, Text(texts, kTextRestoreOtherLayout)},
                                   std::pair{kMessageInformation, Text(texts, kTextRestoreOtherProduct)},
                                   std::pair{kMessageInformation, Text(texts, kTextRestoreReadBackDiffers)}}) {
    CMessageDlg dialog(texts, kind, text, frame_.get());
    Draw(&dialog);
  }
  frame_->HomeView()->ShowScreen(1);
  // The same queued draw-and-close as DrawModal, here for the dialog that the restore button
  // opens.
  QTimer::singleShot(0, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      Draw(dialog);
      dialog->close();
    }
  });
  static_cast<CustomisationMenuScreen*>(frame_->HomeView()->Screen(1))->Button(CustomisationMenuScreen::kControlRestore)->click();
  CAboutDlg about(texts, frame_.get());
  Draw(&about);
  CLicenseDlg licence(texts, frame_.get());
  Draw(&licence);
  // Each menu bar action is assumed to have a menu. Only the dock information entry is opened, and
  // only while it is enabled.
  for (QAction* action : frame_->menuBar()->actions()) {
    for (QAction* entry : action->menu()->actions()) {
      if (entry->text() == Text(texts, kTextMenuDockInformation) && entry->isEnabled()) DrawModal(entry);
    }
  }
  // On failure, each cut text is listed on its own line with the size of its place.
  EXPECT_TRUE(cut_.empty()) << [&] {
    std::string list;
    for (const auto& text : cut_) list += "\n  " + text;
    return list;
  }();
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationFitTest,
                         ::testing::Values("en_US.UTF-8", "ja_JP.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ko_KR.UTF-8",
                                           "es_ES.UTF-8", "it_IT.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8", "ru_RU.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& language) {
                           // The test name takes the first five characters, such as "zh_CN" and
                           // "zh_TW", which keeps the two Chinese locales apart.
                           return std::string(language.param).substr(0, 5);
                         });

}  // namespace
}  // namespace cbx::ui
