// The built program signed in at its own window, against the loopback stand-in of the whole
// service: typed into the window, or approved in the "browser", and then sending a folder.
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "testing/LocalService/LocalService.h"
#include "testing/MediaFixtures.h"
#include "testing/qt/ProgramDriving.h"

#include <cstdlib>
#include <fstream>

namespace {

using korvane::testing::LocalService;
using korvane::testing::LocalServiceEntry;
using Kind = LocalServiceEntry::Kind;
using namespace korvane::programtest;

constexpr const char* code = "246810";

struct SignInProgramTest : ProgramDriving {
    std::unique_ptr<LocalService> service;
    std::string opened;

    void SetUp() override {
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        ProgramDriving::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        service = std::make_unique<LocalService>(
            LocalService::Options{.folder = folder / "service", .secondFactorCode = code});
        for (const auto& [name, value] : service->environment()) {
            environment.set(name, value);
        }
        // The browser is whatever xdg-open is first on PATH: here one that writes down what it
        // was given.
        opened = folder / "opened.txt";
        std::filesystem::create_directories(folder / "bin");
        {
            std::ofstream script(folder / "bin/xdg-open");
            script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
        }
        ::chmod((folder / "bin/xdg-open").c_str(), 0700);
        environment.set("PATH", folder / "bin" + ":" + std::getenv("PATH"));
    }

    void TearDown() override {
        ProgramDriving::TearDown();
        if (service) {
            EXPECT_TRUE(service->entries(Kind::unexpected).empty())
                << "the program asked what the service lacks";
        }
        service.reset();
    }

    void type(const std::string& text) {
        EXPECT_EQ(runCommand({"xdotool", "type", "--delay", "5", text}).exitCode, 0);
    }

    bool answered(const std::string& path, int status, std::chrono::milliseconds limit = 20s) {
        return service->waitFor(
            [&](const std::vector<LocalServiceEntry>& journal) {
                for (const auto& entry : journal) {
                    if (entry.kind == Kind::request && entry.path == path && entry.status == status) {
                        return true;
                    }
                }
                return false;
            },
            limit);
    }

    // Started without credentials, the program waits at its sign-in screen with the keyboard.
    void launchSignedOut() {
        launch();
        ASSERT_TRUE(waitForTitle("Korvane")) << readIfAny(folder / "korvane-0.log") << "display " << display
                                             << ": " << readIfAny(folder / "xvfb.log");
        ASSERT_TRUE(waitForStart());
        focus("Korvane");
    }

    // What the command-line tool would read is a pair the service takes.
    void expectCredentialsTheServiceTakes() {
        const auto stored = korvane::CredentialsStore(folder / ".korvane/credentials.json", "default").load();
        ASSERT_TRUE(stored.has_value()) << readIfAny(folder / ".korvane/credentials.json");
        EXPECT_FALSE(stored->refreshToken.empty());
        const auto asked = runCommand(
            {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-H",
             "Authorization: Bearer " + stored->token, "-H", "Content-Type: application/json", "--data",
             R"({"operationName":"DesktopCurrentUser","query":"query DesktopCurrentUser { me { id } }"})",
             service->apiURL() + "/api/v2/graphql"});
        EXPECT_EQ(asked.output, "200");
    }

    // "Continue in Browser" (Return on the first step), and the page it opened approved with the
    // account's password, as a person would on the service's web page.
    void signInThroughBrowser() {
        launchSignedOut();
        settledScreenshot("korvane-sign-in-browser-choice");
        press("Return");
        ASSERT_TRUE(waitUntil([&] { return !readIfAny(opened).empty(); }, 20s))
            << "no browser was opened: " << readIfAny(folder / "korvane-0.log");
        std::string url = readIfAny(opened);
        url = url.substr(0, url.find('\n'));
        ASSERT_TRUE(url.starts_with(service->webURL() + "/auth/device/")) << url;
        // The wait shows its spinner, so its picture never settles: taken once the program polls.
        ASSERT_TRUE(service->waitFor(
            [](const std::vector<LocalServiceEntry>& journal) {
                for (const auto& entry : journal) {
                    if (entry.path.ends_with("/token")) {
                        return true;
                    }
                }
                return false;
            },
            20s));
        screenshot("korvane-sign-in-browser-waiting");
        const auto approved = runCommand({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
                                          "--data-urlencode", "email=" + service->email(), "--data-urlencode",
                                          "password=" + service->password(), url});
        ASSERT_EQ(approved.output, "200");
        ASSERT_TRUE(waitForMainPhase())
            << ::testing::PrintToString(windowTitles()) << readIfAny(folder / "korvane-0.log");
    }
};

struct TypedSignInTest : SignInProgramTest, ::testing::WithParamInterface<const char*> {};

TEST_P(TypedSignInTest, APasswordAndThenACodeTypedIntoTheWindowEndInTheMainPhase) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    launchSignedOut();
    settledScreenshot("korvane-sign-in-choice-" + appearance);

