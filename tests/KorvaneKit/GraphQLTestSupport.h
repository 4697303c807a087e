/*
 * Gives GraphQL tests a fixture that points the shared client at a loopback server, plus helpers
 * that build response bodies and unpack errors. SetUp configures the client before the test body
 * starts. A test then hands its coroutine to run for the value or to failure for the exception,
 * and both drive it on the fixture's loop. The exception can be turned into a typed value with as.
 */
#pragma once

#include "Concurrency/MainActor.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "testing/HTTPTestServer.h"
#include "testing/client/FakeAuthRecovery.h"
#include "testing/client/FakeSessionStore.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace korvane::graphqltest {

inline constexpr const char* firstRunData =
    R"({"me":{"__typename":"User","id":7,"email":"a@example.com","emailVerificationRequired":false},)"
    R"("images":{"__typename":"ImageConnection","pageInfo":{"__typename":"PageInfo","totalCount":3}}})";

// Both arguments are pasted in as raw JSON, so they must already be valid. An empty errors string
// leaves the key out: answer("null", "[]") gives {"data":null,"errors":[]}, while answer("null")
// gives {"data":null}.
inline std::string answer(const std::string& data, const std::string& errors = "") {
    std::string body = R"({"data":)" + data;
    if (!errors.empty())
        body += R"(,"errors":)" + errors;
    return body + "}";
}

// A test loop as the main actor, a loopback API server and the client configuration pointing at it.
struct GraphQLServiceTest : ::testing::Test {
    TestLoop loop;
    // Refers to the loop, so it is declared after it and destroyed before it.
    ScopedMainExecutor main{loop};
    korvane::testing::HTTPTestServer server;
    // The fakes stay reachable from the test after configure hands the same pointers to the
    // client.
    std::shared_ptr<korvane::testing::FakeSessionStore> session =
        std::make_shared<korvane::testing::FakeSessionStore>();
    std::shared_ptr<korvane::testing::FakeAuthRecovery> recovery =
        std::make_shared<korvane::testing::FakeAuthRecovery>();

    static constexpr const char* path = "/api/v2/graphql";

    // Only the API address leads to the test server; a request to the web address goes to port 1
    // instead.
    void SetUp() override { configure(server.baseURL(), "http://127.0.0.1:1"); }
    // Drops this test's configuration before the server it points at is destroyed.
    void TearDown() override { KorvaneClient::configure({}); }

    // Replaces the whole configuration, so a test can call it again with other addresses. The
    // session and recovery fakes stay the same.
    void configure(std::string api, std::string web, std::optional<std::string> assistant = std::nullopt) {
        KorvaneClientConfiguration c;
        c.source = "desktop";
        c.version = "1.2.3";
        c.userAgent = "korvane-desktop/1.2.3";
        c.endpoints = KorvaneEndpoints(std::move(api), std::move(web), std::move(assistant));
        c.session = session;
        c.recovery = recovery;
        KorvaneClient::configure(c);
    }

    template <class T>
    T run(Async<T> work) {
        // The lambda refers to the parameter, so the coroutine has to finish before this frame
        // ends.
        return loop.run([&]() -> Async<T> { co_return co_await std::move(work); });
    }
    // The error the work ended with, or none when it succeeded.
    template <class T>
    std::exception_ptr failure(Async<T> work) {
        // Turns a thrown exception into an ordinary result; the value of successful work is
        // dropped.
        return loop.run([&]() -> Async<std::exception_ptr> {
            try {
                co_await std::move(work);
            } catch (...) {
                co_return std::current_exception();
            }
            co_return nullptr;
        });
    }
};

// A fresh folder under the system's temporary folder, removed with everything in it.
struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder() {
        // mkdtemp writes the final name over the X's in place, so the path can be taken only after
        // the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-gql-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~TemporaryFolder() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Returns a copy of the error if it is an E or derives from it (then cut down to its E part). A
// null pointer or an error of another type gives nullopt.
template <class E>
std::optional<E> as(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace korvane::graphqltest
