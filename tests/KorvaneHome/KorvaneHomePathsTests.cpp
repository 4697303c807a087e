/*
 * Checks how the state folder follows from KORVANE_HOME or HOME, which file paths are built from
 * it, and which environment names are valid. The variables are set before each call, because the
 * folders are worked out when asked for.
 */
#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "testing/EnvironmentVariables.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace korvane {
namespace {

using testing::EnvironmentVariables;

TEST(KorvaneHomePaths, HomeComesFromTheVariableUnlessItIsEmpty) {
    {
        EnvironmentVariables home{{"HOME", "/home/tester/"}};
        // The trailing slash of HOME is kept here, yet it is not doubled when ".korvane" is joined
        // on.
        EXPECT_EQ(homeDirectory(), "/home/tester/");
        EXPECT_EQ(KorvaneHomePaths::defaultDirectory(), "/home/tester/.korvane");
        KorvaneHomePaths paths;
        EXPECT_EQ(paths.directory, "/home/tester/.korvane");
        EXPECT_EQ(paths.configPath(), "/home/tester/.korvane/config.yml");
    }
    {
        // The folder of its own a run against the local service gives, whatever the home; only an
        // absolute one, as with the XDG folders.
        EnvironmentVariables home{{"HOME", "/home/tester"}, {"KORVANE_HOME", "/state/home/.korvane"}};
        EXPECT_EQ(KorvaneHomePaths{}.uploadStatePath(), "/state/home/.korvane/upload-state.json");
        EXPECT_EQ(homeDirectory(), "/home/tester");
        // A relative value is passed over and HOME decides again. The changed result also shows
        // that the variable is read at each call and not remembered.
        EnvironmentVariables relative{{"KORVANE_HOME", "state/.korvane"}};
        EXPECT_EQ(KorvaneHomePaths::defaultDirectory(), "/home/tester/.korvane");
    }
    EnvironmentVariables empty{{"HOME", ""}};
    // An empty HOME counts as unset, so the expected folder comes from the password database.
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(homeDirectory(), entry->pw_dir);
}

TEST(KorvaneHomePaths, FileNamesAndTildeExpansion) {
    KorvaneHomePaths paths{"/state/"};
    EXPECT_EQ(paths.configPath(), "/state/config.yml");
    EXPECT_EQ(paths.credentialsPath(), "/state/credentials.json");
    EXPECT_EQ(paths.camerasPath(), "/state/cameras.json");
    EXPECT_EQ(paths.uploadStatePath(), "/state/upload-state.json");
    EXPECT_EQ(paths.uploadLedgerPath(), "/state/upload-ledger.jsonl");
    EXPECT_EQ(paths.logsPath(), "/state/logs");
    EXPECT_EQ(paths, KorvaneHomePaths{"/state/"});
    EXPECT_NE(paths, KorvaneHomePaths{"/other"});

    EnvironmentVariables home{{"HOME", "/home/tester"}};
    EXPECT_EQ(KorvaneHomePaths::expandTilde("~"), "/home/tester");
    EXPECT_EQ(KorvaneHomePaths::expandTilde("~/logs"), "/home/tester/logs");
    // Only a lone "~" or a leading "~/" is expanded; another user's "~other" is not looked up.
    for (const char* unchanged : {"~other/logs", "/var/~/logs", "", "logs~"}) {
        EXPECT_EQ(KorvaneHomePaths::expandTilde(unchanged), unchanged);
    }
}

TEST(KorvaneEnvironmentName, Rule) {
    for (const char* name : {"staging", "dev-2", "a.b_c", "7", "Default"}) {
        EXPECT_TRUE(KorvaneEnvironmentName::isValid(name)) << name;
    }
    // Dots, dashes and underscores are allowed, but not in first place. Letters are ASCII only, so
    // the UTF-8 bytes of "é" are refused.
    for (const char* name : {"", "-dev", ".dev", "_dev", "my env", "caf\xC3\xA9", "dev/x"}) {
        EXPECT_FALSE(KorvaneEnvironmentName::isValid(name)) << name;
    }
    EXPECT_EQ(KorvaneEnvironmentName::defaultName, "default");
}

} // namespace
} // namespace korvane
