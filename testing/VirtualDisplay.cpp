#include "testing/VirtualDisplay.h"

#include "testing/FileContents.h"

#include <filesystem>
#include <sstream>

namespace korvane::testing {

namespace {

std::string readIfAny(const std::string& path) {
    return std::filesystem::exists(path) ? readText(path) : std::string();
}

} // namespace

std::variant<std::unique_ptr<VirtualDisplay>, std::string> VirtualDisplay::start(const std::string& logPath,
                                                                                 const std::string& screen) {
    std::unique_ptr<VirtualDisplay> display(new VirtualDisplay);
    // Xvfb names the display it took on its standard output once it takes connections. Only a
    // whole line counts: ":1" may be the start of ":12".
    display->server_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                                                                screen, "-nolisten", "tcp", "-noreset"},
                                       logPath);
    const bool up = waitUntil(
        [&] {
            const std::string written = readIfAny(logPath);
            std::istringstream lines(written.substr(0, written.rfind('\n') + 1));
            for (std::string line; std::getline(lines, line);)
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                    display->name_ = ":" + line;
            return !display->name_.empty() || display->server_->exited();
        },
        std::chrono::seconds(10));
    if (!up || display->name_.empty())
        return "Xvfb did not start: " + readIfAny(logPath);
    // On a loaded machine the display may be named before it lets a client in: one is let in
    // before anything counts on it.
    const bool answering = waitUntil(
        [&] {
            return runCommand({"xdpyinfo", "-display", display->name_}).exitCode == 0 ||
                   display->server_->exited();
        },
        std::chrono::seconds(10));
    if (!answering || display->server_->exited())
        return "Xvfb on " + display->name_ + " does not answer: " + readIfAny(logPath);
    return display;
}

} // namespace korvane::testing
