#pragma once

// The built program, driven as a user would: under a virtual display of its own, with its home and
// desktop folders in a temporary folder. The service it talks to is the test's own: a fixture
// built on this one points KORVANE_API_HOST and its neighbours at it.
#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace korvane::programtest {

using korvane::testing::ChildProcess;
using korvane::testing::runCommand;
using korvane::testing::waitUntil;
using namespace std::chrono_literals;

struct ProgramDriving : ::testing::Test {
    korvane::testing::TemporaryDirectory folder;
    korvane::testing::EnvironmentVariables environment;
    std::unique_ptr<ChildProcess> xvfb;
    std::vector<std::unique_ptr<ChildProcess>> launches;
    std::string display;

    void SetUp() override {
        if (runCommand({"sh", "-c", "command -v Xvfb && command -v xdotool && command -v xwd"}).exitCode != 0)
            GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
        std::filesystem::create_directories(folder / "run");
        ::chmod((folder / "run").c_str(), 0700);
        for (auto [name, value] : std::initializer_list<std::pair<const char*, std::string>>{
                 {"HOME", folder.path()},
                 {"XDG_RUNTIME_DIR", folder / "run"},
                 {"XDG_DATA_HOME", folder / "data"},
                 {"XDG_CONFIG_HOME", folder / "config"},
                 {"XDG_CACHE_HOME", folder / "cache"},
                 {"KORVANE_LOG_LEVEL", "debug"},
                 // No desktop services of the machine's own session: nothing on this bus answers.
                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "no-bus")},
                 {"QT_QPA_PLATFORM", "xcb"},
             })
            environment.set(name, value);
        environment.set("KORVANE_LOG_DIR", std::nullopt);
        environment.set("KORVANE_LOG_FILE", std::nullopt);
        environment.set("WAYLAND_DISPLAY", std::nullopt);

        // A display of its own: Xvfb names the one it took on its standard output, once it takes
        // connections. Only a whole line counts: ":1" may be the start of ":12".
        xvfb =
            std::make_unique<ChildProcess>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                                                                    "1600x1000x24", "-nolisten", "tcp"},
                                           folder / "xvfb.log");
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::string written = readIfAny(folder / "xvfb.log");
                std::istringstream lines(written.substr(0, written.rfind('\n') + 1));
                for (std::string line; std::getline(lines, line);)
                    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                        display = ":" + line;
                return !display.empty();
            },
            10s))
            << readIfAny(folder / "xvfb.log");
        environment.set("DISPLAY", display);
    }

    void TearDown() override {
        launches.clear();
        xvfb.reset();
    }

    static std::string readIfAny(const std::string& path) {
        return std::filesystem::exists(path) ? korvane::testing::readText(path) : std::string();
    }

    ChildProcess& launch(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), KORVANE_PROGRAM);
        const std::string log = folder / ("korvane-" + std::to_string(launches.size()) + ".log");
        launches.push_back(std::make_unique<ChildProcess>(arguments, log));
        return *launches.back();
    }

    // Whether the program has written its start to its log (its window is then up).
    bool waitForStart() {
        return waitUntil(
            [&] {
                return readIfAny(folder / ".korvane/logs/desktop.1.log").find("\"app.start\"") !=
                       std::string::npos;
            },
            20s);
    }

    std::optional<int> waitForExit(ChildProcess& process, std::chrono::milliseconds limit = 20s) {
        std::optional<int> status;
        waitUntil(
            [&] {
                status = process.exited();
                return status.has_value();
            },
            limit);
        return status;
    }

    // The titles of the windows shown on the display, one for each (xdotool's search misses
    // dialogs on a display without a window manager; xwininfo lists every top-level window).
    std::vector<std::string> windowTitles() {
        std::vector<std::string> titles;
        for (const auto& [id, title] : shownWindows())
            titles.push_back(title);
        return titles;
    }

    std::vector<std::pair<std::string, std::string>> shownWindows() {
        std::vector<std::pair<std::string, std::string>> titles;
        static const std::regex child(R"re(^\s+(0x[0-9a-f]+) "(.*)": .* (\d+)x(\d+)\+-?\d+\+-?\d+)re");
        std::istringstream lines(runCommand({"xwininfo", "-root", "-children"}).output);
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (!std::regex_search(line, match, child) || std::stoi(match[3]) <= 1 ||
                std::stoi(match[4]) <= 1)
                continue;
            // Windows that bypass the window manager (the upload island, menus) are no
            // application windows.
            const std::string info = runCommand({"xwininfo", "-id", match[1]}).output;
            if (info.find("Map State: IsViewable") != std::string::npos &&
                info.find("Override Redirect State: yes") == std::string::npos)
                titles.emplace_back(match[1], match[2]);
        }
        return titles;
    }

    bool waitForWindowCount(std::size_t count, std::chrono::milliseconds limit = 20s) {
        return waitUntil([&] { return windowTitles().size() == count; }, limit);
    }

    // Whether a visible window's title begins with `title` (the desktop adds the program's name).
    bool waitForTitle(const std::string& title, std::chrono::milliseconds limit = 20s) {
        return waitUntil(
            [&] {
                for (const std::string& shown : windowTitles())
                    if (shown == title || shown.starts_with(title + " "))
                        return true;
                return false;
            },
            limit);
    }

    // Gives the keyboard to the window whose title begins so, as a click would with a window
    // manager (there is none on this display).
    void focus(const std::string& title) {
        for (const auto& [id, shown] : shownWindows())
            if (shown.starts_with(title))
                EXPECT_EQ(runCommand({"xdotool", "windowfocus", "--sync", id}).exitCode, 0);
    }

    void press(const std::string& keys) {
        EXPECT_EQ(runCommand({"xdotool", "key", "--clearmodifiers", keys}).exitCode, 0);
    }

    // A picture of the whole screen, or of one window, kept under the build folder for a look.
    QImage screenshot(const std::string& name, const std::string& window = "") {
        const std::string xwd = folder / (name + ".xwd");
        const std::string png = std::string(KORVANE_TEST_BINARY_DIR) + "/" + name + ".png";
        EXPECT_EQ(runCommand({"xwd", "-silent", "-out", xwd, window.empty() ? "-root" : "-id",
                              window.empty() ? "-root" : window})
                      .exitCode,
                  0);
        EXPECT_EQ(runCommand({"ffmpeg", "-loglevel", "error", "-y", "-i", xwd, png}).exitCode, 0);
        return QImage(QString::fromStdString(png));
    }
};

} // namespace korvane::programtest
