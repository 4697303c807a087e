/*
 * Runs retryingBusy against scripted answers and against the camera emulator, and measures its
 * pauses on a manually advanced clock. Each test starts the call on a TestLoop, lets it reach a
 * pause or its end, moves or cancels as the case needs, then checks the outcome and how many sends
 * were made. The send times are read from the same clock that retryingBusy sleeps on, so their
 * differences are exactly the pauses taken.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Camera/CameraBusyRetry.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "testing/CameraEmulator/CameraEmulator.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Duration = Clock::Duration;

// A request answering from a script: an error to throw, or (none) the value "done".
struct ScriptedRequest {
    ManualClock& clock;
    // Indexed by send number, one entry per expected send. A send beyond the script makes at()
    // throw std::out_of_range, which is no CCAPIError and so fails the test instead of passing as
    // an answer.
    std::vector<std::optional<CCAPIError>> answers;
    std::vector<Clock::Instant> sends{};

    Async<std::string> operator()() {
        sends.push_back(clock.now());
        const auto& answer = answers.at(sends.size() - 1);
        if (answer) {
            throw *answer;
        }
        co_return "done";
    }
};

// Gives one pause fewer than there are sends: sends at 0, 300 and 900 ms give 300 and 600 ms. None
// or one gives an empty list.
std::vector<Duration> pausesBetween(const std::vector<Clock::Instant>& sends) {
    std::vector<Duration> pauses;
    for (std::size_t i = 1; i < sends.size(); ++i) {
        pauses.push_back(sends[i] - sends[i - 1]);
    }
    return pauses;
}

TEST(CameraBusyRetry, RetriesOnlyTheBusyAnswerAfterItsPauses) {
    const auto busy = [](int n) { return CCAPIError::pairingRequired("busy " + std::to_string(n)); };
    struct Row {
        const char* name;
        std::vector<std::optional<CCAPIError>> answers;
        CameraBusyRetryDelays delays;
        std::vector<Duration> pauses;
        std::optional<CCAPIError> failure; // none: "done"
    };
    const std::vector<Row> rows = {
        {"busy every time",
         {busy(1), busy(2), busy(3), busy(4)},
         defaultBusyRetryDelays(),
         {300ms, 600ms, 900ms},
         busy(4)},
        {"busy once", {busy(1), std::nullopt}, defaultBusyRetryDelays(), {300ms}, std::nullopt},
        {"busy without a message",
         {CCAPIError::pairingRequired(), std::nullopt},
         defaultBusyRetryDelays(),
         {300ms},
         std::nullopt},
        {"busy three times",
         {busy(1), busy(2), busy(3), std::nullopt},
         defaultBusyRetryDelays(),
         {300ms, 600ms, 900ms},
         std::nullopt},
        {"not activated",
         {CCAPIError::notActivated("no")},
         defaultBusyRetryDelays(),
         {},
         CCAPIError::notActivated("no")},
        {"conflict", {CCAPIError::conflict()}, defaultBusyRetryDelays(), {}, CCAPIError::conflict()},
        {"unreachable",
         {CCAPIError::notReachable()},
         defaultBusyRetryDelays(),
         {},
         CCAPIError::notReachable()},
        {"no pauses", {busy(1)}, {}, {}, busy(1)},
        {"first success", {std::nullopt}, defaultBusyRetryDelays(), {}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestLoop loop;
        ManualClock clock{loop.settler()};
        ScriptedRequest request{clock, row.answers};
        // Passed by std::ref so that the sends are recorded in this row's request, which is read
        // below, and not in a copy.
        auto task = spawn(loop, [&]() { return retryingBusy(clock, row.delays, std::ref(request)); });
        loop.runUntilIdle();
        // One step longer than all pauses together (300 + 600 + 900 ms = 1.8 s). The exact
        // differences checked below hold because each sleeper wakes at its own deadline within the
        // step, not at its end.
        clock.advance(10s);
        std::optional<CCAPIError> failure;
        try {
            EXPECT_EQ(loop.run(task), "done");
        } catch (const CCAPIError& error) {
            failure = error;
        }
        EXPECT_EQ(failure, row.failure);
        // The first send has no pause before it: three pauses mean four sends, and a row without
        // pauses means one.
        EXPECT_EQ(request.sends.size(), row.pauses.size() + 1);
        EXPECT_EQ(pausesBetween(request.sends), row.pauses);
    }
}

TEST(CameraBusyRetry, AnErrorOfAnotherKindPassesThroughAtOnce) {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    int sends = 0;
    auto failure = loop.failure(retryingBusy(clock, defaultBusyRetryDelays(), [&]() -> Async<void> {
        ++sends;
        throw std::runtime_error("disk full");
        // Never reached, but it makes the lambda a coroutine, so the error arises inside the Async
        // and not as a plain throw from the call.
        co_return;
    }));
    EXPECT_EQ(sends, 1);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
}

TEST(CameraBusyRetry, ACancelledPauseEndsTheCallWithoutAnotherSend) {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    ScriptedRequest request{clock, {CCAPIError::pairingRequired(), std::nullopt}};
    auto task =
        spawn(loop, [&]() { return retryingBusy(clock, defaultBusyRetryDelays(), std::ref(request)); });
    loop.runUntilIdle();
    // The call must be in its pause before the cancel, or another path would be tested. The
    // script's second answer is a success, so a wrong resend would show in the count.
    ASSERT_EQ(clock.sleeperCount(), 1u);
    task.cancel();
    EXPECT_THROW(loop.run(task), CancellationError);
    clock.advance(10s);
    EXPECT_EQ(request.sends.size(), 1u);
}

TEST(CameraBusyRetry, TheEmulatorsBusyAnswersAreRetriedOnTheInjectedClock) {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    testing::CameraEmulator camera({.authentication = false});
    const std::string path = "/ccapi/ver100/deviceinformation";
    camera.override(path, {.status = 503, .body = R"({"message":"Device busy"})", .times = 3});
    auto client = CCAPIClient::make({.host = camera.address(), .port = camera.port()}, loop);
    std::vector<Clock::Instant> sends;
    auto task = spawn(loop, [&]() {
        return retryingBusy(clock, defaultBusyRetryDelays(), [&]() {
            sends.push_back(clock.now());
            return client->getData(path.substr(1));
        });
    });
    // The answers come over a real socket, so each round waits until the call sleeps before moving
    // the clock. An advance made earlier would pass before the pause began and leave it
    // unfinished.
    for (Duration pause : {300ms, 600ms, 900ms}) {
        ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() == 1; }, 20s));
        clock.advance(pause);
    }
    EXPECT_NE(loop.run(task, 20s).find("Loopback Camera"), std::string::npos);
    EXPECT_EQ(pausesBetween(sends), (std::vector<Duration>{300ms, 600ms, 900ms}));
    std::size_t sent = 0;
    for (const auto& request : camera.requests()) {
        // Counts this path alone, whatever else the client asks: three busy answers and the
        // emulator's own make four.
        sent += request.target == path;
    }
    EXPECT_EQ(sent, 4u);
}

} // namespace
} // namespace korvane
