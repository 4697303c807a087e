/*
 * Drives the device authorization and login approval services against a scripted HTTP server, both
 * through one authenticated client. A step queues a reply for a path, runs the service's coroutine
 * on the fixture's loop, then checks the decoded value, the failure or the request the server
 * recorded. Replies on a path are used up in the order they were queued, so each enqueue has to
 * match the call that follows it. The tests cover decoding, identifier checks and recovery from a
 * 401.
 */
#include "AuthTestSupport.h"
#include "KorvaneClients/auth/DeviceAuthorizationService.h"
#include "KorvaneClients/auth/LoginApprovalService.h"

using namespace korvane;
using namespace korvane::authtest;
using korvane::testing::ScriptedResponse;

namespace {

// Later steps cut and replace exact pieces of this text, commas included, so its spelling and
// spacing matter. A piece that is no longer found makes std::string's erase or replace throw
// out_of_range.
const std::string deviceSession =
    R"({"session_id":"dev-1","status":"pending","source":"desktop","version":"1.0","operating_system":"darwin",)"
    R"("architecture":"arm64","ip":"10.0.0.1","city":"Oslo","user_agent":"korvane-desktop/1.0",)"
    R"("created_at":"2025-03-01T08:15:30Z","expires_at":"2025-03-01T08:25:30Z"})";

// The data is pasted in as it stands, so it must already be JSON: ok("{}") gives
// {"code":200,"msg":"ok","data":{}}.
std::string ok(const std::string& data) {
    return R"({"code":200,"msg":"ok","data":)" + data + "}";
}

// Members are initialised in the order they are declared, so client has to stay above the two
// services that are built from it.
struct ApprovalTest : ServiceFixture {
    AuthenticatedRESTClient client;
    DeviceAuthorizationService devices{client};
    LoginApprovalService approvals{client};

    // Gives the failure as "<kind> <status>", or "none" when the work succeeds, so one string
    // comparison checks both parts. Only AuthenticatedRESTError is turned into text; other
    // exceptions leave the coroutine. The lambda uses work by reference, which holds because
    // loop.run returns only after the coroutine has finished.
    template <class T> std::string kindOfFailure(Async<T> work) {
        return loop.run([&]() -> Async<std::string> {
            try {
                co_await std::move(work);
            } catch (const AuthenticatedRESTError& e) {
                co_return std::to_string(int(e.kind())) + " " + std::to_string(e.statusCode());
            }
            co_return std::string("none");
        });
    }
};

} // namespace

