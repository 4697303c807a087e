#pragma once

#include "KorvaneHome/config/LogLevel.h"
#include "KorvaneHome/logging/KorvaneLogger.h"

#include <memory>
#include <optional>
#include <string>

namespace korvane {

// The application's root logger ("desktop"): the level chosen in the preferences wins over the
// KORVANE_LOG_* variables, which win over the current environment's logging settings in
// config.yml. A config.yml that cannot be read only takes away its settings and the
// environment name; building the logger never fails. The libraries' own messages on the
// terminal follow the same level (`applyLibraryMessageLevel`). Reads files on the calling thread.
std::shared_ptr<KorvaneLogger> makeAppLogger(std::optional<LogLevel> level, const std::string& appVersion);

// The folder of the log files as the application's logger resolves it on this computer, by the
// same rules without a preferred level; a config.yml that cannot be read still gives a folder.
std::string resolvedLogDirectory();

} // namespace korvane
