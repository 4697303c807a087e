/*
 * Checks attempt(), which awaits work and hands back a result holding either its value or its
 * error, where a plain co_await would throw. Each test spawns a task on the test loop, lets it run
 * until it sleeps on the manual clock, then moves the clock or cancels the task and looks at what
 * came back. Time moves only when a test advances the clock.
 */
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

struct AttemptTest : ::testing::Test {
    TestLoop loop;
    ManualClock clock{loop.settler()};

    // Gives a move-only value, so the result has to pass it on without copying.
    Async<std::unique_ptr<std::string>> word(std::string text) {
        co_await clock.sleep(1s);
        co_return std::make_unique<std::string>(std::move(text));
    }
    Async<int> fail() {
        co_await clock.sleep(1s);
        throw std::runtime_error("broken");
    }
};

TEST_F(AttemptTest, GivesTheValueOrTheErrorWithoutThrowing) {
    auto task = spawn(loop, [&]() -> Async<std::string> {
        auto good = co_await attempt(word("kept"));
        auto bad = co_await attempt(fail());
        std::string seen = good.ok() && !good.error() ? *std::move(good).value() : "no value";
        seen += bad.ok() ? " ok" : " failed";
        try {
            (void)bad.value();
        } catch (const std::runtime_error& e) {
            seen += std::string(" and value() throws ") + e.what();
        }
        co_return seen;
    });
    loop.runUntilIdle();
    // The two attempts sleep one after the other, 1s each, so it takes 2s for both.
    clock.advance(2s);
    EXPECT_EQ(loop.run(task), "kept failed and value() throws broken");
}

TEST_F(AttemptTest, VoidWorkAndSpawnedTasks) {
    bool ran = false;
    auto task = spawn(loop, [&]() -> Async<std::string> {
        auto done = co_await attempt([&]() -> Async<void> {
            co_await clock.sleep(1s);
            ran = true;
        }());
        auto thrown = co_await attempt([]() -> Async<void> {
            // The co_return below makes this a coroutine, so the throw happens inside the awaited
            // work; without it the call itself would throw before attempt was entered.
            throw std::logic_error("wrong");
            co_return;
        }());
        // A Task is awaited through its own operator co_await.
        auto spawned = co_await attempt(spawn(loop, []() -> Async<int> { co_return 7; }));
        co_return std::string(done.ok() ? "done" : "not done") + (thrown.ok() ? " ok" : " thrown") + " " +
            std::to_string(spawned.value());
    });
    loop.runUntilIdle();
    clock.advance(1s);
    EXPECT_EQ(loop.run(task), "done thrown 7");
    EXPECT_TRUE(ran);
}

TEST_F(AttemptTest, CapturesCancellationAsAnErrorTheCallerCanTell) {
    // The task is cancelled while the attempted work sleeps: the cancellation comes back as the
    // result's error, and the caller decides.
    bool sawCancellation = false;
    auto task = spawn(loop, [&]() -> Async<void> {
        auto slept = co_await attempt(clock.sleep(1h));
        sawCancellation = !slept.ok() && isCancellation(slept.error());
    });
    // The task has to be asleep inside attempt before it is cancelled; the clock never moves, so
    // only the cancellation can end the sleep.
    loop.runUntilIdle();
    task.cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(sawCancellation);
}

} // namespace
