/*
 * Drives password, second-factor and browser sign-in through the runtime's auth object against the
 * local service, and checks both the status it ends in and the credentials left on disk. Each test
 * starts the runtime itself; the password cases and the expiry test also stop it and serve again
 * with other settings. In the browser tests the page address captured in opened is posted to
 * directly, and advancing the manual clock lets the runtime's polls notice the outcome.
 */
#include "Concurrency/ManualClock.h"
#include "EndToEndTesting.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "Networking/HTTPClient.h"

using namespace korvane;
using namespace korvane::endtoend;
using Status = SignInService::Status;

namespace {

// The sign-in as a person goes through it, against the local service: the sign-in's waits run on
// a manual clock, so that the browser sign-in's polls come when the test says.
struct SignInRoadTest : RunFixture {
    ManualClock manual{loop.settler()};

    // The manual clock goes in after the base set-up and before a test calls start().
    void SetUp() override {
        RunFixture::SetUp();
        clock = &manual;
    }
    // Reads through a fresh store each time, so the answer is what was saved, not what the running
    // session holds in memory.
    std::optional<StoredCredentials> storedPair() {
        return CredentialsStore(KorvaneHomePaths().credentialsPath(), "default").load();
    }
    // Posts the account's e-mail and password on the approval page, as the person does in the browser.
    int approve(const std::string& page, const std::string& password) {
        HTTPRequest request;
        request.method = "POST";
        request.url = page;
        request.headers.set("Content-Type", "application/x-www-form-urlencoded");
        // The values are not percent-encoded, so neither the e-mail nor the password may contain
        // &, + or %.
        request.body = "email=" + service->email() + "&password=" + password;
        return loop.run(HTTPClient::shared().data(std::move(request)), 10s).head.status;
    }
};

TEST_F(SignInRoadTest, OnlyTheAccountsPasswordAndSecondFactorOpenASession) {
    struct Case {
        const char* name;
        std::optional<std::string> secondFactor;
        bool rightPassword;
        std::vector<std::string> codes; // sent in order while the code is asked
        // The status expected once every code has been sent.
        Status ends;
    };
    const Case cases[] = {
        {"a wrong password", std::nullopt, false, {}, Status::error},
        {"the password", std::nullopt, true, {}, Status::authenticated},
        {"a wrong code, then the right one",
         std::string("246810"),
         true,
         {"111111", "246810"},
         Status::authenticated},
        {"only a wrong code", std::string("246810"), true, {"135791"}, Status::twoFactor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The earlier case's run is stopped before its home is removed; a pair saved there could
        // otherwise sign the next case in, and it must begin unauthenticated.
        stop();
        std::filesystem::remove_all(folder.path() + "/home/.korvane");
        serve({.secondFactorCode = c.secondFactor});
        start();
        ASSERT_EQ(runtime->auth()->status(), Status::unauthenticated);
        loop.run(runtime->auth()->signIn(service->email(), c.rightPassword ? service->password() : "not-it"),
                 20s);
        for (const std::string& code : c.codes) {
            // A wrong code must leave the question open: after 111111 the status is still
            // twoFactor, so 246810 can follow and authenticate.
            ASSERT_EQ(runtime->auth()->status(), Status::twoFactor);
            loop.run(runtime->auth()->verifyCode(code), 20s);
        }
        EXPECT_EQ(runtime->auth()->status(), c.ends) << runtime->auth()->message().value_or("");
        const auto pair = storedPair();
        EXPECT_EQ(pair.has_value(), c.ends == Status::authenticated);
        if (c.ends == Status::authenticated) {
            ASSERT_TRUE(runtime->auth()->user());
            EXPECT_EQ(runtime->auth()->user()->email, service->email());
        } else {
            EXPECT_TRUE(runtime->auth()->message()) << "the person is told why";
        }
        // Checked inside the loop so that the trace names the case a stray request belongs to.
        for (const LocalServiceEntry& entry : service->entries(Kind::unexpected)) {
            ADD_FAILURE() << "unexpected " << entry.method << " " << entry.path << " " << entry.operation;
        }
    }
}

TEST_F(SignInRoadTest, TheBrowserSignInWaitsForTheApprovalWithThePassword) {
    start();
    loop.run(runtime->auth()->startBrowserSignIn(service->webURL()), 20s);
    ASSERT_EQ(runtime->auth()->status(), Status::devicePending);
    ASSERT_EQ(opened.size(), 1u);
    const std::string page = opened.back();
    EXPECT_TRUE(page.starts_with(service->webURL() + "/auth/device/")) << page;

    // Polls before the approval, and a wrong password on the page, leave the sign-in waiting.
    EXPECT_EQ(approve(page, "not-it"), 403);
    // Three steps of 5s move the manual clock 15s on; the predicate is never true, so each 20ms
    // run only gives the loop time to handle what came due.
    for (int poll = 0; poll < 3; ++poll) {
        manual.advance(5s);
        loop.runUntil([&] { return false; }, 20ms);
    }
    EXPECT_EQ(runtime->auth()->status(), Status::devicePending);
    EXPECT_FALSE(storedPair());

    EXPECT_EQ(approve(page, service->password()), 200);
    ASSERT_TRUE(loop.runUntil(
        [&] {
            // The condition itself advances the clock: each check adds a second, so the next poll
            // falls due without the test knowing its interval.
            manual.advance(1s);
            return runtime->auth()->status() == Status::authenticated;
        },
        10s));
    EXPECT_TRUE(storedPair());
}

} // namespace

namespace {

// The request lasts minutes, as the service gives it, and once it is over the poll ends the wait.
TEST_F(SignInRoadTest, TheBrowserSignInRequestLastsMinutesAndEndsWhenItExpires) {
    start();
    // The expiry is a system-clock time, so it is compared with that clock and not the manual one.
    const auto before = std::chrono::system_clock::now();
    loop.run(runtime->auth()->startBrowserSignIn(service->webURL()), 20s);
    ASSERT_EQ(runtime->auth()->status(), Status::devicePending);
    const auto expiresAt = runtime->auth()->deviceExpiresAt();
    ASSERT_TRUE(expiresAt);
    EXPECT_GT(*expiresAt, before + std::chrono::minutes(5));
    EXPECT_LE(*expiresAt, before + std::chrono::minutes(15));
    runtime->auth()->cancelBrowserSignIn();
    stop();

    // With a lifetime of zero the request is already over when issued, so even the right password
    // gets 404.
    serve({.deviceSignInLifetime = std::chrono::seconds(0)});
    start();
    loop.run(runtime->auth()->startBrowserSignIn(service->webURL()), 20s);
    // The list still holds the first run's page, so the expired request's page is the second and
    // last.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(approve(opened.back(), service->password()), 404) << "an expired request is not approved";
    ASSERT_TRUE(loop.runUntil(
        [&] {
            manual.advance(1s);
            // Any status but devicePending ends the wait; the missing pair and the message then
            // tell expiry from success.
            return runtime->auth()->status() != Status::devicePending;
        },
        10s));
    EXPECT_FALSE(storedPair());
    EXPECT_EQ(runtime->auth()->message().value_or(""),
              "The browser sign-in request expired. Please try again.");
}

} // namespace
