/*
 * Checks the pieces through which tasks wait for each other: a serial chain, a shared run,
 * continuations, channels and streams. Tasks run on a loop the test drives by hand, so a case can
 * stop between steps, look at what has happened and then let time or values through. Copies of a
 * channel refer to the same queue, which is why lambdas capture it by value and still meet.
 * Several cases turn on how a wait ends when one side finishes, fails, is cancelled or goes away.
 */
#include "Concurrency/Channel.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/SerialChain.h"
#include "Concurrency/SingleFlight.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/ThreadPool.h"

#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

struct CoordinationTest : ::testing::Test {
    TestLoop loop;
    ManualClock clock{loop.settler()};
};

TEST_F(CoordinationTest, SerialChainRunsPiecesOneAtATimeInEnqueueOrderEvenAfterAFailure) {
    SerialChain chain(loop);
    std::string log;
    // Logs a small letter when a piece starts and its capital when it ends, so 'b' gives 'A' + 1,
    // which is 'B'. Overlapping pieces would show as small letters side by side.
    auto piece = [&](char name, Clock::Duration d, bool fail) {
        return chain.enqueue([&, name, d, fail]() -> Async<void> {
            log += name;
            co_await clock.sleep(d);
            log += static_cast<char>('A' + (name - 'a'));
            if (fail) {
                throw std::runtime_error("piece failed");
            }
        });
    };
    auto a = piece('a', 3s, true);
    auto b = piece('b', 1s, false);
    auto c = piece('c', 1s, false);
    loop.runUntilIdle();
    // Covers the whole chain: a ends at 3s, b at 4s and c at 5s, as each sleep starts only when
    // the piece before it has ended. Run together, the pieces would have logged "abcBCA".
    clock.advance(10s);
    loop.run(c);
    EXPECT_EQ(log, "aAbBcC");
    // The failure stays with the task of its own piece, and is rethrown here to whoever waits for
    // that task.
    EXPECT_THROW(loop.run(a), std::runtime_error);
}

TEST_F(CoordinationTest, SingleFlightSharesOneRunAndStartsAfreshOnceItEnded) {
    SingleFlight<int> flight(loop);
    int runs = 0;
    auto work = [&]() -> Async<int> {
        // Numbers the run before it sleeps, so a result tells which run it came from.
        int mine = ++runs;
        co_await clock.sleep(1s);
        co_return mine;
    };
    auto first = flight.run(work);
    auto second = flight.run(work);
    // Equal handles mean that the second caller joined the first one's task; both then read 1.
    EXPECT_TRUE(first == second);
    loop.runUntilIdle();
    clock.advance(1s);
    EXPECT_EQ(loop.run(first), 1);
    EXPECT_EQ(loop.run(second), 1);
    EXPECT_FALSE(flight.isInFlight());

    // The earlier run has ended, so the same call now starts work again and yields 2.
    auto third = flight.run(work);
    EXPECT_FALSE(third == first);
    loop.runUntilIdle();
    clock.advance(1s);
    EXPECT_EQ(loop.run(third), 2);
}

TEST_F(CoordinationTest, ContinuationResumesExactlyOnceFromAnotherThread) {
    std::vector<bool> accepted;
    auto task = spawn(loop, [&]() -> Async<int> {
        co_return co_await withContinuation<int>([&](Continuation<int> c) {
            // The join keeps the setup function from returning until both resumes are done, so the
            // value arrives before the wait is fully set up. It also makes reading accepted
            // afterwards free of a race.
            std::thread([c, &accepted] {
                accepted.push_back(c.resume(1));
                accepted.push_back(c.resume(2));
            }).join();
        });
    });
    EXPECT_EQ(loop.run(task), 1);
    // The first resume wins and the second is refused by its return value, leaving the result at
    // 1.
    EXPECT_EQ(accepted, (std::vector<bool>{true, false}));
}

