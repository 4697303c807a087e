#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "testing/CameraEmulator/CameraEmulator.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace korvane::testing_ccapi {

using Client = std::shared_ptr<CCAPIClient>;
// A call of one operation, its result written as text.
using Call = std::function<Async<std::string>(Client)>;

inline Async<std::string> done(Async<void> command) {
    co_await std::move(command);
    co_return "done";
}
inline std::string orNone(const std::optional<std::string>& text) {
    return text.value_or("none");
}
inline std::string orNone(const std::optional<std::int64_t>& number) {
    return number ? std::to_string(*number) : "none";
}

// One operation as the camera sees it: what it answers and the request that reaches it.
struct EndpointRow {
    std::string operation;
    Call call;
    std::string method;
    std::string target;                // as sent: versioned path and query
    std::string body;                  // as sent, empty for none
    std::optional<std::string> answer; // none: the camera's own
    std::string result;
};

// A row naming its endpoint by the part of the path after a prefix the table gives.
struct SuffixRow {
    std::string operation;
    Call call;
    std::string method;
    std::string suffix;
    std::string body;
    std::string answer;
    std::string result;
};

inline EndpointRow sentTo(const std::string& prefix, const SuffixRow& row) {
    return {row.operation, row.call, row.method, prefix + row.suffix, row.body, row.answer, row.result};
}

// What a table checks beyond the result and each request's method, target and body.
struct EndpointChecks {
    std::string answerAt;     // where the answer is put; empty: the target's path
    bool keepAnswer = false;  // leave the answer in place for the rows after
    bool contentType = false; // a request names its content type exactly when it has a body
    std::function<void(const testing::RecordedRequest&)> also{};
};

// A camera emulator with its default options and a loop to run calls against it.
class CCAPIEndpointTest : public ::testing::Test {
protected:
    CCAPIEndpointTest()
        : camera(testing::CameraEmulator::Options{}) {}

    // A client holding the emulator's credentials.
    Client client() {
        return CCAPIClient::make({.host = camera.address(),
                                  .port = camera.port(),
                                  .credentials = CCAPICredentials{camera.user(), camera.password()}});
    }
    // A client that has read the emulator's listing.
    Client listed() {
        auto cam = client();
        loop.run([&] { return cam->loadEndpointListing(); }, std::chrono::seconds(20));
        return cam;
    }

    // The call's result, or the error it failed with.
    std::variant<std::string, CCAPIError> outcome(const Client& cam, const Call& call) {
        return loop.run(
            [&]() -> Async<std::variant<std::string, CCAPIError>> {
                try {
                    co_return co_await call(cam);
                } catch (const CCAPIError& error) {
                    co_return error;
                }
            },
            std::chrono::seconds(20));
    }

    // The path the client's table gives for an endpoint suffix.
    std::string resolved(const Client& cam, const std::string& suffix) {
        return loop.run([&]() -> Async<std::string> { co_return (co_await cam->versions()).path(suffix); });
    }

    // Runs each row with its answer in place, checking its result and every request it sent (a
    // Digest retry repeats the same request).
    void runTable(const Client& cam, const std::vector<EndpointRow>& rows,
                  const EndpointChecks& checks = {}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.operation);
            runRow(cam, row, checks);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    // The same for rows named by their suffix under `prefix`.
    void runTable(const Client& cam, const std::string& prefix, const std::vector<SuffixRow>& rows,
                  const EndpointChecks& checks = {}) {
        std::vector<EndpointRow> table;
        for (const auto& row : rows) {
            table.push_back(sentTo(prefix, row));
        }
        runTable(cam, table, checks);
    }
    // One row of a table; a fatal failure ends only this row, the caller decides whether to go on.
    void runRow(const Client& cam, const EndpointRow& row, const EndpointChecks& checks) {
        const std::string answerAt =
            checks.answerAt.empty() ? row.target.substr(0, row.target.find('?')) : checks.answerAt;
        if (row.answer) {
            camera.override(answerAt, {.status = 200, .body = *row.answer});
        }
        const std::size_t before = camera.requests().size();
        const auto result = outcome(cam, row.call);
        ASSERT_TRUE(std::holds_alternative<std::string>(result))
            << std::get<CCAPIError>(result).description();
        EXPECT_EQ(std::get<std::string>(result), row.result);
        const auto all = camera.requests();
        ASSERT_GT(all.size(), before);
        for (std::size_t i = before; i < all.size(); ++i) {
            EXPECT_EQ(all[i].method, row.method);
            EXPECT_EQ(all[i].target, row.target);
            EXPECT_EQ(all[i].body, row.body);
            if (checks.contentType) {
                EXPECT_EQ(all[i].hasHeader("Content-Type"), !row.body.empty());
            }
            if (checks.also) {
                checks.also(all[i]);
            }
        }
        if (row.answer && !checks.keepAnswer) {
            camera.clearOverride(answerAt);
        }
    }

    TestLoop loop;
    testing::CameraEmulator camera;
};

} // namespace korvane::testing_ccapi
