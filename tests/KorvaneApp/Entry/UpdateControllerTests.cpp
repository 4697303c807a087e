/*
 * Runs the update flow end to end against a loopback server, with a throwaway Ed25519 key and a
 * stub `xdg-open` standing in for the desktop's package opener. The fixture prepares key, stub and
 * controller in SetUp; a test then calls `serve` to publish a signed feed, `configure` to hand
 * over the public key, and `checkAndWait` to drive one session on the test loop. `configure` has
 * to come before the check, because without a usable key no session starts. The questions the
 * controller asks are logged in `asked`, so tests can see how far a session got. Further tests
 * cover feed parsing, version order and the general settings pane that shows the controller's
 * status.
 */
#include "Base/Error.h"
#include "Crypto/Crypto.h"
#include "Defaults/PreferenceStore.h"
#include "Desktop/AutostartEntry.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/RuntimeTesting.h"
#include "KorvaneApp/Entry/SettingsHostOverApp.h"
#include "KorvaneApp/Runtime/ThisComputerPreferences.h"
#include "KorvaneApp/Settings/GeneralSettingsPane.h"
#include "KorvaneApp/Settings/UpdateController.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::runtimetest;
namespace fs = std::filesystem;
using Kind = UpdateController::Status::Kind;

namespace {

// An autostart entry that reports off and ignores writes, for the test where the pane needs one
// but the login item plays no part.
struct StaticAutostartEntry final : AutostartEntry {
    bool isEnabled() const override { return false; }
    void setEnabled(bool) override {}
};

// Reads in binary mode so that keys, signatures and packages come back byte for byte. A file that
// cannot be opened yields an empty string rather than an error, so callers check the size or
// content where it matters.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A signing key made with openssl, a package signed with it, the feed on the loopback server and
// a stub package installer first on PATH that writes down what it was handed.
struct UpdateControllerTest : RuntimeFixture {
    // `folder` belongs to the base fixture, which is constructed first, so it can be used in these
    // initialisers. `stubOutput` is built from `root` and must stay declared after it.
    fs::path root = fs::path(folder.path()) / "updates";
    fs::path stubOutput = root / "xdg-open.out";
    std::string publicKey;
    // 20 bytes of text and 4096 filler bytes, 4116 in all, so a byte at index 100 lies well inside
    // the filler.
    std::string package = std::string("Korvane 2.1 package\n") + std::string(4096, '\x5a');
    // Being a member, this takes effect before SetUp makes the controller. The stub's directory
    // goes in front of the existing PATH: `xdg-open` resolves to the stub while `openssl` and `mv`
    // are still found. The cache directory moves into the temporary folder, so downloads never
    // touch the user's own cache.
    korvane::testing::EnvironmentVariables updateEnvironment{
        {"KORVANE_UPDATE_URL", server.baseURL() + "/"},
        {"PATH", (fs::path(folder.path()) / "updates" / "bin").string() + ":" + std::getenv("PATH")},
        {"XDG_CACHE_HOME", (fs::path(folder.path()) / "cache").string()},
    };
    // One entry for each question, in the order asked. The download and install entries also hold
    // the status text at that moment, which lets a test check what the user would see behind the
    // question.
    std::vector<std::string> asked;
    bool acceptDownload = true;
    std::shared_ptr<UpdateController> controller;

