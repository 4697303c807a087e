/*
 * Checks how the runtime configuration is put together from a YAML file, a chosen environment
 * inside it, variables and a built-in set of endpoints. Most tests write a file into a temporary
 * directory, load it with a literal map of variables and compare the result. The last test covers
 * the static helpers for host strings and SFTP addresses, which need no file.
 */
#include "KorvaneHome/config/ConfigError.h"
#include "KorvaneHome/config/RuntimeConfiguration.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::TemporaryDirectory;
using Variables = std::map<std::string, std::string>;
const auto& production = RuntimeConfiguration::Defaults::production();

// Each test gets a fixture of its own, and so an empty directory where config.yml does not exist
// until write is called.
class RuntimeConfigurationTest : public ::testing::Test {
protected:
    // Must stay declared before path, whose initializer reads it.
    TemporaryDirectory home;
    std::string path = home / "config.yml";

    void write(std::string_view text) { testing::writeText(path, text); }
    // Without a name the file's "current" key picks the environment, and with no file the name is
    // "default".
    RuntimeConfiguration load(const Variables& variables = {},
                              std::optional<std::string_view> name = std::nullopt) {
        return RuntimeConfiguration::load(path, name, production, variables);
    }
};

TEST_F(RuntimeConfigurationTest, NoFileAndNoVariablesGiveTheBuiltInEndpoints) {
    RuntimeConfiguration runtime = load();
    RuntimeConfiguration expected;
    expected.environmentName = "default";
    expected.apiHost = production.apiHost;
    expected.webHost = production.webHost;
    expected.sftpEndpoint = production.sftpEndpoint;
    // The endpoint is held twice, here and in sftpEndpoint, and both must agree.
    expected.sftp.endpoint = production.sftpEndpoint;
    EXPECT_EQ(runtime, expected);

    RuntimeConfiguration development =
        RuntimeConfiguration::load(path, std::nullopt, RuntimeConfiguration::Defaults::development(), {});
    EXPECT_EQ(development.apiHost, "http://127.0.0.1:23164");
    EXPECT_EQ(development.webHost, "http://127.0.0.1:3407");
    EXPECT_EQ(development.sftpEndpoint, "sftp://127.0.0.1:23168");
    // Each built-in endpoint is scheme, host and port only.
    for (const auto* defaults : {&production, &RuntimeConfiguration::Defaults::development()}) {
        // Normalizing must change nothing, so the built-in endpoints are already in the form that
        // loaded ones are brought to.
        EXPECT_EQ(RuntimeConfiguration::normalizeSftpEndpoint(defaults->sftpEndpoint, path),
                  defaults->sftpEndpoint);
        EXPECT_EQ(RuntimeConfiguration::trimTrailingSlashes(defaults->apiHost), defaults->apiHost);
    }
}

TEST_F(RuntimeConfigurationTest, VariablesWinOverTheChosenEnvironmentWhichWinsOverTheBuiltInSet) {
    // Staging sets no apiHost, so the built-in one shows through. Its sftp block gives only a
    // password; endpoint and username come from the top level, which shows that the block is
    // merged field by field.
    write("sftp:\n"
          "  endpoint: sftp://Top.Example:2022/\n"
          "  username: top\n"
          "metadata:\n"
          "  concurrency: 3\n"
          "current: staging\n"
          "environments:\n"
          "  staging:\n"
          "    webHost: https://web.staging.example/\n"
          "    sftp:\n"
          "      password: pw\n"
          "    logging:\n"
          "      level: debug\n"
          "  other:\n"
          "    apiHost: https://api.other.example\n");
    RuntimeConfiguration staging = load();
    EXPECT_EQ(staging.environmentName, "staging");
    EXPECT_EQ(staging.apiHost, production.apiHost);
    EXPECT_EQ(staging.webHost, "https://web.staging.example");
    EXPECT_EQ(staging.sftpEndpoint, "sftp://top.example:2022");
    EXPECT_EQ(staging.sftp, (SftpSettings{"sftp://top.example:2022", "top", "pw", std::nullopt}));
    EXPECT_EQ(staging.metadata.concurrency, 3);
    ASSERT_TRUE(staging.logging);
    EXPECT_EQ(staging.logging->level, LogLevel::debug);

    // The name passed in beats "current: staging". An empty KORVANE_WEB_HOST counts as set and
    // yields an empty host instead of the built-in one. The endpoint is lowercased and gets port
    // 22, as it names none.
    RuntimeConfiguration overridden = load({{"KORVANE_API_HOST", "http://127.0.0.1:9000//"},
                                            {"KORVANE_WEB_HOST", ""},
                                            {"KORVANE_SFTP_ENDPOINT", "sftp://SFTP.Local.Example"},
                                            {"KORVANE_LOG_LEVEL", "trace"}},
                                           "other");
    EXPECT_EQ(overridden.environmentName, "other");
    EXPECT_EQ(overridden.apiHost, "http://127.0.0.1:9000");
    EXPECT_EQ(overridden.webHost, "");
    EXPECT_EQ(overridden.sftpEndpoint, "sftp://sftp.local.example:22");
    // The password belonged to staging only, so it must not appear under another environment.
    EXPECT_EQ(overridden.sftp,
              (SftpSettings{"sftp://sftp.local.example:22", "top", std::nullopt, std::nullopt}));
    // KORVANE_LOG_LEVEL leaves this field alone; it holds only what the file says for the chosen
    // environment.
    EXPECT_EQ(overridden.logging, std::nullopt);

    EXPECT_EQ(load({{"KORVANE_API_HOST", "https://env.example"}}, "other").apiHost, "https://env.example");
}

