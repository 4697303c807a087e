/*
 * Assembles the sign-in service with its session, recovery and network parts over a temporary
 * credentials file and a loopback HTTP server. A test usually writes the starting pair, calls
 * build, then startUp, and from there advances one of the two clocks. The current-user route
 * answers the tokens registered through accept and gives others a 401; the refresh route refuses
 * too until a test replaces it, so an unknown token ends the session by default. TearDown stops
 * the service and the server before the fixture's members go, then resets the client
 * configuration, which is shared by the whole process.
 */
#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/SignIn/SharedCredentialsRecovery.h"
#include "KorvaneApp/SignIn/SharedCredentialsSession.h"
#include "KorvaneApp/SignIn/SignInService.h"
#include "KorvaneApp/SignIn/SignInTesting.h"
#include "KorvaneClients/auth/AuthAPIService.h"
#include "KorvaneClients/auth/DeviceLoginAPIService.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "testing/HTTPTestServer.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace korvane::signintest {

using namespace std::chrono_literals;
using korvane::testing::ScriptedResponse;

inline constexpr const char* graphQLPath = "/api/v2/graphql";
inline constexpr const char* refreshPath = "/api/v1/auth/refresh";
inline constexpr const char* loginPath = "/api/v1/auth/login";
inline constexpr const char* codePath = "/api/v1/auth/login/2fa";
inline constexpr const char* deviceStartPath = "/api/v1/auth/device/sessions";

// These builders paste their arguments in without escaping: data must be complete JSON, and names
// and tokens must hold no quotes or backslashes.
inline std::string envelope(const std::string& data) {
    return R"({"code":200,"msg":"ok","data":)" + data + "}";
}
// The extra text goes in after expiresIn and must bring its own leading comma, as in
// ,"user":{...}.
inline std::string tokens(const std::string& access, const std::string& refresh,
                          const std::string& extra = "") {
    return R"({"accessToken":")" + access + R"(","refreshToken":")" + refresh + R"(","expiresIn":3600)" +
           extra + "}";
}
inline std::string userRecord(int id, const std::string& name) {
    return R"({"id":)" + std::to_string(id) + R"(,"name":")" + name +
           R"(","email":"a@example.com","avatar":"","slug":"s","tier":"pro","storageUsedBytes":5})";
}
// The sizes are written as 1234.9 and 5e9 on purpose to be non-integer JSON forms of a byte count;
// a quota of 5e9 must come out as 5,000,000,000.
inline std::string me(int id, const std::string& name) {
    return R"({"data":{"me":{"__typename":"User","id":)" + std::to_string(id) + R"(,"name":")" + name +
           R"(","email":"a@example.com","avatar":"","slug":"s","storageUsedBytes":1234.9,"storageQuotaBytes":5e9,)"
           R"("tier":"pro","memory":null}}})";
}

// The whole sign-in side as the runtime wires it, in a temporary home, against a loopback
// service that knows which access tokens belong to which user. Time runs on manual clocks: one
// for the service (rechecks, browser polls, request limits), one for the session's watcher.
struct SignInServiceTest : ::testing::Test, SharedHome, MainLoop {
    korvane::testing::HTTPTestServer server;
    ManualClock watcherClock;
    // The service's wall time is this moment, 08:00 UTC on 1 March 2025, plus whatever the manual
    // clock shows, so both move together.
    const std::chrono::system_clock::time_point wallBase =
        std::chrono::sys_days(std::chrono::year(2025) / 3 / 1) + 8h;

    std::shared_ptr<SharedCredentialsSession> session;
    std::shared_ptr<SharedCredentialsRecovery> recovery;
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<SignInService> auth;
    // Every page the service asks to open, recorded even when noBrowser makes the opening fail.
    std::vector<std::string> opened;
    // The desktop has no browser: every page it is asked to open fails.
    bool noBrowser = false;
    std::vector<std::optional<SignedInUser>> accountChanges;
    std::atomic<int> listenerCalls{0};

    // Shared by the test body, through accept and revoke, and the server's current-user handler.
    std::mutex usersLock;
    std::map<std::string, std::string> users; // access token -> current-user answer
    // Where the fixture follows the service's account changes; ends before the members it fills.
    Lifetime following;

    void accept(const std::string& accessToken, int id, const std::string& name) {
        std::lock_guard lock(usersLock);
        users[accessToken] = me(id, name);
    }
    void revoke(const std::string& accessToken) {
        std::lock_guard lock(usersLock);
        users.erase(accessToken);
    }

