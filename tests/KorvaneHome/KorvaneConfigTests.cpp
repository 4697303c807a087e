/*
 * Feeds YAML text through YAMLValue::parse and validateConfig, then checks either the exact error
 * message or the settings that were stored. The helpers turn a rejection into plain text, so the
 * table of bad files can compare whole messages, order and punctuation included. Accepted configs
 * go on to resolve, which picks an environment by requested name, then by current, then "default",
 * and lays it over the top-level settings. One fixed path is handed to all these calls and must
 * come back in the messages and in ConfigError::path().
 */
#include "KorvaneHome/config/KorvaneConfig.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

const std::string configPath = "/home/u/.korvane/config.yml";

// Lets a ConfigError escape, so a test that calls this directly fails on rejected text, while
// failure catches the error and returns its message.
KorvaneConfig load(std::string_view text) {
    return validateConfig(YAMLValue::parse(text), configPath);
}

// Returns "(valid)" when nothing is thrown. No expected message has that text, so a file that is
// wrongly accepted shows up as an ordinary mismatch in its row.
std::string failure(std::string_view text) {
    try {
        load(text);
    } catch (const ConfigError& error) {
        // EXPECT rather than ASSERT, because ASSERT needs a void function; the message is still
        // returned and compared when the path is wrong.
        EXPECT_EQ(error.path(), configPath);
        return error.message();
    }
    return "(valid)";
}

// An issue takes one "✖" line and, unless it concerns the whole document, a second line with its
// key path. Lines are joined by a newline in front of each, so the message has none at its end.
std::string invalid(std::initializer_list<const char*> lines) {
    std::string message = "Config at " + configPath + " is invalid:";
    for (const char* line : lines) {
        message += "\n";
        message += line;
    }
    return message;
}

