// A seam for proving that what we write survives crashes and full disks. Every step that
// changes a file the user would miss (a data write, a flush to disk, a rename, a removal)
// passes through FileStepAllowed. Normally it does nothing. Tests plan a fault at the k-th
// step of a run: the process is killed there (as a power cut or kill -9 would end it), or
// every write from there on fails with ENOSPC (a full disk stays full; renames and removals
// still work, as they do on a full disk).
//
// A child process takes its plan from CALIBRIX_FILE_FAULT: "crash@K" or "enospc@K".
#pragma once

#include <cstddef>

namespace cbx {

enum class FileStep { kWrite, kSync, kRename, kRemove };

enum class FileFaultKind { kNone, kCrash, kDiskFull };

struct FileFaultPlan {
  FileFaultKind kind = FileFaultKind::kNone;
  std::size_t atStep = 0;  // 1-based
};

// 0 when the step may go ahead, otherwise the errno it must fail with. Never returns at the
// planned step of a crash.
int FileStepAllowed(FileStep step);

// The steps counted so far in this process (the kill sweep sizes itself with it).
std::size_t FileStepsSoFar();

// Replaces the plan (and restarts the count); a default plan removes it.
void SetFileFaultPlan(FileFaultPlan plan);

// "crash@K" / "enospc@K"; nothing for any other text.
FileFaultPlan ParseFileFaultPlan(const char* text);

}  // namespace cbx
