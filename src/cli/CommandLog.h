// The log of a command that talks to a device outside the session's start and end steps
// (identify, settings dump and set): the same configuration, start line and end line as every
// run, so that a failure it meets is in CBXLog.txt like one the window meets.
#pragma once

namespace cbx::cli {

class CommandLog {
 public:
  CommandLog();
  ~CommandLog();
  CommandLog(const CommandLog&) = delete;
  CommandLog& operator=(const CommandLog&) = delete;
};

}  // namespace cbx::cli
