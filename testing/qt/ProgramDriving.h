#pragma once

// The built program, driven as a user would, as a GoogleTest fixture over `ProgramSession`: under
// a virtual display of its own, with its home and desktop folders in a temporary folder. The
// service it talks to is the test's own: a fixture built on this one points KORVANE_API_HOST and
// its neighbours at it. The including target defines KORVANE_PROGRAM (the built program) and
// KORVANE_TEST_BINARY_DIR (where pictures are kept for a look).
#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/ProgramSession.h"
#include "testing/TemporaryDirectory.h"

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane::programtest {

using korvane::testing::ChildProcess;
using korvane::testing::runCommand;
using korvane::testing::waitUntil;
using namespace std::chrono_literals;

struct ProgramDriving : ::testing::Test {
    korvane::testing::TemporaryDirectory folder;
    korvane::testing::ProgramSession session{folder.path(), KORVANE_PROGRAM};
    korvane::testing::EnvironmentVariables& environment = session.environment();
    std::string display;
    // The display's screen, and the desktop on it (none: no window manager), set by a fixture
    // before its set-up.
    std::string screenSize = "1600x1000x24";
    std::optional<korvane::testing::SessionDesktop> desktop;

    void SetUp() override {
        if (auto reason = korvane::testing::ProgramSession::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        const auto failed = session.startDisplay(screenSize);
        ASSERT_FALSE(failed) << *failed;
        display = session.display();
        if (desktop) {
            const auto started = session.startDesktop(*desktop);
            ASSERT_FALSE(started) << *started;
        }
    }

    void TearDown() override { session.stopLaunches(); }

    static std::string readIfAny(const std::string& path) {
        return korvane::testing::ProgramSession::readIfAny(path);
    }

    ChildProcess& launch(std::vector<std::string> arguments = {}) {
        return session.launch(std::move(arguments));
    }

    // Whether the program has written its start to its log (its window is then up).
    bool waitForStart() { return session.waitForStart(); }

    std::optional<int> waitForExit(ChildProcess& process, std::chrono::milliseconds limit = 20s) {
        return korvane::testing::ProgramSession::waitForExit(process, limit);
    }

    std::vector<std::string> windowTitles() { return session.windowTitles(); }
    std::vector<std::pair<std::string, std::string>> shownWindows() { return session.shownWindows(); }
    bool waitForWindowCount(std::size_t count, std::chrono::milliseconds limit = 20s) {
        return session.waitForWindowCount(count, limit);
    }
    // The program's one window (its id and title) once it shows no other: another of its windows
    // may still be on its way out as a screen opens. Empty, with a failure, when more stay.
    std::pair<std::string, std::string> onlyWindow() {
        std::vector<std::pair<std::string, std::string>> shown;
        const bool one = waitUntil(
            [&] {
                shown = shownWindows();
                return shown.size() == 1;
            },
            20s);
        EXPECT_TRUE(one) << ::testing::PrintToString(windowTitles());
        return one ? shown.front() : std::pair<std::string, std::string>{};
    }
    bool waitForTitle(const std::string& title, std::chrono::milliseconds limit = 20s) {
        return session.waitForTitle(title, limit);
    }
    void focus(const std::string& title) { session.focus(title); }
    void press(const std::string& keys) { EXPECT_TRUE(session.press(keys)) << keys; }

    void setAppearance(const std::string& name) {
        std::filesystem::create_directories(folder / "data/Korvane");
        korvane::testing::writeText(folder / "data/Korvane/appearance.json", "\"" + name + "\"");
    }

    // Signed in, the window shows its sidebar's first screen (a first run then moves on to the
    // uploads), and the title names the screen.
    bool waitForMainPhase(std::chrono::milliseconds limit = 30s) {
        return waitUntil(
            [&] {
                for (const std::string& title : windowTitles()) {
                    if (title.starts_with("Tobrin") || title.starts_with("Upload")) {
                        return true;
                    }
                }
                return false;
            },
            limit);
    }

    // The screen, or the one window shown, once it stopped changing (two pictures in a row alike),
    // kept as `name`.
    QImage settledScreenshot(const std::string& name, bool windowOnly = false) {
        QImage shot;
        QImage previous;
        EXPECT_TRUE(waitUntil(
            [&] {
                previous = shot;
                const auto shown = shownWindows();
                shot = screenshot(name, windowOnly && shown.size() == 1 ? shown.front().first : "");
                return !shot.isNull() && shot == previous;
            },
            20s))
            << name << " never settled";
        return shot;
    }

    // Whether the picture holds a patch of pure black of at least `width` × `height` inside the
    // box of what is not black (the desktop around the windows is black): what a popup left
    // undrawn looks like.
    static bool holdsBlackPatch(const QImage& shot, int width = 48, int height = 16) {
        const QImage image = shot.convertToFormat(QImage::Format_RGB32);
        const auto black = [&](int x, int y) { return (image.pixel(x, y) & 0xffffff) == 0; };
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!black(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // Per column, how many rows in a row end in a black run of `width` at that column.
        std::vector<int> rows(static_cast<std::size_t>(std::max(image.width(), 0)), 0);
        for (int y = top; y <= bottom; ++y) {
            for (int x = left, run = 0; x <= right; ++x) {
                run = black(x, y) ? run + 1 : 0;
                int& count = rows[static_cast<std::size_t>(x)];
                count = run >= width ? count + 1 : 0;
                if (count >= height) {
                    return true;
                }
            }
        }
        return false;
    }

    // A picture of the whole screen, or of one window, kept under the build folder for a look.
    // It is taken into the test's own folder and read from there, then put in place whole: runs
    // side by side keep theirs under the same name. The session's folder is the program's home,
    // which a file chooser on screen lists: the pictures go to a hidden folder of it, or each
    // picture taken would change the listing it shows and the screen never settle.
    QImage screenshot(const std::string& name, const std::string& window = "") {
        const std::string taken = session.scratchPath(name + ".png");
        EXPECT_TRUE(session.screenshot(taken, window)) << name;
        QImage shot(QString::fromStdString(taken));
        const std::filesystem::path kept = std::filesystem::path(KORVANE_TEST_BINARY_DIR) / (name + ".png");
        const std::filesystem::path partial = kept.string() + "." + std::to_string(::getpid()) + ".part";
        std::error_code failed;
        std::filesystem::copy_file(taken, partial, std::filesystem::copy_options::overwrite_existing, failed);
        if (!failed) {
            std::filesystem::rename(partial, kept, failed);
        }
        return shot;
    }
};

} // namespace korvane::programtest
