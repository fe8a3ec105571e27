/*
 * Feeds a fixed script of console lines to a SimConsole bound to one VirtualDevice, and checks
 * both the text answer and the device state each line leaves behind. Steps run in order against
 * the same device, so each predicate also sees the effect of every earlier command. Only the final
 * quit is expected to set the quit flag.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SimTestSupport.h"
#include "sim/SimConsole.h"
#include "sim/VirtualDevice.h"

namespace cbx::sim {
namespace {

TEST(SimConsole, CommandsChangeTheDeviceAndAnswerOkOrError) {
  struct Step {
    std::string line;
    std::string answer;  // "error" matches any "error: ..."
    // Optional check run on the device after the line; it is left null where only the answer
    // matters.
    std::function<bool(const VirtualDevice&)> holds = nullptr;
  };
  const Step steps[] = {
      {"", ""},
      {"# a comment", ""},
      {"unplug", "ok", [](const VirtualDevice& d) { return !d.IsPlugged(); }},
      {"plug", "ok", [](const VirtualDevice& d) { return d.IsPlugged(); }},
      {"plug now", "error"},
      {"unmount", "ok", [](const VirtualDevice& d) { return !d.Attached(); }},
      {"mount teleconverter-prime", "ok",
       [](const VirtualDevice& d) { return d.Attached() && d.Attached()->mountCode == 0x11; }},
      {"mount empty-dock", "error"},
      {"mount no-such-profile", "error"},
      {"mount", "error"},
      {"status 0xEE", "ok", [](const VirtualDevice& d) { return d.GetFaults().forcedStatus == 0xEE; }},
      {"status 0x1FF", "error"},
      {"status auto", "ok", [](const VirtualDevice& d) { return !d.GetFaults().forcedStatus; }},
      {"fault silent 0x0201", "ok",
       [](const VirtualDevice& d) {
         return d.GetFaults().reply == ReplyFault::Silent && d.GetFaults().replyFaultCode == 0x0201;
       }},
      {"fault wrong-code", "ok",
       [](const VirtualDevice& d) {
         // Without a code argument the fault has no replyFaultCode, unlike the silent step above,
         // which targets 0x0201.
         return d.GetFaults().reply == ReplyFault::WrongCode && !d.GetFaults().replyFaultCode;
       }},
      {"fault disconnect-after 3", "ok", [](const VirtualDevice& d) { return d.GetFaults().disconnectAfter == 3u; }},
      {"fault disconnect-after 0", "error"},
      {"fault sometimes", "error"},
      {"fault drop-at-block 20 1000", "ok",
       [](const VirtualDevice& d) {
         // The 1000 argument arrives as a backAfter of one second, so it is read as milliseconds.
         // drop-at-block sets the firmware flag, while drop-at-unit below leaves it clear with a
         // zero backAfter.
         const auto drop = d.GetFaults().dropAtUnit;
         return drop && drop->firmware && drop->unit == 20 && drop->backAfter == std::chrono::seconds(1);
       }},
      {"fault drop-at-unit 60", "ok",
       [](const VirtualDevice& d) {
         const auto drop = d.GetFaults().dropAtUnit;
         return drop && !drop->firmware && drop->unit == 60 && drop->backAfter.count() == 0;
       }},
      {"fault drop-at-unit 60 forever", "error"},
      {"fault unsolicited-status", "ok", [](const VirtualDevice& d) { return d.GetFaults().unsolicitedStatus; }},
      {"received 0x0501", "ok 0"},
      {"received", "error"},
      {"fault none", "ok",
       [](const VirtualDevice& d) {
         // fault none clears both the reply fault and the disconnect-after count set by earlier
         // steps.
         return d.GetFaults().reply == ReplyFault::None && !d.GetFaults().disconnectAfter;
       }},
      {"swap flash-unit", "ok",
       [](const VirtualDevice& d) { return d.IsPlugged() && d.ProductId() == dock::kProductFlash; }},
      {"dance", "error"},
  };
  VirtualDevice device(LoadProfile("zoom-lens-dock"));
  SimConsole console(device);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    const SimConsole::Answer answer = console.Execute(step.line);
    if (step.answer == "error") {
      // rfind with position 0 can only match at the start, so this is a prefix test for "error: ".
      EXPECT_EQ(answer.text.rfind("error: ", 0), 0u) << answer.text;
    } else {
      EXPECT_EQ(answer.text, step.answer);
    }
    EXPECT_FALSE(answer.quit);
    if (step.holds) {
      EXPECT_TRUE(step.holds(device));
    }
  }
  // quit is the only line in the test expected to set the quit flag.
  EXPECT_TRUE(console.Execute("quit").quit);
}

}  // namespace
}  // namespace cbx::sim
