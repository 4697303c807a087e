/*
 * Checks how makeAppLogger settles the level, folder and file count from its argument, the
 * environment variables and the configuration file in the home folder. Each test writes a
 * configuration, builds a logger and reads the outcome back from its level, base fields and
 * rolling file destination. SetUp gives every test a fresh home first, because those inputs belong
 * to the whole process.
 */
#include "KorvaneHome/RollingFileDestination.h"
#include "KorvaneMacApp/MacLogging.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

class MacLoggingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "korvane-home-XXXXXX").string();
        // A fatal failure here leaves SetUp before HOME is changed, and GoogleTest then skips the
        // test body.
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        home = pattern;
        ::setenv("HOME", home.c_str(), 1);
        // Values left by the shell or an earlier test would otherwise outrank the configuration
        // under test.
        for (const char* name : {"KORVANE_LOG_LEVEL", "KORVANE_DEBUG", "KORVANE_LOG_DIR", "KORVANE_LOG_FILE",
                                 "KORVANE_LOG_MAX_SIZE", "KORVANE_LOG_MAX_FILES", "KORVANE_LOG_STDERR"})
            ::unsetenv(name);
        fs::create_directories(home + "/.korvane");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    void writeConfig(const std::string& text) { std::ofstream(home + "/.korvane/config.yml") << text; }
    // Gives null when the logger writes to another kind of destination, so tests assert the result
    // before using it.
    static std::shared_ptr<RollingFileDestination> files(const KorvaneLogger& logger) {
        return std::dynamic_pointer_cast<RollingFileDestination>(logger.destination());
    }

    std::string home;
};

TEST_F(MacLoggingTest, ChosenLevelWinsOverVariablesWhichWinOverTheConfiguration) {
    // The level sits under the staging environment, the folder and file count at the top; the
    // logger has to combine both.
    writeConfig("current: staging\n"
                "logging:\n  directory: ~/mylogs\n  maxFiles: 2\n"
                "environments:\n  staging:\n    logging:\n      level: error\n");

    auto fromFile = makeAppLogger(std::nullopt, "1.4.0");
    EXPECT_EQ(fromFile->level(), LogLevel::error);
    EXPECT_EQ(*fromFile->base().string("env"), "staging");
    EXPECT_EQ(*fromFile->base().string("app"), "desktop");
    EXPECT_EQ(*fromFile->base().string("appVersion"), "1.4.0");
    ASSERT_TRUE(files(*fromFile));
    EXPECT_EQ(files(*fromFile)->directory(), home + "/mylogs");
    EXPECT_EQ(files(*fromFile)->maxFiles(), 2);

    ::setenv("KORVANE_LOG_LEVEL", "trace", 1);
    ::setenv("KORVANE_LOG_MAX_FILES", "7", 1);
    // The file is unchanged, so trace over error and 7 over 2 can come only from the variables.
    auto fromVariables = makeAppLogger(std::nullopt, "1.4.0");
    EXPECT_EQ(fromVariables->level(), LogLevel::trace);
    EXPECT_EQ(files(*fromVariables)->maxFiles(), 7);
    // KORVANE_LOG_LEVEL still says trace here, so warn shows that the argument outranks it.
    EXPECT_EQ(makeAppLogger(LogLevel::warn, "1.4.0")->level(), LogLevel::warn);
}

TEST_F(MacLoggingTest, ABrokenConfigurationOnlyTakesAwayItsOwnPart) {
    // An environment that is not defined, YAML that does not parse, and a level that does not
    // exist.
    for (const char* broken : {"current: nowhere\n", "logging: [\n", "logging:\n  level: loud\n"}) {
        writeConfig(broken);
        ::setenv("KORVANE_LOG_MAX_FILES", "5", 1);
        auto logger = makeAppLogger(LogLevel::debug, "1.4.0");
        EXPECT_EQ(logger->level(), LogLevel::debug) << broken;
        EXPECT_FALSE(logger->base().value("env")) << broken;
        ASSERT_TRUE(files(*logger));
        // With nothing usable in the file the folder falls back to the default, while the
        // variable's count of 5 still holds.
        EXPECT_EQ(files(*logger)->directory(), home + "/.korvane/logs");
        EXPECT_EQ(files(*logger)->maxFiles(), 5);
    }
    // With no file, no level variable and no argument, the built-in level is left.
    fs::remove(home + "/.korvane/config.yml");
    EXPECT_EQ(makeAppLogger(std::nullopt, "1.4.0")->level(), LogLevel::info);
}

} // namespace
} // namespace korvane
