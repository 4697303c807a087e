// The built program, driven as a user would, with its service on the loopback test server.
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/qt/ProgramDriving.h"

#include <QImage>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

using korvane::testing::ChildProcess;
using korvane::testing::runCommand;
using korvane::testing::ScriptedResponse;
using korvane::testing::waitUntil;
using namespace std::chrono_literals;

constexpr const char* graphQLPath = "/api/v2/graphql";
constexpr const char* token = "token-ann";

std::string me() {
    return R"({"data":{"me":{"__typename":"User","id":7,"name":"Ann","email":"a@example.com","avatar":"",)"
           R"("slug":"ann","storageUsedBytes":5,"storageQuotaBytes":5e9,"tier":"pro","memory":null}}})";
}
std::string firstRun() {
    return R"({"data":{"me":{"__typename":"User","id":7,"email":"a@example.com","emailVerificationRequired":false},)"
           R"("images":{"__typename":"ImageConnection","pageInfo":{"__typename":"PageInfo","totalCount":12}}}})";
}

struct ProgramTest : korvane::programtest::ProgramDriving {
    korvane::testing::HTTPTestServer server;

    void SetUp() override {
        ProgramDriving::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        server.route(graphQLPath, [](const korvane::testing::RecordedRequest& request) {
            if (request.header("Authorization").value_or("") != std::string("Bearer ") + token) {
                return ScriptedResponse::json(401, R"({"errors":[{"message":"Unauthorized"}]})");
            }
            if (request.body.find("DesktopFirstRun") != std::string::npos) {
                return ScriptedResponse::json(200, firstRun());
            }
            if (request.body.find("DesktopUploadPreflight") != std::string::npos) {
                // Held: the upload stays in its check for as long as the test runs.
                auto held = ScriptedResponse::json(500, "{}");
                held.gate = "preflight";
                return held;
            }
            return ScriptedResponse::json(200, me());
        });
        environment.set("KORVANE_API_HOST", server.baseURL());
        environment.set("KORVANE_WEB_HOST", server.baseURL());
        environment.set("KORVANE_SFTP_ENDPOINT", "sftp://127.0.0.1:9");
    }

    void TearDown() override {
        server.openGate("preflight");
        ProgramDriving::TearDown();
    }

    void signIn() {
        korvane::TestLoop loop;
        korvane::ScopedMainExecutor main(loop);
        loop.run(korvane::CredentialsStore(folder / ".korvane/credentials.json", "default")
                     .save({token, std::string("refresh-") + token}));
    }

