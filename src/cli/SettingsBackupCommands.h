// calibrix-cli settings backup / restore / history: the lens's settings kept in a file or
// in the snapshots every write keeps, and put back.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace cbx::cli {

// Adds `backup`, `restore` and `history` to the `settings` command.
void AddSettingsBackupCommands(CLI::App* settings, CliContext& context);

}  // namespace cbx::cli
