#include "Concurrency/CancellationError.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "testing/client/FakeAuthRecovery.h"
#include "testing/client/FakeSessionStore.h"

#include <deque>
#include <gtest/gtest.h>
#include <regex>
#include <vector>

using namespace korvane;
using Resend = AuthorizedSend::Resend;

namespace {

// The attempts never touch the network: each is recorded and answered with the next scripted
// status (200 when none is left).
struct AuthorizedSendTest : ::testing::Test {
    TestLoop loop;
    std::shared_ptr<korvane::testing::FakeSessionStore> session =
        std::make_shared<korvane::testing::FakeSessionStore>();
    std::shared_ptr<korvane::testing::FakeAuthRecovery> recovery =
        std::make_shared<korvane::testing::FakeAuthRecovery>();
    std::vector<HTTPRequest> sent;
    std::deque<int> statuses;
    std::function<void()> duringAttempt;

    void SetUp() override { configure("https://api.example.com", "1.0"); }
    void TearDown() override { KorvaneClient::configure({}); }

    void configure(std::string api, std::string version) {
        KorvaneClientConfiguration c;
        c.source = "desktop";
        c.version = std::move(version);
        c.endpoints =
            KorvaneEndpoints(std::move(api), "https://web.example.com", "https://chat.example.com/assistant");
        c.session = session;
        c.recovery = recovery;
        KorvaneClient::configure(c);
    }

    static Async<HTTPData> answered(int status) {
        HTTPData data;
        data.head.status = status;
        co_return data;
    }
    AuthorizedSend::DataAttempt attempt() {
        return [this](HTTPRequest request) {
            sent.push_back(std::move(request));
            if (duringAttempt) {
                std::exchange(duringAttempt, nullptr)();
            }
            int status = 200;
            if (!statuses.empty()) {
                status = statuses.front();
                statuses.pop_front();
            }
            return answered(status);
        };
    }

    // The status of the last answer, or the error the send ended with.
    std::variant<int, std::exception_ptr> send(const AuthorizedSend& piece, std::string url) {
        HTTPRequest request;
        request.method = "POST";
        request.url = std::move(url);
        return loop.run([&]() -> Async<std::variant<int, std::exception_ptr>> {
            try {
                HTTPData answer = co_await piece.send(request, attempt());
                co_return answer.head.status;
            } catch (...) {
                co_return std::current_exception();
            }
        });
    }

    static bool refused(const std::variant<int, std::exception_ptr>& outcome) {
        auto* error = std::get_if<std::exception_ptr>(&outcome);
        return error && korvane::isCancellation(*error);
    }
};

} // namespace

// The signed-in user's token goes only to the API base and the assistant base of the configuration;
// a token source of the caller's own may also serve the caller's own base. Anything else is refused
// before it is sent. The URL is judged by where the transport would really go, so text that only
// looks like the service's host (user information, a query, a fragment) does not pass.
TEST_F(AuthorizedSendTest, TheTokenGoesOnlyToTheServiceHosts) {
    struct Case {
        const char* url;
        bool released;    // with the signed-in user's token
        bool releasedOwn; // with the caller's own token and own base
    };
    const Case cases[] = {
        {"https://api.example.com/api/v1/x", true, true},
        {"https://api.example.com", true, true},
        {"HTTPS://API.Example.COM/x", true, true},     // letter case
        {"https://api.example.com:443/x", true, true}, // the scheme's own port, named
        {"https://api.example.com/x?next=https://evil.example/", true, true},
        {"https://user@api.example.com/x", true, true},   // user information in front of our host
        {"https://api.example.com:8443/x", false, false}, // other port
        {"http://api.example.com/x", false, false},       // other scheme
        {"wss://api.example.com/x", false, false},
        {"https://evil.example/x", false, false}, // other host
        {"https://api.example.com.evil.example/x", false, false},
        {"https://evil.example/api.example.com/x", false, false},
        {"https://api.example.com@evil.example/", false, false}, // our host as user information
        {"https://api.example.com:443@evil.example/", false, false},
        {"https://user:pw@evil.example/?@api.example.com/", false, false},
        {"https://evil.example#@api.example.com/", false, false},
        {"https://chat.example.com/assistant/chat", true, true}, // the assistant base and its path
        {"https://chat.example.com/assistantx", false, false},
        {"https://chat.example.com/other", false, false},
        {"https://web.example.com/x", false, false},       // the web base is never tested
        {"https://own.example.com/v2/thing", false, true}, // the caller's own base
        {"https://own.example.com/v2", false, true},
        {"https://own.example.com/v20", false, false},
        {"https://own.example.com/other", false, false},
        {"http://own.example.com/v2/thing", false, false},
        {"https://own.example.com@evil.example/v2/thing", false, false},
        {"/api/v1/x", false, false}, // not a complete URL
        {"not a url", false, false},
        {"", false, false},
    };
    AuthorizedSend signedIn;
    // The own base is given, but the configuration's tokens do not go there.
    AuthorizedSend signedInWithBase({.ownTokensBase = "https://own.example.com/v2"});
    AuthorizedSend own({.token = [] { return std::optional<std::string>("own-token"); },
                        .refresh = []() -> Async<std::string> { co_return "own-fresh"; },
                        .ownTokensBase = "https://own.example.com/v2"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const struct {
            const AuthorizedSend& piece;
            bool released;
            const char* bearer;
        } pieces[] = {{signedIn, c.released, "Bearer old-token"},
                      {signedInWithBase, c.released, "Bearer old-token"},
                      {own, c.releasedOwn, "Bearer own-token"}};
        for (const auto& p : pieces) {
            sent.clear();
            auto outcome = send(p.piece, c.url);
            if (p.released) {
                EXPECT_EQ(std::get_if<int>(&outcome) ? std::get<int>(outcome) : -1, 200);
                ASSERT_EQ(sent.size(), 1u);
                EXPECT_EQ(sent[0].headers.value("Authorization"), p.bearer);
            } else {
                EXPECT_TRUE(refused(outcome));
                EXPECT_TRUE(sent.empty());
            }
        }
        // The static rule says the same as the sends.
        KorvaneEndpoints endpoints = KorvaneClient::endpoints();
        EXPECT_EQ(AuthorizedSend::releasesTokenTo(c.url, endpoints), c.released);
        EXPECT_EQ(AuthorizedSend::releasesTokenTo(c.url, endpoints, "https://own.example.com/v2"),
                  c.releasedOwn);
    }
    EXPECT_EQ(recovery->refreshes, 0);
}

TEST_F(AuthorizedSendTest, WithoutATokenTheRequestGoesWithoutAuthorization) {
    session->setAccessToken(std::nullopt);
    AuthorizedSend piece;
    EXPECT_EQ(std::get<int>(send(piece, "https://api.example.com/x")), 200);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].headers.contains("Authorization"));
    EXPECT_EQ(sent[0].headers.value("X-Korvane-Client-Source"), "desktop");
    EXPECT_TRUE(sent[0].headers.contains("X-Trace-ID"));
}

