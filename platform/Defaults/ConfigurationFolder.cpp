#include "Defaults/ConfigurationFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace korvane {

std::filesystem::path configurationFolder() {
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base directory rules say.
    if (const char* configured = std::getenv("XDG_CONFIG_HOME"); configured && configured[0] == '/') {
        return configured;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* account = ::getpwuid(::getuid());
        home = account && account->pw_dir ? account->pw_dir : "/";
    }
    return std::filesystem::path(home) / ".config";
}

} // namespace korvane