    bool graphQLAsked(const std::string& operation) {
        for (const auto& request : server.requests(graphQLPath)) {
            if (request.body.find(operation) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(ProgramTest, ShowsItsSignInPhaseAndQuitsWithCtrlQ) {
    ChildProcess& first = launch();
    ASSERT_TRUE(waitForTitle("Korvane")) << readIfAny(folder / "korvane-0.log");
    // Started, and signed out: the sign-in phase, drawn once the boot screen's spinner is gone
    // (two pictures in a row alike), and more than a blank screen: many colours, much lit.
    ASSERT_TRUE(waitForStart());
    QImage shot;
    QImage previous;
    ASSERT_TRUE(waitUntil(
        [&] {
            previous = shot;
            shot = screenshot("korvane-sign-in");
            return !shot.isNull() && shot == previous;
        },
        20s));
    std::set<QRgb> colours;
    int lit = 0;
    int sampled = 0;
    for (int y = 0; y < shot.height(); y += 4) {
        for (int x = 0; x < shot.width(); x += 4, ++sampled) {
            const QRgb pixel = shot.pixel(x, y);
            colours.insert(pixel);
            lit += qGray(pixel) > 64;
        }
    }
    EXPECT_GT(colours.size(), 8u);
    EXPECT_GT(lit, sampled / 4);
    EXPECT_TRUE(first.exited() == std::nullopt);

    press("ctrl+q");
    EXPECT_EQ(waitForExit(first), 0) << readIfAny(folder / "korvane-0.log");
    EXPECT_FALSE(std::filesystem::exists(folder / "run/korvane-desktop.socket"))
        << "the socket was left behind";
}

TEST_F(ProgramTest, ASecondLaunchHandsItsLinkAndFileToTheFirst) {
    signIn();
    std::filesystem::create_directories(folder / "pictures");
    const std::string photo = korvane::testing::makeHalvesJPEG(folder / "pictures", "beach.jpg", 64, 48);
    ChildProcess& first = launch();
    ASSERT_TRUE(waitForTitle("Tobrin")) << readIfAny(folder / "korvane-0.log");

    // Closing the main window keeps the application running; a plain link shows the window
    // again, on the same screen.
    press("ctrl+w");
    ASSERT_TRUE(waitForWindowCount(0)) << ::testing::PrintToString(windowTitles());
    EXPECT_FALSE(first.exited());
    ChildProcess& plain = launch({"korvane-desktop://uploadz"});
    EXPECT_EQ(waitForExit(plain), 0) << readIfAny(folder / "korvane-1.log");
    ASSERT_TRUE(waitForWindowCount(1));
    EXPECT_TRUE(waitForTitle("Tobrin")) << ::testing::PrintToString(windowTitles());

    // The file is given relative to the second launch's own folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder / "pictures");
    ChildProcess& second = launch({"KORVANE-DESKTOP://Upload/x", "https://example.invalid/", "beach.jpg"});
    std::filesystem::current_path(before);
    EXPECT_EQ(waitForExit(second), 0) << readIfAny(folder / "korvane-2.log");
    EXPECT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
    EXPECT_TRUE(waitUntil([&] { return graphQLAsked("DesktopUploadPreflight"); }, 20s))
        << "the file never reached the uploads";
    EXPECT_TRUE(readIfAny(folder / "korvane-0.log").find("example.invalid") == std::string::npos);
    EXPECT_FALSE(first.exited());
    EXPECT_FALSE(photo.empty());

    // Uploading: the question's first answer keeps the application running, the second quits.
    press("ctrl+q");
    ASSERT_TRUE(waitForWindowCount(2)) << "no question: " << ::testing::PrintToString(windowTitles());
    for (const auto& [id, title] : shownWindows()) {
        if (!title.starts_with("Upload")) {
            EXPECT_FALSE(screenshot("korvane-quit-prompt", id).isNull());
        }
    }
    press("Return");
    ASSERT_TRUE(waitForWindowCount(1));
    EXPECT_FALSE(first.exited()) << "keeping the uploads quit the application";
    focus("Upload");
    press("ctrl+q");
    ASSERT_TRUE(waitForWindowCount(2)) << "not asked again";
    press("Tab");
    press("space");
    EXPECT_EQ(waitForExit(first), 0) << readIfAny(folder / "korvane-0.log");
}

// The file manager's entries start a second launch with "--ask-tobrin" or "--upload" and the
// chosen files; the running instance answers.
TEST_F(ProgramTest, AskingTobrinAboutAFolderAndAPDFWarnsAndHandsNothingOn) {
    signIn();
    std::filesystem::create_directories(folder / "pictures");
    korvane::testing::writeText(folder / "notes.pdf", "%PDF-1.4\n");
    ChildProcess& first = launch();
    ASSERT_TRUE(waitForTitle("Tobrin")) << readIfAny(folder / "korvane-0.log");

    ChildProcess& second = launch({"--ask-tobrin", folder / "pictures", folder / "notes.pdf"});
    EXPECT_EQ(waitForExit(second), 0) << readIfAny(folder / "korvane-1.log");
    // The warning box of the running instance, its text kept in the log.
    ASSERT_TRUE(waitForWindowCount(2)) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string log = readIfAny(folder / ".korvane/logs/desktop.1.log");
            return log.find("files.refused") != std::string::npos &&
                   log.find("Choose a photo to ask Tobrin about.") != std::string::npos;
        },
        10s));
    // Without a window manager the box has the keyboard only once given it, as a click would.
    for (const auto& [id, title] : shownWindows()) {
        if (!title.starts_with("Tobrin")) {
            EXPECT_FALSE(screenshot("korvane-ask-tobrin-warning", id).isNull());
            EXPECT_EQ(runCommand({"xdotool", "windowfocus", "--sync", id}).exitCode, 0);
        }
    }
    press("Return");
    ASSERT_TRUE(waitForWindowCount(1));
    EXPECT_TRUE(waitForTitle("Tobrin"));
    EXPECT_FALSE(graphQLAsked("DesktopUploadPreflight"));
    EXPECT_FALSE(first.exited());
}

TEST_F(ProgramTest, AFolderForTheUploadsDuringStartUpArrivesOnceSignedIn) {
    std::filesystem::create_directories(folder / "pictures");
    korvane::testing::makeHalvesJPEG(folder / "pictures", "beach.jpg", 64, 48);
    ChildProcess& first = launch();
    // As soon as the first one listens, still starting and signed out.
    ASSERT_TRUE(
        waitUntil([&] { return std::filesystem::exists(folder / "run/korvane-desktop.socket"); }, 20s));
    ChildProcess& second = launch({"--upload", folder / "pictures"});
    EXPECT_EQ(waitForExit(second), 0) << readIfAny(folder / "korvane-1.log");
    ASSERT_TRUE(waitUntil(
        [&] {
            return readIfAny(folder / ".korvane/logs/desktop.1.log").find("\"app.start\"") !=
                   std::string::npos;
        },
        20s));
    ASSERT_TRUE(waitForTitle("Korvane")) << ::testing::PrintToString(windowTitles());
    EXPECT_FALSE(graphQLAsked("DesktopUploadPreflight")) << "uploaded while signed out";

    // Signing in with the command-line tool's shared file: the folder goes to the uploads.
    signIn();
    EXPECT_TRUE(waitForTitle("Upload", 30s)) << ::testing::PrintToString(windowTitles());
    EXPECT_TRUE(waitUntil([&] { return graphQLAsked("DesktopUploadPreflight"); }, 20s))
        << "the folder never reached the uploads";
    EXPECT_FALSE(first.exited());
}

TEST_F(ProgramTest, MoreThanFiveThousandFilesAreRefusedWithANotice) {
    signIn();
    std::filesystem::create_directories(folder / "pictures");
    ChildProcess& first = launch();
    ASSERT_TRUE(waitForTitle("Tobrin")) << readIfAny(folder / "korvane-0.log");

    std::vector<std::string> arguments{"--upload"};
    for (int n = 0; n < 5001; ++n) {
        arguments.push_back("photo-" + std::to_string(n) + ".jpg");
    }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder / "pictures");
    ChildProcess& second = launch(arguments);
    std::filesystem::current_path(before);
    EXPECT_EQ(waitForExit(second), 0) << readIfAny(folder / "korvane-1.log");
    // The uploads, with the refusal shown over them; nothing was sent.
    EXPECT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitForWindowCount(2)) << "no notice: " << ::testing::PrintToString(windowTitles());
    for (const auto& [id, title] : shownWindows()) {
        if (!title.starts_with("Upload")) {
            EXPECT_FALSE(screenshot("korvane-too-many-items", id).isNull());
        }
    }
    EXPECT_FALSE(graphQLAsked("DesktopUploadPreflight"));
    EXPECT_FALSE(first.exited());
}