TEST_F(ApprovalTest, DeviceSessionsAreReadAndDecidedWithSnakeCaseKeys) {
    server.enqueue("/api/v1/auth/device/sessions/dev-1", ScriptedResponse::json(200, ok(deviceSession)));
    auto s = run(devices.fetchSession("dev-1"));
    EXPECT_EQ(s, (DeviceAuthorizationSession{"dev-1", DeviceAuthorizationStatus::pending, "desktop", "1.0",
                                             "darwin", "arm64", "10.0.0.1", "Oslo", "korvane-desktop/1.0",
                                             "2025-03-01T08:15:30Z", "2025-03-01T08:25:30Z"}));
    // Reads and decisions share this path, so back() is needed to pick the latest request.
    auto get = server.requests("/api/v1/auth/device/sessions/dev-1").back();
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.header("Authorization"), "Bearer stored-token");

    // The answer to a decision carries only a status, so it is not held to the members a full
    // session requires.
    server.enqueue("/api/v1/auth/device/sessions/dev-1",
                   ScriptedResponse::json(200, ok(R"({"status":"approved"})")));
    EXPECT_EQ(run(devices.decide("dev-1", DeviceAuthorizationDecision::approve)).status,
              DeviceAuthorizationStatus::approved);
    auto patch = server.requests("/api/v1/auth/device/sessions/dev-1").back();
    EXPECT_EQ(patch.method, "PATCH");
    EXPECT_EQ(patch.body, R"({"decision":"approve"})");
    EXPECT_EQ(patch.header("Content-Type"), "application/json");

    // Optional members may be missing; required ones and unknown statuses fail the answer.
    auto without = [](std::string body, std::string_view cut) {
        // The cut text takes its trailing comma along, which keeps the remaining object valid
        // JSON.
        body.erase(body.find(cut), cut.size());
        return body;
    };
    std::string bareSession =
        without(without(deviceSession, R"("city":"Oslo",)"), R"("user_agent":"korvane-desktop/1.0",)");
    server.enqueue("/api/v1/auth/device/sessions/dev-1", ScriptedResponse::json(200, ok(bareSession)));
    auto bare = run(devices.fetchSession("dev-1"));
    EXPECT_FALSE(bare.city);
    EXPECT_FALSE(bare.userAgent);
    // The status part is 0 although the server replied 200: the failure lies in reading the body,
    // not in the HTTP answer.
    const std::string invalidResponse =
        std::to_string(int(AuthenticatedRESTError::Kind::invalidResponse)) + " 0";
    // Unlike the city and the user agent, the address is required, so leaving it out fails the
    // whole session.
    server.enqueue("/api/v1/auth/device/sessions/dev-1",
                   ScriptedResponse::json(200, ok(without(deviceSession, R"("ip":"10.0.0.1",)"))));
    EXPECT_EQ(kindOfFailure(devices.fetchSession("dev-1")), invalidResponse);
    std::string expired = deviceSession;
    // The first "pending" in the text is the status value, and 7 is its length.
    expired.replace(expired.find("pending"), 7, "expired");
    server.enqueue("/api/v1/auth/device/sessions/dev-1", ScriptedResponse::json(200, ok(expired)));
    EXPECT_EQ(kindOfFailure(devices.fetchSession("dev-1")), invalidResponse);
}

TEST_F(ApprovalTest, UnsafeIdentifiersAreRefusedBeforeAnythingIsSent) {
    const std::string invalidURL = std::to_string(int(AuthenticatedRESTError::Kind::invalidURL)) + " 0";
    // The identifier becomes part of the URL path, where a slash, "..", or an escaped slash could
    // point the request at another endpoint. The empty one would leave the path without a session.
    for (auto id : {"", "a/b", "a b", "a.b", "a%2F", "../x"}) {
        EXPECT_EQ(kindOfFailure(devices.fetchSession(id)), invalidURL) << id;
        EXPECT_EQ(kindOfFailure(devices.decide(id, DeviceAuthorizationDecision::deny)), invalidURL) << id;
        EXPECT_EQ(kindOfFailure(approvals.approvalRequest(id)), invalidURL) << id;
        EXPECT_EQ(kindOfFailure(approvals.decide(id, LoginApprovalDecision::approve)), invalidURL) << id;
    }
    // Covers all four calls for each of the six identifiers, so the refusal happens before the
    // client contacts the server.
    EXPECT_EQ(server.requestCount(), 0u);
    // This identifier mixes upper and lower case, a digit, a hyphen and an underscore, to show
    // that the check lets these through.
    server.route("/api/v1/auth/device/sessions/Ab-9_z",
                 ScriptedResponse::json(200, ok(R"({"status":"denied"})")));
    EXPECT_EQ(run(devices.decide("Ab-9_z", DeviceAuthorizationDecision::deny)).status,
              DeviceAuthorizationStatus::denied);
    EXPECT_EQ(server.requests("/api/v1/auth/device/sessions/Ab-9_z").back().body, R"({"decision":"deny"})");
}

