/*
 * Keeps one process-wide fault plan and step counter, which FileStepAllowed consults on every
 * guarded file step. The plan is read from CALIBRIX_FILE_FAULT once, on the first use of State.
 * SetFileFaultPlan can replace it later and restart the count.
 */
#include "app/FileFaults.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace cbx {

namespace {

constexpr std::string_view kCrashPrefix = "crash@";
constexpr std::string_view kDiskFullPrefix = "enospc@";
constexpr const char* kPlanVariable = "CALIBRIX_FILE_FAULT";

struct FaultState {
  std::atomic<int> kind{static_cast<int>(FileFaultKind::kNone)};
  std::atomic<std::size_t> atStep{0};
  std::atomic<std::size_t> steps{0};
};

FaultState& State() {
  static FaultState state;
  static std::once_flag fromEnvironment;
  // call_once reads the environment exactly once, even when several threads reach their first file
  // step together. SetFileFaultPlan calls State first, so a plan set afterwards is never
  // overwritten by the environment.
  std::call_once(fromEnvironment, [] {
    const FileFaultPlan plan = ParseFileFaultPlan(std::getenv(kPlanVariable));
    state.kind = static_cast<int>(plan.kind);
    state.atStep = plan.atStep;
  });
  return state;
}

}  // namespace

FileFaultPlan ParseFileFaultPlan(const char* text) {
  if (text == nullptr) return {};
  const std::string_view value(text);
  for (const auto& [prefix, kind] : {std::pair{kCrashPrefix, FileFaultKind::kCrash},
                                     std::pair{kDiskFullPrefix, FileFaultKind::kDiskFull}}) {
    if (!value.starts_with(prefix)) continue;
    char* end = nullptr;
    const unsigned long long step = std::strtoull(text + prefix.size(), &end, 10);
    // Trailing text after the number, or a step of 0, rejects the whole plan: "crash@3x", "crash@"
    // and "enospc@0" all give no fault.
    if (end == nullptr || *end != '\0' || step == 0) return {};
    return {kind, static_cast<std::size_t>(step)};
  }
  return {};
}

int FileStepAllowed(FileStep step) {
  FaultState& state = State();
  // Every step is counted, faulty or not, so FileStepsSoFar reports the full length of a run.
  const std::size_t number = ++state.steps;
  const auto kind = static_cast<FileFaultKind>(state.kind.load());
  // Example: with "enospc@3", steps 1 and 2 pass. From step 3 on, every write and sync fails with
  // ENOSPC, while renames and removals still get 0.
  if (kind == FileFaultKind::kNone || number < state.atStep) return 0;
  if (kind == FileFaultKind::kCrash) {
    if (number == state.atStep) {
      ::kill(::getpid(), SIGKILL);
      ::_exit(137);  // not reached
    }
    return 0;
  }
  const bool writes = step == FileStep::kWrite || step == FileStep::kSync;
  return writes ? ENOSPC : 0;
}

std::size_t FileStepsSoFar() { return State().steps.load(); }

void SetFileFaultPlan(FileFaultPlan plan) {
  FaultState& state = State();
  state.kind = static_cast<int>(plan.kind);
  state.atStep = plan.atStep;
  state.steps = 0;
}

}  // namespace cbx
