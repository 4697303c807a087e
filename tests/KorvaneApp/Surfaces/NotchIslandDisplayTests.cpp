/*
 * Runs the island's helper program on a private X server and compares what it prints with the
 * expected steps in their order. The display has to be up before the environment points to it, and
 * the environment has to be set before the helper starts, as the child inherits it. The test is
 * skipped when the build has no helper or no display comes up.
 */
#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// An X server of the test's own, on a display number nothing uses, reachable only through its
// local socket.
struct VirtualDisplay {
    std::unique_ptr<korvane::testing::ChildProcess> server;
    // Stays -1 until the server's socket has appeared.
    int number = -1;

    static std::unique_ptr<VirtualDisplay> start(std::string& why) {
        auto display = std::make_unique<VirtualDisplay>();
        for (int n = 140; n < 240; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            // Either file marks the number as taken, even when only one of them is there.
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock))
                continue;
            display->server = std::make_unique<korvane::testing::ChildProcess>(
                std::vector<std::string>{"Xvfb", ":" + std::to_string(n), "-screen", "0", "1440x900x24",
                                         "-nolisten", "tcp"},
                "/dev/null");
            // The socket's appearance is the sign that the server is up. If it does not come
            // within 5 s, this server is dropped and the next free number is tried.
            if (korvane::testing::waitUntil([&] { return std::filesystem::exists(socket); }, 5s)) {
                display->number = n;
                return display;
            }
            display->server.reset();
        }
        why = "no Xvfb display came up";
        return nullptr;
    }
};

TEST(NotchIslandDisplay, ARealClickOpensTheUploadsAndLeavesTheFocusWhereItWas) {
#ifndef KORVANE_NOTCH_HELPER
    GTEST_SKIP() << "the island's display helper is not part of this build";
#else
    std::string why;
    auto display = VirtualDisplay::start(why);
    if (!display)
        GTEST_SKIP() << why;
    korvane::testing::EnvironmentVariables environment;
    environment.set("DISPLAY", ":" + std::to_string(display->number));
    // Makes Qt use X11, whatever platform the surrounding test run has chosen.
    environment.set("QT_QPA_PLATFORM", "xcb");
    // The helper needs no session bus; it must not reach one that is not the test's own.
    environment.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    const auto result = korvane::testing::runCommand({KORVANE_NOTCH_HELPER}, {}, 60s);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The first line follows from the 1440 wide screen without a top bar: (1440 - 224) / 2 = 608,
    // and 30 below the top.
    const char* expected[] = {"shown 608 30 224 32\n", "never focused\n", "expanded 252\n",
                              "uploads 1\n",           "collapsed\n",     "focus kept\n",
                              "completion shown\n",    "stopped none\n",  "done\n"};
    std::size_t at = 0;
    for (const char* line : expected) {
        // Searching on from the last line found is what checks the order. A missing line leaves
        // `at` where it was, so the lines after it are still looked for.
        const std::size_t found = result.output.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing, in order: " << line << result.output;
        if (found != std::string::npos)
            at = found;
    }
#endif
}

} // namespace
