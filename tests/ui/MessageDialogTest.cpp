// CMessageDlg: the result of each button and of an end from outside, kind by kind.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <vector>

#include "support/ShippedTexts.h"
#include "ui/CMessageDlg.h"
#include "ui/controls/CBasicButton.h"

namespace cbx::ui {
namespace {

struct Press {
  int kind;
  int button;  // 1 OK, 2 Cancel, 1045, 1046; 0: ended from outside with Cancel
  int result;
};

class MessageDialogTest : public ::testing::TestWithParam<Press> {
 protected:
  static void SetUpTestSuite() { texts_ = cbx::test::ShippedTexts(); }
  static inline TextTable texts_;
};

TEST_P(MessageDialogTest, ReturnsTheCodeOfWhatEndedIt) {
  const Press& p = GetParam();
  CMessageDlg dialog(texts_, p.kind, QStringLiteral("1.02"), nullptr);
  QTimer::singleShot(0, &dialog, [&] {
    if (p.button == 0) {
      dialog.EndFromOutside(false);
    } else {
      ASSERT_NE(dialog.Button(p.button), nullptr);
      dialog.Button(p.button)->click();
    }
  });
  EXPECT_EQ(dialog.exec(), p.result);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageDialogTest,
                         ::testing::Values(Press{12, 1045, 22}, Press{12, 1046, 23}, Press{12, 0, 14},
                                           Press{3, 2, 14}, Press{3, 1, 13}, Press{0, 1, 11}, Press{11, 0, 14},
                                           Press{4, 0, 12}, Press{14, 2, 12}));

// Keys alone end every dialog as its buttons do: Enter the default, Escape the one that
// cancels, Tab and Space the button of the user's choice.
TEST(MessageDialog, KeysPressTheDefaultTheCancellingOrTheFocusedButton) {
  const TextTable texts = cbx::test::ShippedTexts();
  struct Case {
    int kind;
    std::vector<Qt::Key> keys;
    int result;
  };
  const Case cases[] = {
      {3, {Qt::Key_Return}, 13},           {3, {Qt::Key_Escape}, 14},
      {12, {Qt::Key_Enter}, 22},           {12, {Qt::Key_Escape}, 23},
      {0, {Qt::Key_Return}, 11},           {0, {Qt::Key_Escape}, 11},
      {14, {Qt::Key_Return}, 12},          {14, {Qt::Key_Escape}, 12},
      {3, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, 14},
      {12, {Qt::Key_Tab, Qt::Key_Return}, 22},
  };
  for (const Case& c : cases) {
    CMessageDlg dialog(texts, c.kind, QStringLiteral("1.02"), nullptr);
    QTimer::singleShot(0, &dialog, [&] {
      for (const Qt::Key key : c.keys) {
        QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
        QTest::keyClick(target, key);
      }
    });
    // A dialog the keys did not end is closed, which no case expects.
    QTimer::singleShot(2000, &dialog, [&] { dialog.done(-1); });
    EXPECT_EQ(dialog.exec(), c.result) << "kind " << c.kind << ", key " << c.keys.back();
  }
}

TEST(MessageDialog, LayoutFollowsTheKind) {
  const TextTable texts = cbx::test::ShippedTexts();
  const CMessageDlg precautions(texts, 204, {}, nullptr);
  EXPECT_TRUE(precautions.IsTall());
  EXPECT_EQ(precautions.size(), QSize(417, 325));
  EXPECT_EQ(precautions.Button(1), nullptr);
  const CMessageDlg wait(texts, 4, QStringLiteral("Reading"), nullptr);
  EXPECT_EQ(wait.Button(1), nullptr);
  EXPECT_EQ(wait.Button(2), nullptr);
  EXPECT_EQ(wait.MessageText(), QStringLiteral("Reading"));
  // The version line fills text 3113 with the caller's version.
  const CMessageDlg newest(texts, 50, QStringLiteral("1.06"), nullptr);
  EXPECT_TRUE(newest.SecondText().contains(QStringLiteral("1.06")));
  EXPECT_FALSE(newest.MessageText().isEmpty());
}

}  // namespace
}  // namespace cbx::ui
