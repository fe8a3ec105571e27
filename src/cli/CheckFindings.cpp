/*
 * Turns a check result into one sentence for a device. The device picks a row of String.txt ids
 * and a noun. Each result then either fills a built-in sentence with the noun and the versions, or
 * looks up one of those ids. When an id is 0, missing from the table, or maps to an empty text,
 * the sentence falls back to the result's short name from CheckResultName. Having no result, or a
 * code not listed, gives one of the two "not checked" sentences. The text table is only read, so
 * the same table can serve every device in turn.
 */
#include "cli/CheckFindings.h"

#include <algorithm>
#include <initializer_list>

#include "app/TextIds.h"
#include "update/UpdateCheck.h"

namespace cbx::cli {

namespace {

// Wording the program has no text for; "%s" is filled in order.
constexpr const char* kNewerAvailable = "%s firmware %s is available (installed: %s).";
constexpr const char* kNeedsNewerProgram = "%s firmware %s needs a newer version of this program to be installed.";
constexpr const char* kNotPermitted = "%s firmware %s is on the server but may not be installed.";
constexpr const char* kUsbCheckFailed = "Could not get update information for the USB device.";
constexpr const char* kNotChecked = "The firmware was not checked.";
constexpr const char* kUnreadableNotChecked = "The firmware version cannot be read, so it was not checked.";

// The program's own finding texts of a device; 0 where it has none.
struct FindingTexts {
  // Fills the first "%s" of the built-in sentences; the int fields are String.txt ids, where 0
  // means the device has no text of its own for that result.
  const char* noun;
  int upToDate;
  int noInformation;
  int checkFailed;
  int dockTooOld;
};

// The lens row is also what any value outside the named enumerators gets, because it is returned
// after the switch rather than from a case.
const FindingTexts& TextsOf(CheckedDevice device) {
  static constexpr FindingTexts kLens{.noun = "Lens",
                                      .upToDate = kTextLensUpToDate,
                                      .noInformation = kTextLensNoInformation,
                                      .checkFailed = kTextLensNoUpdateInformation,
                                      .dockTooOld = kTextDockTooOld};
  static constexpr FindingTexts kUsb{.noun = "USB device",
                                     .upToDate = kTextDockUpToDate,
                                     .noInformation = kTextNoInformation,
                                     .checkFailed = 0,
                                     .dockTooOld = 0};
  static constexpr FindingTexts kFlash{.noun = "Flash unit",
                                       .upToDate = kTextFlashUpToDate,
                                       .noInformation = kTextFlashNoInformation,
                                       .checkFailed = kTextFlashNoUpdateInformation,
                                       .dockTooOld = kTextFlashUsbFirmwareFirst};
  static constexpr FindingTexts kConverter{.noun = "Mount converter",
                                           .upToDate = kTextConverterUpToDate,
                                           .noInformation = kTextConverterNoInformation,
                                           .checkFailed = kTextConverterNoUpdateInformation,
                                           .dockTooOld = 0};
  switch (device) {
    case CheckedDevice::kUsbDevice: return kUsb;
    case CheckedDevice::kFlash: return kFlash;
    case CheckedDevice::kConverter: return kConverter;
    case CheckedDevice::kLens: break;
  }
  return kLens;
}

// A text of String.txt on one line; the result's name when the table lacks it.
std::string TableText(const TextTable& texts, int id, int result) {
  std::string text;
  // A zero id, an id the table lacks, and an empty text all fall back to the short result name, so
  // the sentence is never empty.
  if (id == 0 || !texts.GetText(static_cast<std::uint32_t>(id), text) || text.empty()) return CheckResultName(result);
  // Table texts may hold line breaks; they become spaces so the finding stays on one terminal
  // line.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

const char* CheckResultName(int result) {
  switch (result) {
    case update::kCheckNewer: return "newer firmware available";
    case update::kCheckNewest: return "already newest";
    case update::kCheckFailed: return "check failed";
    case update::kCheckDockTooOld: return "the USB device's firmware is too old";
    case update::kCheckNoInformation: return "no usable information";
    case update::kCheckProgramTooOld: return "a newer program is needed";
    case update::kCheckNotPermitted: return "update not permitted";
    default: return "not checked";
  }
}

std::string CheckFinding(const TextTable& texts, const CheckSubject& subject, std::optional<int> result) {
  const FindingTexts& own = TextsOf(subject.device);
  switch (result.value_or(-1)) {
    // Example: a lens offered "1.2" with "1.1" installed gives "Lens firmware 1.2 is available
    // (installed: 1.1)."
    case update::kCheckNewer: return FillPlaceholders(kNewerAvailable, {own.noun, subject.offered, subject.installed});
    case update::kCheckNewest: return TableText(texts, own.upToDate, *result);
    // The USB device has no table text for a failed check, so it gets the fixed sentence here
    // instead of the bare result name.
    case update::kCheckFailed: return own.checkFailed != 0 ? TableText(texts, own.checkFailed, *result) : kUsbCheckFailed;
    // The USB device and the mount converter have id 0 here, so for them TableText yields "the USB
    // device's firmware is too old".
    case update::kCheckDockTooOld: return TableText(texts, own.dockTooOld, *result);
    case update::kCheckNoInformation: return TableText(texts, own.noInformation, *result);
    case update::kCheckProgramTooOld: return FillPlaceholders(kNeedsNewerProgram, {own.noun, subject.offered});
    case update::kCheckNotPermitted: return FillPlaceholders(kNotPermitted, {own.noun, subject.offered});
    // Reached with no result and with any unlisted code; versionUnreadable only changes the
    // wording.
    default: return subject.versionUnreadable ? kUnreadableNotChecked : kNotChecked;
  }
}

}  // namespace cbx::cli