    void SetUp() override {
        RuntimeFixture::SetUp();
        fs::create_directories(root / "bin");
        const fs::path stub = root / "bin" / "xdg-open";
        // The stub writes its arguments one per line to a `.part` file and then renames it. A
        // rename within one directory is atomic, so once `stubOutput` exists its content is
        // complete and a test can wait for the file alone.
        std::ofstream(stub) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << stubOutput.string() << ".part'\nmv '"
                            << stubOutput.string() << ".part' '" << stubOutput.string() << "'\n";
        // The execute bit is needed for the PATH lookup to accept the script as a program.
        fs::permissions(stub, fs::perms::owner_all);
        run({"openssl", "genpkey", "-algorithm", "ed25519", "-out", (root / "key.pem").string()});
        run({"openssl", "pkey", "-in", (root / "key.pem").string(), "-pubout", "-outform", "DER", "-out",
             (root / "public.der").string()});
        // The DER form of an Ed25519 public key is a fixed header followed by the 32 raw key
        // bytes. The controller is given the base64 of those raw bytes, so the last 32 are cut off
        // the end: with the usual 44 bytes, the substring starts at 12.
        const std::string der = slurp(root / "public.der");
        ASSERT_GE(der.size(), 32u);
        const std::string raw = der.substr(der.size() - 32);
        publicKey = Crypto::base64Encoded({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
        // The questions capture `this` and read `controller` when they are called, not here, so it
        // does not matter that the pointer is still empty while `make` runs. Build number 100 lies
        // between the two feed items, 90 and 210, so only the second one is an update.
        controller = UpdateController::make({
            .clock = &clock,
            .questions = {.download = [this](const UpdateItem&) -> Async<bool> {
                              asked.push_back("download: " + controller->status().text());
                              co_return acceptDownload;
                          },
                          .install = [this](const UpdateItem&) -> Async<bool> {
                              asked.push_back("install: " + controller->status().text());
                              co_return true;
                          },
                          .upToDate = [this]() -> Async<void> {
                              asked.push_back("up to date");
                              co_return;
                          }},
            .buildNumber = "100",
        });
    }

    // Returns void because the fatal gtest assertions need it. The command's output is added to
    // the failure message, since the exit code alone would not tell what openssl objected to.
    void run(const std::vector<std::string>& argv) {
        auto result = korvane::testing::runCommand(argv);
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }

    // Serves the feed with one item and the file it names, signed as it is before `served` changes it.
    void serve(const std::string& served) {
        // The stream is a temporary, closed at the end of this statement, so the file is fully
        // written before openssl reads it. It is `package` that gets signed, not `served`: passing
        // different bytes therefore gives a feed whose signature does not match the download.
        std::ofstream(root / "package.deb", std::ios::binary) << package;
        run({"openssl", "pkeyutl", "-sign", "-inkey", (root / "key.pem").string(), "-rawin", "-in",
             (root / "package.deb").string(), "-out", (root / "package.sig").string()});
        const std::string signature = slurp(root / "package.sig");
        const std::string encoded = Crypto::base64Encoded(
            {reinterpret_cast<const std::uint8_t*>(signature.data()), signature.size()});
        // The older item comes first, so a controller that simply took the first entry would pick
        // build 90. The length is that of the bytes actually served, which leaves the signature as
        // the one thing that disagrees when a test serves altered content.
        server.route(
            "/appcast.xml",
            ScriptedResponse::text(
                200,
                R"(<?xml version="1.0"?><rss version="2.0" xmlns:korvane="https://korvane.com/xml/updates">)"
                "<channel><item><title>Korvane 2.0</title><korvane:version>90</korvane:version>"
                "<korvane:shortVersionString>2.0</korvane:shortVersionString>"
                "<enclosure url=\"" +
                    server.url("/old.deb") + "\" length=\"3\" korvane:edSignature=\"" + encoded +
                    "\"/></item>"
                    "<item><title>Korvane 2.1</title><korvane:version>210</korvane:version>"
                    "<korvane:shortVersionString>2.1</korvane:shortVersionString>"
                    "<enclosure url=\"" +
                    server.url("/Korvane-2.1.deb") + "\" length=\"" + std::to_string(served.size()) +
                    "\" type=\"application/vnd.debian.binary-package\" "
                    "korvane:edSignature=\"" +
                    encoded + "\"/></item></channel></rss>"));
        server.route("/Korvane-2.1.deb", ScriptedResponse::text(200, served));
    }

    // Starts a check as the user would and runs the loop until that session ends.
    void checkAndWait() {
        controller->checkForUpdates();
        // The status must change within the call itself, before the loop runs, so the pane can
        // show the check at once.
        EXPECT_EQ(controller->status().kind, Kind::checking);
        auto session = controller->session();
        ASSERT_TRUE(session);
        loop.run(*session);
    }
};

} // namespace

TEST_F(UpdateControllerTest, FindsDownloadsVerifiesAndHandsTheFileToTheInstaller) {
    serve(package);
    // The newline added to the key mimics one read from a file; surrounding whitespace must not
    // make the key unusable.
    controller->configure(
        InformationDictionary{{std::string(UpdateController::publicKeyKey), publicKey + "\n"}});
    EXPECT_TRUE(controller->canCheck());
    checkAndWait();
    // The install question comes after the download, so two entries in this order show that both
    // consents were asked for separately.
    EXPECT_EQ(asked, (std::vector<std::string>{"download: Version 2.1 is ready to download",
                                               "install: Version 2.1 is ready to install"}));
    EXPECT_EQ(controller->status().text(), "Version 2.1 is ready to install");
    // The stub is a separate process and may still be running when the session ends, hence the
    // wait for its output file.
    ASSERT_TRUE(loop.runUntil([&] { return fs::exists(stubOutput); }));
    const std::string handed = slurp(stubOutput);
    ASSERT_FALSE(handed.empty());
    // The first line is the first argument, the path of the downloaded file.
    const fs::path file = handed.substr(0, handed.find('\n'));
    EXPECT_EQ(file.parent_path(), fs::path(folder.path()) / "cache" / "Korvane" / "Updates");
    EXPECT_EQ(slurp(file), package);
    // Checks `Updates` and then its parent `Korvane`. Both must be open to the owner alone (0700),
    // so other accounts on the machine cannot swap the package between verification and
    // installation.
    for (const fs::path& made : {file.parent_path(), file.parent_path().parent_path()}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    // A finished session must leave the controller ready for another check.
    EXPECT_TRUE(controller->canCheck());
}

TEST_F(UpdateControllerTest, OneFlippedByteHandsNothingOver) {
    std::string tampered = package;
    // Flips the lowest bit of one filler byte, 0x5a to 0x5b. The size stays the same, so a length
    // comparison could not notice the change.
    tampered[100] = static_cast<char>(tampered[100] ^ 0x01);
    serve(tampered);
    controller->configure(InformationDictionary{{std::string(UpdateController::publicKeyKey), publicKey}});
    checkAndWait();
    // The download was agreed to, but the install question is missing: verification comes between
    // the two.
    EXPECT_EQ(asked, (std::vector<std::string>{"download: Version 2.1 is ready to download"}));
    EXPECT_EQ(controller->status().kind, Kind::failed);
    EXPECT_EQ(
        GeneralSettingsPane::updateStatusText(controller->status()),
        "The update check did not complete — The update is improperly signed and could not be validated.");
    // Nothing reached the installer, and nothing unverified is left to be opened.
    loop.runUntilIdle();
    EXPECT_FALSE(fs::exists(stubOutput));
    // `is_empty` throws for a path that does not exist, so this also requires that the folder was
    // created and the rejected file was then removed from it.
    EXPECT_TRUE(fs::is_empty(fs::path(folder.path()) / "cache" / "Korvane" / "Updates"));
}

TEST_F(UpdateControllerTest, UpToDateAndABackgroundFailureKeepsWhatWasShown) {
    serve(package);
    controller->configure(InformationDictionary{{std::string(UpdateController::publicKeyKey), publicKey}});
    // Declining the download ends the session with the offer still on display, which is the text
    // the background failure below must not replace.
    acceptDownload = false;
    checkAndWait();
    EXPECT_EQ(controller->status().text(), "Version 2.1 is ready to download");
    // The first background check 15 s after launch fails; what the user saw stays.
    server.route("/appcast.xml", ScriptedResponse::text(500, "down"));
    // The fixture's clock moves only when told to, so the 15 seconds pass without waiting. Running
    // the loop until idle then lets the timer start its session.
    clock.advance(std::chrono::seconds(15));
    loop.runUntilIdle();
    ASSERT_TRUE(controller->session());
    loop.run(*controller->session());
    EXPECT_EQ(controller->status().text(), "Version 2.1 is ready to download");
    // One request from the manual check and one from the background check, which shows that the
    // second check really ran and failed instead of being skipped.
    EXPECT_EQ(server.requests("/appcast.xml").size(), 2u);

    // A newer build than any item: up to date, and the user is told.
    serve(package);
    // Build 300 is above both feed items, 90 and 210. The feed had to be served again first,
    // because its route was still answering with status 500.
    auto current = UpdateController::make({.clock = &clock,
                                           .questions = {.upToDate = [this]() -> Async<void> {
                                               asked.push_back("up to date");
                                               co_return;
                                           }},
                                           .buildNumber = "300"});
    current->configure(InformationDictionary{{std::string(UpdateController::publicKeyKey), publicKey}});
    current->checkForUpdates();
    loop.run(*current->session());
    EXPECT_EQ(current->status().text(), "You are on the latest version");
    EXPECT_EQ(asked.back(), "up to date");
}

TEST_F(UpdateControllerTest, PlaceholderOrBlankKeysDisableUpdatesAndTheButton) {
    // A placeholder nobody replaced, plain whitespace and text that is not base64 all end in the
    // same disabled state, not in a failed one.
    for (const std::string key : {"$(KORVANE_UPDATE_PUBLIC_KEY)", "   \n", "", "not base64!"}) {
        auto disabled = UpdateController::make({.clock = &clock});
        disabled->configure(InformationDictionary{{std::string(UpdateController::publicKeyKey), key}});
        EXPECT_EQ(disabled->status().text(), "Updates are enabled in packaged builds") << key;
        EXPECT_FALSE(disabled->canCheck());
        // A check on a disabled controller does nothing: no session is created, so there is
        // nothing to wait for.
        disabled->checkForUpdates();
        EXPECT_FALSE(disabled->session());
    }
    auto missing = UpdateController::make({.clock = &clock});
    missing->configure(std::nullopt);
    EXPECT_EQ(missing->status().kind, Kind::disabled);
    // The build's own dictionary carries the placeholders when no packaging run configured it.
    EXPECT_FALSE(UpdateController::publicSigningKey(bundleInformation()));

    // The pane gets the controller that was configured with no dictionary at all, and must show
    // the disabled text and grey out the button from that status.
    auto app = AppController::make({.runtime = dependencies()});
    PreferenceStore defaults("settings-test", fs::path(folder.path()) / "defaults");
    ThisComputerPreferences thisComputer(defaults, std::make_shared<StaticAutostartEntry>());
    GeneralSettingsPane pane(makeSettingsHost(app), missing, thisComputer);
    pane.ensureBuilt();
    EXPECT_EQ(pane.updateStatus()->text(), "Updates are enabled in packaged builds");
    EXPECT_FALSE(pane.checkForUpdates()->isEnabled());
}

TEST(UpdateFeed, AddressOverrideAndVersions) {
    struct Case {
        std::optional<std::string> base;
        std::optional<std::string> feed;
    };
    // A slash is added when the base does not end in one, and existing slashes are kept as they
    // are: the double slash in the second case survives. With the variable unset there is no feed
    // address.
    const Case cases[] = {
        {"https://updates.example.test/", "https://updates.example.test/appcast.xml"},
        {"https://updates.example.test//", "https://updates.example.test//appcast.xml"},
        {"https://updates.example.test", "https://updates.example.test/appcast.xml"},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Scoped to one pass of the loop, so each case sees its own value of the variable.
        korvane::testing::EnvironmentVariables environment{{"KORVANE_UPDATE_URL", c.base}};
        EXPECT_EQ(UpdateController::feedURLString(), c.feed) << c.base.value_or("(unset)");
    }
    // Versions compare number by number, not as text: 10 is above 9, 99 is below 100, and a
    // missing part counts as zero, so 2.0 equals 2.
    EXPECT_GT(compareVersions("2.10", "2.9"), 0);
    EXPECT_EQ(compareVersions("2.0", "2"), 0);
    EXPECT_LT(compareVersions("99", "100"), 0);
    EXPECT_THROW(parseUpdateFeed("<html><body>no feed</body></html>"), Error);
    // The second item has no signature and is dropped while parsing, although its version is
    // higher. The first has no short version string, so its build version 5 is used for display.
    const auto items = parseUpdateFeed(
        R"(<rss version="2.0" xmlns:korvane="https://korvane.com/xml/updates"><channel>)"
        R"(<item><korvane:version>5</korvane:version><enclosure url="https://x/a.deb" korvane:edSignature="c2ln"/></item>)"
        R"(<item><korvane:version>6</korvane:version><enclosure url="https://x/b.deb"/></item>)"
        R"(</channel></rss>)");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].displayVersion, "5");
    // An update must be strictly newer: item 5 is nothing new for build 5, but is for build 4.
    EXPECT_FALSE(newestUpdate(items, "5"));
    EXPECT_TRUE(newestUpdate(items, "4"));
}

TEST_F(UpdateControllerTest, AnInstallerThatCannotStartFailsTheSession) {
    serve(package);
    // The `install` inside `questions` is the user's consent; the outer one opens the package and
    // replaces the stub here. Returning false stands for an opener that could not be started.
    auto failing = UpdateController::make(
        {.clock = &clock,
         .questions = {.download = [](const UpdateItem&) -> Async<bool> { co_return true; },
                       .install = [](const UpdateItem&) -> Async<bool> { co_return true; }},
         .install = [](const std::string&) { return false; },
         .buildNumber = "100"});
    failing->configure(InformationDictionary{{std::string(UpdateController::publicKeyKey), publicKey}});
    failing->checkForUpdates();
    loop.run(*failing->session());
    EXPECT_EQ(GeneralSettingsPane::updateStatusText(failing->status()),
              "The update check did not complete — The package installer could not be opened.");
    EXPECT_TRUE(failing->canCheck());
}

namespace {

// An autostart entry that remembers its state and can be told to refuse. The exception is thrown
// before the assignment, so after a refusal `isEnabled` still reports the old value.
struct ScriptedAutostartEntry final : AutostartEntry {
    bool enabled = false;
    bool refuses = false;
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override {
        if (refuses) {
            throw std::runtime_error("");
        }
        enabled = value;
    }
};

} // namespace

TEST_F(UpdateControllerTest, GeneralPaneWritesTheSwitchesAndTheAppearance) {
    auto app = AppController::make({.runtime = dependencies()});
    PreferenceStore defaults("settings-general", fs::path(folder.path()) / "defaults");
    auto login = std::make_shared<ScriptedAutostartEntry>();
    ThisComputerPreferences thisComputer(defaults, login);
    GeneralSettingsPane pane(makeSettingsHost(app), controller, thisComputer);
    pane.ensureBuilt();
    // With an empty preference store the pane shows the defaults: first theme segment, tray icon
    // and upload island on, launcher progress off.
    EXPECT_EQ(pane.theme()->selectedSegment(), 0);
    EXPECT_TRUE(pane.trayIcon()->isOn());
    EXPECT_TRUE(pane.uploadIsland()->isOn());
    EXPECT_FALSE(pane.launcherProgress()->isOn());
    EXPECT_EQ(pane.updateStatus()->text(), "Stable release channel");

    // A click inverts the switch, so the tray icon goes from on to off and the launcher progress
    // from off to on. Both values must reach the store without any save step.
    pane.trayIcon()->click();
    pane.launcherProgress()->click();
    EXPECT_EQ(defaults.boolValue(ThisComputerPreferences::showsTrayIconKey), false);
    EXPECT_EQ(defaults.boolValue(ThisComputerPreferences::showsLauncherProgressKey), true);
    // The appearance is changed behind the pane's back, and the theme picker has to follow once
    // the loop has run: dark is the third segment, index 2.
    app->preferences().setAppearance(AppearancePreference::dark);
    loop.runUntilIdle();
    EXPECT_EQ(pane.theme()->selectedSegment(), 2);

    // A refused login item puts the switch back and says so under the app scope.
    login->refuses = true;
    pane.openAtLogin()->click();
    loop.runUntilIdle();
    EXPECT_FALSE(pane.openAtLogin()->isOn());
    ASSERT_EQ(app->errors().notices().size(), 1u);
    EXPECT_EQ(app->errors().notices()[0].scope, ErrorCenter::Scope::app);
    EXPECT_EQ(app->errors().notices()[0].message, "Couldn’t add Korvane to your login items");
}
