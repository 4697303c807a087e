#include "KorvaneApp/SignIn/SharedCredentialsRecovery.h"
#include "KorvaneApp/SignIn/SharedCredentialsSession.h"
#include "KorvaneApp/SignIn/SignInTesting.h"
#include "KorvaneClients/auth/AuthAPIService.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneHome/files/POSIX.h"
#include "testing/HTTPTestServer.h"

#include <algorithm>
#include <chrono>
#include <mutex>

using namespace korvane;
using namespace korvane::signintest;
using namespace std::chrono_literals;
using korvane::testing::ScriptedResponse;

namespace {

constexpr const char* refreshPath = "/api/v1/auth/refresh";

std::string tokens(const std::string& access, const std::string& refresh) {
    return R"({"code":200,"msg":"ok","data":{"accessToken":")" + access + R"(","refreshToken":")" + refresh +
           R"(","expiresIn":3600}})";
}

ScriptedResponse held(ScriptedResponse response) {
    response.gate = "refresh";
    return response;
}

// The recovery over a session in a temporary home, refreshing against a loopback service. Its
// refresh task runs on the test's loop, so that nothing but the server runs elsewhere.
struct RecoveryTest : ::testing::Test, SharedHome, MainLoop {
    korvane::testing::HTTPTestServer server;
    std::shared_ptr<SharedCredentialsSession> session;
    std::shared_ptr<SharedCredentialsRecovery> recovery;

    void SetUp() override {
        toolSignsIn("token-a", "refresh-a");
        KorvaneClientConfiguration configuration;
        configuration.source = "desktop";
        configuration.version = "1.0.0";
        configuration.endpoints = KorvaneEndpoints(server.baseURL(), "http://127.0.0.1:9");
        KorvaneClient::configure(configuration);
        rebuild(store());
    }
    void TearDown() override { KorvaneClient::configure({}); }

    void rebuild(CredentialsStore credentials) {
        session = SharedCredentialsSession::make(std::move(credentials));
        auto api = std::make_shared<AuthAPIService>(AuthAPIService::Options{.clock = &clock});
        recovery = std::make_shared<SharedCredentialsRecovery>(session, api, *logger, &loop);
    }

    Task<std::string> startRefresh() {
        return spawn(
            loop, [recovery = recovery]() -> Async<std::string> { co_return co_await recovery->refresh(); });
    }
    std::vector<std::string> refreshTokensSent() const {
        std::vector<std::string> out;
        for (const auto& request : server.requests(refreshPath)) {
            auto body = JSONValue::fromJSONString(request.body);
            out.push_back(body && (*body)["refreshToken"] ? *(*body)["refreshToken"]->stringValue() : "?");
        }
        return out;
    }
};

} // namespace

TEST_F(RecoveryTest, CallersAtOnceShareOneRefreshAndTheNewPairIsSaved) {
    server.route(refreshPath, held(ScriptedResponse::json(200, tokens("token-n", "refresh-n"))));
    Task<std::string> first = startRefresh();
    ASSERT_TRUE(loop.runUntil([&] { return !server.requests(refreshPath).empty(); }));
    Task<std::string> second = startRefresh();
    // The second caller reads the file on the worker pool before it joins the running refresh.
    loop.runUntil([] { return false; }, 20ms);
    server.openGate("refresh");

    EXPECT_EQ(loop.run(first), "token-n");
    EXPECT_EQ(loop.run(second), "token-n");
    EXPECT_EQ(refreshTokensSent(), std::vector<std::string>{"refresh-a"});
    EXPECT_EQ(stored(), (StoredCredentials{"token-n", "refresh-n"}));
    EXPECT_EQ(session->current(), stored());
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].event, "auth.refreshed");
    EXPECT_EQ(records()[0].level, "debug");
    EXPECT_EQ(records()[0].component, "auth");
    EXPECT_EQ(records()[0].message, "refreshed the access token");

    // The refresh is over: the next caller starts a new one with the new pair.
    server.route(refreshPath, ScriptedResponse::json(200, tokens("token-m", "refresh-m")));
    EXPECT_EQ(run(recovery->refresh()), "token-m");
    EXPECT_EQ(refreshTokensSent(), (std::vector<std::string>{"refresh-a", "refresh-n"}));
}

