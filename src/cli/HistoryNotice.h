// What the terminal says about the run's start: another instance in the way, an interrupted
// import or export it put right, and a history file it could not read completely.
#pragma once

#include <ostream>

#include "records/RunLifecycle.h"

namespace cbx::cli {

// One line for an interrupted import or export the start finished or undid, and one per
// history file that did not load completely: where and why reading stopped, and where the
// file as it was is kept.
void PrintStartNotices(const records::RunLifecycle& run, std::ostream& out);
// Why a run could not start: another instance holds the data folder.
void PrintDataFolderBusy(const records::RunLifecycle& run, std::ostream& out);

}  // namespace cbx::cli
