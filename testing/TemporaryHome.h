#pragma once

#include "testing/EnvironmentVariables.h"

#include <string>

namespace korvane::testing {

// Gives this process, and every program it starts, a home of its own at `home` while
// `environment` lives: HOME is the folder, the desktop's data, configuration, cache and runtime
// folders are its `data`, `config`, `cache` and `run` (the last made, private to the user, as a
// desktop session makes it), and the application logs at the debug level to its own file,
// `~/.korvane/logs/desktop.1.log`, and nowhere else.
void useTemporaryHome(EnvironmentVariables& environment, const std::string& home);

// No desktop service of the machine's own session is reached (notifications, the secret store,
// the portals): the session bus is a socket in `home` that nothing listens on. Not for a suite
// that shares the private bus of its process (`SessionBus::forProcess`), which Qt reaches through
// the variable.
void useNoSessionBus(EnvironmentVariables& environment, const std::string& home);

} // namespace korvane::testing
