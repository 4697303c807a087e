/*
 * Checks how a request to unregister a push token is kept until it is settled. A drain loads the
 * stored record and sends it; after a 401 it refreshes the tokens and sends once more, then clears
 * or keeps the record by the outcome. PushTest gives the service a store in memory and scripted
 * send and refresh steps, so that each path can be chosen. The last two tests call the standard
 * send and refresh directly, with one server for the token's own environment and another for the
 * configured one.
 */
#include "AuthTestSupport.h"
#include "KorvaneClients/auth/PushUnregistrationService.h"

using namespace korvane;
using namespace korvane::authtest;
using namespace std::chrono_literals;
using korvane::testing::ScriptedResponse;
using SendResult = PushUnregistrationService::SendResult;
using RefreshResult = PushUnregistrationService::RefreshResult;

namespace {

// Holds at most one record, and saving nullopt clears it. Tests also set and read the field
// directly, past the service.
struct MemoryStore final : PendingPushUnregistrationStore {
    std::optional<PendingPushUnregistration> record;
    std::optional<PendingPushUnregistration> load() override { return record; }
    void save(std::optional<PendingPushUnregistration> r) override { record = std::move(r); }
};

// A fixed moment, 1,800,000,000 seconds after the clock's epoch. Ages are worked out from it, so
// no result depends on the day the test runs.
const auto created = std::chrono::system_clock::time_point(1'800'000'000s);

struct PushTest : ServiceFixture {
    // Members are initialised in the order they are declared, and the service below takes this
    // pointer, so the store has to come first.
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    // Used up from the front, one for each send. Once the list is empty, every further send fails.
    std::vector<SendResult> sendAnswers;
    std::vector<std::string> sentTokens;
    // Unlike the send answers, the first entry is not removed, so each refresh in a test gets the
    // same result.
    std::vector<RefreshResult> refreshAnswers;
    int refreshes = 0;
    // A send that takes a second on the clock, so a test can act while it runs.
    bool slowSend = false;

    // The send and refresh steps hold the fixture's address and use its members, so no drain may
    // still run when the fixture is destroyed.
    std::shared_ptr<PushUnregistrationService> service = std::make_shared<PushUnregistrationService>(
        store,
        [this](std::string, std::string access, std::optional<std::string>) -> Async<SendResult> {
            // Noted before the wait, so a slow send shows up in the list while it is still
            // running.
            sentTokens.push_back(access);
            if (slowSend) {
                // Waits on the test's clock, so it goes on only when the test advances that clock.
                co_await clock.sleep(1s);
            }
            SendResult r = sendAnswers.empty() ? SendResult::failed : sendAnswers.front();
            if (!sendAnswers.empty()) {
                sendAnswers.erase(sendAnswers.begin());
            }
            co_return r;
        },
        [this](std::string, std::optional<std::string>) -> Async<RefreshResult> {
            ++refreshes;
            RefreshResult r = refreshAnswers.empty() ? RefreshResult{} : refreshAnswers.front();
            co_return r;
        },
        loop, [] { return created; });

    PendingPushUnregistration record(std::optional<std::string> refresh = "rt",
                                     std::chrono::system_clock::time_point at = created) {
        return {"apns-1", "at-1", std::move(refresh), at, server.baseURL()};
    }
    void drain(std::chrono::system_clock::time_point now) { run(service->drainPending(now)); }
};

} // namespace

// A confirmed send or a final refusal clears the record; a failure that may pass keeps it for
// another drain. Take the last row: at-1 gets 401, the refresh gives at-2, at-2 gets 401 as well,
// and the record stays with at-2 and no third send.
TEST_F(PushTest, DrainsSettleOrKeepTheRecordByTheAnswer) {
    const RefreshResult refreshed{RefreshResult::Kind::refreshed, "at-2", "rt-2"};
    const RefreshResult rejected{RefreshResult::Kind::rejected};
    const RefreshResult failed{RefreshResult::Kind::failed};
    struct Case {
        const char* name;
        std::optional<std::string> refreshToken;
        std::vector<SendResult> sends;
        std::vector<RefreshResult> refresh;
        bool kept;
        std::string storedAccess; // when kept
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"confirmed", "rt", {SendResult::unregistered}, {}, false, "", {"at-1"}},
        {"failed", "rt", {SendResult::failed}, {}, true, "at-1", {"at-1"}},
        {"401 without refresh token", std::nullopt, {SendResult::unauthorized}, {}, false, "", {"at-1"}},
        {"401, refresh rejected", "rt", {SendResult::unauthorized}, {rejected}, false, "", {"at-1"}},
        {"401, refresh failed", "rt", {SendResult::unauthorized}, {failed}, true, "at-1", {"at-1"}},
        {"401, refreshed, confirmed",
         "rt",
         {SendResult::unauthorized, SendResult::unregistered},
         {refreshed},
         false,
         "",
         {"at-1", "at-2"}},
        {"401, refreshed, 401 again",
         "rt",
         {SendResult::unauthorized, SendResult::unauthorized},
         {refreshed},
         true,
         "at-2",
         {"at-1", "at-2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from a new record and its own answers, since a row that keeps its
        // record would otherwise hand it to the next.
        store->record = record(c.refreshToken);
        sendAnswers = c.sends;
        refreshAnswers = c.refresh;
        sentTokens.clear();
        drain(created + 10s);
        EXPECT_EQ(sentTokens, c.sent);
        ASSERT_EQ(store->record.has_value(), c.kept);
        if (c.kept) {
            // After a refresh the kept record has to hold the new access token, so that the next
            // drain does not start with the refused one.
            EXPECT_EQ(store->record->accessToken, c.storedAccess);
            // New tokens don't make the record younger; otherwise each refresh would put off the
            // age limit.
            EXPECT_EQ(store->record->createdAt, created);
        }
    }
}

TEST_F(PushTest, AWeekOldRecordIsDroppedUnsent) {
    store->record = record();
    // An age of exactly longestWait is already too old; one second less, tried below, is still
    // sent.
    drain(created + PushUnregistrationService::longestWait);
    EXPECT_FALSE(store->record);
    EXPECT_TRUE(sentTokens.empty());

    store->record = record();
    // No answers are scripted in this test, so each send fails and the record stays in the store
    // for the next step.
    drain(created + PushUnregistrationService::longestWait - 1s);
    EXPECT_EQ(sentTokens.size(), 1u);
    // A creation time ahead of now is sent too.
    drain(created - 1h);
    EXPECT_EQ(sentTokens.size(), 2u);
    // Forgetting goes by device token: a different one leaves the record alone.
    run(service->forgetPending("other"));
    EXPECT_TRUE(store->record);
    run(service->forgetPending("apns-1"));
    EXPECT_FALSE(store->record);
}

// The old record gets a 401 and then a failure, while a newer one for the same device arrives
// during the first send. The newer one has to survive both the saving of refreshed tokens and the
// settling of the old one.
TEST_F(PushTest, ANewRequestDuringADrainIsNeitherClearedNorOverwritten) {
    slowSend = true;
    sendAnswers = {SendResult::unauthorized};
    refreshAnswers = {{RefreshResult::Kind::refreshed, "at-2", "rt-2"}};
    store->record = record();
    auto draining = spawn(loop, [&]() -> Async<void> { co_await service->drainPending(created + 1s); });
    // Waits until the first send is asleep on the clock, which is the moment at which the new
    // request has to come in.
    ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() == 1; }));

    // It has the same device token as the old record, so that alone cannot tell them apart; the
    // access token, refresh token and creation time differ.
    PendingPushUnregistration newer{"apns-1", "at-9", "rt-9", created + 5s, server.baseURL()};
    run(service->unregister(newer)); // its own drain returns at once: one is running
    EXPECT_TRUE(run(service->isStillPending(newer)));
    clock.advance(1s); // first send: 401, refreshed, second send starts
    clock.advance(1s);
    loop.run(draining);
    // Neither at-2 from the refresh nor an empty record has replaced it.
    EXPECT_EQ(store->record, newer);
    // The running drain finishes with the tokens of the record it began with; at-9 is not sent by
    // it.
    EXPECT_EQ(sentTokens, (std::vector<std::string>{"at-1", "at-2"}));
}

