/*
 * Tests how SFTPChannelPool lends, opens, retires and drains channels, using fake channels with
 * just an id and a user count. In the fixture an open hangs in pendingOpens until the test answers
 * or fails it, and a close only adds the id to closed, so each test picks the exact interleaving.
 * Calls are spawned on a test loop, and runUntilIdle lets them go as far as they can before a test
 * looks at the pool. The last test uses real threads instead and checks that no channel has two
 * users at once.
 */
#include "Concurrency/Continuation.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/ThreadPool.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneSFTP/pool/SFTPChannelPool.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace korvane;

namespace {

struct FakeChannel {
    int id = 0;
    // Counts the callers holding this channel at the moment; used only by the thread test, hence
    // atomic.
    std::atomic<int> users{0};
};
using Channel = std::shared_ptr<FakeChannel>;
using Pool = SFTPChannelPool<Channel>;

Channel channel(int id) {
    auto c = std::make_shared<FakeChannel>();
    c->id = id;
    return c;
}

// A pool on a test loop whose opens the test answers one by one, and whose closes it records.
class PoolTest : public ::testing::Test {
protected:
    PoolTest()
        : pool(
              target,
              [this](Channel c) -> Async<void> {
                  closed.push_back(c->id);
                  co_return;
              },
              loop) {}

    // Each open is counted when it is asked for and then suspends, so opensAsked also includes
    // opens that are unanswered or will fail.
    Pool::Opener opener() {
        return [this]() -> Async<Channel> {
            ++opensAsked;
            co_return co_await withContinuation<Channel>(
                [this](Continuation<Channel> c) { pendingOpens.push_back(c); });
        };
    }
    void activate(std::vector<int> ids) {
        std::vector<Channel> channels;
        for (int id : ids) {
            channels.push_back(channel(id));
        }
        pool.activate(channels, opener());
    }
    // Only spawns the call. It may end with a channel, wait in line or fail, and a test finds out
    // by running the loop.
    Task<Channel> acquire() {
        return spawn(loop, [this]() -> Async<Channel> { co_return co_await pool.acquire(); });
    }
    int idOf(const Task<Channel>& task) { return loop.run(task)->id; }
    // Searches all channels of the pool, lent or idle, and gives null for one that was retired or
    // drained.
    Channel held(int id) {
        for (auto& c : pool.channels()) {
            if (c->id == id) {
                return c;
            }
        }
        return nullptr;
    }
    std::vector<int> ids(const std::vector<Channel>& channels) {
        std::vector<int> out;
        for (auto& c : channels) {
            out.push_back(c->id);
        }
        return out;
    }
    Task<Pool::ResizeResult> resize(int count) {
        return spawn(loop,
                     [this, count]() -> Async<Pool::ResizeResult> { co_return co_await pool.resize(count); });
    }
    // Answers the oldest open, and there must be one, as front on an empty vector is undefined.
    // The entry is taken out before resuming, because the resumed code may ask for further opens
    // and change the vector.
    void answerOpen(int id) {
        auto c = pendingOpens.front();
        pendingOpens.erase(pendingOpens.begin());
        c.resume(channel(id));
        loop.runUntilIdle();
    }
    void failOpen() {
        auto c = pendingOpens.front();
        pendingOpens.erase(pendingOpens.begin());
        c.resumeThrowing(std::make_exception_ptr(
            SFTPTransportError::connectionFailed("Unable to start the SFTP session")));
        loop.runUntilIdle();
    }

