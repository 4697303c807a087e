// korvane-camera-emulator: the loopback stand-in of a network camera's HTTP control API, in the
// foreground, for trying the camera features by hand. Serves a card folder, prints where it
// listens, the Digest user and password and each write it accepts, and stops on Ctrl-C or SIGTERM.
#include "testing/CameraEmulator/CameraEmulator.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <string>

namespace {

int usage(std::ostream& out, int status) {
    out << "usage: korvane-camera-emulator --card DIR [--address 127.x.y.z] [--port N] [--tls]\n"
           "                               [--user NAME] [--password TEXT] [--no-authentication]\n"
           "Serves the card in DIR (DIR/<storage>/<folder>/<files>) on a loopback address (127.0.0.1\n"
           "unless given) and a port the system chooses unless given. The Digest password is made\n"
           "for this run unless given. --make-card DIR first writes a small card of photos and a\n"
           "movie into DIR and serves it.\n";
    return status;
}

} // namespace

int main(int argc, char** argv) {
    using korvane::testing::CameraEmulator;
    CameraEmulator::Options options;
    bool makeCard = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            return usage(std::cout, 0);
        }
        if (flag == "--tls") {
            options.tls = true;
            continue;
        }
        if (flag == "--no-authentication") {
            options.authentication = false;
            continue;
        }
        if (i + 1 >= argc) {
            return usage(std::cerr, 2);
        }
        const std::string value = argv[++i];
        if (flag == "--card") {
            options.cardFolder = value;
        } else if (flag == "--make-card") {
            options.cardFolder = value;
            makeCard = true;
        } else if (flag == "--address" && value.starts_with("127.")) {
            options.address = value;
        } else if (flag == "--port" && !value.empty() && value.size() <= 5 &&
                   value.find_first_not_of("0123456789") == std::string::npos && std::stoul(value) <= 65535) {
            options.port = static_cast<std::uint16_t>(std::stoul(value));
        } else if (flag == "--user") {
            options.digest.user = value;
        } else if (flag == "--password") {
            options.digest.password = value;
        } else {
            return usage(std::cerr, 2);
        }
    }
    if (options.cardFolder.empty()) {
        return usage(std::cerr, 2);
    }

    // The server's threads inherit this mask, so the signals wait here for sigwait alone.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        if (makeCard) {
            CameraEmulator::makeCard(options.cardFolder);
        }
        CameraEmulator camera(options);
        // A few of the body's own settings, for the camera's controls.
        camera.offerSetting("functions/beep", "enable", {"enable", "disable"});
        camera.offerSetting("functions/autopoweroff", "2min",
                            {"1min", "2min", "4min", "8min", "15min", "30min"});
        // Its shutter puts each shot on the card.
        camera.offerShutter();
        // Its shooting settings, for the live view and the settings page, and the viewfinder's
        // autofocus.
        camera.offerShootingSettings();
        camera.offerOpticalFinder();
        std::cout << "address: " << camera.address() << "\n"
                  << "port: " << camera.port() << "\n"
                  << "user: " << camera.user() << "\n"
                  << "password: " << camera.password() << "\n"
                  << "url: " << camera.baseURL() << "/ccapi/" << std::endl;
        // Until a signal comes, every change a client makes is written down as it is accepted.
        std::size_t written = 0;
        const timespec tick{.tv_sec = 0, .tv_nsec = 200'000'000};
        while (sigtimedwait(&signals, nullptr, &tick) < 0) {
            const auto writes = camera.writes();
            for (; written < writes.size(); ++written) {
                std::cout << "write: " << writes[written].method << " " << writes[written].target << " "
                          << writes[written].body << std::endl;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "korvane-camera-emulator: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