// Success needs both status 200 and a true result: false, null data or an unreadable body count as
// failed, and so does a 500 whose body says true. Only the 401 is told apart, because that is what
// makes a drain refresh.
TEST_F(PushTest, TheStandardSendGoesOnlyToTheTokensOwnEnvironment) {
    korvane::testing::HTTPTestServer current;
    configure(current.baseURL()); // the user switched environments after the record was made
    struct Case {
        int status;
        std::string body;
        SendResult expected;
    };
    const Case cases[] = {
        {200, R"({"data":{"unregisterDeviceToken":true}})", SendResult::unregistered},
        {200, R"({"data":{"unregisterDeviceToken":false}})", SendResult::failed},
        {200, R"({"data":null,"errors":[{"message":"no"}]})", SendResult::failed},
        {200, "<html>", SendResult::failed},
        {401, "{}", SendResult::unauthorized},
        {500, R"({"data":{"unregisterDeviceToken":true}})", SendResult::failed},
    };
    for (const auto& c : cases) {
        server.enqueue("/api/v2/graphql", ScriptedResponse::json(c.status, c.body));
        // The environment is passed in by hand and differs from the configured one, so a send that
        // used the configuration would show up at current.
        EXPECT_EQ(run(PushUnregistrationService::sendUnregistration("apns-1", "at-1", server.baseURL())),
                  c.expected)
            << c.body;
    }
    auto r = server.requests("/api/v2/graphql").back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.header("Authorization"), "Bearer at-1");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("X-Korvane-Client-Source"), "desktop");
    auto body = JSONValue::fromJSONData(r.body);
    EXPECT_EQ(*body["operationName"], JSONValue("UnregisterDeviceToken"));
    EXPECT_EQ(
        *body["query"],
        JSONValue(
            "mutation UnregisterDeviceToken($token: String!) { unregisterDeviceToken(token: $token) }"));
    EXPECT_EQ(*(*body["variables"])["token"], JSONValue("apns-1"));

    // Without its environment a record goes nowhere.
    EXPECT_EQ(run(PushUnregistrationService::sendUnregistration("apns-1", "at-1", std::nullopt)),
              SendResult::failed);
    // An address that cannot be used and one where no server is expected to listen both have to
    // end as a result, not as an exception out of run.
    EXPECT_EQ(run(PushUnregistrationService::sendUnregistration("apns-1", "at-1", "::bad")),
              SendResult::failed);
    EXPECT_EQ(run(PushUnregistrationService::sendUnregistration("apns-1", "at-1", "http://127.0.0.1:1")),
              SendResult::failed);
    // Covers all sends above, including the one without an environment, which must not fall back
    // to the configured server.
    EXPECT_EQ(current.requestCount(), 0u);
}