    int target = 3;
    TestLoop loop;
    std::vector<int> closed;
    int opensAsked = 0;
    std::vector<Continuation<Channel>> pendingOpens;
    // Declared last, so that the loop and the lists its callbacks use exist before it and are
    // destroyed after it.
    Pool pool;
};

// A task that ends without an error records a failure and yields transferFailed, a kind that no
// test here expects. Other exceptions pass through.
template <class T> SFTPTransportError::Kind failureKind(TestLoop& loop, const Task<T>& task) {
    try {
        loop.run(task);
    } catch (const SFTPTransportError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "the task did not fail with SFTPTransportError";
    return SFTPTransportError::Kind::transferFailed;
}

TEST_F(PoolTest, AnInactivePoolRefusesAndOnlyKeepsTheTarget) {
    EXPECT_EQ(failureKind(loop, acquire()), SFTPTransportError::Kind::notConnected);
    auto answer = loop.run(resize(5));
    EXPECT_TRUE(answer.inactive);
    EXPECT_EQ(answer.channels, 0);
    EXPECT_EQ(opensAsked, 0);
    activate({1});
    // channelCount gives the target and not the channels present: one channel was activated, but
    // the 5 asked for earlier still holds.
    EXPECT_EQ(pool.channelCount(), 5);
    // Active, but every channel of it drained away: nothing to lend.
    pool.drain();
    EXPECT_EQ(failureKind(loop, acquire()), SFTPTransportError::Kind::notConnected);
}

// The lower limit holds for resize as well as for the constructor.
TEST_F(PoolTest, TargetsBelowOneBecomeOne) {
    for (int count : {0, -4}) {
        loop.run(resize(count));
        EXPECT_EQ(pool.channelCount(), 1) << count;
    }
    Pool fresh(
        0, [](Channel) -> Async<void> { co_return; }, loop);
    EXPECT_EQ(fresh.channelCount(), 1);
}

TEST_F(PoolTest, ReturnedChannelsGoStraightToTheOldestWaiter) {
    activate({1, 2, 3});
    EXPECT_EQ(idOf(acquire()), 1); // the longest idle first
    EXPECT_EQ(idOf(acquire()), 2);
    EXPECT_EQ(idOf(acquire()), 3);
    auto fourth = acquire();
    loop.runUntilIdle();
    auto fifth = acquire();
    loop.runUntilIdle();
    EXPECT_EQ(pool.waiterCount(), 2u);
    // Channel 2 comes back first and goes to the caller that has waited longest, whatever its
    // number; the later waiter has to wait for the next return.
    pool.release(held(2));
    EXPECT_EQ(idOf(fourth), 2);
    EXPECT_FALSE(fifth.isFinished());
    pool.release(held(3));
    EXPECT_EQ(idOf(fifth), 3);
    EXPECT_TRUE(pool.available().empty()); // handed over, never idle in between
}

TEST_F(PoolTest, ShrinkingRetiresIdleChannelsAtOnceAndReturnedOnesBeforeServingWaiters) {
    target = 4;
    activate({1, 2, 3, 4});
    loop.run(resize(4));
    for (int id : {1, 2, 3}) {
        EXPECT_EQ(idOf(acquire()), id);
    }
    // Three channels are lent and 4 is idle. Only the idle one can go now, so the pool stays one
    // above its target until a lent one comes back.
    auto answer = loop.run(resize(2));
    loop.runUntilIdle();
    EXPECT_EQ(answer.channels, 3); // the idle one retired at once, the busy ones still count
    EXPECT_EQ(closed, std::vector<int>{4});
    auto waiter = acquire();
    loop.runUntilIdle();
    // Three channels against a target of 2: retiring comes before serving, or a steady line of
    // waiters would keep the pool too large.
    pool.release(held(1)); // still above the target: retired, not handed to the waiter
    loop.runUntilIdle();
    EXPECT_EQ(closed, (std::vector<int>{4, 1}));
    EXPECT_FALSE(waiter.isFinished());
    pool.release(held(2)); // at the target now: the waiter gets it
    EXPECT_EQ(idOf(waiter), 2);
    pool.release(held(3));
    EXPECT_EQ(ids(pool.available()), std::vector<int>{3});
}

TEST_F(PoolTest, ShrinkingRetiresTheMostRecentlyReturnedIdleChannelFirst) {
    activate({1, 2, 3});
    EXPECT_EQ(idOf(acquire()), 1);
    // A returned channel joins the end of the idle list. Lending takes from the front and
    // shrinking from the end, so 1 is now the one to go.
    pool.release(held(1)); // idle order now 2, 3, 1
    EXPECT_EQ(loop.run(resize(2)).channels, 2);
    loop.runUntilIdle();
    EXPECT_EQ(closed, std::vector<int>{1});
    EXPECT_EQ(ids(pool.available()), (std::vector<int>{2, 3}));
}

TEST_F(PoolTest, OverlappingGrowsOpenOnlyWhatIsMissing) {
    target = 2;
    activate({1, 2});
    auto first = resize(4);
    loop.runUntilIdle();
    EXPECT_EQ(opensAsked, 2);
    auto second = resize(4);
    // Two channels present plus two on their way already make 4, so this resize ends at once and
    // reports only those present.
    EXPECT_EQ(loop.run(second).channels, 2); // nothing more to open: the first resize is on it
    EXPECT_EQ(opensAsked, 2);
    EXPECT_FALSE(first.isFinished());
    answerOpen(3);
    EXPECT_FALSE(first.isFinished()); // usable only once every open of the resize has ended
    // Channel 3 has been opened, but it joins the pool only together with the last open of its
    // resize.
    EXPECT_EQ(pool.channels().size(), 2u);
    answerOpen(4);
    EXPECT_EQ(loop.run(first).channels, 4);
    EXPECT_EQ(ids(pool.available()), (std::vector<int>{1, 2, 3, 4}));
}

// A top-up opens towards a count, never past the target, and never moves the target or retires.
TEST_F(PoolTest, ATopUpOpensUpToTheCountOrTheTargetAndLeavesTheTargetAlone) {
    activate({1});
    const auto topUp = [this](int count) {
        return spawn(loop,
                     [this, count]() -> Async<Pool::ResizeResult> { co_return co_await pool.topUp(count); });
    };
    auto topped = topUp(5);
    loop.runUntilIdle();
    // One channel is there and the count of 5 is cut to the target of 3, which leaves two to open.
    EXPECT_EQ(opensAsked, 2); // the target of 3, not 5
    answerOpen(2);
    answerOpen(3);
    EXPECT_EQ(loop.run(topped).channels, 3);
    // A count below what is present opens nothing and retires nothing, so all three stay.
    EXPECT_EQ(loop.run(topUp(1)).channels, 3);
    EXPECT_EQ(opensAsked, 2);
    EXPECT_EQ(pool.channelCount(), 3);
    EXPECT_TRUE(closed.empty());
}

TEST_F(PoolTest, AFailedOpenKeepsTheOthersAndIsAskedForAgainLater) {
    target = 1;
    activate({1});
    auto grow = resize(4);
    loop.runUntilIdle();
    ASSERT_EQ(pendingOpens.size(), 3u);
    // The middle open of three fails. The resize still waits for the last one, keeps the two that
    // worked and only then passes the error on.
    answerOpen(2);
    failOpen();
    answerOpen(3);
    EXPECT_EQ(failureKind(loop, grow), SFTPTransportError::Kind::connectionFailed);
    EXPECT_EQ(pool.channels().size(), 3u);
    auto again = resize(4);
    loop.runUntilIdle();
    // Three channels are left against a target of 4, so just one more open is asked for: 3 + 1 =
    // 4.
    EXPECT_EQ(opensAsked, 4);
    answerOpen(4);
    EXPECT_EQ(loop.run(again).channels, 4);
}

TEST_F(PoolTest, OpenedChannelsServeWaitersOrAreRetiredWhenTheTargetDroppedMeanwhile) {
    target = 1;
    activate({1});
    EXPECT_EQ(idOf(acquire()), 1);
    // Channel 1 is lent and nothing is idle, so this caller waits until the grow below brings a
    // new channel.
    auto waiter = acquire();
    auto grow = resize(2);
    loop.runUntilIdle();
    answerOpen(2);
    EXPECT_EQ(loop.run(grow).channels, 2);
    EXPECT_EQ(idOf(waiter), 2); // straight to the waiter, never idle
    EXPECT_TRUE(pool.available().empty());

    auto more = resize(4);
    loop.runUntilIdle();
    // Two channels already meet the lowered target, so both late arrivals are closed instead of
    // joining, and the larger resize reports 2.
    loop.run(resize(2)); // the target drops back while both opens are out
    answerOpen(3);
    answerOpen(4);
    EXPECT_EQ(loop.run(more).channels, 2);
    loop.runUntilIdle();
    EXPECT_EQ(closed, (std::vector<int>{3, 4}));
}

TEST_F(PoolTest, DrainAnswersEveryChannelFailsWaitersAndIgnoresLateReturns) {
    activate({1, 2, 3});
    auto a = loop.run(acquire());
    auto b = loop.run(acquire());
    EXPECT_EQ(idOf(acquire()), 3);
    auto waiter = acquire();
    loop.runUntilIdle();
    // All three channels are lent at this point and drain still answers each of them, so whoever
    // disconnects can close lent channels too.
    auto drained = pool.drain();
    EXPECT_EQ(ids(drained), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(failureKind(loop, waiter), SFTPTransportError::Kind::notConnected);
    EXPECT_FALSE(pool.isActive());
    pool.release(a);
    pool.release(b);
    loop.runUntilIdle();
    EXPECT_TRUE(closed.empty()); // the disconnecting side closes what drain answered
    EXPECT_TRUE(pool.available().empty());
    activate({7});
    // After a new activation the pool takes back only channels it knows. Were this one accepted, a
    // caller could be lent a channel of the dead connection.
    pool.release(a); // a channel of an older generation
    EXPECT_EQ(ids(pool.available()), std::vector<int>{7});
}

TEST_F(PoolTest, ChannelsStillOpeningWhenTheConnectionGoesAreClosedOnArrival) {
    target = 1;
    activate({1});
    auto grow = resize(2);
    loop.runUntilIdle();
    pool.drain();
    // The pool is active again before the old open is answered, so being active is not enough for
    // a channel to join; it has to belong to the current activation.
    activate({5});
    answerOpen(2);
    // The overtaken resize does not fail; it reports the one channel of the new activation.
    EXPECT_EQ(loop.run(grow).channels, 1);
    loop.runUntilIdle();
    EXPECT_EQ(closed, std::vector<int>{2});
    EXPECT_EQ(ids(pool.channels()), std::vector<int>{5});
}

TEST_F(PoolTest, ACancelledCallerStillGetsAnIdleChannelButNeverWaits) {
    activate({1});
    auto cancelledEarly = acquire();
    cancelledEarly.cancel();
    // Cancelled before it ran, yet it gets the idle channel: cancellation counts only where the
    // call would have to wait.
    EXPECT_EQ(idOf(cancelledEarly), 1);
    auto wouldWait = acquire();
    wouldWait.cancel();
    EXPECT_THROW(loop.run(wouldWait), CancellationError);
    // The refused caller must leave no entry behind, or a returned channel could later go to a
    // caller that is gone.
    EXPECT_EQ(pool.waiterCount(), 0u);
}

TEST_F(PoolTest, AWaiterCancelledInLineLeavesItAndTheNextOneIsServed) {
    activate({1});
    auto holder = loop.run(acquire());
    auto first = acquire();
    auto second = acquire();
    loop.runUntilIdle();
    EXPECT_EQ(pool.waiterCount(), 2u);
    // Takes the first waiter out of the middle of its wait, so the channel released below goes to
    // the second and is not lost on the first.
    first.cancel();
    EXPECT_THROW(loop.run(first), CancellationError);
    EXPECT_EQ(pool.waiterCount(), 1u);
    pool.release(holder);
    EXPECT_EQ(idOf(second), 1);
    // An id that is not in line is ignored, which matters when a cancellation arrives after its
    // waiter was already served.
    pool.cancelWaiter(12345); // already gone: nothing happens
}

TEST_F(PoolTest, AChannelReturnedAfterItsRetirementChangesNothing) {
    activate({1, 2});
    auto a = loop.run(acquire());
    auto b = loop.run(acquire());
    // Both channels are lent, so nothing can be retired yet, and the first one returned is the one
    // too many.
    loop.run(resize(1));
    pool.release(a); // above the target: retired
    loop.runUntilIdle();
    EXPECT_EQ(closed, std::vector<int>{1});
    // The pool no longer knows this channel, so a second return neither closes it again nor makes
    // it idle.
    pool.release(a);
    loop.runUntilIdle();
    EXPECT_EQ(closed, std::vector<int>{1});
    EXPECT_TRUE(pool.available().empty());
    pool.release(b);
    EXPECT_EQ(ids(pool.available()), std::vector<int>{2});
}

// Many callers on many threads, while the target moves and the pool drains and comes back: no
// channel is ever lent to two callers at once, and nobody is left waiting.
TEST_F(PoolTest, ABrokenChannelLeavesForGoodAndTheNextCallerGetsTheOneOpenedInItsPlace) {
    activate({1, 2, 3});
    auto a = loop.run(acquire());
    loop.run(acquire());
    loop.run(acquire());
    // The first discard closes the channel and answers what is owed for it. The caller passes that
    // on to openOwed, which opens the replacement.
    const auto owed = pool.discard(a);
    ASSERT_TRUE(owed);
    loop.runUntilIdle();
    EXPECT_EQ(closed, std::vector<int>{1});
    // Let go of twice (two uploads shared it), it is replaced once, and never lent again.
    EXPECT_FALSE(pool.discard(a));
    pool.release(a);
    EXPECT_TRUE(pool.available().empty());
    // The other two channels are lent, so this caller can be served only by the replacement.
    auto waiting = acquire();
    auto opening = spawn(loop, [&]() -> Async<void> { co_await pool.openOwed(*owed); });
    loop.runUntilIdle();
    EXPECT_FALSE(waiting.isFinished());
    ASSERT_EQ(pendingOpens.size(), 1u);
    answerOpen(4);
    loop.run(opening);
    EXPECT_EQ(idOf(waiting), 4);
    EXPECT_EQ(ids(pool.channels()), (std::vector<int>{2, 3, 4}));
}

TEST_F(PoolTest, CallersOnAPoolWhoseLastChannelBrokeWaitForItsReplacementAndFailWhenItCannotOpen) {
    pool.setTarget(1);
    activate({1});
    auto a = loop.run(acquire());
    // This was the only channel. The replacement owed for it is what lets the next caller wait
    // instead of being refused.
    const auto owed = pool.discard(a);
    ASSERT_TRUE(owed);
    // Nothing to lend, but one on its way: a caller waits rather than hear it is not connected.
    auto waiting = acquire();
    auto opening = spawn(loop, [&]() -> Async<void> { co_await pool.openOwed(*owed); });
    loop.runUntilIdle();
    EXPECT_FALSE(waiting.isFinished());
    // The failed replacement reaches the waiter as well as the task that opened it, so nobody
    // keeps waiting for a channel that will not come.
    failOpen();
    EXPECT_EQ(failureKind(loop, waiting), SFTPTransportError::Kind::connectionFailed);
    EXPECT_EQ(failureKind(loop, opening), SFTPTransportError::Kind::connectionFailed);
    // Now no channel is left and none is on its way, so a new caller is refused at once.
    EXPECT_EQ(failureKind(loop, acquire()), SFTPTransportError::Kind::notConnected);
    // A replacement owed to a pool drained since is not opened.
    activate({2});
    const auto stale = pool.discard(loop.run(acquire()));
    ASSERT_TRUE(stale);
    pool.drain();
    loop.run(spawn(loop, [&]() -> Async<void> { co_await pool.openOwed(*stale); }));
    // Still the single open from above: the drain made the debt void, and openOwed returned
    // without asking for a channel.
    EXPECT_EQ(opensAsked, 1);
}

TEST(SFTPChannelPoolThreads, ChannelsAreLentToOneCallerAtATime) {
    ThreadPool threads(6);
    // New channels count from 100 while the first four take 0 to 3, so no two channels share an
    // id.
    std::atomic<int> next{100};
    Pool pool(
        4, [](Channel) -> Async<void> { co_return; }, threads);
    auto opener = [&next]() -> Async<Channel> { co_return channel(next++); };
    std::vector<Channel> first;
    for (int i = 0; i < 4; ++i) {
        first.push_back(channel(i));
    }
    pool.activate(first, opener);

    std::atomic<int> overlaps{0};
    std::atomic<int> served{0};
    std::atomic<int> refused{0};
    std::vector<Task<void>> users;
    for (int u = 0; u < 24; ++u) {
        // Captures locals by reference, which holds because every task is run to its end before
        // the test returns.
        users.push_back(spawn(threads, [&, u]() -> Async<void> {
            for (int round = 0; round < 40; ++round) {
                Channel c;
                try {
                    c = co_await pool.acquire();
                } catch (const SFTPTransportError&) {
                    // A drain fails waiters, and an acquire between drain and activate is refused.
                    // Both are expected here, so the round is counted and not retried.
                    ++refused;
                    continue;
                }
                // fetch_add gives the count before the addition, so anything but 0 means that
                // another caller holds the same channel right now.
                if (c->users.fetch_add(1) != 0) {
                    ++overlaps;
                }
                std::this_thread::yield();
                c->users.fetch_sub(1);
                ++served;
                pool.release(c);
                // Moves the target between 1 and 6 now and then, so that retiring and opening mix
                // with lending.
                if ((u + round) % 17 == 0) {
                    co_await pool.resize(1 + (round % 6));
                }
            }
        }));
    }
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        // Each pass ends with activate, so the pool is left active after the last one and callers
        // still in line can be served.
        for (int i = 0; i < 20 && !stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            auto drained = pool.drain();
            std::vector<Channel> fresh;
            for (int k = 0; k < 3; ++k) {
                fresh.push_back(channel(next++));
            }
            pool.activate(fresh, opener);
        }
    });
    TestLoop loop;
    for (auto& user : users) {
        // The time limit turns a caller that is never woken into a test failure instead of an
        // endless wait.
        loop.run(user, std::chrono::seconds(60));
    }
    stop = true;
    churn.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Each of the 960 rounds ends either served or refused, so a smaller sum would mean a lost
    // round.
    EXPECT_EQ(served.load() + refused.load(), 24 * 40);
    EXPECT_EQ(pool.waiterCount(), 0u);
}

} // namespace
