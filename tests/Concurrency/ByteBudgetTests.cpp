#include "Concurrency/ByteBudget.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// Until `done` holds, checked every millisecond for a few seconds.
template <class F> bool eventually(F done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

} // namespace

TEST(ByteBudget, LeasesGrowWithinTheCapacityTogetherAndHandBackWhatTheyHeld) {
    ByteBudget budget(100);
    ByteBudget::Lease a = budget.lease();
    ByteBudget::Lease b = budget.lease();
    EXPECT_TRUE(a.tryGrow(60));
    EXPECT_FALSE(b.tryGrow(41)) << "past the capacity beside the other lease";
    EXPECT_EQ(b.held(), 0u);
    EXPECT_TRUE(b.tryGrow(40));
    EXPECT_EQ(budget.inUse(), 100u);
    EXPECT_FALSE(a.tryGrow(1));
    // Settling down hands back at once; settling up needs the room.
    EXPECT_TRUE(a.trySettle(10));
    EXPECT_EQ(budget.inUse(), 50u);
    EXPECT_FALSE(b.trySettle(91));
    EXPECT_EQ(b.held(), 40u);
    ByteBudget::Lease moved = std::move(b);
    EXPECT_EQ(moved.held(), 40u);
    EXPECT_EQ(budget.inUse(), 50u);
    moved = budget.lease();
    EXPECT_EQ(budget.inUse(), 10u) << "a lease replaced by assignment hands back what it held";
    a.release();
    EXPECT_EQ(budget.inUse(), 0u);
    EXPECT_EQ(budget.peak(), 100u);
    budget.resetPeak();
    EXPECT_EQ(budget.peak(), 0u);
    EXPECT_FALSE(ByteBudget::Lease().tryGrow(1)) << "a lease of no budget holds nothing";
}

// Leases waited for are handed out in the order they were asked for, each once it fits: a large
// one is not passed by a smaller one asked for after it, and more than the capacity never comes.
TEST(ByteBudget, WaitedLeasesComeInTheOrderAskedOnceTheyFit) {
    ByteBudget budget(100);
    EXPECT_FALSE(budget.waitForLease(101));
    std::optional<ByteBudget::Lease> first = budget.waitForLease(70);
    ASSERT_TRUE(first);
    std::atomic<bool> largeGranted{false}, smallGranted{false};
    std::optional<ByteBudget::Lease> large;
    std::thread largeThread([&] {
        large = budget.waitForLease(80);
        largeGranted = true;
    });
    ASSERT_TRUE(eventually([&] { return budget.waiting() == 1; }));
    std::thread smallThread([&] {
        std::optional<ByteBudget::Lease> small = budget.waitForLease(30);
        smallGranted = true;
    });
    ASSERT_TRUE(eventually([&] { return budget.waiting() == 2; }));
    EXPECT_FALSE(smallGranted) << "the small one fits now, yet waits behind the large one";
    ByteBudget::Lease other = budget.lease();
    EXPECT_FALSE(other.tryGrow(10)) << "a lease that grows without waiting does not pass those in line";
    first->release();
    largeThread.join();
    EXPECT_TRUE(largeGranted);
    EXPECT_EQ(budget.waiting(), 1u) << "the small one does not fit beside the large one";
    EXPECT_FALSE(smallGranted);
    large->release();
    smallThread.join();
    EXPECT_TRUE(smallGranted);
    EXPECT_EQ(budget.inUse(), 0u);
    EXPECT_EQ(budget.peak(), 80u);
}

// Many threads taking leases at once: together they never hold more than the capacity.
TEST(ByteBudget, ManyThreadsAtOnceNeverHoldMoreThanTheCapacity) {
    ByteBudget budget(1000);
    std::atomic<std::uint64_t> most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::optional<ByteBudget::Lease> lease = budget.waitForLease(100 + 50 * ((t + i) % 12));
                ASSERT_TRUE(lease);
                std::uint64_t seen = budget.inUse();
                std::uint64_t previous = most.load();
                while (seen > previous && !most.compare_exchange_weak(previous, seen)) {
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_LE(most.load(), 1000u);
    EXPECT_LE(budget.peak(), 1000u);
    EXPECT_EQ(budget.inUse(), 0u);
}

// Tasks wait their turn without holding a thread, in the order they asked, beside threads that
// block for theirs: a task cancelled while it waits still takes its turn and hands it back.
TEST(ByteBudget, TasksAwaitTheirLeasesInTurnBesideBlockingThreads) {
    TestLoop loop;
    ByteBudget budget(100);
    EXPECT_FALSE(loop.run(
        spawn(loop, [&]() -> Async<bool> { co_return (co_await budget.awaitLease(101)).has_value(); })));
    std::optional<ByteBudget::Lease> first = budget.waitForLease(90);
    std::vector<std::string> order;
    auto waiting = [&](std::string name, std::uint64_t bytes) {
        return spawn(loop, [&, name, bytes]() -> Async<std::uint64_t> {
            std::optional<ByteBudget::Lease> lease = co_await budget.awaitLease(bytes);
            order.push_back(name);
            co_return lease ? lease->held() : 0;
        });
    };
    Task<std::uint64_t> large = waiting("large", 60);
    Task<std::uint64_t> small = waiting("small", 5);
    Task<std::uint64_t> cancelled = waiting("cancelled", 20);
    loop.runUntilIdle();
    EXPECT_EQ(budget.waiting(), 3u);
    EXPECT_TRUE(order.empty()) << "the small one fits now, yet waits behind the large one";
    cancelled.cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(order.empty());
    first->release();
    EXPECT_EQ(loop.run(large), 60u);
    EXPECT_EQ(loop.run(small), 5u);
    EXPECT_EQ(loop.run(cancelled), 20u);
    EXPECT_EQ(order, (std::vector<std::string>{"large", "small", "cancelled"}));
    EXPECT_EQ(budget.inUse(), 0u);
    EXPECT_EQ(budget.peak(), 90u);
}
