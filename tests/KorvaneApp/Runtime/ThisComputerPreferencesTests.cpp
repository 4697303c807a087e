/*
 * Checks the switches kept for this computer: three stored in a preference file and one, opening
 * at login, that mirrors a login item. The fixture points the configuration folder at a temporary
 * directory, so the tests work on real files, and a helper program run as a second process
 * inherits the same folder. A scripted login item covers refusals and outside changes, while the
 * system one covers the actual autostart file. `tells` checks throughout whether a change reaches
 * observers.
 */
#include "Defaults/FileReplacement.h"
#include "Defaults/PreferenceStore.h"
#include "Desktop/SystemAutostartEntry.h"
#include "KorvaneApp/Runtime/ThisComputerPreferences.h"
#include "Observation/ObservationTracking.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to the helper process, so that it sees the fixture's `XDG_CONFIG_HOME` and uses the same
// files.
extern char** environ;

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A login item that does what the test says.
struct ScriptedAutostartEntry final : AutostartEntry {
    bool enabled = false;
    bool refuses = false;
    bool isEnabled() const override { return enabled; }
    // A refusal throws before the value is stored, so the item keeps its former state.
    void setEnabled(bool value) override {
        if (refuses) {
            throw std::runtime_error("The login item could not be registered.");
        }
        enabled = value;
    }
};

// What the helper process printed, and how it ended.
struct HelperRun {
    std::string output;
    // Stays -1 when the pipe or the start fails, or when the helper is ended by a signal.
    int exitCode = -1;
};

// Starts the helper with its standard output on a pipe, reads until the end and then collects the
// exit code. The arguments are taken by value because `argv` needs writable strings that live
// until the start.
HelperRun runHelper(std::vector<std::string> arguments) {
    // The program's path goes in as the first argument before any pointer is taken, since
    // inserting can move the strings.
    arguments.insert(arguments.begin(), KORVANE_APP_HELPER);
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return {};
    }
    // In the child, standard output becomes the pipe's write end, and the read end, which it does
    // not need, is closed.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, KORVANE_APP_HELPER, &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent's own write end has to be closed by now, or the read loop would never see the end
    // of the output.
    HelperRun run;
    char buffer[256];
    ssize_t n;
    // Reading comes before waiting: a helper that filled the pipe would otherwise block while the
    // parent waited for it to exit.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    // `posix_spawn` returns its error directly; after a failed start there is no child to wait
    // for.
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

// Members are built in the order they are declared, and that order matters: the folder gives the
// configuration path, the environment variable is set to it, and only then is the preference store
// made.
struct ThisComputerPreferencesTest : ::testing::Test {
    korvane::testing::TemporaryDirectory folder;
    fs::path configuration = fs::path(folder.path()) / "config";
    korvane::testing::EnvironmentVariables environment{{"XDG_CONFIG_HOME", configuration.string()}};
    // The standard suite, where the application keeps the switches.
    PreferenceStore defaults{PreferenceStore::standardSuite};
    // Shared with the preferences under test, so a test can change the item behind their back.
    std::shared_ptr<ScriptedAutostartEntry> autostartEntry = std::make_shared<ScriptedAutostartEntry>();

    std::string stored() const { return korvane::testing::readText(defaults.file().string()); }
};

// Whether the change told a tracker that read every switch.
bool tells(const ThisComputerPreferences& preferences, const std::function<void()>& change) {
    // Shared with the callback because a tracker that was not told may outlive this call.
    auto told = std::make_shared<bool>(false);
    withObservationTracking(
        [&] {
            preferences.showsTrayIcon();
            preferences.showsUploadIsland();
            preferences.showsLauncherProgress();
            preferences.opensAtLogin();
        },
        [told] { *told = true; });
    change();
    return *told;
}

TEST_F(ThisComputerPreferencesTest, AFirstRunShowsTheDefaultsAndWritesNothing) {
    EXPECT_EQ(defaults.file(), configuration / "Korvane" / "standard.json");
    ThisComputerPreferences preferences(defaults, autostartEntry);
    EXPECT_TRUE(preferences.showsTrayIcon());
    EXPECT_TRUE(preferences.showsUploadIsland());
    EXPECT_FALSE(preferences.showsLauncherProgress());
    EXPECT_FALSE(preferences.opensAtLogin());
    // Reading the defaults creates neither the file nor its folder.
    EXPECT_FALSE(fs::exists(defaults.file()));
    EXPECT_FALSE(fs::exists(configuration));
}

TEST_F(ThisComputerPreferencesTest, AValueOfAnotherTypeReadsAsTheDefault) {
    fs::create_directories(defaults.file().parent_path());
    // Nothing is converted: the number 0 does not turn the island off, and "yes" does not turn the
    // launcher progress on. Each switch falls back to its own default.
    korvane::testing::writeText(defaults.file().string(),
                                R"({"thisMac.showsMenuBarItem":"yes","thisMac.showsNotch":0,)"
                                R"("thisMac.showsDockProgress":"yes"})");
    ThisComputerPreferences preferences(defaults, autostartEntry);
    EXPECT_TRUE(preferences.showsTrayIcon());
    EXPECT_TRUE(preferences.showsUploadIsland());
    EXPECT_FALSE(preferences.showsLauncherProgress());

    korvane::testing::writeText(defaults.file().string(),
                                R"({"thisMac.showsMenuBarItem":false,"thisMac.showsDockProgress":true})");
    // Uses the same store as before, so this also shows that a file rewritten from outside is read
    // afresh.
    ThisComputerPreferences stored(defaults, autostartEntry);
    EXPECT_FALSE(stored.showsTrayIcon());
    EXPECT_TRUE(stored.showsLauncherProgress());
}

