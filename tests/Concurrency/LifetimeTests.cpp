#include "Concurrency/Channel.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/Race.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/WorkerPool.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// Counts the copies of itself alive: what a task holds is freed once the task is.
struct Held {
    explicit Held(int& alive)
        : alive(&alive) {
        ++*this->alive;
    }
    Held(const Held& other)
        : alive(other.alive) {
        ++*alive;
    }
    ~Held() { --*alive; }
    int* alive;
};

// An owner of the kind the screens are: its work touches its members after each await.
struct Owner {
    std::vector<std::string> log;
    std::optional<Continuation<std::string>> reply;
    Lifetime lifetime;

    // A request whose answer comes from elsewhere, later: the network, a camera.
    Async<std::string> request() {
        std::string answer = co_await withContinuation<std::string>(
            [this](Continuation<std::string> c) { reply.emplace(std::move(c)); });
        log.push_back("request ended: " + answer);
        co_return answer;
    }

    void load(Held held) {
        lifetime.spawn([this, held]() -> Async<void> {
            std::string answer;
            try {
                answer = co_await request();
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
                // A failed load shows the failure instead.
                log.push_back("failed");
                co_return;
            }
            log.push_back("shown: " + answer);
        });
    }
};

struct LifetimeTest : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};
};

TEST_F(LifetimeTest, WorkInFlightStopsAtItsNextAwaitOnceTheOwnerIsGoneAndIsFreed) {
    int alive = 0;
    std::optional<Continuation<std::string>> reply;
    {
        Owner owner;
        owner.load(Held(alive));
        loop.runUntilIdle();
        ASSERT_TRUE(owner.reply);
        reply = std::move(owner.reply);
        EXPECT_EQ(owner.lifetime.taskCount(), 1u);
        EXPECT_EQ(alive, 1);
    }
    // The answer arrives after the owner went: nothing of its code runs (the owner's log is gone;
    // touching it would be a use after free), and the task's captures are freed.
    reply->resume("late");
    loop.runUntilIdle();
    EXPECT_EQ(alive, 0);
}

TEST_F(LifetimeTest, WhileTheOwnerLivesEveryStepRunsAndTheTaskLetsGoWhenItEnds) {
    int alive = 0;
    Owner owner;
    owner.load(Held(alive));
    loop.runUntilIdle();
    owner.reply->resume("photos");
    loop.runUntilIdle();
    EXPECT_EQ(owner.log, (std::vector<std::string>{"request ended: photos", "shown: photos"}));
    EXPECT_EQ(owner.lifetime.taskCount(), 0u);
    EXPECT_EQ(alive, 0);
}

TEST_F(LifetimeTest, CancellingOneTaskStopsItsCodeAfterTheAwaitButLeavesTheOthers) {
    std::vector<std::string> log;
    Lifetime lifetime;
    auto slow = lifetime.spawn([&]() -> Async<void> {
        co_await WorkerPool::shared().run([] {});
        log.push_back("slow after worker");
    });
    lifetime.spawn([&]() -> Async<void> {
        co_await clock.sleep(1s);
        log.push_back("other");
    });
    slow.cancel();
    loop.runUntilIdle();
    loop.runUntil([&] { return lifetime.taskCount() == 1; });
    clock.advance(1s);
    loop.runUntil([&] { return lifetime.taskCount() == 0; });
    EXPECT_EQ(log, (std::vector<std::string>{"other"}));
    EXPECT_TRUE(isCancellation(loop.failure(slow)));
}

TEST_F(LifetimeTest, AStreamReadWhenTheOwnerGoesEndsWithoutItsNextItemBeingHandled) {
    Channel<int> channel;
    std::vector<int> handled;
    int alive = 0;
    {
        Lifetime lifetime;
        lifetime.spawn([&, held = Held(alive)]() -> Async<void> {
            while (auto item = co_await channel.next()) {
                handled.push_back(*item);
            }
        });
        channel.send(1);
        loop.runUntilIdle();
        ASSERT_EQ(handled, std::vector<int>{1});
    }
    channel.send(2);
    channel.finish();
    loop.runUntilIdle();
    EXPECT_EQ(handled, std::vector<int>{1});
    EXPECT_EQ(alive, 0);
}

TEST_F(LifetimeTest, ASleepInFlightEndsWithTheOwnerAndLaterWorkDoesNotStart) {
    std::vector<std::string> log;
    Lifetime lifetime;
    lifetime.spawn([&]() -> Async<void> {
        co_await clock.sleep(10s);
        log.push_back("woke");
    });
    loop.runUntilIdle();
    ASSERT_EQ(clock.sleeperCount(), 1u);
    lifetime.end();
    loop.runUntil([&] { return lifetime.taskCount() == 0; });
    EXPECT_EQ(clock.sleeperCount(), 0u);
    auto late = lifetime.spawn([&]() -> Async<void> {
        log.push_back("late");
        co_return;
    });
    EXPECT_TRUE(isCancellation(loop.failure(late)));
    EXPECT_TRUE(log.empty());
}