// The program gives each run's transfer model the uploads screen's open panels: Add Files… on the
// uploads opens the chooser of photos and videos, and Escape closes it.
TEST_F(ProgramTest, AddFilesOnTheUploadsOpensTheChooserOfPhotosAndVideos) {
    signIn();
    ChildProcess& first = launch();
    ASSERT_TRUE(waitForTitle("Tobrin")) << readIfAny(folder / "korvane-0.log");
    ASSERT_TRUE(waitUntil(
        [&] {
            focus("");
            press("ctrl+6");
            return waitForTitle("Upload", 2s);
        },
        20s))
        << ::testing::PrintToString(windowTitles());
    focus("Upload");
    press("ctrl+o");
    ASSERT_TRUE(waitForTitle("Choose photos and videos")) << ::testing::PrintToString(windowTitles());
    focus("Choose photos and videos");
    press("Escape");
    EXPECT_TRUE(waitUntil([&] { return !session.hasTitle("Choose photos and videos"); }, 20s))
        << ::testing::PrintToString(windowTitles());
    EXPECT_FALSE(first.exited());
}

// The program run for its command line alone: a home of its own and no display to start on (a
// start would fail there).
class ProgramCommandLine : public ::testing::Test {
protected:
    // What the run left in its home.
    std::vector<std::string> made() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            out.push_back(entry.path().string());
        }
        return out;
    }

    korvane::testing::TemporaryDirectory folder;
    korvane::testing::EnvironmentVariables environment{{"HOME", folder.path()},
                                                       {"XDG_RUNTIME_DIR", folder / "run"},
                                                       {"XDG_CONFIG_HOME", folder / "config"},
                                                       {"XDG_DATA_HOME", folder / "data"},
                                                       {"DISPLAY", std::nullopt},
                                                       {"WAYLAND_DISPLAY", std::nullopt},
                                                       {"QT_QPA_PLATFORM", "xcb"}};
};