TEST_F(ThisComputerPreferencesTest, EverySetWritesItsKeyButOnlyAChangeTells) {
    ThisComputerPreferences preferences(defaults, autostartEntry);
    // The island is shown by default, so setting true changes nothing for observers, although the
    // key is written.
    EXPECT_FALSE(tells(preferences, [&] { preferences.setShowsUploadIsland(true); }));
    EXPECT_EQ(stored(), "{\"thisMac.showsNotch\":true}\n") << "the current value is written all the same";
    EXPECT_TRUE(tells(preferences, [&] { preferences.setShowsLauncherProgress(true); }));
    EXPECT_TRUE(tells(preferences, [&] { preferences.setShowsTrayIcon(false); }));
    // Keys stay in the order in which they were first written.
    EXPECT_EQ(stored(), "{\"thisMac.showsNotch\":true,\"thisMac.showsDockProgress\":true,"
                        "\"thisMac.showsMenuBarItem\":false}\n");
    EXPECT_FALSE(preferences.showsTrayIcon());
}

TEST_F(ThisComputerPreferencesTest, ASecondProcessReadsWhatWasWrittenAndTheOtherWayRound) {
    ThisComputerPreferences preferences(defaults, autostartEntry);
    preferences.setShowsUploadIsland(false);
    preferences.setShowsLauncherProgress(true);
    auto read = runHelper({"switches"});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.output, "trayIcon=1 uploadIsland=0 launcherProgress=1\n");

    EXPECT_EQ(runHelper({"hide-menu-bar-item"}).exitCode, 0);
    // The helper wrote only the menu bar key. A new object sees that change beside the two values
    // set earlier by this process.
    ThisComputerPreferences again(defaults, autostartEntry);
    EXPECT_FALSE(again.showsTrayIcon());
    EXPECT_FALSE(again.showsUploadIsland()) << "the other process kept the keys it did not set";
    EXPECT_TRUE(again.showsLauncherProgress());
}

TEST_F(ThisComputerPreferencesTest, AAutostartEntryThatFailsLeavesTheRealStateAndPassesItsError) {
    ThisComputerPreferences preferences(defaults, autostartEntry);
    autostartEntry->refuses = true;
    // The error reaches the caller, and the switch still shows what the login item reports, not
    // what was asked for.
    EXPECT_THROW(preferences.setOpensAtLogin(true), std::runtime_error);
    EXPECT_FALSE(preferences.opensAtLogin());

    autostartEntry->refuses = false;
    EXPECT_TRUE(tells(preferences, [&] { preferences.setOpensAtLogin(true); }));
    EXPECT_TRUE(preferences.opensAtLogin());
    // Registered elsewhere and then removed there: a refresh takes the real state.
    autostartEntry->enabled = false;
    EXPECT_TRUE(tells(preferences, [&] { preferences.refreshOpensAtLogin(); }));
    EXPECT_FALSE(preferences.opensAtLogin());
    // The state already matches the login item, so a second refresh tells nobody.
    EXPECT_FALSE(tells(preferences, [&] { preferences.refreshOpensAtLogin(); }));
}

TEST_F(ThisComputerPreferencesTest, TheAutostartEntryDrivesOpeningAtLogin) {
    const fs::path program = fs::path(folder.path()) / "Korvane App" / "korvane";
    auto entry = std::make_shared<SystemAutostartEntry>(program);
    EXPECT_EQ(entry->entryFile(), configuration / "autostart" / "korvane.desktop");
    ThisComputerPreferences preferences(defaults, entry);
    EXPECT_FALSE(preferences.opensAtLogin());
    preferences.setOpensAtLogin(true);
    EXPECT_TRUE(preferences.opensAtLogin());
    // A new object takes its starting state from the login item, as it would after a restart.
    ThisComputerPreferences nextLaunch(defaults, entry);
    EXPECT_TRUE(nextLaunch.opensAtLogin());

    // Deleted outside the application: the settings' refresh turns the switch off and tells.
    fs::remove(entry->entryFile());
    EXPECT_TRUE(tells(preferences, [&] { preferences.refreshOpensAtLogin(); }));
    EXPECT_FALSE(preferences.opensAtLogin());

    // An autostart folder that cannot be written fails with its error, and the switch stays off.
    fs::remove_all(configuration / "autostart");
    // A plain file now has the name of the autostart folder, so the entry cannot be written inside
    // it.
    korvane::testing::writeText((configuration / "autostart").string(), "in the way");
    EXPECT_THROW(preferences.setOpensAtLogin(true), FileFailure);
    EXPECT_FALSE(preferences.opensAtLogin());
}

TEST_F(ThisComputerPreferencesTest, WithoutAProgramOpeningAtLoginStaysOffAndTurningItOnSucceeds) {
    // With no program path there is nothing to register: the request is accepted without an error,
    // but no autostart folder appears and the switch stays off.
    ThisComputerPreferences preferences(defaults, std::make_shared<SystemAutostartEntry>(std::nullopt));
    EXPECT_NO_THROW(preferences.setOpensAtLogin(true));
    EXPECT_FALSE(preferences.opensAtLogin());
    EXPECT_FALSE(fs::exists(configuration / "autostart"));
}

TEST(DeviceName, IsTheHostNameOrLinuxWhenThereIsNone) {
    auto named = runHelper({"device-name", "studio-pc"});
    // The helper exits with 2 when it could not take a host name of its own, so the test is
    // skipped, not failed.
    if (named.exitCode == 2) {
        GTEST_SKIP() << "a host name of its own needs root (CI runs as root)";
    }
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_EQ(named.output, "studio-pc");
    // An empty host name falls back to "Linux".
    EXPECT_EQ(runHelper({"device-name", ""}).output, "Linux");
}

} // namespace
