/*
 * Runs the session's user interface in a terminal: each question is answered from flags, from a
 * prompt, or with a refusal, and whatever a window would show becomes an event line. AskMessage
 * builds the text and the choices, and Answer decides the result. FirstYes keeps --yes from
 * answering the same question twice for the same device. The Run methods wrap the session's
 * callbacks and record each check and transfer, numbered by one shared order counter, and they
 * draw progress. One mutex guards the event stream, the records and the prompt, so lines from
 * different threads do not interleave.
 */
#include "cli/TerminalUi.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "app/MessageKinds.h"
#include "cli/HexText.h"
#include "lens/TransferHost.h"

namespace cbx::cli {

namespace {

// A choice a button of the kind offers, with the code it returns.
struct Choice {
  std::string label;
  int result;
};

// Width of the progress bar in characters: at 25% the bar has 10 '#' and 30 spaces.
constexpr int kBarWidth = 40;

bool IsGoAhead(int result) { return result == kResultYes || result == kResultContinue; }

// A kind whose buttons answer differently: a question, not a message.
bool AsksSomething(const MessageKindInfo& info) {
  // Two buttons with different results make a real choice; OK and Cancel that return the same code
  // are only a notice.
  const bool twoAnswers = (info.buttons & kButtonOk) != 0 && (info.buttons & kButtonCancel) != 0 &&
                          info.okResult != info.cancelResult;
  const bool goAhead = (info.buttons & kButtonDetailsOrContinue) != 0 && IsGoAhead(info.resultDetailsOrContinue);
  return twoAnswers || goAhead;
}

// Questions about this program (a newer one exists or is needed), not about a device: --yes
// is for firmware, so they are only ever answered at a prompt.
bool IsProgramQuestion(int kind) {
  return kind == kMessageNewerProgram || kind == kMessageLensNeedsNewerProgram ||
         kind == kMessageCustomiseNeedsLensUpdate || kind == kMessageConverterNeedsNewerProgram ||
         kind == kMessageFlashNeedsNewerProgram || kind == kMessageProgramTooOld;
}

}  // namespace

TerminalUi::TerminalUi(const TextTable& texts, bool assumeYes) : texts_(&texts), assumeYes_(assumeYes) {}



void TerminalUi::SetTarget(AnswerTarget target, std::function<bool()> aboutDock) {
  target_ = target;
  aboutDock_ = std::move(aboutDock);
}

void TerminalUi::SetEventStream(std::ostream* out, bool json) {
  events_ = out;
  json_ = json;
}

// Every line is written under the lock, so two threads never mix half lines in the stream; an
// event without an "event" name matches a filter only as the empty string.
void TerminalUi::Emit(nlohmann::ordered_json event) {
  std::lock_guard lock(mutex_);
  if (events_ == nullptr) return;
  if (!filter_.empty() &&
      std::find(filter_.begin(), filter_.end(), event.value("event", std::string())) == filter_.end()) {
    return;
  }
  if (json_) {
    *events_ << event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    return;
  }
  // Text: the event name, its values, and a text last.
  std::string line = event.value("event", std::string("event"));
  std::string text;
  for (const auto& [key, value] : event.items()) {
    if (key == "event") continue;
    if (key == "text") {
      text = value.get<std::string>();
      continue;
    }
    // Keys keep insertion order and strings print unquoted, so {event:check, waitKind:3,
    // device:usb, result:0} becomes "check waitKind=3 device=usb result=0".
    line += " " + key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
  }
  if (!text.empty()) line += ": " + text;
  *events_ << line << std::endl;
}

std::string TerminalUi::MessageText(int kind, const std::string& callerText) const {
  const MessageKindInfo& info = MessageKind(kind);
  std::string text = callerText;
  // A fixed text replaces the caller's text; if the table lacks it, the kind number stands in,
  // e.g. "message 7".
  if (info.fixedTextId != 0 && !texts_->GetText(static_cast<std::uint32_t>(info.fixedTextId), text)) {
    text = "message " + std::to_string(kind);
  }
  std::string second;
  if (info.secondTextId != 0 && texts_->GetText(static_cast<std::uint32_t>(info.secondTextId), second)) {
    const std::size_t at = second.find("%s");
    // Only the first %s is filled, and the second text is added only when the table has it.
    if (at != std::string::npos) second.replace(at, 2, callerText);
    text += "\n" + second;
  }
  return text;
}

std::string TerminalUi::Label(int id, const char* fallback) const {
  std::string label;
  // An empty table entry counts as missing, so a button never gets a blank label.
  if (id == 0 || !texts_->GetText(static_cast<std::uint32_t>(id), label) || label.empty()) return fallback;
  return label;
}

int TerminalUi::AskMessage(int kind, const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    shown_.push_back(kind);
  }
  const MessageKindInfo& info = MessageKind(kind);
  const std::string message = MessageText(kind, text);
  // The choices only describe the buttons in the event line; the answer itself comes from Answer.
  std::vector<Choice> choices;
  if ((info.buttons & kButtonOk) != 0) choices.push_back({Label(info.okLabelId, "OK"), info.okResult});
  if ((info.buttons & kButtonCancel) != 0) choices.push_back({Label(info.cancelLabelId, "Cancel"), info.cancelResult});
  // "View Update Details" of the update offers opens a document without closing: not an answer here.
  if ((info.buttons & kButtonDetailsOrContinue) != 0 && info.resultDetailsOrContinue != kResultOpenDocument) {
    choices.push_back({Label(info.labelDetailsOrContinueId, "Continue"), info.resultDetailsOrContinue});
  }
  if ((info.buttons & kButtonGoBack) != 0) choices.push_back({Label(info.labelGoBackId, "Back"), info.resultGoBack});

