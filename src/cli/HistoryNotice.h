// What the terminal says about a history file the run's start could not read completely.
#pragma once

#include <ostream>

#include "records/RunLifecycle.h"

namespace cbx::cli {

// One line per history file of the start that did not load completely: where and why
// reading stopped, and where the file as it was is kept.
void PrintIncompleteHistories(const records::RunLifecycle& run, std::ostream& out);

}  // namespace cbx::cli