// A continuation resumed while its start still runs has the task go on, on another thread,
// before the suspending side has returned: that side must not touch the frame the task frees
// (and the allocator hands to the task's next await) once it finishes that await.
TEST(ContinuationThreads, AWaitResumedBeforeItsSetupEndsNeverTouchesTheFreedFrame) {
    ThreadPool threads(4);
    std::atomic<int> sum{0};
    std::vector<Task<void>> tasks;
    for (int t = 0; t < 8; ++t) {
        tasks.push_back(spawn(threads, [&]() -> Async<void> {
            for (int i = 0; i < 300; ++i) {
                // Resumes inside the setup call itself, 300 times in each of 8 tasks, to give the
                // pool's threads many chances to overlap.
                sum += co_await withContinuation<int>([](Continuation<int> c) { c.resume(1); });
            }
        }));
    }
    TestLoop loop;
    for (auto& task : tasks) {
        loop.run(task, std::chrono::seconds(60));
    }
    // A total of 2400 means that no await was lost or resumed twice.
    EXPECT_EQ(sum.load(), 8 * 300);
}

TEST_F(CoordinationTest, ADroppedContinuationResumesItsWaiterWithAnError) {
    auto task =
        spawn(loop, [&]() -> Async<void> { co_await withContinuation<void>([](Continuation<void>) {}); });
    // The setup function lets its continuation go without resuming it; without the error the
    // waiter would never end.
    EXPECT_THROW(loop.run(task), Error);
}

TEST_F(CoordinationTest, UnboundedChannelKeepsEveryValueAndEndsAfterFinish) {
    Channel<int> channel;
    auto consumer = spawn(loop, [channel]() -> Async<std::vector<int>> {
        std::vector<int> got;
        for (;;) {
            auto v = co_await channel.next();
            if (!v) {
                break;
            }
            got.push_back(*v);
        }
        co_return got;
    });
    ThreadPool pool(2);
    std::thread producer([channel] {
        for (int i = 0; i < 100; ++i) {
            channel.send(i);
        }
        channel.finish();
    });
    // The loop has not been driven yet, so all 100 values and the finish are in the channel before
    // the consumer first reads. Finishing must therefore not discard unread values.
    producer.join();
    auto got = loop.run(consumer);
    ASSERT_EQ(got.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(got[i], i);
    }
    EXPECT_FALSE(channel.send(1)) << "a finished channel refuses values";
}

TEST_F(CoordinationTest, NewestOnlyChannelKeepsTheLatestUnreadValue) {
    Channel<int> channel(ChannelBuffering::newest);
    channel.send(1);
    channel.send(2);
    channel.send(3);
    EXPECT_EQ(loop.run([channel]() -> Async<std::optional<int>> { co_return co_await channel.next(); }), 3);
}

// Values of other kinds stay in order beside the newest of each kind.
TEST_F(CoordinationTest, AChannelThatKeepsTheNewestOfEachKindDropsOnlyWhatALaterValueSuperseded) {
    // Returns true when the value being sent replaces the unread one, here when both end in the
    // same digit.
    Channel<int> channel([](const int& sent, const int& unread) { return sent % 10 == unread % 10; });
    for (int value : {1, 2, 11, 3, 12, 21}) {
        channel.send(value);
    }
    // Unread values now go: 11 drops 1, 12 drops 2 and 21 drops 11, which leaves 3, 12, 21 in
    // order of sending. Finishing lets the reading loop below end after them.
    channel.finish();
    const auto read = loop.run([channel]() -> Async<std::vector<int>> {
        std::vector<int> out;
        while (std::optional<int> value = co_await channel.next()) {
            out.push_back(*value);
        }
        co_return out;
    });
    EXPECT_EQ(read, (std::vector<int>{3, 12, 21}));
}

// A producer that waits for the consumer goes on only once all it sent was read, when the channel
// ends, or when the producer itself is cancelled.
TEST_F(CoordinationTest, AProducerWaitingForTheConsumerGoesOnOnceItIsDrained) {
    Channel<int> channel;
    std::vector<int> sent;
    auto producer = spawn(loop, [channel, &sent]() -> Async<void> {
        for (int i = 0; i < 3; ++i) {
            // Returns at once on the first pass, since nothing has been sent yet.
            co_await channel.drained();
            channel.send(i);
            channel.send(i + 10);
            // Records passes of the loop, whatever send returned.
            sent.push_back(i);
        }
    });
    loop.runUntilIdle();
    EXPECT_EQ(sent, std::vector<int>{0});
    EXPECT_EQ(loop.run([channel]() -> Async<std::optional<int>> { co_return co_await channel.next(); }), 0);
    loop.runUntilIdle();
    EXPECT_EQ(sent, std::vector<int>{0}) << "one value is still unread";
    EXPECT_EQ(loop.run([channel]() -> Async<std::optional<int>> { co_return co_await channel.next(); }), 10);
    loop.runUntilIdle();
    // Reading 10 emptied the channel, so the second pass ran and now waits on 1 and 11.
    EXPECT_EQ(sent, (std::vector<int>{0, 1}));
    // Ends the third wait without a read. It returns normally rather than throwing, so the
    // producer completes its last pass and records 2.
    channel.cancel();
    loop.run(producer);
    EXPECT_EQ(sent, (std::vector<int>{0, 1, 2}));

    Channel<int> full;
    full.send(1);
    auto waiting = spawn(loop, [full]() -> Async<void> { co_await full.drained(); });
    loop.runUntilIdle();
    EXPECT_FALSE(waiting.isFinished());
    waiting.cancel();
    // Would rethrow a failure, so a cancelled drained() simply returns, with the value still
    // unread.
    loop.run(waiting);
}