// Asked for help, the program prints its usage and leaves at once: without a display to start
// on (a start would fail there), without a home of its own and without reaching a running one.
TEST_F(ProgramCommandLine, HelpPrintsTheUsageAndStartsNothing) {
    for (const char* asked : {"--help", "-h"}) {
        const auto result = runCommand({KORVANE_PROGRAM, "--upload", asked}, {}, 20s);
        EXPECT_EQ(result.exitCode, 0) << asked << "\n" << result.output;
        EXPECT_TRUE(result.output.starts_with("Usage: korvane ")) << result.output;
        EXPECT_NE(result.output.find("--ask-tobrin"), std::string::npos) << result.output;
    }
    EXPECT_TRUE(made().empty()) << ::testing::PrintToString(made());
}

// An option it does not know is refused as command-line programs refuse one: its name and the
// usage on standard error, nothing on standard output, status 2, and nothing started (there is no
// display to start on). Qt's own options pass, with their values.
TEST_F(ProgramCommandLine, AnUnknownOptionIsRefusedWithTheUsageAndStatusTwo) {
    const struct {
        std::vector<std::string> arguments;
        std::string named;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--version"}, "--version"},
        // Qt's option and its value are neither refused nor a file: the unknown one is named.
        {{"-platform", "offscreen", "--upload", "--bogus", "a.jpg"}, "--bogus"},
    };
    for (const auto& c : cases) {
        std::string line = "exec \"$0\"";
        for (const auto& argument : c.arguments) {
            line += " '" + argument + "'";
        }
        const auto errors = runCommand({"sh", "-c", line + " 2>&1 1>/dev/null", KORVANE_PROGRAM}, {}, 20s);
        EXPECT_EQ(errors.exitCode, 2) << line << "\n" << errors.output;
        EXPECT_TRUE(errors.output.starts_with("korvane: unknown option '" + c.named + "'\n"))
            << errors.output;
        EXPECT_NE(errors.output.find("Usage: korvane "), std::string::npos) << errors.output;
        const auto output = runCommand({"sh", "-c", line + " 2>/dev/null", KORVANE_PROGRAM}, {}, 20s);
        EXPECT_EQ(output.exitCode, 2) << line;
        EXPECT_EQ(output.output, "") << line;
    }
    EXPECT_TRUE(made().empty()) << ::testing::PrintToString(made());
}

} // namespace
