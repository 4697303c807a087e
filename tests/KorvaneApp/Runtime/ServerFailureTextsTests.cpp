/*
 * Runs the real GraphQL, REST and sign-in clients against a loopback server and checks what the
 * user would read for each failure. A test scripts a route first, then makes the call through
 * `failure`, which hands back the raised exception as a pointer, and passes that pointer to the
 * text functions. The same pointer is also asked for its status, its trace identifier and whether
 * it counts as offline, so the wording and the retry verdict are checked together.
 */
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ServiceFailureText.h"
#include "KorvaneClients/auth/AuthAPIService.h"
#include "KorvaneClients/rest/AuthenticatedRESTClient.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/queries/DesktopFirstRunQuery.h"
#include "Networking/URLError.h"
#include "testing/client/SignedInServiceTest.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

using namespace korvane;
using korvane::KorvaneAPI::DesktopFirstRunQuery;
using korvane::testing::ScriptedResponse;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";
const std::string fallback = "The action did not complete";

// The texts the user reads for failures the real clients raise against a loopback server.
struct ServerFailureTextsTest : korvane::testing::SignedInServiceTest {
    // Uses whatever the GraphQL route is scripted to answer at that moment, so the route has to be
    // set first. A new service with a cache in memory and the network-only policy keep an earlier
    // answer from standing in for the new one when a test calls this twice.
    std::exception_ptr graphQLFailure() {
        NetworkService service(NetworkService::CacheLocation::memory());
        return failure(service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true));
    }
};

TEST_F(ServerFailureTextsTest, AGraphQLRefusalShowsTheFirstMessageTheServerListed) {
    // The first entry has an empty message and is passed over, so the second one is what the user
    // reads.
    const std::string body = R"({"errors":[{"message":""},{"message":"Page must be at least 1"}]})";
    server.route(graphQLPath, ScriptedResponse::json(400, body));
    auto refused = graphQLFailure();
    ASSERT_TRUE(refused);
    EXPECT_EQ(sessionErrorText(refused), "Page must be at least 1");
    EXPECT_EQ(describeError(refused, fallback), "Page must be at least 1");
    EXPECT_FALSE(isOfflineError(refused));

    // The same list in a success answer is the GraphQL client's own failure; no status speaks.
    server.route(graphQLPath, ScriptedResponse::json(200, body));
    // With status 200 the exception carries no HTTP status, and the session text finds nothing to
    // say even though the body lists a message.
    auto answered = graphQLFailure();
    ASSERT_TRUE(answered);
    EXPECT_EQ(httpStatusCode(answered), std::nullopt);
    EXPECT_EQ(sessionErrorText(answered), std::nullopt);
}

TEST_F(ServerFailureTextsTest, AGraphQLServerFailureWithABlankTraceHeaderHasNoTraceIdentifier) {
    // Four blanks count as no identifier at all, not as an empty one.
    server.route(graphQLPath,
                 ScriptedResponse{.status = 503, .headers = {{"x-trace-id", "    "}}, .body = "busy"});
    auto busy = graphQLFailure();
    ASSERT_TRUE(busy);
    EXPECT_EQ(errorTraceID(busy), std::nullopt);
    EXPECT_TRUE(isOfflineError(busy));
    EXPECT_EQ(describeError(busy, fallback),
              "Korvane's server is unavailable right now (HTTP 503). Try again in a moment.");

    // Blanks around a real identifier are dropped: " t-503 " comes out as "t-503".
    server.route(graphQLPath,
                 ScriptedResponse{.status = 503, .headers = {{"x-trace-id", " t-503 "}}, .body = "busy"});
    EXPECT_EQ(errorTraceID(graphQLFailure()), "t-503");
}

TEST_F(ServerFailureTextsTest, ARESTFailureWithABlankMessageIsWordedByItsStatus) {
    // A message of three blanks counts as no words, so the user reads the text for status 502. The
    // detail line still keeps the message as it came, which is why five blanks stand before the
    // bracket there: one after the colon, three from the message and one before the trace.
    server.route("/api/v1/thing", ScriptedResponse{.status = 502,
                                                   .headers = {{"Content-Type", "application/json"},
                                                               {"X-Trace-ID", "trace-502"}},
                                                   .body = R"({"code":502,"msg":"   "})"});
    AuthenticatedRESTClient client;
    auto failed = failure(client.get<JSONValue>("/api/v1/thing"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(describeError(failed, fallback),
              "Korvane's server is unavailable right now (HTTP 502). Try again in a moment.");
    EXPECT_EQ(errorTraceID(failed), "trace-502");
    EXPECT_TRUE(isOfflineError(failed));
    EXPECT_EQ(errorDetailText(failed), "AuthenticatedRESTError [HTTP 502]:     (Trace ID: trace-502)");

    // With words of its own the refusal shows them, trace identifier and all.
    server.route("/api/v1/thing", ScriptedResponse::json(409, R"({"code":409,"msg":"That name is taken"})"));
    // The session text stays empty for a REST error on top that has words, and `describeError`
    // then shows those words. This answer has no trace header, so nothing follows them.
    failed = failure(client.get<JSONValue>("/api/v1/thing"));
    EXPECT_EQ(sessionErrorText(failed), std::nullopt);
    EXPECT_EQ(describeError(failed, fallback), "That name is taken");
}

TEST_F(ServerFailureTextsTest, AnHTMLPageAnsweringTheRenewalIsATransientRenewalFailure) {
    // The status is a success but the body cannot be read as a renewal answer. That must not count
    // as unauthorized, or a Wi-Fi sign-in page would look like an ended session.
    server.route("/api/v1/auth/refresh",
                 ScriptedResponse{.status = 200,
                                  .headers = {{"Content-Type", "text/html"}},
                                  .body = "<html><body>Sign in to the Wi-Fi</body></html>"});
    AuthAPIService service;
    auto failed = failure(service.refresh("refresh-token"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(describeError(failed, fallback),
              "Korvane couldn't renew your session right now. Try again in a moment.");
    EXPECT_TRUE(isOfflineError(failed));
    EXPECT_FALSE(isUnauthorizedError(failed));
}

TEST_F(ServerFailureTextsTest, AClosedPortIsOffline) {
    std::string closed;
    {
        // The server lives only inside this block. Its address is copied out first, so the request
        // below goes to a port where it no longer listens.
        korvane::testing::HTTPTestServer gone;
        closed = gone.baseURL();
    }
    configure(closed, "http://127.0.0.1:1");
    AuthenticatedRESTClient client;
    auto failed = failure(client.get<JSONValue>("/api/v1/thing"));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(isOfflineError(failed));
    EXPECT_EQ(errorSummaryLine(failed).text,
              "URLError [NSURLErrorDomain -1004]: Could not connect to the server.");

    // Not connected to the internet at all reads the same way, under its own code.
    auto offline = std::make_exception_ptr(URLError(URLError::Code::notConnectedToInternet));
    EXPECT_TRUE(isOfflineError(offline));
    EXPECT_EQ(errorSummaryLine(offline).text,
              "URLError [NSURLErrorDomain -1009]: The Internet connection appears to be offline.");
}

} // namespace