    // Tab and Space open the e-mail form, whose first field has the keyboard.
    press("Tab");
    press("space");
    type(service->email());
    press("Tab");
    type(service->password());
    settledScreenshot("korvane-sign-in-form-" + appearance);
    press("Return");
    ASSERT_TRUE(answered("/api/v1/auth/login", 200)) << readIfAny(folder / "korvane-0.log");
    EXPECT_FALSE(waitForMainPhase(1s)) << "signed in without the second factor";
    settledScreenshot("korvane-sign-in-code-" + appearance);

    type(code);
    press("Return");
    ASSERT_TRUE(answered("/api/v1/auth/login/2fa", 200)) << readIfAny(folder / "korvane-0.log");
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles())
                                    << readIfAny(folder / "korvane-0.log");
    const QImage main = settledScreenshot("korvane-main-" + appearance, true);
    // The sidebar is the window's left column: a surface of its own colour beside the content.
    EXPECT_NE(main.pixel(40, main.height() / 2), main.pixel(main.width() / 2, main.height() / 2));
    expectCredentialsTheServiceTakes();
}

INSTANTIATE_TEST_SUITE_P(Appearances, TypedSignInTest, ::testing::Values("light", "dark"));

TEST_F(SignInProgramTest, ContinueInBrowserHandsTheApprovalPageOnAndItsApprovalSignsIn) {
    signInThroughBrowser();
    expectCredentialsTheServiceTakes();
    settledScreenshot("korvane-main-after-browser");
}

TEST_F(SignInProgramTest, ASecondLaunchWithAFolderSendsItsPhotosAndTheUploadsShowThemDone) {
    signInThroughBrowser();
    const std::string photos = folder / "Pictures/Beach";
    std::filesystem::create_directories(photos);
    for (int i = 0; i < 5; ++i) {
        const std::string name = "beach-" + std::to_string(i) + ".jpg";
        korvane::testing::makeHalvesJPEG(photos, name, 64 + 8 * i, 48);
        korvane::testing::setExifTexts(
            photos + "/" + name,
            {{"Exif.Photo.DateTimeOriginal", "2024:05:0" + std::to_string(i + 1) + " 10:20:30"}});
    }

    ChildProcess& second = launch({photos});
    EXPECT_EQ(waitForExit(second), 0) << readIfAny(folder / "korvane-1.log");
    ASSERT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
    focus("Upload");
    settledScreenshot("korvane-uploads-review");

    // Ctrl+U starts the batch once its review has finished; until then it does nothing.
    auto landed = [&] { return service->landingsByName(Kind::photo).size(); };
    ASSERT_TRUE(waitUntil(
        [&] {
            press("ctrl+u");
            return service->waitFor([&](const auto&) { return landed() > 0; }, 500ms);
        },
        30s))
        << "never started: " << readIfAny(folder / "korvane-0.log");
    ASSERT_TRUE(service->waitFor([&](const auto&) { return landed() == 5; }, 60s))
        << readIfAny(folder / "korvane-0.log");
    EXPECT_EQ(service->entries(Kind::photo).size(), 5u) << "a photo was sent twice";
    for (const auto& entry : service->entries(Kind::photo)) {
        EXPECT_EQ(korvane::testing::readText(entry.storedPath),
                  korvane::testing::readText(photos + "/" + entry.name))
            << entry.name;
    }
    settledScreenshot("korvane-uploads-done");
}

} // namespace
