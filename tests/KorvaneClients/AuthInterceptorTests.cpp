#include "Concurrency/CancellationError.h"
#include "Concurrency/ThreadPool.h"
#include "GraphQLTestSupport.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/graphql/AuthInterceptor.h"
#include "KorvaneClients/graphql/GraphQLResponseError.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/queries/DesktopFirstRunQuery.h"

#include <thread>

using namespace korvane;
using namespace korvane::graphqltest;
using korvane::KorvaneAPI::DesktopFirstRunQuery;
using korvane::testing::ScriptedResponse;

namespace {

struct AuthInterceptorTest : GraphQLServiceTest {
    std::unique_ptr<NetworkService> made;
    NetworkService* service = nullptr;

    // The service takes its endpoint from the configuration the fixture installs.
    void SetUp() override {
        GraphQLServiceTest::SetUp();
        made = std::make_unique<NetworkService>(NetworkService::CacheLocation::memory());
        service = made.get();
    }

    void refuseOnce(const char* trace = "trace-1") {
        server.enqueue(path,
                       ScriptedResponse{.status = 401, .headers = {{"X-Trace-ID", trace}}, .body = "{}"});
    }
    std::exception_ptr fetchFailure() {
        return failure(service->fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true));
    }
};

} // namespace

TEST_F(AuthInterceptorTest, A401IsRefreshedOnceAndSentAgainWithTheFirstTraceIdentifier) {
    refuseOnce();
    server.route(path, ScriptedResponse::json(200, answer(firstRunData)));
    EXPECT_EQ(run(service->fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true)).me().id(),
              7);

    auto requests = server.requests(path);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer old-token");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer new-token");
    EXPECT_TRUE(requests[0].header("X-Trace-ID"));
    EXPECT_EQ(requests[1].header("X-Trace-ID"), requests[0].header("X-Trace-ID"));
    EXPECT_EQ(requests[1].body, requests[0].body);
    EXPECT_EQ(recovery->refreshes, 1);
    EXPECT_EQ(recovery->ends, 0);
}

TEST_F(AuthInterceptorTest, ASecond401TravelsOnWithoutAnotherRefresh) {
    refuseOnce("trace-1");
    refuseOnce("trace-2");
    auto error = as<GraphQLResponseError>(fetchFailure());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->response(), (HTTPResponseFacts{401, "trace-2", path, "{}"}));
    EXPECT_EQ(server.requests(path).size(), 2u);
    EXPECT_EQ(recovery->refreshes, 1);
    EXPECT_EQ(recovery->ends, 0);
}

TEST_F(AuthInterceptorTest, ALostSessionEndsOnTheGuiThreadBeforeTheRequestFails) {
    struct Case {
        const char* name;
        std::function<std::string()> refresh;
        AuthError::Case expected;
        std::string message;
    } cases[] = {
        {"refused", []() -> std::string { throw AuthError::refreshFailed(false, "HTTP 401"); },
         AuthError::Case::unauthorized, AuthError::unauthorized().what()},
        {"unauthorized", []() -> std::string { throw AuthError::unauthorized(); },
         AuthError::Case::unauthorized, AuthError::unauthorized().what()},
        {"suspended", []() -> std::string { throw AuthError::accountSuspended("Suspended for spam."); },
         AuthError::Case::accountSuspended, "Suspended for spam."},
    };
    const auto mainThread = std::this_thread::get_id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recovery->ends = 0;
        recovery->onRefresh = c.refresh;
        int endsSeenByCallback = -1;
        bool callbackOnMain = false;
        service->setOnUnauthorized([&] {
            endsSeenByCallback = recovery->ends;
            callbackOnMain = std::this_thread::get_id() == mainThread;
        });
        refuseOnce();
        // Sent from the thread pool, so that the hop to the GUI thread and back is real.
        auto task = spawn(ThreadPool::shared(), [&]() -> Async<bool> {
            bool backOnPool = false;
            try {
                co_await service->fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true);
            } catch (const AuthError& e) {
                backOnPool = !loop.isCurrent();
                EXPECT_EQ(e.kind(), c.expected);
                EXPECT_EQ(std::string(e.what()), c.message);
            }
            co_return backOnPool;
        });
        EXPECT_TRUE(loop.run(task));
        EXPECT_EQ(recovery->ends, 1);
        EXPECT_EQ(endsSeenByCallback, 1); // ended() was awaited first
        EXPECT_TRUE(callbackOnMain);
    }
    EXPECT_EQ(server.requests(path).size(), 3u); // never sent again after a failed refresh
}