TEST_F(RuntimeConfigurationTest, FailuresOfTheFileAndOfTheEndpointVariable) {
    // Names an environment that the file does not define.
    write("current: gone\n");
    EXPECT_THROW(load(), ConfigError);
    // A number where a string is required.
    write("apiHost: 12\n");
    EXPECT_THROW(load(), ConfigError);
    // An empty file loads without error, so a ConfigError below can only come from the variable.
    write("");

    // Each value has something besides host and port, such as a user, path, query or fragment, or
    // has the wrong scheme, no scheme or no host.
    for (const char* endpoint : {"sftp://me@h.example", "sftp://h.example/upload", "sftp://h.example?x",
                                 "sftp://h.example#f", "https://h.example", "h.example:22", "", "sftp://"}) {
        try {
            load({{"KORVANE_SFTP_ENDPOINT", endpoint}});
            // Reached only when load accepted the endpoint.
            ADD_FAILURE() << endpoint;
        } catch (const ConfigError& error) {
            EXPECT_EQ(error.message(),
                      "KORVANE_SFTP_ENDPOINT must contain only an SFTP host and optional port")
                << endpoint;
            // The error carries the configuration file's path even though the value came from a
            // variable.
            EXPECT_EQ(error.path(), path);
        }
    }
    // A lone closing slash is tolerated and dropped, unlike the "/upload" path above.
    EXPECT_EQ(load({{"KORVANE_SFTP_ENDPOINT", "sftp://h.example:2222/"}}).sftpEndpoint,
              "sftp://h.example:2222");
    EXPECT_EQ(load({{"KORVANE_SFTP_ENDPOINT", "sftp://[::1]:2200"}}).sftpEndpoint, "sftp://[::1]:2200");
}

TEST(RuntimeConfiguration, TrailingSlashesAndHostAndPort) {
    EXPECT_EQ(RuntimeConfiguration::trimTrailingSlashes("https://a.example//"), "https://a.example");
    // Every closing slash goes, even if nothing is left; slashes inside the text stay.
    EXPECT_EQ(RuntimeConfiguration::trimTrailingSlashes("///"), "");
    EXPECT_EQ(RuntimeConfiguration::trimTrailingSlashes("https://a.example/v1/"), "https://a.example/v1");

    using HostPort = std::optional<std::pair<std::string, std::int64_t>>;
    // The brackets of an IPv6 address are removed here, whereas the normalized endpoint keeps
    // them.
    EXPECT_EQ(RuntimeConfiguration::sftpHostAndPort("sftp://[fe80::1]:2200"), (HostPort{{"fe80::1", 2200}}));
    EXPECT_EQ(RuntimeConfiguration::sftpHostAndPort("sftp://Upload.Example"),
              (HostPort{{"upload.example", 22}}));
    // The scheme need not be sftp, but there must be one: "h.example:22" gives nullopt.
    EXPECT_EQ(RuntimeConfiguration::sftpHostAndPort("ssh://h.example:2022"), (HostPort{{"h.example", 2022}}));
    EXPECT_EQ(RuntimeConfiguration::sftpHostAndPort("not a url"), std::nullopt);
    EXPECT_EQ(RuntimeConfiguration::sftpHostAndPort("h.example:22"), std::nullopt);
}

} // namespace
} // namespace korvane
