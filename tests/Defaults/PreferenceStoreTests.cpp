/*
 * Exercises a preference store that keeps one JSON object per suite on disk, together with the
 * lookup of the folder it lives in by default. Tests put raw text in the suite's file behind the
 * store's back, then look values up or set them through the store and compare the bytes, modes and
 * errors that result. Lookups answer with no value for whatever they cannot use, while writes
 * throw when the old content cannot be read or the folder cannot be made. The last test changes
 * the process's environment, so it depends on variables that other code in the process can see
 * too.
 */
#include "Defaults/ConfigurationFolder.h"
#include "Defaults/FileReplacement.h"
#include "Defaults/PreferenceStore.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/HostileFiles.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// The mask drops the file type and keeps the permission bits along with set-user-id, set-group-id
// and sticky, so a stray special bit fails a comparison too.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// The members are initialised in this order, and each needs the one before: the suite's folder
// lies in the temporary one, and the store is given the suite's folder. Neither "config" nor
// "Korvane" exists when a test starts.
struct PreferenceStoreTest : ::testing::Test {
    korvane::testing::TemporaryDirectory folder;
    fs::path suiteFolder = fs::path(folder.path()) / "config" / "Korvane";
    PreferenceStore defaults{"standard", suiteFolder};

    // Goes round the store, so a test can place text that the store would not write itself. The
    // folders it makes get ordinary modes, which is why the test for private folders does not use
    // it.
    void write(const std::string& text) {
        fs::create_directories(suiteFolder);
        korvane::testing::writeText(defaults.file().string(), text);
    }
    std::string read() const { return korvane::testing::readText(defaults.file().string()); }
};

TEST_F(PreferenceStoreTest, LookingUpWritesNothingAndAMissingFileHoldsNothing) {
    // The lookup has to come before the check for the folder: it is the call that must not create
    // anything.
    EXPECT_EQ(defaults.boolValue("thisMac.showsNotch"), std::nullopt);
    EXPECT_FALSE(fs::exists(suiteFolder));
    EXPECT_EQ(defaults.file(), suiteFolder / "standard.json");
}

TEST_F(PreferenceStoreTest, OnlyABooleanReadsAsABoolean) {
    // Values that a looser reader might turn into true, such as "yes", 1 or [true], have to give
    // no value instead of a converted one.
    write(R"({"yes":"yes","one":1,"nothing":null,"list":[true],"on":true,"off":false})");
    EXPECT_EQ(defaults.boolValue("yes"), std::nullopt);
    EXPECT_EQ(defaults.boolValue("one"), std::nullopt);
    EXPECT_EQ(defaults.boolValue("nothing"), std::nullopt);
    EXPECT_EQ(defaults.boolValue("list"), std::nullopt);
    EXPECT_EQ(defaults.boolValue("missing"), std::nullopt);
    EXPECT_EQ(defaults.boolValue("on"), true);
    EXPECT_EQ(defaults.boolValue("off"), false);
    // The last text holds "on":true but lacks its closing brace, so a value from a half-read
    // object must not be used. "[true]" is valid JSON without being an object, so it has no keys
    // to look up.
    for (const char* broken : {"", "not json", "[true]", R"({"on":true)"}) {
        write(broken);
        EXPECT_EQ(defaults.boolValue("on"), std::nullopt) << broken;
    }
}

TEST_F(PreferenceStoreTest, OnlyATextReadsAsAText) {
    write(R"({"appearance":"dark","empty":"","on":true,"one":1,"list":["dark"],"nothing":null})");
    // An empty text is a stored value and differs from no value; callers can tell "" from a key
    // that is missing or of another type.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"appearance", "dark"},    {"empty", ""},          {"on", std::nullopt},
        {"one", std::nullopt},     {"list", std::nullopt}, {"nothing", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const auto& [key, text] : cases) {
        EXPECT_EQ(defaults.stringValue(key), text) << key;
    }
    write("not json");
    EXPECT_EQ(defaults.stringValue("appearance"), std::nullopt);
}

TEST_F(PreferenceStoreTest, AWriteKeepsEveryOtherKeyAndReplacesTheFileWhole) {
    // The nested object and the order of keys matter as much as the values: "flag" changes in its
    // place and the new key goes last. Sorting the keys would put "flag" first and fail the
    // comparison.
    write(R"({"view.sort":"date","view.zoom":{"level":3},"flag":false})");
    defaults.set("flag", true);
    defaults.set("thisMac.showsNotch", false);
    EXPECT_EQ(read(), R"({"view.sort":"date","view.zoom":{"level":3},"flag":true,"thisMac.showsNotch":false})"
                      "\n");
    // The file ends up readable and writable by its owner alone.
    EXPECT_EQ(modeOf(defaults.file()), 0600u);
    // Nothing but the suite's file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(suiteFolder), fs::directory_iterator()), 1);

    // An unparsable file cannot be kept: the write starts it afresh.
    write("{broken");
    defaults.set("flag", false);
    EXPECT_EQ(read(), "{\"flag\":false}\n");

    // Texts are kept the same way, quotes and all.
    defaults.setString("frame", "10 20 \"wide\"");
    // The key held a boolean until now. Setting a text replaces value and type together, so the
    // boolean lookup below finds nothing under it.
    defaults.setString("flag", "no");
    EXPECT_EQ(read(), R"({"flag":"no","frame":"10 20 \"wide\""})"
                      "\n");
    EXPECT_EQ(defaults.stringValue("frame"), "10 20 \"wide\"");
    EXPECT_EQ(defaults.boolValue("flag"), std::nullopt);
}