// Validation goes on past a bad value, so one message carries all the issues. A section of the
// wrong kind, such as "sftp: off", gives a single issue for the section and none for the fields it
// lacks.
TEST(KorvaneConfig, EveryIssueIsListedInDocumentOrderWithItsKeyPath) {
    struct Row {
        const char* file;
        std::string message;
    };
    // Key paths join mapping keys and zero-based list positions with dots. In redact: [token, '',
    // null, 7, '  '] the issues are at 1, 3 and 4, while the null at 2 is passed over. Limits are
    // inclusive, so 65535 and 1073741825 each miss maxFileSize by one. A huge finite number such
    // as 1e300 counts as too large, but an infinity as no integer, so the range has to be compared
    // before any conversion to an integer type.
    const Row rows[] = {
        {"- a\n- b\n", invalid({"✖ must contain a YAML mapping"})},
        {"just text\n", invalid({"✖ must contain a YAML mapping"})},
        {"apiHost: ftp://files.example\n", invalid({"✖ must use HTTP or HTTPS", "  → at apiHost"})},
        {"apiHost: 'https://'\nwebHost: '   '\n",
         invalid(
             {"✖ must be a valid URL", "  → at apiHost", "✖ must be a non-empty string", "  → at webHost"})},
        {"webHost: [https://a.example]\n", invalid({"✖ must be a non-empty string", "  → at webHost"})},
        {"sftp: off\nmetadata: 3\nlogging: [a]\n",
         invalid({"✖ must contain a YAML mapping", "  → at sftp", "✖ must contain a YAML mapping",
                  "  → at metadata", "✖ must contain a YAML mapping", "  → at logging"})},
        {"sftp:\n  endpoint: https://h.example\n  username: ''\n  password: 12\n  hostFingerprint: true\n",
         invalid({"✖ must use SFTP", "  → at sftp.endpoint", "✖ must be a non-empty string",
                  "  → at sftp.username", "✖ must be a non-empty string", "  → at sftp.password",
                  "✖ must be a non-empty string", "  → at sftp.hostFingerprint"})},
        {"sftp:\n  endpoint: sftp://me@h.example:22\n",
         invalid({"✖ must only contain an SFTP host and optional port", "  → at sftp.endpoint"})},
        {"sftp:\n  endpoint: sftp://h.example/upload\n",
         invalid({"✖ must only contain an SFTP host and optional port", "  → at sftp.endpoint"})},
        {"sftp:\n  endpoint: sftp://h.example?x=1\n",
         invalid({"✖ must only contain an SFTP host and optional port", "  → at sftp.endpoint"})},
        {"sftp:\n  endpoint: not a url\n", invalid({"✖ must be a valid URL", "  → at sftp.endpoint"})},
        {"metadata:\n  concurrency: true\n",
         invalid({"✖ must be an integer", "  → at metadata.concurrency"})},
        {"metadata:\n  concurrency: 65\n", invalid({"✖ must be at most 64", "  → at metadata.concurrency"})},
        {"metadata:\n  concurrency: 1e300\n",
         invalid({"✖ must be at most 64", "  → at metadata.concurrency"})},
        {"metadata:\n  concurrency: -.inf\n",
         invalid({"✖ must be an integer", "  → at metadata.concurrency"})},
        {"logging:\n  level: Info\n  file: yes\n  directory: ' '\n  maxFileSize: 1073741825\n  maxFiles: 0\n "
         " redact: token\n  stderr: 1\n",
         invalid({"✖ must be one of trace, debug, info, warn, error, fatal, silent", "  → at logging.level",
                  "✖ must be true or false", "  → at logging.file", "✖ must be a non-empty string",
                  "  → at logging.directory", "✖ must be at most 1073741824", "  → at logging.maxFileSize",
                  "✖ must be at least 1", "  → at logging.maxFiles", "✖ must be a YAML list of field names",
                  "  → at logging.redact", "✖ must be true or false", "  → at logging.stderr"})},
        {"logging:\n  maxFileSize: 65535\n  maxFiles: 5.5\n",
         invalid({"✖ must be at least 65536", "  → at logging.maxFileSize", "✖ must be an integer",
                  "  → at logging.maxFiles"})},
        {"logging:\n  redact: [token, '', null, 7, '  ']\n",
         invalid({"✖ must be a non-empty string", "  → at logging.redact.1", "✖ must be a non-empty string",
                  "  → at logging.redact.3", "✖ must be a non-empty string", "  → at logging.redact.4"})},
        {"current: ' staging'\n", invalid({"✖ must start with a letter or digit and contain only letters, "
                                           "digits, dots, dashes, or underscores",
                                           "  → at current"})},
        {"current: ''\n", invalid({"✖ must start with a letter or digit and contain only letters, digits, "
                                   "dots, dashes, or underscores",
                                   "  → at current"})},
        {"current: 3\n", invalid({"✖ must be a non-empty string", "  → at current"})},
        {"environments: [a]\n", invalid({"✖ must contain a YAML mapping", "  → at environments"})},
        // Top level first, then current, then each environment in file order.
        {"environments:\n"
         "  default: {}\n"
         "  _hidden: {}\n"
         "  empty:\n"
         "  staging:\n"
         "    apiHost: ftp://s.example\n"
         "    logging:\n"
         "      level: loud\n"
         "current: 7 days\n"
         "webHost: gopher://w.example\n",
         invalid({"✖ must use HTTP or HTTPS", "  → at webHost",
                  "✖ must start with a letter or digit and contain only letters, digits, dots, dashes, or "
                  "underscores",
                  "  → at current", "✖ \"default\" is reserved for the top-level settings",
                  "  → at environments.default",
                  "✖ must start with a letter or digit and contain only letters, digits, dots, dashes, or "
                  "underscores",
                  "  → at environments._hidden", "✖ must contain a YAML mapping", "  → at environments.empty",
                  "✖ must use HTTP or HTTPS", "  → at environments.staging.apiHost",
                  "✖ must be one of trace, debug, info, warn, error, fatal, silent",
                  "  → at environments.staging.logging.level"})},
    };
    for (const Row& row : rows) {
        // The YAML text is added to the failure output because rows have no names of their own.
        EXPECT_EQ(failure(row.file), row.message) << row.file;
    }
}

