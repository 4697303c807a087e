/*
 * Checks how task groups, cancellation and races end their children, with time moved by hand. A
 * test spawns a parent, lets the loop go idle so that the children reach their sleeps, then
 * advances the clock or cancels, and lastly takes the result or the failure through loop.run. That
 * order matters: a sleep begun after the advance would count from the later time and not be over
 * when the test expects it. Locals captured by reference carry what the children saw back to the
 * test.
 */
#include "Concurrency/AsioTask.h"
#include "Concurrency/IoThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/Race.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/TestLoop.h"

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;
using namespace std::chrono_literals;
namespace asio = boost::asio;

namespace {

struct StructuredTest : ::testing::Test {
    TestLoop loop;
    // Built from the loop's settler, so it has to be declared after the loop, which then also
    // outlives it.
    ManualClock clock{loop.settler()};

    Async<int> after(Clock::Duration d, int value) {
        co_await clock.sleep(d);
        co_return value;
    }
    Async<int> failAfter(Clock::Duration d) {
        co_await clock.sleep(d);
        throw std::runtime_error("failed");
    }
};

TEST_F(StructuredTest, GroupReturnsValuesInFinishingOrder) {
    auto task = spawn(loop, [&]() -> Async<std::vector<int>> {
        TaskGroup<int> group;
        for (int i : {3, 1, 2}) {
            // i is captured by value because the child starts only after the for loop has moved
            // on. The sleeps of 3, 1 and 2 seconds differ from the spawning order, so the result
            // 1, 2, 3 can come only from the order of finishing.
            group.spawn([this, i] { return after(i * 1s, i); });
        }
        co_return co_await group.waitAll();
    });
    loop.runUntilIdle();
    clock.advance(3s);
    EXPECT_EQ(loop.run(task), (std::vector<int>{1, 2, 3}));
}

TEST_F(StructuredTest, FirstFailureCancelsTheRestAndIsRethrownAfterThey) {
    int cancelled = 0;
    auto task = spawn(loop, [&]() -> Async<void> {
        TaskGroup<void> group;
        group.spawn([this]() -> Async<void> { co_await failAfter(1s); });
        for (int i = 0; i < 2; ++i) {
            group.spawn([&]() -> Async<void> {
                // This form of sleep returns how it ended instead of throwing, which lets the
                // child count its own cancellation and still end normally. The hour is never
                // reached: the clock moves by one second.
                SleepEnd end = co_await clock.sleepReporting(1h);
                if (end == SleepEnd::cancelled) {
                    ++cancelled;
                }
            });
        }
        co_await group.waitAll();
    });
    loop.runUntilIdle();
    clock.advance(1s);
    EXPECT_THROW(loop.run(task), std::runtime_error);
    EXPECT_EQ(cancelled, 2);
}

TEST_F(StructuredTest, KeepingEveryFailureLetsTheOthersFinish) {
    auto task = spawn(loop, [&]() -> Async<GroupOutcome<int>> {
        TaskGroup<int> group;
        group.spawn([this] { return failAfter(1s); });
        group.spawn([this] { return after(2s, 7); });
        group.spawn([this] { return failAfter(3s); });
        co_return co_await group.waitAllKeepingErrors();
    });
    loop.runUntilIdle();
    // One advance passes all three ends, at 1, 2 and 3 seconds. The failure at 1 s must not cancel
    // the sleeper due at 2 s, or its 7 would be absent from the values.
    clock.advance(3s);
    auto outcome = loop.run(task);
    EXPECT_EQ(outcome.values, std::vector<int>{7});
    EXPECT_EQ(outcome.errors.size(), 2u);
}

TEST_F(StructuredTest, AFailingGroupBodyCancelsItsChildrenAndWaitsForThemBeforeItsFailure) {
    bool childCancelled = false;
    bool childEnded = false;
    auto task = spawn(loop, [&]() -> Async<bool> {
        try {
            co_await withTaskGroup<void>([&](TaskGroup<void>& group) -> Async<void> {
                group.spawn([&]() -> Async<void> {
                    childCancelled = co_await clock.sleepReporting(1h) == SleepEnd::cancelled;
                    // Still busy for a turn after being cancelled: the failure waits for this.
                    co_await switchTo(loop);
                    childEnded = true;
                });
                co_await failAfter(1s);
            });
        } catch (const std::runtime_error&) {
            // Read at the moment the failure arrives, so it is true only if the group had already
            // waited for the child's last step.
            co_return childEnded;
        }
        co_return false;
    });
    loop.runUntilIdle();
    clock.advance(1s);
    EXPECT_TRUE(loop.run(task));
    EXPECT_TRUE(childCancelled);
}

TEST_F(StructuredTest, CancellingTheParentReachesAChildSleepingAndAChildReadingASocket) {
    // Declared before the acceptor and sockets, which use its context and so must be destroyed
    // first.
    IoThread io;
    // Port 0 lets the system pick a free port, which local_endpoint then reports. The connect can
    // complete before accept is called because the acceptor is already listening.
    asio::ip::tcp::acceptor acceptor(io.context(), {asio::ip::address_v4::loopback(), 0});
    asio::ip::tcp::socket client(io.context()), server(io.context());
    client.connect(acceptor.local_endpoint());
    acceptor.accept(server);
    std::array<char, 8> bytes{};

    std::vector<bool> childCancelled(2, false);
    auto parent = spawn(loop, [&]() -> Async<void> {
        co_await withTaskGroup<void>([&](TaskGroup<void>& group) -> Async<void> {
            group.spawn([&]() -> Async<void> {
                try {
                    co_await clock.sleep(1h);
                } catch (const CancellationError&) {
                    childCancelled[0] = true;
                }
            });
            group.spawn([&]() -> Async<void> {
                try {
                    // The client never writes, so this read stays pending until cancellation ends
                    // it.
                    co_await server.async_read_some(asio::buffer(bytes), useTask);
                } catch (const CancellationError&) {
                    childCancelled[1] = true;
                }
            });
            // The body ends at once, but the group stays open for its two children, so the parent
            // is still waiting inside withTaskGroup when cancel comes.
            co_return;
        });
        // Both children swallow their CancellationError, so neither brings it to the parent. This
        // check makes the parent itself end as cancelled, which the test expects.
        checkCancellation();
    });
    loop.runUntilIdle();
    parent.cancel();
    EXPECT_THROW(loop.run(parent), CancellationError);
    EXPECT_EQ(childCancelled, (std::vector<bool>{true, true}));
}

TEST_F(StructuredTest, RaceReturnsTheFirstAndCancelsOrLeavesTheLoser) {
    bool loserCancelled = false;
    auto loserBody = [&]() -> Async<int> {
        SleepEnd end = co_await clock.sleepReporting(5s);
        // The clock stands at 1 s when the race is decided and this sleep needs 5 s, so it can end
        // by then only through cancellation.
        loserCancelled = end == SleepEnd::cancelled;
        co_return 2;
    };
    auto cancelling = spawn(loop, [&]() -> Async<std::variant<int, int>> {
        co_return co_await race([this] { return after(1s, 1); }, loserBody, RaceLoser::cancel);
    });
    loop.runUntilIdle();
    clock.advance(1s);
    auto won = loop.run(cancelling);
    EXPECT_EQ(won.index(), 0u);
    EXPECT_EQ(std::get<0>(won), 1);
    EXPECT_TRUE(loserCancelled);

    loserCancelled = false;
    bool loserFinished = false;
    // A void contestant takes part as std::monostate, so the index tells the winner even when one
    // side has no value.
    auto leaving = spawn(loop, [&]() -> Async<std::variant<std::monostate, int>> {
        co_return co_await race(
            [&]() -> Async<void> {
                co_await clock.sleep(5s);
                loserFinished = true;
            },
            [this] { return after(1s, 9); }, RaceLoser::leaveRunning);
    });
    loop.runUntilIdle();
    clock.advance(1s);
    EXPECT_EQ(loop.run(leaving).index(), 1u);
    // The race took 1 s of the loser's 5 s sleep; these 4 s bring it exactly to its end.
    clock.advance(4s);
    EXPECT_TRUE(loserFinished) << "a loser left running goes on to its end";
}

} // namespace
