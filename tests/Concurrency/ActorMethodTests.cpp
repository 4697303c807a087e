#include "Concurrency/Actor.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/ThreadPool.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace korvane;

namespace {

// An actor whose operations are written once, as the members that do the work, and reached
// through isolated(&Class::method, …).
class Shelf : public Actor, public std::enable_shared_from_this<Shelf> {
public:
    Shelf(Executor& base, Clock& clock)
        : Actor(base)
        , clock_(clock) {}

    Async<std::string> label(std::string name, std::unique_ptr<int> number) {
        return isolated(&Shelf::labelBody, std::move(name), std::move(number));
    }
    Async<int> count() { return isolated(&Shelf::countNow); }
    Async<void> reset() { return isolated(&Shelf::resetNow); }
    Async<void> keep(std::shared_ptr<int> held) { return isolated(&Shelf::keepBody, std::move(held)); }
    Async<void> settle(std::chrono::seconds after) { return isolated(&Shelf::settleBody, after); }

    bool onStrandInBody = false;
    bool settled = false;

private:
    Async<std::string> labelBody(const std::string& name, std::unique_ptr<int> number) {
        onStrandInBody = isIsolated();
        ++count_;
        co_return name + " " + std::to_string(*number);
    }
    int countNow() const {
        assertIsolated();
        return count_;
    }
    void resetNow() {
        assertIsolated();
        count_ = 0;
    }
    Async<void> keepBody(std::shared_ptr<int> held) {
        co_await clock_.sleep(std::chrono::seconds(1));
        ++*held;
    }
    Async<void> settleBody(std::chrono::seconds after) {
        co_await clock_.sleep(after);
        settled = true;
    }

    Clock& clock_;
    int count_ = 0;
};

} // namespace

// The method runs on the actor's strand (another thread here), the caller's arguments are taken
// by value when the call is made (a later change to the caller's string is not seen, a move-only
// argument moves in) and the caller resumes on its own executor.
TEST(ActorMethodTest, RunsTheMethodOnTheStrandWithItsArgumentsAndReturnsToTheCaller) {
    ThreadPool pool(2);
    TestLoop loop;
    ManualClock clock{loop.settler()};
    auto shelf = std::make_shared<Shelf>(pool, clock);
    auto result = loop.run([&]() -> Async<std::pair<std::string, bool>> {
        std::string name = "shelf";
        auto call = shelf->label(name, std::make_unique<int>(7));
        name = "changed before the call ran";
        auto labelled = co_await call;
        co_return std::pair{labelled, loop.isCurrent()};
    });
    EXPECT_EQ(result.first, "shelf 7");
    EXPECT_TRUE(result.second);
    EXPECT_TRUE(shelf->onStrandInBody);
}

// Synchronous members (a const one returning a value, a void one) are called on the strand and
// their value handed back through the same hop.
TEST(ActorMethodTest, PlainMembersAreCalledOnTheStrandAndTheirValueHandedBack) {
    ThreadPool pool(2);
    TestLoop loop;
    ManualClock clock{loop.settler()};
    auto shelf = std::make_shared<Shelf>(pool, clock);
    auto counts = loop.run([&]() -> Async<std::pair<int, int>> {
        co_await shelf->label("a", std::make_unique<int>(1));
        co_await shelf->label("b", std::make_unique<int>(2));
        int before = co_await shelf->count();
        co_await shelf->reset();
        int after = co_await shelf->count();
        co_return std::pair{before, after};
    });
    EXPECT_EQ(counts, (std::pair{2, 0}));
}

// The caller letting go of its last reference while the call sleeps does not end the actor: the
// call holds it, and its arguments, until it ends, and then releases both.
TEST(ActorMethodTest, KeepsTheActorAndItsArgumentsAliveWhileTheCallIsInFlight) {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    auto shelf = std::make_shared<Shelf>(loop, clock);
    std::weak_ptr<Shelf> watched = shelf;
    auto held = std::make_shared<int>(0);
    auto task =
        spawn(loop, [call = shelf->keep(held)]() mutable -> Async<void> { co_await std::move(call); });
    shelf.reset();
    loop.runUntilIdle();
    ASSERT_EQ(clock.sleeperCount(), 1u);
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(held.use_count(), 2);
    clock.advance(std::chrono::seconds(1));
    loop.run(task);
    EXPECT_EQ(*held, 1);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_TRUE(watched.expired());
}

// The method runs inside the caller's task: cancelling the caller ends the method's sleep, and
// what follows the sleep never runs.
TEST(ActorMethodTest, CancellingTheCallerReachesTheMethod) {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    auto shelf = std::make_shared<Shelf>(loop, clock);
    auto task = spawn(loop, [&]() -> Async<void> { co_await shelf->settle(std::chrono::seconds(30)); });
    loop.runUntilIdle();
    ASSERT_EQ(clock.sleeperCount(), 1u);
    task.cancel();
    EXPECT_THROW(loop.run(task), CancellationError);
    EXPECT_EQ(clock.sleeperCount(), 0u);
    clock.advance(std::chrono::seconds(60));
    EXPECT_FALSE(shelf->settled);
}