TEST_F(PreferenceStoreTest, AFirstWriteMakesItsFoldersPrivate) {
    // Neither folder exists yet, so this one write makes both, and both must come out as 0700.
    defaults.set("on", true);
    EXPECT_EQ(modeOf(suiteFolder), 0700u);
    EXPECT_EQ(modeOf(suiteFolder.parent_path()), 0700u);
    // Another handle on the same suite, like another process, reads it at once.
    PreferenceStore other("standard", suiteFolder);
    EXPECT_EQ(other.boolValue("on"), true);
    // The change goes the other way this time: the first handle has to see what the second wrote,
    // so it cannot answer from a value it remembers.
    other.set("on", false);
    EXPECT_EQ(defaults.boolValue("on"), false);
}

TEST_F(PreferenceStoreTest, AFileThatCannotBeReadOrAFolderThatCannotBeMadeFailsTheWrite) {
    // A folder where the suite's file should be is never read.
    fs::create_directories(defaults.file());
    EXPECT_EQ(defaults.boolValue("on"), std::nullopt);
    // A lookup hides the problem as a missing value, but a write must report it: carrying on as if
    // the file were empty would lose whatever is there.
    try {
        defaults.set("on", true);
        ADD_FAILURE() << "a file that cannot be read is never replaced";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.operation(), "open");
        EXPECT_EQ(failure.code(), EISDIR);
    }
    EXPECT_TRUE(fs::is_directory(defaults.file()));

    // A file where the folder should be.
    const fs::path blocked = fs::path(folder.path()) / "blocked";
    korvane::testing::writeText(blocked.string(), "a file");
    PreferenceStore nowhere("standard", blocked / "Korvane");
    try {
        nowhere.set("on", true);
        ADD_FAILURE() << "no folder, no write";
    } catch (const FileFailure& failure) {
        // The message names the step, the path, the system's text and its number. The path is the
        // file in the way, not the folder below it that was asked for; 20 is ENOTDIR on Linux.
        EXPECT_STREQ(failure.what(), ("mkdir " + blocked.string() + ": Not a directory (errno 20)").c_str());
    }
}

// Read at start-up on the main thread: a FIFO there kept the program waiting for ever (deaf to
// SIGTERM), a link to /dev/zero was read until the kernel ended the program.
TEST_F(PreferenceStoreTest, WhatIsNotASmallRegularFileHoldsNothingAndIsNeverReplaced) {
    for (korvane::testing::HostileFile kind : korvane::testing::everyHostileFile) {
        // Each kind starts from an empty folder, so that nothing placed for the previous kind is
        // in the way.
        fs::remove_all(suiteFolder);
        fs::create_directories(suiteFolder);
        ASSERT_TRUE(korvane::testing::placeHostileFile(defaults.file().string(), kind));
        // Taken just before the two lookups and the write, so the difference is the growth they
        // cause. The limit of 64 * 1024 kilobytes is 64 MiB.
        const long before = korvane::testing::peakMemoryKilobytes();
        EXPECT_EQ(defaults.boolValue("on"), std::nullopt) << korvane::testing::describe(kind);
        EXPECT_EQ(defaults.stringValue("appearance"), std::nullopt) << korvane::testing::describe(kind);
        EXPECT_THROW(defaults.set("on", true), FileFailure) << korvane::testing::describe(kind);
        EXPECT_LT(korvane::testing::peakMemoryKilobytes() - before, 64 * 1024)
            << korvane::testing::describe(kind);
        struct stat status {};
        // lstat looks at a link itself, not at its target, so a link swapped for a regular file
        // would show up here.
        ASSERT_EQ(::lstat(defaults.file().c_str(), &status), 0);
        // Had the write gone through, a regular file of a few bytes, such as {"on":true}, would be
        // here. A regular file is accepted only when it is large, since one of that sort can have
        // been placed by the test.
        EXPECT_FALSE(S_ISREG(status.st_mode) && status.st_size < 1024) << korvane::testing::describe(kind);
    }
}

TEST(PreferenceStore, ASuiteIsAPlainFileName) {
    // These would leave the folder or give no usable name: "../escape" under /tmp would lead to
    // /escape.json. The constructor refuses them, before there is a store to use.
    for (const char* bad : {"", ".", "..", "a/b", "../escape"}) {
        EXPECT_THROW(PreferenceStore(bad, "/tmp"), Error) << bad;
    }
    // Dots within a name are fine, and ".json" is added to the end. Replacing the extension
    // instead would turn com.korvane.viewer into com.korvane.json.
    EXPECT_EQ(PreferenceStore("com.korvane.viewer", "/tmp/x").file(),
              fs::path("/tmp/x/com.korvane.viewer.json"));
}

TEST(ConfigurationFolder, FollowsTheBaseDirectoryRules) {
    korvane::testing::EnvironmentVariables environment{{"XDG_CONFIG_HOME", "/srv/config"},
                                                       {"HOME", "/home/ana"}};
    EXPECT_EQ(configurationFolder(), fs::path("/srv/config"));
    EXPECT_EQ(PreferenceStore::defaultFolder(), fs::path("/srv/config/Korvane"));
    // A relative path counts as if the variable were not set, so the folder comes from HOME.
    environment.set("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(configurationFolder(), fs::path("/home/ana/.config"));
    environment.set("XDG_CONFIG_HOME", "");
    EXPECT_EQ(configurationFolder(), fs::path("/home/ana/.config"));
    // XDG_CONFIG_HOME is still empty from the step above, so with HOME empty as well only the
    // account's entry in the user database is left to name a home folder.
    environment.set("HOME", "");
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_TRUE(account);
    EXPECT_EQ(configurationFolder(), fs::path(account->pw_dir) / ".config");
}

} // namespace