// The difference between rejected and failed decides the record's fate in a drain: 401 and 403 are
// final and clear it, while 503 or a page that is not JSON may pass and keep it.
TEST_F(PushTest, TheStandardRefreshAsksTheTokensOwnEnvironment) {
    korvane::testing::HTTPTestServer current;
    configure(current.baseURL());
    const std::string path = "/api/v1/auth/refresh";
    struct Case {
        int status;
        std::string body;
        RefreshResult::Kind expected;
    };
    const Case cases[] = {
        {200, R"({"code":200,"msg":"ok","data":{"accessToken":"a2","refreshToken":"r2","expiresIn":60}})",
         RefreshResult::Kind::refreshed},
        {401, R"({"code":401,"msg":"revoked"})", RefreshResult::Kind::rejected},
        {403, R"({"code":403,"msg":"s","reason":"account_suspended"})", RefreshResult::Kind::rejected},
        {503, "busy", RefreshResult::Kind::failed},
        {200, "<html>captive</html>", RefreshResult::Kind::failed},
    };
    for (const auto& c : cases) {
        server.enqueue(path, ScriptedResponse::json(c.status, c.body));
        auto result = run(PushUnregistrationService::refreshPushTokens("rt", server.baseURL()));
        EXPECT_EQ(result.kind, c.expected) << c.body;
        // The token fields are looked at only after a success; the other rows are judged by kind
        // alone.
        if (c.expected == RefreshResult::Kind::refreshed) {
            EXPECT_EQ(result.accessToken, "a2");
            EXPECT_EQ(result.refreshToken, "r2");
        }
    }
    EXPECT_EQ(*JSONValue::fromJSONData(server.requests(path).back().body)["refreshToken"], JSONValue("rt"));
    EXPECT_EQ(run(PushUnregistrationService::refreshPushTokens("rt", std::nullopt)).kind,
              RefreshResult::Kind::failed);
    // The token has to stay with its own environment, even in the call that was given none.
    EXPECT_EQ(current.requestCount(), 0u);
}