TEST_F(ApprovalTest, LoginApprovalsListReadAndDecide) {
    const std::string request =
        R"({"session_id":"la-1","status":"pending","source":"web","ip":"1.2.3.4",)"
        R"("country":"France","user_agent":"Firefox/121.0 Macintosh","match_code":"42",)"
        R"("created_at":"2025-03-01T08:15:30Z","expires_at":"2025-03-01T08:20:30Z"})";
    server.enqueue("/api/v1/auth/login/approvals/pending",
                   ScriptedResponse::json(200, ok(R"({"approvals":[)" + request + "]}")));
    auto pending = run(approvals.pendingApprovals());
    ASSERT_EQ(pending.approvals.size(), 1u);
    EXPECT_EQ(pending.approvals[0].matchCode, "42");
    // The summary is derived from the user agent: "Firefox/121.0 Macintosh" loses its version and
    // Macintosh becomes macOS. The request names a country but no city, so the location is the
    // country alone.
    EXPECT_EQ(pending.approvals[0].deviceSummary(), "Firefox on macOS");
    EXPECT_EQ(pending.approvals[0].location(), "France");

    // An empty array is a valid answer meaning nothing is pending, while the "{}" queued further
    // down lacks the array and is refused.
    server.enqueue("/api/v1/auth/login/approvals/pending",
                   ScriptedResponse::json(200, ok(R"({"approvals":[]})")));
    EXPECT_TRUE(run(approvals.pendingApprovals()).approvals.empty());
    const std::string invalidResponse =
        std::to_string(int(AuthenticatedRESTError::Kind::invalidResponse)) + " 0";
    server.enqueue("/api/v1/auth/login/approvals/pending", ScriptedResponse::json(200, ok("{}")));
    EXPECT_EQ(kindOfFailure(approvals.pendingApprovals()), invalidResponse);
    // Status names are matched with their case. The list sent here holds one good entry and one
    // with "Pending", and the bad one fails the whole answer instead of being skipped.
    std::string capital = request;
    capital.replace(capital.find("pending"), 7, "Pending");
    server.enqueue("/api/v1/auth/login/approvals/pending",
                   ScriptedResponse::json(200, ok(R"({"approvals":[)" + request + "," + capital + "]}")));
    EXPECT_EQ(kindOfFailure(approvals.pendingApprovals()), invalidResponse);

    // A single request is read and decided under "approval/", while the list is under
    // "approvals/pending".
    server.enqueue("/api/v1/auth/login/approval/la-1", ScriptedResponse::json(200, ok(request)));
    EXPECT_EQ(run(approvals.approvalRequest("la-1")).sessionId, "la-1");
    server.enqueue("/api/v1/auth/login/approval/la-1",
                   ScriptedResponse::json(200, ok(R"({"status":"denied"})")));
    EXPECT_EQ(run(approvals.decide("la-1", LoginApprovalDecision::deny)).status, LoginApprovalStatus::denied);
    auto decided = server.requests("/api/v1/auth/login/approval/la-1").back();
    EXPECT_EQ(decided.method, "PATCH");
    EXPECT_EQ(decided.body, R"({"decision":"deny"})");

    // A refusal keeps its status; a 401 is answered with one refresh.
    server.enqueue("/api/v1/auth/login/approval/la-1",
                   ScriptedResponse::json(401, R"({"code":401,"msg":"old"})"));
    // This reply is for the retry. The 401 uses up the first one, the client refreshes its token
    // and asks again, and the 410 is then reported as a server failure with its own status.
    server.enqueue("/api/v1/auth/login/approval/la-1",
                   ScriptedResponse::json(410, R"({"code":410,"msg":"Gone"})"));
    EXPECT_EQ(kindOfFailure(approvals.approvalRequest("la-1")),
              std::to_string(int(AuthenticatedRESTError::Kind::server)) + " 410");
    EXPECT_EQ(server.requests("/api/v1/auth/login/approval/la-1").back().header("Authorization"),
              "Bearer fresh-token");
    // The count is still 1 after the 410, so only the 401 led to a refresh.
    EXPECT_EQ(recovery->refreshes, 1);
}