TEST_F(CoordinationTest, AConsumerThatLeavesCancelsTheProducer) {
    bool producerCancelled = false;
    // Held by pointer so that the test can destroy the stream while its producer is asleep.
    auto stream = std::make_unique<Stream<int>>(Stream<int>::make(loop, [&](Channel<int> out) -> Async<void> {
        for (int i = 0;; ++i) {
            out.send(i);
            // Reports the cancellation as a value, which lets the producer note it and return
            // normally.
            SleepEnd end = co_await clock.sleepReporting(1s);
            if (end == SleepEnd::cancelled) {
                producerCancelled = true;
                co_return;
            }
        }
    }));
    auto first = spawn(loop, [&]() -> Async<std::optional<int>> { co_return co_await stream->next(); });
    EXPECT_EQ(loop.run(first), 0);
    // Taken before the reset, as the stream can't be asked for its producer afterwards.
    Task<void> producer = stream->producer();
    stream.reset(); // the consumer goes away
    loop.run(producer);
    EXPECT_TRUE(producerCancelled);
}

// A producer cut short by the consumer's leaving ends as cancelled, not as a producer that
// finished; any other failure of the producer ends the stream for the consumer alone.
TEST_F(CoordinationTest, AProducerEndsCancelledWhenItsConsumerLeavesAndQuietlyWhenItFails) {
    auto stream = std::make_unique<Stream<int>>(Stream<int>::make(loop, [&](Channel<int> out) -> Async<void> {
        for (int i = 0;; ++i) {
            out.send(i);
            // Unlike sleepReporting, this throws when cancelled; nothing catches it here, so the
            // task itself ends as cancelled.
            co_await clock.sleep(1s);
        }
    }));
    auto first = spawn(loop, [&]() -> Async<std::optional<int>> { co_return co_await stream->next(); });
    EXPECT_EQ(loop.run(first), 0);
    Task<void> producer = stream->producer();
    stream.reset();
    EXPECT_TRUE(isCancellation(loop.failure(producer)));

    Stream<int> failing = Stream<int>::make(loop, [](Channel<int> out) -> Async<void> {
        out.send(1);
        throw std::runtime_error("the source broke");
        // Never reached, but it makes the lambda a coroutine; without it the throw would happen in
        // the call, before there is a task to fail.
        co_return;
    });
    auto read = spawn(loop, [&]() -> Async<std::vector<std::optional<int>>> {
        std::vector<std::optional<int>> values;
        values.push_back(co_await failing.next());
        values.push_back(co_await failing.next());
        co_return values;
    });
    // The value sent before the failure is still delivered, and the next read gives an empty
    // result instead of the exception.
    EXPECT_EQ(loop.run(read), (std::vector<std::optional<int>>{1, std::nullopt}));
    EXPECT_EQ(loop.failure(failing.producer()), nullptr);
}

TEST_F(CoordinationTest, CancellingAConsumerWaitingInNextTerminatesTheStream) {
    bool terminated = false;
    Channel<int> channel;
    channel.onTermination([&] { terminated = true; });
    auto consumer =
        spawn(loop, [channel]() -> Async<std::optional<int>> { co_return co_await channel.next(); });
    loop.runUntilIdle();
    consumer.cancel();
    // A cancelled next() gives an empty result, just as at the end of a channel, so the consumer
    // doesn't throw.
    EXPECT_EQ(loop.run(consumer), std::nullopt);
    EXPECT_TRUE(terminated);
    // The channel was ended through the consumer's copy, yet this copy refuses values too.
    EXPECT_FALSE(channel.send(1));
}

} // namespace
