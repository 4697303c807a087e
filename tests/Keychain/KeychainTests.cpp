#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "Keychain/Keychain.h"
#include "testing/SessionBus.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Each test has a Secret Service on a bus of its own. GLib keeps one session connection per
// process, so these run one test per process, as ctest runs them.
class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        secrets = korvane::testing::SecretService::start(why);
        if (!secrets) {
            GTEST_SKIP() << "no Secret Service for the test: " << why;
        }
    }

    std::optional<std::string> lookUp(const std::string& service, const std::string& account) {
        return loop.run([&]() -> Async<std::optional<std::string>> {
            co_return co_await Keychain::genericPassword(service, account);
        });
    }

    std::unique_ptr<korvane::testing::SecretService> secrets;
    TestLoop loop;
    ScopedMainExecutor main{loop};
};

TEST_F(KeychainTest, FindsAnItemByBothAttributesByteForByte) {
    const std::string secret = "  pa\xc3\xa4ss \n";
    ASSERT_TRUE(secrets->store("Korvane Safe Storage", "Korvane Key", secret));
    ASSERT_TRUE(secrets->store("Korvane Safe Storage", "Other Key", "other"));

    struct Case {
        std::string service;
        std::string account;
        std::optional<std::string> password;
    };
    const Case cases[] = {
        {"Korvane Safe Storage", "Korvane Key", secret},
        {"Korvane Safe Storage", "Other Key", "other"},
        {"Korvane Safe Storage", "Missing Key", std::nullopt},
        {"Other Safe Storage", "Korvane Key", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookUp(c.service, c.account), c.password) << c.service << " / " << c.account;
    }
    ASSERT_TRUE(secrets->remove("Korvane Safe Storage", "Korvane Key"));
    EXPECT_EQ(lookUp("Korvane Safe Storage", "Korvane Key"), std::nullopt);
}

TEST_F(KeychainTest, AnUnreachableServiceIsAnErrorWithItsCode) {
    korvane::testing::EnvironmentVariables environment{
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};
    try {
        lookUp("Korvane Safe Storage", "Korvane Key");
        ADD_FAILURE() << "no error";
    } catch (const Keychain::KeychainError& error) {
        EXPECT_NE(error.code(), 0);
        EXPECT_FALSE(error.domain().empty());
    }
}

TEST_F(KeychainTest, CancellingAQueryTheServiceDoesNotAnswerEndsItAtOnce) {
    ASSERT_TRUE(secrets->store("Korvane Safe Storage", "Korvane Key", "secret"));
    ASSERT_TRUE(secrets->freeze());
    std::atomic<bool> answered = false;
    auto task = spawn(loop, [&]() -> Async<void> {
        co_await Keychain::genericPassword("Korvane Safe Storage", "Korvane Key");
        answered = true;
    });
    loop.runUntilIdle();
    // Cancelled only once the query waits at the service: cancelled any sooner, it would end
    // before ever asking.
    ASSERT_TRUE(secrets->waitForUnansweredCall());
    // The bus would give up on the silent service only after its 25 s call timeout.
    const auto started = std::chrono::steady_clock::now();
    task.cancel();
    EXPECT_THROW(loop.run(task), CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_FALSE(answered);
    secrets->thaw();
    EXPECT_EQ(lookUp("Korvane Safe Storage", "Korvane Key"), "secret") << "the next query still works";
}

TEST_F(KeychainTest, CancellingAQueryWhileTheBusIsSilentEndsNoOtherQuery) {
    ASSERT_TRUE(secrets->store("Korvane Safe Storage", "Korvane Key", "secret"));
    // The process's first queries meet a bus that stays silent until after the cancel, so the
    // cancel lands while the connection they share is being made (or before it is begun).
    secrets->bus().freeze();
    auto cancelled = spawn(loop, [&]() -> Async<void> {
        co_await Keychain::genericPassword("Korvane Safe Storage", "Korvane Key");
    });
    loop.runUntilIdle();
    auto waiting = spawn(loop, [&]() -> Async<std::optional<std::string>> {
        co_return co_await Keychain::genericPassword("Korvane Safe Storage", "Korvane Key");
    });
    loop.runUntilIdle();
    cancelled.cancel();
    secrets->bus().thaw();
    EXPECT_THROW(loop.run(cancelled), CancellationError);
    EXPECT_EQ(loop.run(waiting), "secret") << "the other query is not cancelled";
    EXPECT_EQ(lookUp("Korvane Safe Storage", "Korvane Key"), "secret") << "the next query still works";
}

} // namespace
