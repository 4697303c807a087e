#pragma once

#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "testing/HTTPTestServer.h"
#include "testing/client/FakeAuthRecovery.h"
#include "testing/client/FakeSessionStore.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace korvane::authtest {

inline const char* caseName(AuthError::Case c) {
    switch (c) {
    case AuthError::Case::registrationRetry:
        return "registrationRetry";
    case AuthError::Case::serverError:
        return "serverError";
    case AuthError::Case::appleNeedsLink:
        return "appleNeedsLink";
    case AuthError::Case::twoFactorInvalidCode:
        return "twoFactorInvalidCode";
    case AuthError::Case::refreshFailed:
        return "refreshFailed";
    case AuthError::Case::accountSuspended:
        return "accountSuspended";
    case AuthError::Case::refreshAnswerUnreadable:
        return "refreshAnswerUnreadable";
    case AuthError::Case::invalidResponse:
        return "invalidResponse";
    case AuthError::Case::unauthorized:
        return "unauthorized";
    case AuthError::Case::appleNotLinked:
        return "appleNotLinked";
    case AuthError::Case::appleAlreadyLinked:
        return "appleAlreadyLinked";
    case AuthError::Case::twoFactorExpired:
        return "twoFactorExpired";
    case AuthError::Case::twoFactorRateLimited:
        return "twoFactorRateLimited";
    case AuthError::Case::lookupRateLimited:
        return "lookupRateLimited";
    }
    return "?";
}

// "case: message" of an AuthError, or the type and message of any other error.
inline std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AuthError& e) {
        return std::string(caseName(e.kind())) + ": " + e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
}

// A loopback server, a test loop with a manual clock, and a client configuration pointing at the server.
struct ServiceFixture : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};
    testing::HTTPTestServer server;
    std::shared_ptr<testing::FakeAuthRecovery> recovery =
        std::make_shared<testing::FakeAuthRecovery>("fresh-token");

    void SetUp() override { configure(server.baseURL()); }
    void TearDown() override { KorvaneClient::configure({}); }

    void configure(const std::string& apiBase) {
        KorvaneClientConfiguration c;
        c.source = "desktop";
        c.version = "4.5.6";
        c.userAgent = "korvane-desktop/4.5.6";
        c.endpoints = KorvaneEndpoints(apiBase, "http://127.0.0.1:9");
        c.session = std::make_shared<testing::FakeSessionStore>("stored-token", "stored-refresh");
        c.recovery = recovery;
        KorvaneClient::configure(c);
    }

    template <class T> T run(Async<T> work) {
        return loop.run([&]() -> Async<T> { co_return co_await std::move(work); });
    }

    // Runs the work to its end and describes how it failed ("" when it did not).
    template <class T> std::string failure(Async<T> work) {
        return loop.run([&]() -> Async<std::string> {
            try {
                co_await std::move(work);
            } catch (...) {
                co_return describe(std::current_exception());
            }
            co_return std::string();
        });
    }

    static std::set<std::string> keys(const std::string& body) {
        std::set<std::string> out;
        auto json = JSONValue::fromJSONString(body);
        if (json && json->objectValue()) {
            for (const auto& [k, v] : *json->objectValue()) {
                out.insert(k);
            }
        }
        return out;
    }
};

} // namespace korvane::authtest
