#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "testing/HTTPTestServer.h"
#include "testing/client/FakeAuthRecovery.h"
#include "testing/client/FakeSessionStore.h"

#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace korvane::testing {

// Points the client at a loopback API and web base as the desktop application version 1.2.3.
inline void configureTestClient(std::string api, std::string web, std::shared_ptr<FakeSessionStore> session,
                                std::shared_ptr<FakeAuthRecovery> recovery,
                                std::optional<std::string> assistant = std::nullopt) {
    KorvaneClientConfiguration c;
    c.source = "desktop";
    c.version = "1.2.3";
    c.userAgent = "korvane-desktop/1.2.3";
    c.endpoints = KorvaneEndpoints(std::move(api), std::move(web), std::move(assistant));
    c.session = std::move(session);
    c.recovery = std::move(recovery);
    KorvaneClient::configure(c);
}

// A test loop as the GUI thread, a loopback API server and the client configuration pointing at
// it, with a signed-in user.
struct SignedInServiceTest : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    HTTPTestServer server;
    std::shared_ptr<FakeSessionStore> session = std::make_shared<FakeSessionStore>();
    std::shared_ptr<FakeAuthRecovery> recovery = std::make_shared<FakeAuthRecovery>();

    void SetUp() override { configure(server.baseURL(), "http://127.0.0.1:1"); }
    // Handlers of derived fixtures capture the fixture and run on the server's thread, and a
    // request the client has given up on can still reach one: the server stops here, while the
    // derived members they touch are still alive (derived fixtures end their TearDown with this).
    void TearDown() override {
        server.stop();
        KorvaneClient::configure({});
    }

    void configure(std::string api, std::string web, std::optional<std::string> assistant = std::nullopt) {
        configureTestClient(std::move(api), std::move(web), session, recovery, std::move(assistant));
    }

    template <class T> T run(Async<T> work) { return loop.run(std::move(work)); }
    // The error the work ended with, or none when it succeeded.
    template <class T> std::exception_ptr failure(Async<T> work) { return loop.failure(std::move(work)); }
};

} // namespace korvane::testing
