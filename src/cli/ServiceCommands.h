// calibrix-cli service: a service desk's bench. Runs the device session until interrupted;
// every device or lens that comes is identified, checked (and with --update installed) and
// written as one row of a report.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace cbx::cli {

void AddServiceCommands(CLI::App& app, CliContext& context);

}  // namespace cbx::cli
