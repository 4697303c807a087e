/*
 * Checks the orderly take-down of a runtime: its disposers, the final step, the limit on waiting
 * for either, and what happens to components and account observers. The scripted disposers write
 * their start time and their end to one log, so the log shows both order and overlap. A take-down
 * that has to wait is spawned, left to settle and moved on by the manual clock before its task is
 * run to the end. Steps that outlast the limit are left running, and the tests follow them to
 * their end.
 */
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Runtime/RuntimeHooks.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"

#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

struct TestUser {
    std::string id;
};
using Hooks = BasicRuntimeHooks<TestUser>;

struct RuntimeHooksTest : GuiThreadFixture {
    int slowReports = 0;
    // The first argument is called for each step that outlasts the limit; here it only counts. The
    // fixture's clock is passed in so that the limit follows the test's time.
    std::shared_ptr<Hooks> hooks = Hooks::make([this] { ++slowReports; }, clock);
    std::vector<std::string> log;

    Hooks::Disposer disposer(std::string name, Clock::Duration takes = 0s) {
        // The name and duration live in the closure and not in the coroutine's own frame, so the
        // closure has to outlive a run that is suspended. The log gets "B@0" at the start and "B
        // done" at the end.
        return [this, name, takes]() -> Async<void> {
            log.push_back(
                name + "@" +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(elapsed()).count()));
            // Without a duration the disposer never suspends and ends in the turn in which it
            // starts.
            if (takes > 0s) {
                co_await clock.sleep(takes);
            }
            log.push_back(name + " done");
        };
    }
    std::function<Async<void>()> finalStep(std::string name) {
        return [this, name]() -> Async<void> {
            log.push_back(name);
            co_return;
        };
    }
};

TEST_F(RuntimeHooksTest, DisposersRunNewestFirstOneAtATimeThenTheFinalStep) {
    hooks->addDisposer(disposer("A"));
    hooks->addDisposer(disposer("B", 1s));
    hooks->addDisposer(disposer("C"));
    auto done = spawn(loop, [&]() -> Async<void> { co_await hooks->dispose(finalStep("final")); });
    loop.runUntilIdle();
    clock.advance(1s);
    loop.run(done);
    // A starts at 1 s, when B has ended, and not at 0 s beside it.
    EXPECT_EQ(log, (std::vector<std::string>{"C@0", "C done", "B@0", "B done", "A@1", "A done", "final"}));
    EXPECT_TRUE(hooks->finished());
    // Goes well past the ten-second limit of each finished disposer, so a timer left behind would
    // show up in the count.
    clock.advance(30s);
    EXPECT_EQ(slowReports, 0) << "a disposer that ended in time never trips its timer later";
}

TEST_F(RuntimeHooksTest, ADisposerThatNeverEndsIsReportedOnceAfterTenSecondsAndLeftRunning) {
    hooks->addDisposer(disposer("A"));
    hooks->addDisposer(disposer("stuck", 24h));
    auto done = spawn(loop, [&]() -> Async<void> { co_await hooks->dispose(finalStep("final")); });
    loop.runUntilIdle();
    clock.advance(9s);
    EXPECT_EQ(slowReports, 0);
    // The disposer registered earlier has not started, because the newer one is still being waited
    // for.
    EXPECT_EQ(log, std::vector<std::string>{"stuck@0"});
    clock.advance(1s);
    loop.run(done);
    EXPECT_EQ(slowReports, 1);
    // Giving up on the stuck disposer lets the take-down go on: A starts at 10 s and the final
    // step follows.
    EXPECT_EQ(log, (std::vector<std::string>{"stuck@0", "A@10", "A done", "final"}));
    EXPECT_EQ(clock.sleeperCount(), 1u) << "the slow disposer still runs, not cancelled";
    // Left running, it still ends in its own time.
    clock.advance(24h);
    loop.runUntilIdle();
    EXPECT_EQ(log.back(), "stuck done");
}

TEST_F(RuntimeHooksTest, AFinalStepThatNeverEndsIsReportedAfterTheLimitAndTheTakeDownFinishes) {
    auto done = spawn(loop, [&]() -> Async<void> {
        co_await hooks->dispose([&]() -> Async<void> {
            log.push_back("final");
            // Registered after the first pass over the disposers, so it waits for the second pass,
            // which comes after the final step ends or reaches its limit.
            hooks->addDisposer(disposer("added by final"));
            co_await clock.sleep(24h); // a service stop hung on a dead peer
            log.push_back("final done");
        });
    });
    loop.runUntilIdle();
    clock.advance(9s);
    EXPECT_FALSE(done.isFinished());
    clock.advance(1s);
    loop.run(done);
    EXPECT_EQ(slowReports, 1);
    EXPECT_TRUE(hooks->finished());
    // The added disposer starts at 10 s, when waiting for the final step stops. "final done" is
    // missing because that step is still asleep.
    EXPECT_EQ(log, (std::vector<std::string>{"final", "added by final@10", "added by final done"}));
    clock.advance(24h);
    loop.runUntilIdle();
    EXPECT_EQ(log.back(), "final done") << "left running, not cancelled";
}

