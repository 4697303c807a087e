/*
 * Starts the upload island's helper program on an X server of its own and checks the lines it
 * prints. The environment is set before the helper runs, so it uses the test's display and no
 * session bus. The test skips itself when the helper is not built or Xvfb is not installed.
 */
#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/TemporaryDirectory.h"
#include "testing/VirtualDisplay.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(UploadIslandDisplay, ARealClickOpensTheUploadsAndLeavesTheFocusWhereItWas) {
#ifndef KORVANE_UPLOAD_ISLAND_HELPER
    GTEST_SKIP() << "the island's display helper is not part of this build";
#else
    if (korvane::testing::runCommand({"sh", "-c", "command -v Xvfb"}).exitCode != 0) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    const korvane::testing::TemporaryDirectory folder;
    auto started = korvane::testing::VirtualDisplay::start(folder.path() + "/xvfb.log", "1440x900x24");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<korvane::testing::VirtualDisplay>>(started))
        << std::get<std::string>(started);
    // Declared after folder and so destroyed before it, while the directory with the log file
    // still exists.
    const auto display = std::move(std::get<std::unique_ptr<korvane::testing::VirtualDisplay>>(started));
    korvane::testing::EnvironmentVariables environment;
    environment.set("DISPLAY", display->name());
    environment.set("QT_QPA_PLATFORM", "xcb");
    // The helper needs no session bus; it must not reach one that is not the test's own.
    environment.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    const auto result = korvane::testing::runCommand({KORVANE_UPLOAD_ISLAND_HELPER}, {}, 60s);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // On a display 1440 wide, a pill of 224 starts at (1440 - 224) / 2 = 608.
    const char* expected[] = {"shown 608 30 224 32\n", "never focused\n", "expanded 252\n",
                              "uploads 1\n",           "collapsed\n",     "focus kept\n",
                              "completion shown\n",    "stopped none\n",  "done\n"};
    std::size_t at = 0;
    for (const char* line : expected) {
        const std::size_t found = result.output.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing, in order: " << line << result.output;
        if (found != std::string::npos) {
            // The next search starts at this match, not past it, which is enough because the
            // expected lines differ. A missing line leaves the position alone, so later ones are
            // still checked.
            at = found;
        }
    }
#endif
}
