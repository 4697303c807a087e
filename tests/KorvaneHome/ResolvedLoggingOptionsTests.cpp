/*
 * Checks how logging options are settled from explicit overrides, environment variables and
 * configuration settings, with built-in defaults below them. The tests hand all three sources to
 * the constructor as plain values, through one helper. A source that is absent or holds an
 * unacceptable value passes the choice on to the next one. The last test calls the integer parser
 * directly, whose rules decide which size and count variables are accepted.
 */
#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "KorvaneHome/logging/ResolvedLoggingOptions.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Environment = ResolvedLoggingOptions::Environment;

// The constructor takes the overrides first; here the environment leads, so a test can leave off
// the sources it does not use.
ResolvedLoggingOptions resolve(const Environment& environment,
                               const std::optional<LoggingSettings>& configuration = {},
                               const LoggingSettings& overrides = {}) {
    return ResolvedLoggingOptions(overrides, environment, configuration);
}

TEST(ResolvedLoggingOptions, NothingGivenMeansTheDefaults) {
    auto options = resolve({});
    // Equality with defaults() alone would still hold if a default changed, so the values are
    // spelled out below as well.
    EXPECT_EQ(options, ResolvedLoggingOptions::defaults());
    EXPECT_EQ(options.level, LogLevel::info);
    EXPECT_TRUE(options.file);
    EXPECT_EQ(options.directory, homeDirectory() + "/.korvane/logs");
    // 10 * 1024 * 1024 bytes.
    EXPECT_EQ(options.maxFileSize, 10485760);
    EXPECT_EQ(options.maxFiles, 3);
    EXPECT_TRUE(options.redact.empty());
    EXPECT_FALSE(options.stderr_);
}

TEST(ResolvedLoggingOptions, ReadsTheLevelFromTheEnvironmentLeniently) {
    LoggingSettings configuration;
    configuration.level = LogLevel::error;
    // The configuration says error, so a case expecting error shows that its variable was passed
    // over. "verbose" is no level name, so KORVANE_DEBUG decides and gives debug, while the valid
    // "silent" beats it. A level may end in a newline; a flag is trimmed of spaces and tabs only,
    // so "yes\n" does not count.
    const std::vector<std::pair<Environment, LogLevel>> cases = {
        {{{"KORVANE_LOG_LEVEL", "  Debug \n"}}, LogLevel::debug},
        {{{"KORVANE_LOG_LEVEL", "verbose"}, {"KORVANE_DEBUG", "yes"}}, LogLevel::debug},
        {{{"KORVANE_LOG_LEVEL", "silent"}, {"KORVANE_DEBUG", "1"}}, LogLevel::silent},
        {{{"KORVANE_LOG_LEVEL", "warning"}}, LogLevel::error},
        {{{"KORVANE_DEBUG", "\tON "}}, LogLevel::debug},
        {{{"KORVANE_DEBUG", "0"}}, LogLevel::error},
        {{{"KORVANE_DEBUG", "no"}}, LogLevel::error},
        {{{"KORVANE_DEBUG", "yes\n"}}, LogLevel::error},
    };
    for (const auto& [environment, expected] : cases) {
        // The message reads the first variable, so a case needs at least one.
        EXPECT_EQ(resolve(environment, configuration).level, expected) << environment.begin()->second;
    }
    // A flag that is off sets no level, so without a configuration the default remains.
    EXPECT_EQ(resolve({{"KORVANE_DEBUG", "no"}}).level, LogLevel::info);
}

