/*
 * Turns one text line into an action on a single VirtualDevice and a one-line answer. Execute
 * trims the line, skips blank and '#' lines, splits the rest into a command word, the remainder
 * and its words, then finds the handler in a fixed table. Each handler checks its own words and
 * numbers, reads or changes the device, and answers "ok", "ok <value>" or "error: ...". The status
 * and fault handlers copy the device's Faults, edit the copy and write it back whole with
 * SetFaults. An exception thrown by any handler becomes an error answer.
 */
#include "sim/SimConsole.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <sstream>
#include <vector>

namespace cbx::sim {

namespace {

// Text made only of spaces, tabs and line ends gives an empty view; otherwise the view runs from
// the first to the last other character, so "  plug\r\n" gives "plug".
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// "0xEE" or "238", at most `max`.
std::optional<unsigned long> Number(std::string_view text, unsigned long max) {
  // Base 16 applies only when "0x" or "0X" is followed by at least one more character; "0x" alone
  // stays base 10 and fails on the 'x'.
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Refuses a trailing non-digit, a value too big for unsigned long (ec is set) and anything above
  // `max`: Number("0x1FF", 0xFF) is 511 and so nullopt, while "255" passes.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

std::string Error(const std::string& why) { return "error: " + why; }

// The longest a dropped device may stay away (a minute).
constexpr unsigned long kMaxAwayMs = 60000;
// The largest count the disconnect-after fault accepts; larger counts are refused as errors.
constexpr unsigned long kMaxDisconnectAfter = 1000000;

using Answer = SimConsole::Answer;
// The plain success answer, with quit left false.
const Answer kOk{"ok"};

// One console line split into its command, the rest of the line and the rest's words.
struct Words {
  std::string command;
  std::string_view rest;
  std::vector<std::string> args;
};

// The command is everything before the first space or tab, and Execute has already trimmed the
// line, so it is never empty. `rest` is a view into `line` and is valid only while the caller's
// line lives. "fault drop-at-block 3 500" gives command "fault", rest "drop-at-block 3 500" and
// three args.
Words Split(std::string_view line) {
  Words words;
  const auto space = line.find_first_of(" \t");
  words.command = std::string(line.substr(0, space));
  words.rest = space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space));
  std::istringstream stream{std::string(words.rest)};
  for (std::string word; stream >> word;) words.args.push_back(word);
  return words;
}

// Leaves the device alone; only the quit flag tells the caller to stop.
Answer Quit(VirtualDevice&, const Words&) { return {"ok", true}; }

// Binds one no-argument member function into a plain function pointer, so that the table can hold
// plug, unplug, restart and unmount like the other handlers.
template <void (VirtualDevice::*kAction)()>
Answer WithoutArguments(VirtualDevice& device, const Words& words) {
  if (!words.args.empty()) return {Error(words.command + " takes no argument")};
  (device.*kAction)();
  return kOk;
}

// mount PROFILE / swap PROFILE
Answer MountOrSwap(VirtualDevice& device, const Words& words) {
  // The rest of the line, so that file names may hold spaces.
  if (words.rest.empty()) return {Error(words.command + " needs a profile file or name")};
  // Gets the whole remainder, not just args[0].
  DeviceProfile profile = LoadProfile(std::string(words.rest));
  // swap takes over the whole profile. mount uses only the profile's attached part and is an error
  // when the profile has none.
  if (words.command == "swap") {
    device.Swap(std::move(profile));
  } else if (!profile.attached) {
    return {Error(profile.id + " has nothing attached")};
  } else {
    device.Mount(*profile.attached);
  }
  return kOk;
}

// What the mounted lens holds now, so that a test can see what a program wrote.
Answer Memory(VirtualDevice& device, const Words& words) {
  const auto& args = words.args;
  if (args.size() != 1 || (args[0] != "af" && args[0] != "cs")) return {Error("memory needs af or cs")};
  // Two upper-case hex digits per byte, high nibble first, so {0x0A, 0xF3} becomes "0AF3". An
  // empty area answers a bare "ok".
  const std::vector<std::uint8_t> area = args[0] == "af" ? device.AfArea() : device.CsArea();
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(area.size() * 2);
  for (const std::uint8_t b : area) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return {area.empty() ? "ok" : "ok " + hex};
}

// How often a request arrived, so that a test can count firmware starts.
Answer Received(VirtualDevice& device, const Words& words) {
  // Takes exactly one code, decimal or 0x hex, up to 0xFFFF.
  const auto code = words.args.size() == 1 ? Number(words.args[0], 0xFFFF) : std::nullopt;
  if (!code) return {Error("received needs a request code")};
  return {"ok " + std::to_string(device.ReportsReceived(static_cast<std::uint16_t>(*code)))};
}

// "auto" clears the forced status so the device answers by itself; a byte forces it. The other
// faults in the copy are kept.
Answer Status(VirtualDevice& device, const Words& words) {
  const auto& args = words.args;
  if (args.size() != 1) return {Error("status needs a byte or auto")};
  Faults faults = device.GetFaults();
  if (args[0] == "auto") {
    faults.forcedStatus.reset();
  } else if (const auto byte = Number(args[0], 0xFF)) {
    faults.forcedStatus = static_cast<std::uint8_t>(*byte);
  } else {
    return {Error("not a byte: " + args[0])};
  }
  device.SetFaults(faults);
  return kOk;
}

// Each fault kind sets its part of `faults`; an error text when its arguments are wrong.
using FaultError = std::optional<std::string>;

// silent [CODE] / wrong-code [CODE]
FaultError SetReplyFault(Faults& faults, const std::vector<std::string>& args) {
  // Any kind other than "silent" means wrong-code; SetFault passes only these two. Clearing the
  // code first makes a plain "silent" hit every command, even when an earlier command limited it
  // to one code.
  faults.reply = args[0] == "silent" ? ReplyFault::Silent : ReplyFault::WrongCode;
  faults.replyFaultCode.reset();
  if (args.size() == 2) {
    const auto code = Number(args[1], 0xFFFF);
    if (!code) return Error("not a command code: " + args[1]);
    faults.replyFaultCode = static_cast<std::uint16_t>(*code);
  }
  return std::nullopt;
}

// drop-at-block N [MS] / drop-at-unit N [MS]
FaultError SetDropFault(Faults& faults, const std::vector<std::string>& args) {
  const std::string& kind = args[0];
  const auto unit = Number(args[1], 0xFFFF);
  // The time is optional and defaults to 0 ms, which still drops the connection. drop-at-block
  // targets a firmware unit and drop-at-unit a settings unit, so "drop-at-unit 4 250" drops at
  // settings unit 4 for 250 ms.
  const auto away = args.size() == 3 ? Number(args[2], kMaxAwayMs) : std::optional<unsigned long>(0);
  if (!unit || !away) return Error(kind + " needs a number and a time in ms");
  faults.dropAtUnit = Faults::DropAtUnit{kind == "drop-at-block", static_cast<std::uint16_t>(*unit),
                                         std::chrono::milliseconds(*away)};
  return std::nullopt;
}

// disconnect-after N
FaultError SetDisconnectFault(Faults& faults, const std::vector<std::string>& args) {
  const auto count = Number(args[1], kMaxDisconnectAfter);
  // Zero is refused here, so the console never reaches SetFaults' unplug-at-once case for a count
  // of 0.
  if (!count || *count == 0) return Error("disconnect-after needs a count of 1 or more");
  faults.disconnectAfter = static_cast<std::size_t>(*count);
  return std::nullopt;
}

// unmount-at-block N
FaultError SetUnmountFault(Faults& faults, const std::vector<std::string>& args) {
  const auto block = Number(args[1], 0xFFFF);
  if (!block) return Error("unmount-at-block needs a block number");
  faults.unmountAtBlock = static_cast<std::uint16_t>(*block);
  return std::nullopt;
}

// Dispatches on the kind and the word count. A known kind with the wrong count falls through to
// "unknown fault", which echoes the whole remainder. Fault has already made sure args[0] exists.
FaultError SetFault(Faults& faults, const Words& words) {
  const auto& args = words.args;
  const std::string& kind = args[0];
  if (kind == "none" && args.size() == 1) {
    // Clears every fault, the forced status included.
    faults = {};
    return std::nullopt;
  }
  if ((kind == "silent" || kind == "wrong-code") && args.size() <= 2) return SetReplyFault(faults, args);
  if ((kind == "drop-at-block" || kind == "drop-at-unit") && (args.size() == 2 || args.size() == 3)) {
    return SetDropFault(faults, args);
  }
  if (kind == "unsolicited-status" && args.size() == 1) {
    faults.unsolicitedStatus = true;
    return std::nullopt;
  }
  if (kind == "disconnect-after" && args.size() == 2) return SetDisconnectFault(faults, args);
  if (kind == "unmount-at-block" && args.size() == 2) return SetUnmountFault(faults, args);
  return Error("unknown fault: " + std::string(words.rest));
}

// Works on a copy, so an invalid fault leaves the device's faults as they were.
Answer Fault(VirtualDevice& device, const Words& words) {
  if (words.args.empty()) return {Error("fault needs none, silent, wrong-code or disconnect-after")};
  Faults faults = device.GetFaults();
  if (const FaultError error = SetFault(faults, words)) return {*error};
  device.SetFaults(faults);
  return kOk;
}

struct ConsoleCommand {
  std::string_view name;
  Answer (*run)(VirtualDevice&, const Words&);
};

// Looked up by exact name.
constexpr std::array kCommands{
    ConsoleCommand{.name = "quit", .run = Quit},
    ConsoleCommand{.name = "plug", .run = WithoutArguments<&VirtualDevice::Plug>},
    ConsoleCommand{.name = "unplug", .run = WithoutArguments<&VirtualDevice::Unplug>},
    ConsoleCommand{.name = "restart", .run = WithoutArguments<&VirtualDevice::Restart>},
    ConsoleCommand{.name = "unmount", .run = WithoutArguments<&VirtualDevice::Unmount>},
    ConsoleCommand{.name = "mount", .run = MountOrSwap},
    ConsoleCommand{.name = "swap", .run = MountOrSwap},
    ConsoleCommand{.name = "memory", .run = Memory},
    ConsoleCommand{.name = "received", .run = Received},
    ConsoleCommand{.name = "status", .run = Status},
    ConsoleCommand{.name = "fault", .run = Fault},
};

}  // namespace

// A blank or '#' line gets an empty answer text, which the caller is not meant to print.
SimConsole::Answer SimConsole::Execute(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() == '#') return {};
  const Words words = Split(line);
  const auto* entry = std::ranges::find(kCommands, std::string_view(words.command), &ConsoleCommand::name);
  if (entry == kCommands.end()) return {Error("unknown command: " + words.command)};
  try {
    return entry->run(device_, words);
  } catch (const std::exception& e) {
    return {Error(e.what())};
  }
}

}  // namespace cbx::sim