    void SetUp() override {
        server.route(graphQLPath, [this](const korvane::testing::RecordedRequest& request) {
            std::string token = request.header("Authorization").value_or("");
            if (token.starts_with("Bearer ")) {
                // Drops the 7 characters of "Bearer ", so the map is keyed by the bare token. A
                // request without the header looks up an empty token.
                token.erase(0, 7);
            }
            std::lock_guard lock(usersLock);
            if (auto found = users.find(token); found != users.end()) {
                return ScriptedResponse::json(200, found->second);
            }
            return ScriptedResponse::json(401, R"({"errors":[{"message":"Unauthorized"}]})");
        });
        // Refusal is the default. A test that wants a renewal to succeed, or to fail in another
        // way, sets its own answer for this path.
        server.route(refreshPath, ScriptedResponse::json(401, R"({"code":401,"msg":"Session expired."})"));
    }
    void TearDown() override {
        // Null in a test that never called build.
        if (auth) {
            auth->stop();
        }
        // The current-user handler touches members that go before the server does.
        server.stop();
        KorvaneClient::configure({});
    }

    // Builds the graph in the runtime's order over the file as it is now.
    void build(const std::string& apiBase) {
        session = SharedCredentialsSession::make(store(), {.clock = &watcherClock});
        auto api = std::make_shared<AuthAPIService>(AuthAPIService::Options{.clock = &clock});
        // Recovery and the service below get the same session and the same API object, so a
        // renewed pair reaches both through one session.
        recovery = std::make_shared<SharedCredentialsRecovery>(session, api, *logger, &loop);
        KorvaneClientConfiguration configuration;
        configuration.source = "desktop";
        configuration.version = "1.0.0";
        configuration.userAgent = "korvane-desktop/1.0.0";
        configuration.endpoints = KorvaneEndpoints(apiBase, webBase());
        configuration.session = session;
        configuration.recovery = recovery;
        // Comes before the network service, which is itself given nothing but its cache location.
        KorvaneClient::configure(configuration);
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        auth = SignInService::make({
            .session = session,
            .network = network,
            .logger = logger->child("auth"),
            .api = api,
            .deviceLogin =
                std::make_shared<DeviceLoginAPIService>(DeviceLoginAPIService::Options{.clock = &clock}),
            .openURL =
                [this](const std::string& url, std::function<void()> failed) {
                    opened.push_back(url);
                    if (noBrowser) {
                        failed();
                    }
                },
            .clock = &clock,
            .now = [this] { return wallBase + clock.now().time_since_epoch(); },
        });
        // The callbacks below hold the service weakly. The service owns the network object, so a
        // strong pointer stored in that object's callback would keep both alive for ever.
        std::weak_ptr<SignInService> weak = auth;
        recovery->setEnded([this, weak] {
            // Posted to the loop instead of run in place, so a test has to let the loop run before
            // it sees the effect. The weak pointer is locked when the task runs; a service gone by
            // then is skipped.
            spawn(loop, [weak]() -> Async<void> {
                if (auto service = weak.lock()) {
                    service->handleSessionEnded();
                }
                co_return;
            });
        });
        network->setOnUnauthorized([weak] {
            if (auto service = weak.lock()) {
                service->handleSessionEnded();
            }
        });
        auth->accountChanged.subscribe(
            following, [this](const std::optional<SignedInUser>& user) { accountChanges.push_back(user); });
    }
    // The usual case. A test of an unreachable service passes a base address where nothing
    // listens.
    void build() { build(server.baseURL()); }
    std::string webBase() const { return "http://127.0.0.1:9"; }

    // The runtime's start: the stored pair validated, then the file watched.
    void startUp() {
        // Validation is finished before watching begins. The session already knows the file as it
        // was read in build, so the starting pair is not reported to the listener as a change.
        run(auth->validateStoredCredentials(session->current(), false));
        std::weak_ptr<SignInService> weak = auth;
        session->startWatching([this, weak](const std::optional<StoredCredentials>& pair) {
            // Counted before the service is looked up, so the number reflects what the watcher
            // reported and not what the service did with it.
            ++listenerCalls;
            if (auto service = weak.lock()) {
                service->storeChanged(pair);
            }
        });
        ASSERT_TRUE(loop.runUntil([&] { return watcherClock.sleeperCount() == 1; }));
    }
    // One watcher period; the round it starts has run when this returns.
    void nextPoll() {
        watcherClock.advance(250ms);
        ASSERT_TRUE(loop.runUntil([&] { return watcherClock.sleeperCount() == 1; }));
    }

    std::size_t graphQLRequests() const { return server.requests(graphQLPath).size(); }
    std::size_t count(const std::string& event) const {
        std::size_t n = 0;
        for (const auto& record : records()) {
            n += record.event == event;
        }
        return n;
    }
    // The time from now to the earliest pending sleep of the service clock.
    std::optional<Clock::Duration> nextWake() const {
        // Takes in everything asleep on the service's clock, request limits as well as rechecks.
        // Empty means that nothing is scheduled at all.
        auto next = clock.nextDeadline();
        if (!next) {
            return std::nullopt;
        }
        return *next - clock.now();
    }
};

} // namespace korvane::signintest