  const int answer = Answer(kind, message);
  if (events_ != nullptr) {
    nlohmann::ordered_json event{{"event", "message"}, {"kind", kind}};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Choice& c : choices) list.push_back({{"label", c.label}, {"result", c.result}});
    event["choices"] = list;
    event["answer"] = answer;
    event["text"] = message;
    Emit(event);
  } else if (questionsShown_ || !AsksSomething(info)) {
    std::cerr << "calibrix-cli: " << message << "\n";
  }
  return answer;
}

int TerminalUi::Answer(int kind, const std::string& message) {
  const MessageKindInfo& info = MessageKind(kind);
  // The answer that goes ahead (13, or 22 for the precautions) and the one that declines.
  int goAhead = 0;
  if ((info.buttons & kButtonOk) != 0 && IsGoAhead(info.okResult)) goAhead = info.okResult;
  // Checked after OK, so a continue button that goes ahead overrides the OK result.
  if ((info.buttons & kButtonDetailsOrContinue) != 0 && IsGoAhead(info.resultDetailsOrContinue)) goAhead = info.resultDetailsOrContinue;
  const int decline = info.cancelResult;
  // A question with no go-ahead button but with distinct OK and Cancel results is a try-again
  // prompt, and its OK is its only yes.
  const bool retry = goAhead == 0 && (info.buttons & kButtonCancel) != 0 && info.okResult != info.cancelResult;
  // Anything else is a notice: it gets OK's result, or closed when it has no OK button, without
  // any prompt.
  if (goAhead == 0 && !retry) return (info.buttons & kButtonOk) != 0 ? info.okResult : kResultClosed;
  // A "try again" prompt is never answered blindly, so that an unattended run cannot loop.
  if (retry) goAhead = info.okResult;
  if (answerNo_ || (retry && assumeYes_)) return decline;
  // With a target set, a question about the other device is declined, e.g. kDock while AboutDock()
  // is false.
  if (target_ != AnswerTarget::kAny && AboutDock() != (target_ == AnswerTarget::kDock)) return decline;
  // Under --yes, questions about this program and repeats for the same device are declined; the
  // rest get the go-ahead.
  if (assumeYes_) return IsProgramQuestion(kind) || !FirstYes(kind, message) ? decline : goAhead;
  // With no terminal on standard input nobody can reply, so the question is declined.
  if (!::isatty(STDIN_FILENO)) return decline;
  // Only a real terminal gets a prompt; the question itself goes with it.
  std::lock_guard lock(mutex_);
  // With an event stream the message event is emitted only after the reply, so the question text
  // is printed here first.
  if (events_ != nullptr) std::cerr << message << "\n";
  const bool withBack = (info.buttons & kButtonGoBack) != 0;
  std::cerr << (withBack ? "[y]es / [b]ack / [N]o: " : "[y/N] ") << std::flush;
  std::string reply;
  std::getline(std::cin, reply);
  // Only y, Y and yes go ahead; an empty line or anything else declines, which matches the capital
  // N.
  if (reply == "y" || reply == "Y" || reply == "yes") return goAhead;
  if (withBack && (reply == "b" || reply == "B" || reply == "back")) return info.resultGoBack;
  return decline;
}

bool TerminalUi::FirstYes(int kind, const std::string& text) {
  // The subject carries the device side, so the same question for the USB device and for the
  // attached device is counted separately.
  const std::string subject = (AboutDock() ? "usb:" : "attached:") + (subject_ ? subject_() : std::string());
  std::lock_guard lock(mutex_);
  // emplace reports whether the (subject, kind, text) triple was new; a repeat is recorded for
  // RepeatedKinds.
  if (answeredYes_.emplace(subject, kind, text).second) return true;
  repeated_.push_back(kind);
  return false;
}