TEST(KorvaneConfig, AcceptedFilesAndTheValuesTheyStore) {
    // An empty document, a lone comment and keys with null values all equal a default config, so a
    // null section counts as absent. An entry under environments is stricter: a null there is an
    // issue, as "empty:" shows in the table of rejected files.
    for (const char* text :
         {"", "# nothing but a note\n", "{}", "environments:\ncurrent:\nsftp:\nmetadata: ~\n"}) {
        EXPECT_EQ(load(text), KorvaneConfig{}) << text;
    }

    // Gathers the lenient rules in one file: the last of two equal keys wins, outer spaces are
    // trimmed, unknown keys are ignored, whole doubles such as 8.0 become integers, null items
    // drop out of redact, and TRUE reads as a boolean. "Default" is allowed as an environment
    // because only the lower-case name is reserved.
    KorvaneConfig config = load("apiHost: '  https://api.example/  '\n"
                                "apiHost: https://later.example\n"
                                "webHost: \" http://web.example:8080 \"\n"
                                "unknownKey: [whatever, {}]\n"
                                "sftp:\n"
                                "  endpoint: sftp://Upload.Example:2222/\n"
                                "  username: ' me '\n"
                                "  password: secret\n"
                                "metadata:\n"
                                "  concurrency: 8.0\n"
                                "logging:\n"
                                "  level: debug\n"
                                "  file: false\n"
                                "  directory: ~/logs\n"
                                "  maxFileSize: 65536\n"
                                "  maxFiles: 5.0\n"
                                "  redact: [token, null, ' cookie ']\n"
                                "  stderr: TRUE\n"
                                "current: Default\n"
                                "environments:\n"
                                "  Default: {}\n"
                                "  dev-2:\n"
                                "    metadata: {}\n");
    EXPECT_EQ(config.base.apiHost, "https://later.example");
    EXPECT_EQ(config.base.webHost, "http://web.example:8080");
    // A lone slash after the port is accepted, unlike a path such as /upload, and the endpoint is
    // stored as written, with its slash and capitals. The absent hostFingerprint stays nullopt.
    EXPECT_EQ(config.base.sftp, (SftpSettings{"sftp://Upload.Example:2222/", "me", "secret", std::nullopt}));
    EXPECT_EQ(config.base.metadata, MetadataSettings{8});
    // The directory keeps its tilde, so expansion is left to whoever uses the path.
    EXPECT_EQ(config.base.logging, (LoggingSettings{LogLevel::debug, false, "~/logs", 65536, 5,
                                                    std::vector<std::string>{"token", "cookie"}, true}));
    EXPECT_EQ(config.current, "Default");
    // Stops the test on a wrong count, since environments[1] below would otherwise read past the
    // end.
    ASSERT_EQ(config.environments.size(), 2u);
    EnvironmentSettings onlyMetadata;
    onlyMetadata.metadata = MetadataSettings{};
    EXPECT_EQ(config.environments[1], (KorvaneConfig::Environment{"dev-2", onlyMetadata}));
    // The implied "default" comes first, then the file's environments in their order. "Default" is
    // a separate entry because names differ by case.
    EXPECT_EQ(config.environmentNames(), (std::vector<std::string>{"default", "Default", "dev-2"}));
    // The result points into config.environments, so it must not be kept after that container
    // changes. A name with no exact match gives nullptr.
    EXPECT_EQ(config.environment("dev-2"), &config.environments[1].settings);
    EXPECT_EQ(config.environment("DEV-2"), nullptr);
}

