/*
 * Builds the application's logger from a chosen level, environment variables and a configuration
 * file in a temporary home, then reads back its level, base fields and log file settings. A second
 * concern is Qt's own logging: building a logger also switches the libraries' debug messages on or
 * off for the whole process. The tests therefore build loggers repeatedly and look at the Qt
 * categories after each one.
 */
#include "KorvaneApp/Runtime/DesktopLogging.h"
#include "KorvaneHome/logging/RollingFileDestination.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <QLoggingCategory>
#include <filesystem>
#include <gtest/gtest.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

class DesktopLoggingTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(home + "/.korvane"); }
    void writeConfig(const std::string& text) { testing::writeText(home + "/.korvane/config.yml", text); }
    // Gives null when the logger writes to another kind of destination, so the tests assert the
    // result before reading through it.
    static std::shared_ptr<RollingFileDestination> files(const KorvaneLogger& logger) {
        return std::dynamic_pointer_cast<RollingFileDestination>(logger.destination());
    }

    // The order of these members matters: home is taken from folder, and environment is filled
    // from home.
    testing::TemporaryDirectory folder;
    std::string home = folder.path();
    testing::EnvironmentVariables environment{
        {"HOME", home},
        {"KORVANE_LOG_LEVEL", std::nullopt},
        {"KORVANE_DEBUG", std::nullopt},
        {"KORVANE_LOG_DIR", std::nullopt},
        {"KORVANE_LOG_FILE", std::nullopt},
        {"KORVANE_LOG_MAX_SIZE", std::nullopt},
        {"KORVANE_LOG_MAX_FILES", std::nullopt},
        {"KORVANE_LOG_STDERR", std::nullopt},
    };
};

TEST_F(DesktopLoggingTest, ChosenLevelWinsOverVariablesWhichWinOverTheConfiguration) {
    // The directory and file count come from the general logging section and the level from the
    // staging environment, so the first logger must combine both. The tilde stands for the
    // temporary HOME.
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

    // The variables now replace the file's values, trace over error and 7 over 2, and the level
    // passed as an argument below beats both.
    environment.set("KORVANE_LOG_LEVEL", "trace");
    environment.set("KORVANE_LOG_MAX_FILES", "7");
    auto fromVariables = makeAppLogger(std::nullopt, "1.4.0");
    EXPECT_EQ(fromVariables->level(), LogLevel::trace);
    EXPECT_EQ(files(*fromVariables)->maxFiles(), 7);
    EXPECT_EQ(makeAppLogger(LogLevel::warn, "1.4.0")->level(), LogLevel::warn);
}

TEST_F(DesktopLoggingTest, ABrokenConfigurationOnlyTakesAwayItsOwnPart) {
    // In turn: a current environment that isn't defined, YAML that doesn't parse, and a level name
    // that doesn't exist. Each time the argument and the variable still apply, the directory falls
    // back to its default, and no environment name is attached.
    for (const char* broken : {"current: nowhere\n", "logging: [\n", "logging:\n  level: loud\n"}) {
        writeConfig(broken);
        environment.set("KORVANE_LOG_MAX_FILES", "5");
        auto logger = makeAppLogger(LogLevel::debug, "1.4.0");
        EXPECT_EQ(logger->level(), LogLevel::debug) << broken;
        EXPECT_FALSE(logger->base().value("env")) << broken;
        ASSERT_TRUE(files(*logger));
        EXPECT_EQ(files(*logger)->directory(), home + "/.korvane/logs");
        EXPECT_EQ(files(*logger)->maxFiles(), 5);
    }
    // With neither a file, a variable nor an argument giving a level, it is info.
    fs::remove(home + "/.korvane/config.yml");
    EXPECT_EQ(makeAppLogger(std::nullopt, "1.4.0")->level(), LogLevel::info);
}

// The libraries' own debug messages (a plain qDebug(), Qt Multimedia's decoder probing) reach
// the terminal only while the log level asks for debugging; warnings always do, and categories
// made later follow the level too.
TEST_F(DesktopLoggingTest, TheLibrariesDebugMessagesFollowTheLogLevel) {
    // Qt keeps debug output off in its own categories by default, so this rule is what lets the
    // category be on at the debug level. At info the logger must still it in spite of the rule.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia.probing.debug=true"));
    // A new category is made on each call, so the answer shows how the current filter treats
    // categories created after the logger.
    const auto debugOn = [](const char* name) { return QLoggingCategory(name).isDebugEnabled(); };
    (void)makeAppLogger(LogLevel::info, "1.4.0");
    EXPECT_FALSE(QLoggingCategory::defaultCategory()->isDebugEnabled());
    EXPECT_TRUE(QLoggingCategory::defaultCategory()->isWarningEnabled());
    EXPECT_FALSE(debugOn("qt.multimedia.probing"));
    EXPECT_TRUE(debugOn("korvane.other")) << "only the libraries' are stilled";

    (void)makeAppLogger(LogLevel::debug, "1.4.0");
    EXPECT_TRUE(QLoggingCategory::defaultCategory()->isDebugEnabled());
    EXPECT_TRUE(debugOn("qt.multimedia.probing"));

    environment.set("KORVANE_LOG_LEVEL", "trace");
    (void)makeAppLogger(std::nullopt, "1.4.0");
    EXPECT_TRUE(QLoggingCategory::defaultCategory()->isDebugEnabled());
    (void)makeAppLogger(LogLevel::warn, "1.4.0");
    EXPECT_FALSE(QLoggingCategory::defaultCategory()->isDebugEnabled());
    // Filter rules are global to the process and would otherwise carry over into later tests.
    QLoggingCategory::setFilterRules(QString());
}

} // namespace
} // namespace korvane
