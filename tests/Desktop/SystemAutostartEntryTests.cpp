#include "Defaults/FileReplacement.h"
#include "Desktop/SystemAutostartEntry.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/HostileFiles.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace korvane;
namespace fs = std::filesystem;

namespace {

struct SystemAutostartEntryTest : ::testing::Test {
    korvane::testing::TemporaryDirectory folder;
    fs::path autostart = fs::path(folder.path()) / "config" / "autostart";
    // Where the application lives: a folder whose name needs every kind of quoting the Exec key
    // knows (a blank, a double quote, a dollar sign and a backslash).
    fs::path programFolder = fs::path(folder.path()) / R"(Korvane "Beta" $HOME\apps)";
    fs::path program = programFolder / "korvane";

    void SetUp() override {
        fs::create_directories(programFolder);
        // The stand-in program records that it ran, and as what.
        korvane::testing::writeText(program.string(),
                                    "#!/bin/sh\nprintf '%s' \"$0\" > \"$(dirname \"$0\")/ran\"\n");
        fs::permissions(program, fs::perms::owner_all);
    }

    std::string entry() const { return korvane::testing::readText((autostart / "korvane.desktop").string()); }
};

// Runs `gio launch` on the entry, the way a desktop session starts autostart entries, and
// answers what the started program recorded.
std::string launchedBy(const fs::path& entry, const fs::path& marker) {
    const char* gio = "/usr/bin/gio";
    if (::access(gio, X_OK) != 0) {
        ADD_FAILURE() << "gio (Debian package libglib2.0-bin, installed by scripts/install-deps) is needed";
        return {};
    }
    std::vector<std::string> arguments = {gio, "launch", entry.string()};
    std::vector<char*> argv;
    for (auto& a : arguments) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // No session bus and no display: nothing but the program itself is started.
    std::string home = "HOME=" + entry.parent_path().string();
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", home,
                                            "DBUS_SESSION_BUS_ADDRESS=disabled:", "GIO_USE_VFS=local"};
    std::vector<char*> envp;
    for (auto& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, gio, nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return {};
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "gio refused the entry";
    // The program runs on its own once gio has started it. Its record is made by one write, so
    // once it is not empty it is whole (the shell creates the file a moment before writing it).
    std::string record;
    korvane::testing::waitUntil(
        [&] {
            record = korvane::testing::readText(marker.string());
            return !record.empty();
        },
        std::chrono::seconds(10));
    return record;
}

TEST_F(SystemAutostartEntryTest, TheEntryStartsThisProgramWhereverItLives) {
    SystemAutostartEntry item(program, autostart);
    EXPECT_FALSE(item.isEnabled());
    item.setEnabled(true);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(korvane::testing::permissions((autostart / "korvane.desktop").string()), 0644u);
    EXPECT_EQ(korvane::testing::permissions(autostart.string()), 0700u) << "a folder it made is private";
    EXPECT_NE(entry().find("[Desktop Entry]\nType=Application\nName=Korvane\n"), std::string::npos)
        << entry();

    EXPECT_EQ(launchedBy(item.entryFile(), programFolder / "ran"), program.string());

    // Turning it on again rewrites the same entry.
    const std::string before = entry();
    item.setEnabled(true);
    EXPECT_EQ(entry(), before);
}

TEST_F(SystemAutostartEntryTest, OnlyAnEntryOfThisProgramThatIsNotHiddenCounts) {
    SystemAutostartEntry item(program, autostart);
    item.setEnabled(true);
    const std::string written = entry();

    korvane::testing::writeText(item.entryFile().string(), written + "Hidden=true\n");
    EXPECT_FALSE(item.isEnabled());
    korvane::testing::writeText(item.entryFile().string(), written + "Hidden=false\n");
    EXPECT_TRUE(item.isEnabled());

    SystemAutostartEntry other(programFolder / "other", autostart);
    EXPECT_FALSE(other.isEnabled()) << "the entry starts another program";

    // Removed by hand, or by the desktop's own settings.
    fs::remove(item.entryFile());
    EXPECT_FALSE(item.isEnabled());

    // Read at start: something else in the entry's place is no entry, at once.
    for (korvane::testing::HostileFile kind : korvane::testing::everyHostileFile) {
        fs::remove(item.entryFile());
        ASSERT_TRUE(korvane::testing::placeHostileFile(item.entryFile().string(), kind));
        const long before = korvane::testing::peakMemoryKilobytes();
        EXPECT_FALSE(item.isEnabled()) << korvane::testing::describe(kind);
        EXPECT_LT(korvane::testing::peakMemoryKilobytes() - before, 64 * 1024)
            << korvane::testing::describe(kind);
    }
}

TEST_F(SystemAutostartEntryTest, DisablingRemovesTheEntry) {
    SystemAutostartEntry item(program, autostart);
    item.setEnabled(true);
    item.setEnabled(false);
    EXPECT_FALSE(fs::exists(item.entryFile()));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_NO_THROW(item.setEnabled(false)) << "nothing to remove is no failure";
}

TEST_F(SystemAutostartEntryTest, WithoutAProgramItIsNeverEnabledAndTurningItOnDoesNothing) {
    SystemAutostartEntry item(std::nullopt, autostart);
    SystemAutostartEntry(program, autostart).setEnabled(true);
    EXPECT_FALSE(item.isEnabled());
    fs::remove(autostart / "korvane.desktop");
    EXPECT_NO_THROW(item.setEnabled(true));
    EXPECT_FALSE(fs::exists(autostart / "korvane.desktop"));
    EXPECT_FALSE(item.isEnabled());
}

TEST_F(SystemAutostartEntryTest, AnAutostartFolderThatCannotBeWrittenFailsWithItsError) {
    // A file standing where the folder should be blocks every user, root included.
    fs::create_directories(autostart.parent_path());
    korvane::testing::writeText(autostart.string(), "not a folder");
    SystemAutostartEntry item(program, autostart);
    try {
        item.setEnabled(true);
        ADD_FAILURE() << "the entry cannot have been written";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.code(), ENOTDIR);
        EXPECT_EQ(failure.path(), autostart);
    }
    EXPECT_FALSE(item.isEnabled());

    // Permission bits stop everyone but root.
    if (::geteuid() != 0) {
        fs::remove(autostart);
        fs::create_directories(autostart);
        fs::permissions(autostart, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(item.setEnabled(true), FileFailure);
        EXPECT_FALSE(item.isEnabled());
        fs::permissions(autostart, fs::perms::owner_all);
    }
}

TEST(SystemAutostartEntry, ThisProgramIsTheRunningExecutable) {
    auto program = SystemAutostartEntry::thisProgram();
    ASSERT_TRUE(program);
    EXPECT_EQ(program->filename(), "DesktopTests");
    EXPECT_TRUE(program->is_absolute());
}

} // namespace