TEST_F(RecoveryTest, APairTheToolSavedMeanwhileIsAdoptedWithoutARequest) {
    toolSignsIn("token-b", "refresh-b");
    EXPECT_EQ(run(recovery->refresh()), "token-b");
    EXPECT_EQ(server.requestCount(), 0u);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].event, "auth.adopted");
    EXPECT_EQ(records()[0].level, "info");
    EXPECT_EQ(records()[0].message, "adopted a token pair another Korvane client saved");
}

TEST_F(RecoveryTest, ARefusedRefreshEndsInUnauthorizedAndLeavesTheFileAlone) {
    server.route(refreshPath, ScriptedResponse::json(401, R"({"code":401,"msg":"expired"})"));
    const auto error = failure(recovery->refresh());
    ASSERT_TRUE(as<AuthError>(error)) << messageOf(error);
    EXPECT_EQ(as<AuthError>(error)->kind(), AuthError::Case::unauthorized);
    EXPECT_EQ(stored(), (StoredCredentials{"token-a", "refresh-a"}));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].event, "auth.refresh_rejected");
    EXPECT_EQ(records()[0].level, "warn");
    EXPECT_EQ(records()[0].message, "the refresh token was rejected; the session has ended");
}

// A captive portal's page answered with 200 says nothing about the session, no more than a
// service that is down: the caller gets the failure itself, and the pair stays for later.
TEST_F(RecoveryTest, AFailureThatMayPassReachesTheCallerAndKeepsThePair) {
    struct Case {
        int status;
        const char* body;
        AuthError::Case kind;
    } cases[] = {
        {200, "<html><body>Sign in to the hotel Wi-Fi</body></html>",
         AuthError::Case::refreshAnswerUnreadable},
        {503, "<html>down</html>", AuthError::Case::refreshFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.enqueue(refreshPath, ScriptedResponse::text(c.status, c.body));
        const auto error = failure(recovery->refresh());
        ASSERT_TRUE(as<AuthError>(error)) << messageOf(error);
        EXPECT_EQ(as<AuthError>(error)->kind(), c.kind);
        EXPECT_EQ(stored(), (StoredCredentials{"token-a", "refresh-a"}));
        EXPECT_EQ(session->current(), stored());
    }
    EXPECT_TRUE(records().empty());
}

TEST_F(RecoveryTest, AFailedRefreshGivesThePairTheToolSavedWhileItRan) {
    server.route(refreshPath, held(ScriptedResponse::json(401, R"({"code":401,"msg":"expired"})")));
    Task<std::string> refresh = startRefresh();
    ASSERT_TRUE(loop.runUntil([&] { return !server.requests(refreshPath).empty(); }));
    toolSignsIn("token-b", "refresh-b");
    server.openGate("refresh");
    EXPECT_EQ(loop.run(refresh), "token-b");
    EXPECT_TRUE(records().empty());
}

TEST_F(RecoveryTest, WithoutAnyPairNothingIsAsked) {
    toolSignsOut();
    rebuild(store());
    const auto error = failure(recovery->refresh());
    ASSERT_TRUE(as<AuthError>(error));
    EXPECT_EQ(as<AuthError>(error)->kind(), AuthError::Case::unauthorized);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(records().empty());
}

// The tool signed out less than a watcher period ago: there is nothing to adopt, the refresh
// runs with the pair this program held, and its new pair goes back into the file.
TEST_F(RecoveryTest, APairThatVanishedIsStillRenewedAndWrittenBack) {
    toolSignsOut();
    server.route(refreshPath, ScriptedResponse::json(200, tokens("token-n", "refresh-n")));
    EXPECT_EQ(run(recovery->refresh()), "token-n");
    EXPECT_EQ(refreshTokensSent(), std::vector<std::string>{"refresh-a"});
    EXPECT_EQ(stored(), (StoredCredentials{"token-n", "refresh-n"}));
}

TEST_F(RecoveryTest, ARenewedPairThatCannotBeSavedEndsInUnauthorized) {
    // Someone holds the file's lock for the whole time the save keeps trying.
    rebuild(CredentialsStore(credentialsPath, environmentName, {.clock = &clock}));
    POSIX::makeDirectory(credentialsPath + ".lock", 0700);
    server.route(refreshPath, ScriptedResponse::json(200, tokens("token-n", "refresh-n")));
    Task<std::string> refresh = startRefresh();
    ASSERT_TRUE(loop.runUntil([&] {
        clock.advance(100ms);
        return refresh.isFinished();
    }));
    const auto error = failure(refresh);
    ASSERT_TRUE(as<AuthError>(error)) << messageOf(error);
    EXPECT_EQ(as<AuthError>(error)->kind(), AuthError::Case::unauthorized);
    EXPECT_EQ(stored(), (StoredCredentials{"token-a", "refresh-a"}));
    EXPECT_EQ(events(), std::vector<std::string>{"auth.refresh_rejected"});
}

TEST_F(RecoveryTest, EndedRunsTheCallbackWhenThereIsOne) {
    run(recovery->ended());
    int ends = 0;
    recovery->setEnded([&] { ++ends; });
    run(recovery->ended());
    run(recovery->ended());
    EXPECT_EQ(ends, 2);
}

// A service that keeps one pair at a time: each refresh revokes the pair it renews. Five
// requests leave with the first token; the first is refused at once and renews the pair, the
// other four are refused only after that. They are sent again with the new token: the pair is
// renewed once, not once more for each late refusal (each of which would revoke the pair the
// others were just given).
TEST_F(RecoveryTest, RequestsRefusedAfterTheRefreshTheyMissedAreSentAgainWithoutAnother) {
    constexpr const char* photosPath = "/api/v1/photos";
    std::mutex serviceLock;
    // The stored access token has expired; its refresh token is still good.
    StoredCredentials valid{"expired", "refresh-a"};
    int renewals = 0;
    int refusedWithFirst = 0;
    server.route(refreshPath, [&](const korvane::testing::RecordedRequest& request) {
        auto body = JSONValue::fromJSONString(request.body);
        const std::string sent =
            body && (*body)["refreshToken"] ? *(*body)["refreshToken"]->stringValue() : "";
        std::lock_guard lock(serviceLock);
        if (sent != valid.refreshToken) {
            return ScriptedResponse::json(401, R"({"code":401,"msg":"Session expired."})");
        }
        ++renewals;
        valid = {"token-" + std::to_string(renewals), "refresh-" + std::to_string(renewals)};
        return ScriptedResponse::json(200, tokens(valid.token, valid.refreshToken));
    });
    server.route(photosPath, [&](const korvane::testing::RecordedRequest& request) {
        std::lock_guard lock(serviceLock);
        if (request.header("Authorization") == "Bearer " + valid.token) {
            return ScriptedResponse::json(200, "{}");
        }
        ScriptedResponse refused = ScriptedResponse::json(401, R"({"code":401,"msg":"Unauthorized"})");
        if (request.header("Authorization") == "Bearer token-a" && ++refusedWithFirst > 1) {
            refused.gate = "late";
        }
        return refused;
    });
    KorvaneClientConfiguration configuration = KorvaneClient::configuration();
    configuration.session = session;
    configuration.recovery = recovery;
    KorvaneClient::configure(configuration);

    std::vector<Task<int>> requests;
    for (int i = 0; i < 5; ++i) {
        requests.push_back(spawn(loop, [url = server.url(photosPath)]() -> Async<int> {
            HTTPRequest request;
            request.url = url;
            HTTPData answer = co_await AuthorizedSend().send(std::move(request), [](HTTPRequest sent) {
                return HTTPClient::shared().data(std::move(sent));
            });
            co_return answer.head.status;
        }));
    }
    // All five have left with the first token, and the one refused at once, sent again with the
    // new token, is answered before the others are refused.
    const auto sentWithFirst = [&] {
        std::size_t n = 0;
        for (const auto& request : server.requests(photosPath)) {
            n += request.header("Authorization") == "Bearer token-a";
        }
        return n;
    };
    ASSERT_TRUE(loop.runUntil([&] {
        return sentWithFirst() == 5 &&
               std::any_of(requests.begin(), requests.end(),
                           [](const Task<int>& request) { return request.isFinished(); });
    }));
    server.openGate("late");
    for (Task<int>& request : requests) {
        EXPECT_EQ(loop.run(request), 200);
    }
    EXPECT_EQ(refreshTokensSent(), std::vector<std::string>{"refresh-a"});
    EXPECT_EQ(stored(), (StoredCredentials{"token-1", "refresh-1"}));
}