TEST_F(LifetimeTest, EndsRunNewestFirstOnceAndOwnedThingsGoWithTheLifetime) {
    std::string order;
    int alive = 0;
    Lifetime lifetime;
    lifetime.add([&] { order += 'a'; });
    lifetime.own(std::make_unique<Held>(alive));
    lifetime.add([&] { order += 'b'; });
    EXPECT_EQ(alive, 1);
    lifetime.end();
    lifetime.end();
    EXPECT_EQ(order, "ba");
    EXPECT_EQ(alive, 0);
    lifetime.add([&] { order += 'c'; });
    EXPECT_EQ(order, "bac");
}

TEST_F(LifetimeTest, AnEventTellsEverySubscriberInOrderUntilItsLifetimeEnds) {
    Event<int> changed;
    std::vector<std::string> told;
    auto first = std::make_unique<Lifetime>();
    Lifetime second;
    changed.subscribe(*first, [&](int n) { told.push_back("first " + std::to_string(n)); });
    changed.subscribe(second, [&](int n) { told.push_back("second " + std::to_string(n)); });
    changed(1);
    first.reset();
    changed(2);
    EXPECT_EQ(told, (std::vector<std::string>{"first 1", "second 1", "second 2"}));
    second.end();
    EXPECT_FALSE(changed);
}

TEST_F(LifetimeTest, ASubscriberEndedWhileTheEventIsToldIsNotToldAndEitherMayGoFirst) {
    std::vector<std::string> told;
    auto event = std::make_unique<Event<>>();
    auto later = std::make_unique<Lifetime>();
    Lifetime closer;
    // The first subscriber closes the second's owner, as a sheet's "done" closes the sheet.
    event->subscribe(closer, [&] {
        told.push_back("closer");
        later.reset();
    });
    event->subscribe(*later, [&] { told.push_back("later"); });
    (*event)();
    EXPECT_EQ(told, std::vector<std::string>{"closer"});
    // The event goes before its remaining subscriber's lifetime ends: nothing is left to undo.
    event.reset();
    closer.end();
}

// A task of a lifetime that waits for a group of children, as a model loads its parts at once:
// ended while they run, the group still waits for each child to end (they are cancelled with
// it) and lets go of them, whichever way it waits, and nothing of the owner runs after.
TEST_F(LifetimeTest, AGroupOfChildrenEndsWholeWithTheOwnerWhicheverWayItWaits) {
    enum class Wait { all, allKeepingErrors, groupsOwnEnd };
    for (const Wait wait : {Wait::all, Wait::allKeepingErrors, Wait::groupsOwnEnd}) {
        SCOPED_TRACE(static_cast<int>(wait));
        int alive = 0;
        std::vector<std::string> log;
        {
            Lifetime lifetime;
            lifetime.spawn([&, wait]() -> Async<void> {
                co_await withTaskGroup<void>([&](TaskGroup<void>& group) -> Async<void> {
                    for (int child = 0; child < 2; ++child) {
                        group.spawn([&, held = Held(alive)]() -> Async<void> {
                            co_await clock.sleep(10s);
                            log.push_back("child woke");
                        });
                    }
                    if (wait == Wait::all) {
                        co_await group.waitAll();
                    } else if (wait == Wait::allKeepingErrors) {
                        (void)co_await group.waitAllKeepingErrors();
                    } else {
                        co_await clock.sleep(20s);
                    }
                    log.push_back("owner after the group");
                });
                log.push_back("owner after the task group");
            });
            loop.runUntilIdle();
            ASSERT_EQ(alive, 2);
            ASSERT_EQ(clock.sleeperCount(), wait == Wait::groupsOwnEnd ? 3u : 2u);
            lifetime.end();
            EXPECT_TRUE(loop.runUntil([&] { return lifetime.taskCount() == 0; }));
        }
        loop.runUntilIdle();
        EXPECT_EQ(clock.sleeperCount(), 0u);
        EXPECT_EQ(alive, 0);
        EXPECT_TRUE(log.empty()) << log.front();
    }
}

TEST_F(LifetimeTest, ARaceEndsWithTheOwnerOnlyOnceItsLoserHasEnded) {
    std::optional<Continuation<std::string>> reply;
    std::vector<std::string> log;
    {
        Lifetime lifetime;
        lifetime.spawn([&]() -> Async<void> {
            std::string read; // the contender writes into its caller's frame
            co_await race(
                [&]() -> Async<void> {
                    read = co_await withContinuation<std::string>(
                        [&](Continuation<std::string> c) { reply.emplace(std::move(c)); });
                },
                [&]() -> Async<void> { co_await clock.sleep(10s); });
            log.push_back("after the race: " + read);
        });
        loop.runUntilIdle();
        ASSERT_TRUE(reply);
        lifetime.end();
        loop.runUntilIdle();
        // The sleep ended at once, the read has not: the race, and with it the owner's task, wait
        // for the read, which still writes into the task's frame.
        EXPECT_EQ(lifetime.taskCount(), 1u);
        reply->resume("late");
        EXPECT_TRUE(loop.runUntil([&] { return lifetime.taskCount() == 0; }));
    }
    loop.runUntilIdle();
    EXPECT_TRUE(log.empty()) << log.front();
}

} // namespace