TEST(KorvaneConfig, ResolvingMergesAnEnvironmentOverTheTopLevelFieldByField) {
    KorvaneConfig config = load("apiHost: https://api.example\n"
                                "sftp:\n"
                                "  endpoint: sftp://up.example\n"
                                "  username: base-user\n"
                                "metadata:\n"
                                "  concurrency: 4\n"
                                "logging:\n"
                                "  level: warn\n"
                                "  maxFiles: 7\n"
                                "  redact: [a, b]\n"
                                "current: staging\n"
                                "environments:\n"
                                "  staging:\n"
                                "    webHost: https://web.staging.example\n"
                                "    sftp:\n"
                                "      password: pw\n"
                                "    logging:\n"
                                "      level: trace\n"
                                "      redact: [b, c]\n"
                                "  bare: {}\n");
    // With no requested name, current selects "staging". Sections merge field by field: the
    // password comes from the environment while endpoint and username come from the top level, and
    // level trace replaces warn while maxFiles stays 7. Redact is the exception, since its lists
    // are joined instead of replaced: [a, b] and [b, c] give a, b, c.
    ResolvedEnvironment staging = config.resolve(std::nullopt, configPath);
    EXPECT_EQ(staging,
              (ResolvedEnvironment{
                  "staging", "https://api.example", "https://web.staging.example",
                  SftpSettings{"sftp://up.example", "base-user", "pw", std::nullopt}, MetadataSettings{4},
                  LoggingSettings{LogLevel::trace, std::nullopt, std::nullopt, std::nullopt, 7,
                                  std::vector<std::string>{"a", "b", "c"}, std::nullopt}}));

    // A requested name wins over current; an empty environment takes the top level under its own name.
    ResolvedEnvironment bare = config.resolve("bare", configPath);
    EXPECT_EQ(bare.name, "bare");
    EXPECT_EQ(bare.apiHost, config.base.apiHost);
    EXPECT_EQ(bare.sftp, config.base.sftp);
    EXPECT_EQ(bare.logging, config.base.logging);

    // "default" needs no entry under environments. Asking for it by name gives the top-level
    // settings unmerged, even though current says "staging".
    ResolvedEnvironment top = config.resolve("default", configPath);
    EXPECT_EQ(top, (ResolvedEnvironment{"default", config.base.apiHost, config.base.webHost, config.base.sftp,
                                        config.base.metadata, config.base.logging}));
}

TEST(KorvaneConfig, RedactListsJoinWithoutRepeatsAndAnEmptyListStaysAList) {
    // An absent redact key is nullopt and a present but empty one is an empty list, and the merge
    // has to keep the two apart.
    struct Row {
        std::optional<std::vector<std::string>> base, environment, expected;
    };
    using List = std::vector<std::string>;
    // The result is nullopt only when both sides are. Otherwise the base names come first and a
    // name is kept at its first place, which also removes repeats inside one list: [a, a] with [a]
    // gives [a].
    const Row rows[] = {
        {List{"a", "b"}, List{"b", "c"}, List{"a", "b", "c"}},
        {List{}, std::nullopt, List{}},
        {std::nullopt, List{}, List{}},
        {std::nullopt, std::nullopt, std::nullopt},
        {List{"a", "a"}, List{"a"}, List{"a"}},
    };
    for (const Row& row : rows) {
        LoggingSettings base;
        base.redact = row.base;
        LoggingSettings environment;
        environment.redact = row.environment;
        // The overriding side is the receiver and the fallback is the argument. Swapped, the first
        // row would come out as b, c, a.
        EXPECT_EQ(environment.merged(base).redact, row.expected);
    }
}

TEST(KorvaneConfig, UnknownEnvironmentNamesTheChoices) {
    // The file loads although current names no environment. That name is looked up only in
    // resolve, so a stale current causes no error until then.
    KorvaneConfig config = load("current: gone\nenvironments:\n  staging: {}\n  prod: {}\n");
    const std::string expected =
        "Unknown environment \"gone\" in " + configPath + "; available environments: default, staging, prod";
    try {
        config.resolve(std::nullopt, configPath);
        // Reached only when resolve does not throw; without it the test would pass in that case.
        FAIL() << "resolved";
    } catch (const ConfigError& error) {
        EXPECT_EQ(error.message(), expected);
        EXPECT_EQ(error.path(), configPath);
    }
    EXPECT_THROW(config.resolve("Staging", configPath), ConfigError);
    // An explicit name is used instead of current, so the stale "gone" does no harm here.
    EXPECT_EQ(config.resolve("prod", configPath).name, "prod");
    EXPECT_EQ(config.resolve("default", configPath).name, "default");
    // With neither a requested name nor current, resolve falls back to "default", and an empty
    // config still yields a result whose only set field is the name.
    ResolvedEnvironment empty;
    empty.name = "default";
    EXPECT_EQ(KorvaneConfig{}.resolve(std::nullopt, configPath), empty);
}

} // namespace
} // namespace korvane
