/*
 * Redirects a process's home, desktop folders, logging and session bus through environment
 * variables.
 */
#include "testing/TemporaryHome.h"

#include <filesystem>
#include <sys/stat.h>

namespace korvane::testing {

void useTemporaryHome(EnvironmentVariables& environment, const std::string& home) {
    const std::string run = home + "/run";
    // Also makes home itself if needed; the data, config and cache folders are only named here.
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
    environment.set("HOME", home);
    environment.set("XDG_DATA_HOME", home + "/data");
    environment.set("XDG_CONFIG_HOME", home + "/config");
    environment.set("XDG_CACHE_HOME", home + "/cache");
    environment.set("XDG_RUNTIME_DIR", run);
    environment.set("KORVANE_HOME", std::nullopt);
    environment.set("KORVANE_LOG_DIR", std::nullopt);
    environment.set("KORVANE_LOG_FILE", std::nullopt);
    environment.set("KORVANE_LOG_STDERR", std::nullopt);
    environment.set("KORVANE_LOG_LEVEL", "debug");
}

void useNoSessionBus(EnvironmentVariables& environment, const std::string& home) {
    // An address that leads nowhere is set because, with the variable unset, a D-Bus client may
    // look for a bus by other means.
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus");
}

} // namespace korvane::testing
