/*
 * Runs Desktop::openWebPage with PATH cut down to one folder that holds a scripted xdg-open, or
 * none, and checks the answer it calls back with. The script writes its arguments to a record file
 * and then exits as the case says. The answer arrives while the event loop runs, so the suite
 * keeps one QCoreApplication alive and the test pumps it until the callback has run.
 */
#include "Desktop/WebBrowser.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using namespace korvane;
using korvane::testing::TemporaryDirectory;

namespace {

class WebBrowserTest : public ::testing::Test {
protected:
    static inline QCoreApplication* app = nullptr;

    static void SetUpTestSuite() {
        // QCoreApplication refers to argc and argv for as long as it lives, so these outlive the
        // function.
        static int argc = 1;
        static char name[] = "WebBrowserTests";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }
};

TEST_F(WebBrowserTest, TheAnswerSaysWhetherXdgOpenHandedThePageOn) {
    TemporaryDirectory dir;
    const std::string bin = dir / "bin";
    std::filesystem::create_directories(bin);
    const std::string record = dir / "xdg-open.args";
    const struct {
        const char* name;
        // The stand-in xdg-open's last line; none for no xdg-open at all.
        std::optional<std::string> ending;
        bool opened;
    } cases[] = {
        {"a browser took the page", "exit 0", true},
        // What xdg-open does on a desktop without a browser.
        {"no method available for opening", "echo 'xdg-open: no method available for opening' >&2; exit 3",
         false},
        {"no xdg-open installed", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(record);
        std::filesystem::remove(bin + "/xdg-open");
        if (c.ending) {
            // printf repeats its format for each argument: a and b would be recorded as a|b|, so a
            // split address shows.
            korvane::testing::writeText(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + record +
                                                               "\"\n" + *c.ending + "\n");
            ::chmod((bin + "/xdg-open").c_str(), 0755);
        }
        korvane::testing::EnvironmentVariables path{{"PATH", bin}};
        int answers = 0;
        bool opened = !c.opened;
        // A shell reading this address unquoted would split it at the ampersand and run the part
        // in $(...).
        const std::string url = "https://korvane.test/auth/device/s-1?a=1&b=$(touch gotcha)";
        Desktop::openWebPage(url, [&](bool answer) {
            ++answers;
            opened = answer;
        });
        const QDeadlineTimer deadline(10000);
        while (answers == 0 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        // Zero means the ten seconds ran out, and opened still holds its starting value.
        ASSERT_EQ(answers, 1);
        EXPECT_EQ(opened, c.opened);
        if (c.ending) {
            EXPECT_EQ(korvane::testing::readText(record), url + "|") << "one argument, passed as it is";
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "gotcha"));
    }
}

} // namespace
