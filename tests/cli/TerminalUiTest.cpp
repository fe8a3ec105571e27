// How the terminal answers the session's questions with --yes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cli/TerminalUi.h"

namespace cbx {
namespace {

constexpr int kRecoveryQuestion = 21;
constexpr int kUpdateOffer = 11;
constexpr int kDockQuestion = 3;  // carries its own text

TEST(TerminalUiYes, AnswersEachQuestionOfADeviceOnce) {
  cli::TerminalUi ui(true);
  std::string device = "4A1/12345678";
  ui.SetQuestionSubject([&device] { return device; });
  EXPECT_EQ(ui.AskMessage(kRecoveryQuestion), kResultYes);
  EXPECT_EQ(ui.AskMessage(kUpdateOffer), kResultYes);
  // Asked again about the same lens: a second "yes" would flash it again.
  EXPECT_EQ(ui.AskMessage(kRecoveryQuestion), kResultNo);
  EXPECT_EQ(ui.AskMessage(kUpdateOffer), kResultNo);
  // One kind asking two things gets an answer for each.
  EXPECT_EQ(ui.AskMessage(kDockQuestion, "version unreadable"), kResultYes);
  EXPECT_EQ(ui.AskMessage(kDockQuestion, "install now"), kResultYes);
  device = "4A1/87654321";
  EXPECT_EQ(ui.AskMessage(kRecoveryQuestion), kResultYes);
  EXPECT_THAT(ui.RepeatedKinds(), ::testing::ElementsAre(kRecoveryQuestion, kUpdateOffer));
}

}  // namespace
}  // namespace cbx