TEST_F(AuthInterceptorTest, ATransientRefreshFailureLeavesTheSessionAlone) {
    bool called = false;
    service->setOnUnauthorized([&] { called = true; });
    recovery->onRefresh = []() -> std::string { throw AuthError::refreshFailed(true, "HTTP 503"); };
    refuseOnce();
    auto error = as<AuthError>(fetchFailure());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), AuthError::Case::refreshFailed);
    EXPECT_TRUE(error->isTransient());
    EXPECT_EQ(recovery->ends, 0);
    EXPECT_FALSE(called);

    // Without a callback, a refused refresh still ends the session.
    service->setOnUnauthorized(nullptr);
    recovery->onRefresh = []() -> std::string { throw AuthError::unauthorized(); };
    refuseOnce();
    EXPECT_EQ(as<AuthError>(fetchFailure())->kind(), AuthError::Case::unauthorized);
    EXPECT_EQ(recovery->ends, 1);
}

TEST_F(AuthInterceptorTest, WithoutARecoveryA401FailsWithItsError) {
    KorvaneClientConfiguration c = KorvaneClient::configuration();
    c.recovery = std::make_shared<NoRecovery>();
    KorvaneClient::configure(c);
    refuseOnce();
    EXPECT_TRUE(as<NoRecovery::NotConfigured>(fetchFailure()));
    EXPECT_EQ(server.requests(path).size(), 1u);

    // And without a token, nothing is claimed: nothing is sent either.
    session->setAccessToken(std::nullopt);
    server.route(path, ScriptedResponse::json(200, answer(firstRunData)));
    EXPECT_TRUE(as<CancellationError>(fetchFailure()));
    EXPECT_EQ(server.requests(path).size(), 1u);
}

// Signed out (here, or by the command-line tool sharing the session), an operation of the account
// stays home: it fails quietly, as a cancellation, without a refresh or another end of the session.
TEST_F(AuthInterceptorTest, WithoutATokenNothingIsSentAndTheSessionIsLeftAsItIs) {
    bool called = false;
    service->setOnUnauthorized([&] { called = true; });
    session->setAccessToken(std::nullopt);
    server.route(path, ScriptedResponse::json(200, answer(firstRunData)));
    for (const auto policy : {GraphQLCachePolicy::networkOnly, GraphQLCachePolicy::networkFirst}) {
        EXPECT_TRUE(as<CancellationError>(failure(service->fetch(DesktopFirstRunQuery(), policy, true))));
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(recovery->refreshes, 0);
    EXPECT_EQ(recovery->ends, 0);
    EXPECT_FALSE(called);

    // Signed in again, the same operation goes with its token.
    session->setAccessToken("back-token");
    EXPECT_EQ(run(service->fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true)).me().id(),
              7);
    ASSERT_EQ(server.requests(path).size(), 1u);
    EXPECT_EQ(server.requests(path)[0].header("Authorization"), "Bearer back-token");
}

TEST_F(AuthInterceptorTest, TheTokenGoesOnlyToTheServiceHosts) {
    korvane::testing::HTTPTestServer web;
    web.route(path, ScriptedResponse::json(200, answer(firstRunData)));
    auto send = [&](KorvaneEndpoints endpoints, std::optional<std::string> trace = std::nullopt) {
        AuthInterceptor stage(std::make_shared<AuthCallbackHolder>(), [&, endpoints] {
            KorvaneClientConfiguration c = KorvaneClient::configuration();
            c.endpoints = endpoints;
            return c;
        });
        HTTPRequest request;
        request.method = "POST";
        request.url = web.url(path);
        if (trace) {
            request.headers.set("X-Trace-ID", *trace);
        }
        return failure([&]() -> Async<void> {
            HTTPResponse response =
                co_await stage.intercept(request, GraphQLHTTPChain({}, std::make_shared<HTTPClient>()));
            co_await response.readAll();
        }());
    };
    // The web host passes as the assistant host when the two are the same...
    EXPECT_FALSE(send(KorvaneEndpoints(server.baseURL(), web.baseURL()), "caller-trace"));
    ASSERT_EQ(web.requestCount(), 1u);
    EXPECT_EQ(web.requests()[0].header("Authorization"), "Bearer old-token");
    EXPECT_EQ(web.requests()[0].header("X-Trace-ID"), "caller-trace");
    // ...and is refused before anything is sent when the assistant has a host of its own.
    auto refused = send(KorvaneEndpoints(server.baseURL(), web.baseURL(), server.baseURL() + "/assistant"));
    EXPECT_TRUE(as<CancellationError>(refused));
    EXPECT_EQ(web.requestCount(), 1u);
}
