/*
 * Process-wide flag set by the SIGINT and SIGTERM handler: building a watch clears it and installs
 * the handler, and destroying the watch puts back the default handlers.
 */
#include "cli/InterruptWatch.h"

#include <atomic>
#include <csignal>

namespace cbx::cli {

namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) { interrupted = true; }

}  // namespace

InterruptWatch::InterruptWatch() {
  interrupted = false;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

InterruptWatch::~InterruptWatch() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

bool InterruptWatch::Interrupted() { return interrupted; }

}  // namespace cbx::cli
