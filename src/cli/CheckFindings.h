// What `check` found about each device, as one sentence: the texts of String.txt where the
// program has a finding of its own, plain wording otherwise. A check reports; it never asks.
#pragma once

#include <optional>
#include <string>

#include "app/TextResources.h"

namespace cbx::cli {

// Which device a finding is about; each has its own texts.
enum class CheckedDevice { kLens, kUsbDevice, kFlash, kConverter };

struct CheckSubject {
  CheckedDevice device = CheckedDevice::kLens;
  std::string installed;  // the version as the device shows it
  std::string offered;    // the version on the server, as shown; empty when none was read
  bool versionUnreadable = false;  // the device tells no firmware version
};

// The sentence for a check result; no result: the device was not checked.
std::string CheckFinding(const TextTable& texts, const CheckSubject& subject, std::optional<int> result);

// The server announces a newer version of this program.
inline constexpr const char* kNewerProgramFinding = "A newer version of this program is available.";

// The short name of a check result, for JSON readers and when a text is missing.
const char* CheckResultName(int result);

}  // namespace cbx::cli
