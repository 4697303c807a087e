// A second real process for the application runtime's tests.
//
//   KorvaneAppHelper switches            prints the three switches as this computer's
//                                           preferences read them ("trayIcon=1 uploadIsland=0
//                                           launcherProgress=0")
//   KorvaneAppHelper hide-menu-bar-item  turns the menu-bar switch off
//   KorvaneAppHelper device-name NAME    prints the device name under the host name NAME, in a
//                                           UTS namespace of its own (exit 2 when not permitted)

#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/Runtime/ThisComputerPreferences.h"

#include <cerrno>
#include <cstdio>
#include <sched.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    using korvane::ThisComputerPreferences;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "switches") {
        auto& preferences = ThisComputerPreferences::shared();
        std::printf("trayIcon=%d uploadIsland=%d launcherProgress=%d\n", preferences.showsTrayIcon(),
                    preferences.showsUploadIsland(), preferences.showsLauncherProgress());
        return 0;
    }
    if (command == "hide-menu-bar-item") {
        ThisComputerPreferences::shared().setShowsTrayIcon(false);
        return 0;
    }
    if (command == "device-name" && argc > 2) {
        const std::string name = argv[2];
        if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(name.data(), name.size()) != 0) {
            return errno == EPERM ? 2 : 1;
        }
        std::printf("%s", korvane::deviceName().c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: %s switches | hide-menu-bar-item | device-name NAME\n", argv[0]);
    return 64;
}
