/*
 * Checks what a failed REST or GraphQL call keeps of the server's answer. A test scripts an answer
 * on the fixture's server, makes the call, casts the failure to the client's own error type and
 * compares the response facts stored in it: status, trace ID, path and body. Both clients are held
 * to the same body limit.
 */
#include "GraphQLTestSupport.h"
#include "KorvaneClients/graphql/GraphQLResponseError.h"
#include "KorvaneClients/rest/AuthenticatedRESTClient.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/queries/DesktopFirstRunQuery.h"

using namespace korvane;
using namespace korvane::graphqltest;
using korvane::KorvaneAPI::DesktopFirstRunQuery;
using korvane::testing::ScriptedResponse;

namespace {

// Errors of failed answers keep what the answer showed, so that the texts for the user can read
// the server's own words and tell the service's API from other addresses.
using ResponseFactsTest = GraphQLServiceTest;

} // namespace

TEST_F(ResponseFactsTest, ARESTRefusalKeepsItsPathAndTheStartOfItsBody) {
    // Short enough to lie under the body limit, so the error must hold it byte for byte.
    const std::string envelope = R"({"code":403,"msg":"denied","reason":"nope"})";
    // The path in the facts is the one asked for, without the server's address, and the trace ID
    // comes from this response header.
    server.route("/api/v1/refuse",
                 ScriptedResponse{.status = 403, .headers = {{"X-Trace-ID", "t-403"}}, .body = envelope});
    AuthenticatedRESTClient client;
    auto error = as<AuthenticatedRESTError>(failure(client.get<JSONValue>("/api/v1/refuse")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->response(), (HTTPResponseFacts{403, "t-403", "/api/v1/refuse", envelope}));

    // A body larger than the limit is cut to it, and the error still arrives.
    server.route("/api/v1/huge",
                 ScriptedResponse{.status = 502, .generatedBodySize = 4 * HTTPResponseFacts::bodyLimit});
    error = as<AuthenticatedRESTError>(failure(client.get<JSONValue>("/api/v1/huge")));
    ASSERT_TRUE(error);
    ASSERT_TRUE(error->response() && error->response()->body);
    // Four times the limit was sent, so exactly the limit must remain; the first byte then shows
    // that the start was kept and not the tail.
    EXPECT_EQ(error->response()->body->size(), HTTPResponseFacts::bodyLimit);
    EXPECT_EQ(error->response()->body->front(), korvane::testing::generatedBodyByte(0));
    EXPECT_EQ(error->response()->path, "/api/v1/huge");
}

TEST_F(ResponseFactsTest, AGraphQLStatusFailureKeepsTheErrorsTheServerListed) {
    // The first message is empty on purpose: the body is kept as raw text, so blank entries
    // survive beside the useful one.
    const std::string errors = R"({"errors":[{"message":""},{"message":"Variable page is invalid"}]})";
    server.route(path, ScriptedResponse::json(400, errors));
    NetworkService service(NetworkService::CacheLocation::memory());
    auto error = as<GraphQLResponseError>(
        failure(service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true)));
    ASSERT_TRUE(error);
    // The scripted answer has no trace header, hence nullopt and not an empty string.
    EXPECT_EQ(error->response(), (HTTPResponseFacts{400, std::nullopt, path, errors}));

    // Routing the same path again replaces the answer, so the one service meets three different
    // failures in turn.
    server.route(path, ScriptedResponse{.status = 500, .generatedBodySize = 1 << 20});
    error = as<GraphQLResponseError>(
        failure(service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true)));
    ASSERT_TRUE(error);
    ASSERT_TRUE(error->response() && error->response()->body);
    EXPECT_EQ(error->response()->body->size(), HTTPResponseFacts::bodyLimit);

    // An unreadable success keeps its body too.
    server.route(path, ScriptedResponse::json(200, "<html>portal</html>"));
    // Status 200 with a body that is not JSON still fails, and the kind tells it apart from a
    // refusal by status.
    error = as<GraphQLResponseError>(
        failure(service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GraphQLResponseError::Kind::invalidResponse);
    EXPECT_EQ(error->response(), (HTTPResponseFacts{200, std::nullopt, path, "<html>portal</html>"}));
}
