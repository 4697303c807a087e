#include "Media/MediaLogging.h"

#include "Media/detail/VideoSupport.h"

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace korvane {

namespace {

// Whether `folder` holds a VDPAU driver: a libvdpau_<name>.so… other than the tracer, which only
// wraps another driver.
bool holdsVDPAUDriver(const std::string& folder) {
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name.starts_with("libvdpau_") && name.find(".so") != std::string_view::npos &&
            !name.starts_with("libvdpau_trace")) {
            found = true;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

} // namespace

void MediaLogging::showLibraryMessages(bool shown) {
    detail::VideoSupport::showLibraryMessages(shown);
}

void MediaLogging::quietMissingVideoDrivers() {
    if (std::getenv("VDPAU_DRIVER") || std::getenv("VDPAU_DRIVER_PATH")) {
        return;
    }
    // Where libvdpau looks: its module folder, then the library path it falls back to.
    for (const char* folder :
         {"/usr/lib/x86_64-linux-gnu/vdpau", "/usr/lib/aarch64-linux-gnu/vdpau",
          "/usr/lib/i386-linux-gnu/vdpau", "/usr/lib64/vdpau", "/usr/lib/vdpau", "/usr/local/lib/vdpau",
          "/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
        if (holdsVDPAUDriver(folder)) {
            return;
        }
    }
    const std::string ours = std::string(KORVANE_QUIET_VDPAU_DIR) + "/libvdpau_korvane_none.so.1";
    if (::access(ours.c_str(), R_OK) != 0) {
        return;
    }
    ::setenv("VDPAU_DRIVER_PATH", KORVANE_QUIET_VDPAU_DIR, 0);
    ::setenv("VDPAU_DRIVER", "korvane_none", 0);
}

} // namespace korvane