std::vector<int> TerminalUi::RepeatedKinds() const {
  std::lock_guard lock(mutex_);
  return repeated_;
}

int TerminalUi::RunUpdateCheck(int waitKind, const std::function<int()>& check) {
  // Read before the check runs, so the record names the device the check started for.
  const bool aboutDock = AboutDock();
  const int result = check();
  {
    std::lock_guard lock(mutex_);
    // order_ is shared with transfers, so Checks and Transfers can be merged back into one
    // sequence.
    checks_.push_back({waitKind, result, aboutDock, ++order_});
  }
  Emit({{"event", "check"}, {"waitKind", waitKind}, {"device", aboutDock ? "usb" : "attached"}, {"result", result}});
  return result;
}

int TerminalUi::RunTransfer(int transferType, const std::function<int()>& transfer) {
  {
    std::lock_guard lock(mutex_);
    // Reset so that the first progress report of this transfer always prints and the code below
    // knows whether any bar was drawn.
    lastPercent_ = -1;
  }
  Emit({{"event", "transfer-start"}, {"type", transferType}});
  const int result = transfer();
  {
    std::lock_guard lock(mutex_);
    transfers_.push_back({transferType, result, ++order_});
    // Ends the progress output only if something was printed: a full bar on success, otherwise a
    // line break after the partial bar.
    if (showProgress_ && lastPercent_ >= 0) {
      const bool done = result == lens::kTransferSuccess;
      if (::isatty(STDERR_FILENO)) {
        std::cerr << (done ? "\r[" + std::string(kBarWidth, '#') + "] 100%\n" : std::string("\n"));
      } else if (done && lastPercent_ < 100) {
        std::cerr << "transfer " << transferType << ": 100%\n";
      }
    }
  }
  Emit({{"event", "transfer-end"}, {"type", transferType}, {"result", result}});
  return result;
}

int TerminalUi::RunEmcTest(EmcControl& control, const std::function<int()>& loop) {
  Emit({{"event", "emc-start"}});
  // Status texts become events only while the loop runs; the listener is cleared before emc-end.
  control.SetListener({[this](const std::string& status) { Emit({{"event", "emc-status"}, {"text", status}}); }, {}});
  const int result = loop();
  control.SetListener({});
  Emit({{"event", "emc-end"}, {"result", result}});
  return result;
}

void TerminalUi::TransferProgressed(int transferType, int min, int max, int position) {
  if (!showProgress_ || max <= min) return;
  // Scaled in 64 bits so the product cannot overflow: min 0, max 200 and position 50 give 25%.
  const int percent = static_cast<int>(100LL * (position - min) / (max - min));
  std::lock_guard lock(mutex_);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  if (::isatty(STDERR_FILENO)) {
    // E.g. 25% fills 25*40/100 = 10 of the 40 cells, and the leading \r redraws the bar in place.
    const int filled = percent * kBarWidth / 100;
    std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] " << percent << "%" << std::flush;
  } else if (percent % 10 == 0) {
    // Without a terminal, only every tenth percent gets a line, which keeps logs short.
    std::cerr << "transfer " << transferType << ": " << percent << "%\n";
  }
}

void TerminalUi::ShowScreen(int screen) { Emit({{"event", "screen"}, {"screen", screen}}); }

void TerminalUi::HomeMessage(std::uint32_t message, bool updateAllowed, bool customAllowed) {
  Emit({{"event", "home"},
        {"message", Hex(message, 4)},
        {"updateAllowed", updateAllowed},
        {"customAllowed", customAllowed}});
}

void TerminalUi::MarkConnectedDevice(int index, bool added) {
  Emit({{"event", "history"}, {"connectedIndex", index}, {"added", added}});
}

void TerminalUi::SetDeviceTitle(const std::string& title, bool) { Emit({{"event", "title"}, {"text", title}}); }

void TerminalUi::SetConnectionLamp(bool on) { Emit({{"event", "lamp"}, {"on", on}}); }

void TerminalUi::OpenProgramWebPage() {
  Emit({{"event", "web-page"}, {"text", "a newer program is needed: see the program's web page"}});
}

// The same preset path answers both import and export; without SetHistoryFile the result is empty.
std::optional<std::string> TerminalUi::ChooseHistoryFile(bool) { return historyFile_; }

std::vector<int> TerminalUi::ShownKinds() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<TerminalUi::CheckRecord> TerminalUi::Checks() const {
  std::lock_guard lock(mutex_);
  return checks_;
}

std::vector<TerminalUi::TransferRecord> TerminalUi::Transfers() const {
  std::lock_guard lock(mutex_);
  return transfers_;
}

}  // namespace cbx::cli