TEST(ResolvedLoggingOptions, EachFieldTakesOverridesThenEnvironmentThenConfiguration) {
    LoggingSettings configuration;
    configuration.level = LogLevel::error;
    configuration.file = false;
    configuration.directory = "/var/config-logs";
    configuration.maxFileSize = 65536;
    configuration.maxFiles = 9;
    configuration.redact = std::vector<std::string>{"a"};
    configuration.stderr_ = true;
    LoggingSettings overrides;
    overrides.level = LogLevel::warn;
    // The redact lists are joined rather than replaced: the configuration's "a" comes first, then
    // "b" and "a" from the overrides, and the repeated "a" is kept.
    overrides.redact = std::vector<std::string>{"b", "a"};

    auto fromFile = resolve({}, configuration, overrides);
    EXPECT_EQ(fromFile.level, LogLevel::warn);
    EXPECT_FALSE(fromFile.file);
    EXPECT_EQ(fromFile.directory, "/var/config-logs");
    EXPECT_EQ(fromFile.maxFileSize, 65536);
    EXPECT_EQ(fromFile.maxFiles, 9);
    EXPECT_EQ(fromFile.redact, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_TRUE(fromFile.stderr_);

    // Each variable differs from the configuration's value, so the results show which source won.
    // The level stays warn because the overrides stand above the environment.
    Environment environment = {{"KORVANE_LOG_LEVEL", "trace"},         {"KORVANE_LOG_FILE", "yes"},
                               {"KORVANE_LOG_DIR", " /tmp/env-logs "}, {"KORVANE_LOG_MAX_SIZE", "+2048"},
                               {"KORVANE_LOG_MAX_FILES", "5"},         {"KORVANE_LOG_STDERR", "off"}};
    auto fromEnvironment = resolve(environment, configuration, overrides);
    EXPECT_EQ(fromEnvironment.level, LogLevel::warn);
    EXPECT_TRUE(fromEnvironment.file);
    EXPECT_EQ(fromEnvironment.directory, "/tmp/env-logs");
    EXPECT_EQ(fromEnvironment.maxFileSize, 2048);
    EXPECT_EQ(fromEnvironment.maxFiles, 5);
    EXPECT_FALSE(fromEnvironment.stderr_);
}

TEST(ResolvedLoggingOptions, UnacceptableVariablesCountAsUnset) {
    LoggingSettings configuration;
    // The default is true, so a false result proves that "maybe" fell through to the configuration
    // and not straight to the default.
    configuration.file = false;
    configuration.directory = "~/logs";
    auto options = resolve({{"KORVANE_LOG_FILE", "maybe"},
                            {"KORVANE_LOG_DIR", "   "},
                            {"KORVANE_LOG_MAX_SIZE", "10MB"},
                            {"KORVANE_LOG_MAX_FILES", "0"},
                            {"KORVANE_LOG_STDERR", "1\n"}},
                           configuration);
    EXPECT_FALSE(options.file);
    EXPECT_EQ(options.directory, homeDirectory() + "/logs");
    EXPECT_EQ(options.maxFileSize, 10485760);
    EXPECT_EQ(options.maxFiles, 3);
    EXPECT_FALSE(options.stderr_);

    // A tilde stands for the home directory when alone or before a slash. "~other/logs" and
    // relative paths are kept as written.
    EXPECT_EQ(resolve({{"KORVANE_LOG_DIR", "~"}}).directory, homeDirectory());
    EXPECT_EQ(resolve({{"KORVANE_LOG_DIR", "~other/logs"}}).directory, "~other/logs");
    EXPECT_EQ(resolve({{"KORVANE_LOG_DIR", "relative/logs"}}).directory, "relative/logs");
    EXPECT_EQ(resolve({{"KORVANE_LOG_MAX_SIZE", "1"}}).maxFileSize, 1);
}

TEST(ResolvedLoggingOptions, PositiveIntegersAreWholeDecimalNumbersAboveZero) {
    // Spaces and tabs around the number and a leading plus are accepted, a newline is not.
    // INT64_MAX still parses, and the number one above it gives nullopt instead of wrapping round.
    const std::vector<std::pair<std::optional<std::string_view>, std::optional<std::int64_t>>> cases = {
        {"+2048", 2048},
        {" \t42 ", 42},
        {"9223372036854775807", INT64_MAX},
        {"1", 1},
        {std::nullopt, std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"10MB", std::nullopt},
        {"0x400", std::nullopt},
        {"2048\n", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"1 000", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parsePositiveInteger(text), expected) << text.value_or("(none)");
    }
}

} // namespace
} // namespace korvane
