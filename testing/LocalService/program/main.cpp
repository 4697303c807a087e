// korvane-local-service: the loopback stand-in of the Korvane service, in the foreground, for a
// person trying the application. Prints where it listens, the seeded account and the variables
// that point the application at it; stops on Ctrl-C. Started again on the same folder, it goes on
// where it stopped, unless --fresh.
#include "testing/FileContents.h"
#include "testing/LocalService/LocalService.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// Written by the signal handler and read by the waiting loop in main. A handler may write this
// type, and volatile makes the loop read it anew each time.
volatile std::sig_atomic_t stopping = 0;

// Sets the flag and nothing more, since few library calls are allowed inside a signal handler;
// main does the rest once pause() returns.
void stop(int) {
    stopping = 1;
}

// Returns 2 so that main can end a wrong command line with "return usage()". For --help the comma
// operator drops that value and the program exits with 0.
int usage() {
    std::cerr << "usage: korvane-local-service [--folder DIR] [--fresh] [--email ADDRESS] [--password TEXT]\n"
                 "                             [--second-factor CODE] [--video-part-size BYTES]\n"
                 "                             [--ai-features on|off] [--hostile replies|PICTURE]\n"
                 "                             [--seed-photos N]\n"
                 "What the service holds is kept in its folder and taken up again by the next start\n"
                 "there; --fresh empties it first.\n"
                 "--seed-photos N: the library holds N made-up photos beside the rest (names, capture\n"
                 "times, cameras and places of their own; a few small pictures shared between them),\n"
                 "for trying the application at the size of a real library: 20000, say. A service\n"
                 "taken up again makes only those it lacks.\n"
                 "The password is made for the folder's first run unless given (or set in\n"
                 "KORVANE_LOCAL_PASSWORD).\n"
                 "The account's AI switch starts off, as a new account's does, unless --ai-features on.\n"
                 "--hostile replies: a turn whose text names a hostile reply (aReplyFlood, manyParts,\n"
                 "aNearLimitDelta, ...) streams it; --hostile PICTURE: the file PICTURE (a PNG, or a\n"
                 "JPEG by its name) is served as every picture.\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using korvane::testing::LocalService;
    LocalService::Options options;
    // Someone trying the application by hand finds a library to look at before uploading.
    options.seeded = true;
    // Read before the flags, so that --password wins over the environment. A variable that is set
    // but empty counts as not given.
    if (const char* password = std::getenv("KORVANE_LOCAL_PASSWORD"); password && *password) {
        options.password = password;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            return usage(), 0;
        }
        if (flag == "--fresh") {
            options.fresh = true;
            continue;
        }
        // The flags without a value are dealt with above, so from here on a flag at the end of the
        // line is an error.
        if (i + 1 >= argc) {
            return usage();
        }
        // The next argument is taken whatever it looks like: "--folder --fresh" names a folder
        // "--fresh" and does not empty anything.
        const std::string value = argv[++i];
        if (flag == "--folder") {
            options.folder = value;
        } else if (flag == "--email") {
            options.email = value;
        } else if (flag == "--password") {
            options.password = value;
        } else if (flag == "--second-factor") {
            options.secondFactorCode = value;
        } else if (flag == "--video-part-size") {
            options.videoPartSize = std::stoull(value);
        } else if (flag == "--seed-photos" && !value.empty() && value.size() <= 7 &&
                   value.find_first_not_of("0123456789") == std::string::npos) {
            // The condition lets through one to seven digits, which keeps std::stoul within its
            // range and keeps out the signs and spaces it would accept. Any other value falls
            // through the remaining branches to usage().
            options.seedPhotos = std::stoul(value);
        } else if (flag == "--ai-features" && (value == "on" || value == "off")) {
            options.aiFeaturesEnabled = value == "on";
        } else if (flag == "--hostile" && value == "replies") {
            // The word is tested before the picture branch, so a picture file called "replies" has
            // to be given with its folder, as "./replies".
            options.hostileReplies = true;
        } else if (flag == "--hostile" &&
                   !(options.hostilePicture = korvane::testing::readText(value)).empty()) {
            // The branch's condition has already read the picture into the options; a file that
            // gives no bytes ends in usage(). The type follows from the name's ending, not from
            // the content.
            options.hostilePictureType =
                value.ends_with(".jpg") || value.ends_with(".jpeg") ? "image/jpeg" : "image/png";
        } else {
            return usage();
        }
    }
    if (options.folder.empty()) {
        std::string pattern = "/tmp/korvane-local-service-XXXXXX";
        // mkdtemp creates the folder and writes its real name over the X's in place, which is why
        // it gets the string's own buffer. Each start without --folder therefore has a new folder
        // and nothing to take up.
        if (!::mkdtemp(pattern.data())) {
            std::cerr << "cannot make a folder for the service\n";
            return 1;
        }
        options.folder = pattern;
    }
    if (auto reason = LocalService::unavailableReason()) {
        std::cerr << *reason << "\n";
        return 1;
    }
    // Installed before the service is made, so a signal during the start only sets the flag and
    // the loop at the end is never entered.
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    try {
        // The service lives inside this block: its destructor runs when the waiting loop ends, and
        // also when something after it throws.
        LocalService service(options);
        // The assistant's sidebar lists saved chats under their days: one of today, one of this
        // week and one of six weeks ago. A service that goes on has the chats it had.
        if (!service.resumed()) {
            // The chats are dated back from the moment of this start, in whole seconds: 42 days
            // are 3,628,800 seconds.
            const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
            constexpr std::int64_t day = 24 * 60 * 60;
            service.seedAssistantChat("Packing list for Tromsø", now - 42 * day);
            service.seedAssistantChat("Best frames from Lisbon", now - 3 * day);
            service.seedAssistantChat("Sunrise at Belém Tower", now);
        }
        std::cout << "Korvane local service\n"
                  << "  API URL:    " << service.apiURL() << "\n"
                  << "  web URL:    " << service.webURL() << "\n"
                  << "  SFTP port:  " << service.sftpPort() << "\n"
                  << "  folder:     " << options.folder << "\n"
                  << "  journal:    " << service.journalPath() << "\n"
                  << "  assistant:  POST " << service.webURL()
                  << "/api/assistant; a word of the text picks the "
                  << "turn:\n              ";
        for (const std::string& script : LocalService::assistantScripts()) {
            std::cout << " " << script;
        }
        std::cout << "\n"
                  << "  AI switch:  "
                  << (service.aiFeaturesEnabled() ? "on" : "off (the settings' consent turns it on)") << "\n"
                  << "  chats:      "
                  << (service.resumed() ? "as the last run left them"
                                        : "three saved (today, three days ago, six weeks ago)")
                  << "\n"
                  << "  state:      "
                  << (service.resumed() ? "taken up from the last run (--fresh starts empty)" : "new") << "\n"
                  << "Sign in with\n"
                  << "  e-mail:     " << service.email() << "\n"
                  << "  password:   " << service.password() << "\n";
        // Printed only when a code was given, as without the flag there is none to show.
        if (options.secondFactorCode) {
            std::cout << "  code:       " << *options.secondFactorCode << "\n";
        }
        std::cout << "Point the application at it with\n";
        // Printed as export lines, ready to be pasted into the shell that starts the application.
        for (const auto& [name, value] : service.environment()) {
            std::cout << "  export " << name << "=" << value << "\n";
        }
        // endl flushes, so the text is out before the program starts to wait, even when it goes to
        // a pipe or a file.
        std::cout << "Ctrl-C stops the service." << std::endl;
        // pause() returns after a handler has run, and the flag decides whether that was a request
        // to stop.
        while (!stopping) {
            ::pause();
        }
    } catch (const std::exception& error) {
        std::cerr << "the local service could not start: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