TEST_F(RuntimeHooksTest, ASecondDisposeWaitsForTheFirstAndItsFinalStepNeverRuns) {
    hooks->addDisposer(disposer("A", 2s));
    auto first = spawn(loop, [&]() -> Async<void> { co_await hooks->dispose(finalStep("first final")); });
    // Lets the first take-down begin, so that the second call finds it under way.
    loop.runUntilIdle();
    auto second = spawn(loop, [&]() -> Async<void> { co_await hooks->dispose(finalStep("second final")); });
    loop.runUntilIdle();
    EXPECT_FALSE(second.isFinished());
    clock.advance(2s);
    loop.run(first);
    loop.run(second);
    // The second caller returns once the first take-down is over, and its own final step is
    // discarded.
    EXPECT_EQ(log, (std::vector<std::string>{"A@0", "A done", "first final"}));
}

TEST_F(RuntimeHooksTest, LateDisposersRunInTheSecondPassOrAtOnceWhenFinished) {
    auto done = spawn(loop, [&]() -> Async<void> {
        co_await hooks->dispose([&]() -> Async<void> {
            log.push_back("final");
            hooks->addDisposer(disposer("added by final"));
            co_return;
        });
    });
    loop.run(done);
    EXPECT_EQ(log, (std::vector<std::string>{"final", "added by final@0", "added by final done"}));

    log.clear();
    // No take-down is left to collect this one, so it is started by its registration. It logs its
    // start, while its 5 s sleep holds nobody up.
    hooks->addDisposer(disposer("after finish", 5s));
    loop.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"after finish@0"}) << "runs at once, nobody waits";
}

TEST_F(RuntimeHooksTest, ComponentsAreKeptUntilTheRegistryIsEmptiedThenMadeAfreshEveryTime) {
    struct Library {};
    auto makes = 0;
    auto make = [&] {
        ++makes;
        return std::make_shared<Library>();
    };
    auto a = hooks->component<Library>(make);
    EXPECT_EQ(hooks->component<Library>(make), a);
    EXPECT_EQ(makes, 1);

    loop.run([&]() -> Async<void> { co_await hooks->dispose(finalStep("final")); });
    // All three pointers stay in scope, so a new object cannot reuse an old address and the
    // comparisons prove that separate objects were made.
    auto b = hooks->component<Library>(make);
    auto c = hooks->component<Library>(make);
    EXPECT_NE(b, a);
    EXPECT_NE(c, b);
    // One object was made before the take-down and one for each of the two calls after it, as
    // nothing is kept any more.
    EXPECT_EQ(makes, 3);
}

TEST_F(RuntimeHooksTest, AccountObserversAreToldInOrderUntilTheTakeDownBegins) {
    std::vector<std::string> told;
    hooks->observeAccount(
        [&](const std::optional<TestUser>& u) { told.push_back("1:" + (u ? u->id : "-")); });
    hooks->observeAccount(
        [&](const std::optional<TestUser>& u) { told.push_back("2:" + (u ? u->id : "-")); });
    hooks->tellAccountObservers(TestUser{"u1"});
    hooks->tellAccountObservers(std::nullopt);
    EXPECT_EQ(told, (std::vector<std::string>{"1:u1", "2:u1", "1:-", "2:-"}));

    told.clear();
    // Registers an observer while the take-down is under way. Neither it nor the two earlier ones
    // may hear of the account told afterwards.
    hooks->addDisposer([&]() -> Async<void> {
        hooks->observeAccount([&](const std::optional<TestUser>&) { told.push_back("late"); });
        co_return;
    });
    loop.run([&]() -> Async<void> { co_await hooks->dispose(finalStep("final")); });
    hooks->tellAccountObservers(TestUser{"u2"});
    EXPECT_TRUE(told.empty());
}

TEST_F(RuntimeHooksTest, TheSlowDisposerReportIsOneWarnRecordOfTheRuntimesLogger) {
    auto destination = std::make_shared<MemoryLogDestination>();
    // Its level is info, which lets the warning through to the memory destination.
    auto logger = std::make_shared<KorvaneLogger>(LogLevel::info, OrderedJSON::Object(),
                                                  std::vector<std::string>{}, destination);
    // A second set of hooks, because the fixture's own only counts reports and logs nothing.
    auto logged = Hooks::make(logSlowDisposer(logger), clock);
    logged->addDisposer(disposer("stuck", 24h));
    auto done = spawn(loop, [&]() -> Async<void> { co_await logged->dispose(finalStep("final")); });
    loop.runUntilIdle();
    clock.advance(10s);
    loop.run(done);
    auto lines = destination->lines();
    // The disposer is still stuck, yet reaching the limit has left a single record.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"warn\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("stopped waiting for a feature area to stop"), std::string::npos) << lines[0];
    clock.advance(24h); // let the stuck disposer end rather than leave it suspended
    loop.runUntilIdle();
}

} // namespace