// What the resend is made of: the same trace identifier or a new one, and the identity headers as
// they were or as the configuration now says.
TEST_F(AuthorizedSendTest, A401IsRefreshedOnceAndResentAsTheCallerAsks) {
    const struct {
        Resend resend;
        bool sameTrace;
        const char* version;
    } cases[] = {
        {Resend::asSent, true, "1.0"},
        {Resend::sameTrace, true, "2.0"},
        {Resend::newTrace, false, "2.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.resend));
        configure("https://api.example.com", "1.0");
        recovery->refreshes = 0;
        recovery->onRefresh = [this] {
            configure("https://api.example.com", "2.0");
            return std::string("new-token");
        };
        sent.clear();
        statuses = {401, 401};
        AuthorizedSend piece({.resend = c.resend});
        // A second 401 is the caller's to judge: it comes back, with no further refresh.
        EXPECT_EQ(std::get<int>(send(piece, "https://api.example.com/x")), 401);
        EXPECT_EQ(recovery->refreshes, 1);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].headers.value("Authorization"), "Bearer old-token");
        EXPECT_EQ(sent[1].headers.value("Authorization"), "Bearer new-token");
        EXPECT_EQ(sent[0].headers.value("X-Korvane-Client-Version"), "1.0");
        EXPECT_EQ(sent[1].headers.value("X-Korvane-Client-Version"), c.version);
        auto first = sent[0].headers.value("X-Trace-ID");
        auto second = sent[1].headers.value("X-Trace-ID");
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(std::regex_match(*second, std::regex("[0-9a-f]{32}")));
        EXPECT_EQ(*first == *second, c.sameTrace);
        EXPECT_EQ(sent[1].method, "POST");
        EXPECT_EQ(sent[1].url, sent[0].url);
    }

    // A trace identifier the caller brought is kept on both attempts unless a new one is asked for.
    for (Resend resend : {Resend::asSent, Resend::sameTrace, Resend::newTrace}) {
        sent.clear();
        statuses = {401};
        HTTPRequest request;
        request.url = "https://api.example.com/x";
        request.headers.set("x-trace-id", "caller-trace");
        AuthorizedSend piece({.resend = resend});
        loop.run([&]() -> Async<void> { co_await piece.send(request, attempt()); });
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].headers.value("X-Trace-ID"), "caller-trace");
        EXPECT_EQ(sent[1].headers.value("X-Trace-ID") == "caller-trace", resend != Resend::newTrace);
    }
}

TEST_F(AuthorizedSendTest, TheRefreshAsksTheHostRuleAgainAndItsFailurePassesUnchanged) {
    AuthorizedSend piece;
    // The environment changed while the first attempt was out: the refreshed token is neither
    // asked for nor sent to the old host.
    statuses = {401};
    duringAttempt = [this] { configure("https://api.elsewhere.example", "1.0"); };
    EXPECT_TRUE(refused(send(piece, "https://api.example.com/x")));
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(recovery->refreshes, 0);

    // A refresh that fails ends the send with its own error, and nothing is sent again.
    configure("https://api.example.com", "1.0");
    sent.clear();
    statuses = {401};
    recovery->refuse("refresh refused");
    auto outcome = send(piece, "https://api.example.com/x");
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(outcome));
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "refresh refused");
    }
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(recovery->refreshes, 1);

    // The caller's own refresher obeys the same rule, with its own base.
    bool refreshed = false;
    AuthorizedSend own({.token = [] { return std::optional<std::string>("own-token"); },
                        .refresh = [&]() -> Async<std::string> {
                            refreshed = true;
                            co_return "own-fresh";
                        },
                        .ownTokensBase = "https://own.example.com"});
    sent.clear();
    statuses = {401};
    duringAttempt = [this] { configure("https://api.elsewhere.example", "1.0"); };
    EXPECT_EQ(std::get<int>(send(own, "https://own.example.com/x")), 200);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(sent[1].headers.value("Authorization"), "Bearer own-fresh");
    EXPECT_EQ(recovery->refreshes, 1); // the configuration's recovery was not asked
}
