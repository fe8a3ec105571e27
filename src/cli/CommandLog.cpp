/*
 * Opens the run log for the lifetime of a command object and closes it when the object is
 * destroyed. The data folder's configuration decides whether logging is enabled.
 */
#include "cli/CommandLog.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Log.h"

namespace cbx::cli {

CommandLog::CommandLog() {
  const std::string dataFolder = GetFolder(kFolderData);
  AppConfig config;
  ReadConfiguration(config, JoinPath(dataFolder, kConfigFileName));
  OpenRunLog(config.logEnabled, dataFolder);
}

CommandLog::~CommandLog() { CloseRunLog(); }

}  // namespace cbx::cli
