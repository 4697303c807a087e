/*
 * Checks how a TurnEmitter paces the events of an assistant's turn. A test makes offers to the
 * emitter, the emitter puts events on a channel, and a consumer task reads them through an
 * AssistantTurnStream and notes them as short texts. Time comes from a manual clock, so the 66 ms
 * interval and the grace periods are tested to the millisecond without waiting. The loop has to
 * run before the consumer's notes can be compared.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneClients/assistant/TurnEmitter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

AssistantUIMessage message(std::string id) {
    return {std::move(id), AssistantUIMessage::Role::assistant, {}, std::nullopt};
}

// What the consumer saw: "started", "snapshot <id>", "finished <id>", "failed <reason>",
// "aborted <id>", and how the stream ended ("end", or "error <reason>").
struct EmitterTest : ::testing::Test {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    TurnEmitter::Continuation channel;
    std::shared_ptr<TurnEmitter> emitter = TurnEmitter::make(channel, 66ms, clock, loop);
    std::vector<std::string> seen;
    // Declared last because the task uses the channel and the list through this: members are built
    // in order of declaration, so both exist before it is spawned.
    Task<void> consumer = spawn(loop, [this]() -> Async<void> {
        AssistantTurnStream stream(channel);
        try {
            while (auto event = co_await stream.next()) {
                seen.push_back(describe(*event));
            }
            // Reached only when the stream ends without an error; a thrown AssistantTurnError
            // skips it, so a run notes either "end" or "error", not both.
            seen.push_back("end");
        } catch (const AssistantTurnError& error) {
            seen.push_back("error " + std::string(AssistantTurnError::wireString(error.reason)));
        }
    });

    static std::string describe(const AssistantTurnEvent& event) {
        return std::visit(
            [](const auto& e) -> std::string {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, AssistantTurnEvent::Started>) {
                    return "started";
                } else if constexpr (std::is_same_v<E, AssistantTurnEvent::Snapshot>) {
                    return "snapshot " + e.message.id;
                } else if constexpr (std::is_same_v<E, AssistantTurnEvent::Finished>) {
                    return "finished " + e.message.id;
                } else if constexpr (std::is_same_v<E, AssistantTurnEvent::Failed>) {
                    return "failed " + std::string(AssistantTurnError::wireString(e.error.reason));
                } else {
                    // The last branch takes whatever is left of the variant. A new alternative
                    // without a partial message would stop the build here.
                    return "aborted " + e.partial.id;
                }
            },
            event.value);
    }
    static AssistantTurnEvent finished(std::string id) {
        return {AssistantTurnEvent::Finished{message(std::move(id)), std::nullopt}};
    }
    // Returns the whole history and not just what is new, so later expectations in a test repeat
    // the earlier events.
    std::vector<std::string> settled() {
        loop.runUntilIdle();
        return seen;
    }
    // A case that leaves the stream open ends it here: the consumer waiting on it must not
    // outlive the loop it waits on.
    void TearDown() override {
        // Closing is harmless in tests that have already ended their stream, since calls after the
        // end change nothing.
        emitter->close();
        loop.runUntilIdle();
        EXPECT_TRUE(consumer.isFinished());
    }
    using Seen = std::vector<std::string>;
};

} // namespace

TEST_F(EmitterTest, ThreeSmallOffersWithinTheIntervalGiveOneSnapshotOfTheNewest) {
    emitter->started("m", std::nullopt);
    emitter->submit(message("m0"), false); // the first goes at once, flag or not
    EXPECT_EQ(settled(), (Seen{"started", "snapshot m0"}));
    // These arrive 10, 20 and 30 ms after m0. Each replaces the one waiting, but the deadline
    // stays at 66 ms from m0; if an offer restarted the timer, m3 would wait until 96 ms.
    for (const char* id : {"m1", "m2", "m3"}) {
        clock.advance(10ms);
        emitter->submit(message(id), false);
    }
    clock.advance(35ms); // 65 ms after the snapshot
    EXPECT_EQ(settled(), (Seen{"started", "snapshot m0"}));
    // 30 + 35 + 1 makes 66 ms, the first moment at which the waiting message may go.
    clock.advance(1ms);
    EXPECT_EQ(settled(), (Seen{"started", "snapshot m0", "snapshot m3"}));
    clock.advance(1s);
    emitter->submit(message("m4"), false); // the interval has passed: at once
    EXPECT_EQ(settled(), (Seen{"started", "snapshot m0", "snapshot m3", "snapshot m4"}));
}

TEST_F(EmitterTest, ALatestOfferIsReadOnlyWhenItsSnapshotGoesOut) {
    // The live message of a long answer: reading it is copying it, so the pacing must not read it
    // for the deltas it drops.
    int reads = 0;
    // The reader holds this by reference, so it gives the value at the time of reading and not at
    // the time of the offer.
    std::string live = "m0";
    auto current = [&] {
        ++reads;
        return message(live);
    };
    emitter->submitLatest(current); // the first goes at once
    EXPECT_EQ(settled(), (Seen{"snapshot m0"}));
    EXPECT_EQ(reads, 1);
    // The clock stands still through these thousand offers, so they all fall inside the interval
    // and must not raise the count.
    for (int i = 1; i <= 1000; ++i) {
        live = "m" + std::to_string(i);
        emitter->submitLatest(current);
    }
    clock.advance(65ms);
    EXPECT_EQ(settled(), (Seen{"snapshot m0"}));
    EXPECT_EQ(reads, 1);
    live = "m1001"; // read when the timer fires: the newest
    clock.advance(1ms);
    EXPECT_EQ(settled(), (Seen{"snapshot m0", "snapshot m1001"}));
    EXPECT_EQ(reads, 2);

    // A message offered whole, or the end, supersedes a waiting read.
    clock.advance(10ms);
    emitter->submitLatest(current);
    // A whole message takes the place of the waiting reader, which is then not called: the count
    // is still 2 at the end.
    emitter->submit(message("whole"), false);
    clock.advance(100ms);
    EXPECT_EQ(settled(), (Seen{"snapshot m0", "snapshot m1001", "snapshot whole"}));
    clock.advance(10ms);
    // The interval after "whole" is still running: that snapshot went out at 132 ms at the
    // earliest, and this offer comes at 186 ms. The reader therefore waits, and the finish drops
    // it.
    emitter->submitLatest(current);
    emitter->finish(finished("f"));
    clock.advance(100ms);
    EXPECT_EQ(settled(), (Seen{"snapshot m0", "snapshot m1001", "snapshot whole", "finished f", "end"}));
    EXPECT_EQ(reads, 2);
}

TEST_F(EmitterTest, AStructuralOfferGoesAtOnceAndDropsTheWaitingOne) {
    emitter->submit(message("m0"), false);
    clock.advance(10ms);
    emitter->submit(message("small"), false);
    clock.advance(10ms);
    // Only 20 ms after m0, but the true flag passes over the interval. "small" is older than this
    // message, so sending it later would take the consumer back.
    emitter->submit(message("part added"), true);
    EXPECT_EQ(settled(), (Seen{"snapshot m0", "snapshot part added"}));
    clock.advance(500ms); // the flush timer wakes and finds nothing of its own
    EXPECT_EQ(settled(), (Seen{"snapshot m0", "snapshot part added"}));
}

TEST_F(EmitterTest, NothingFollowsTheEnd) {
    emitter->submit(message("m0"), false);
    clock.advance(10ms);
    emitter->submit(message("waiting"), false);
    // Without a grace the finish goes out at once and discards "waiting", which had 56 ms left to
    // wait.
    emitter->finish(finished("final"));
    clock.advance(1s);
    // Every kind of call is tried after the end, including a structural offer and a finish with a
    // grace, which could otherwise start a timer.
    emitter->started("again", std::nullopt);
    emitter->submit(message("late"), true);
    emitter->finish(finished("second"));
    emitter->finish(finished("graced"), 1s);
    emitter->fail(std::make_exception_ptr(AssistantTurnError::interrupted()));
    emitter->close();
    clock.advance(2s);
    EXPECT_EQ(settled(), (Seen{"snapshot m0", "finished final", "end"}));
    // Waits for the task itself, which completes only because the stream has ended.
    loop.run(consumer);
}

TEST_F(EmitterTest, AfterAFinishWithTheBodyOpenTheEndComesAfterTheGrace) {
    emitter->submit(message("m0"), false);
    clock.advance(10ms);
    // At 10 ms a plain offer would have waited; the flag puts the snapshot out before the grace
    // begins.
    emitter->submit(message("final"), true); // the final snapshot, at once
    emitter->finish(finished("final"), 10s);
    emitter->finish(finished("other"), 1s); // one settle timer at a time: changes nothing
    EXPECT_EQ(settled(), (Seen{"snapshot m0", "snapshot final"}));
    // One millisecond short of the 10 s grace. It is also far past the 1 s of the second finish,
    // which shows that the shorter grace did not replace the first.
    clock.advance(9999ms);
    EXPECT_EQ(settled(), (Seen{"snapshot m0", "snapshot final"}));
    clock.advance(1ms);
    EXPECT_EQ(settled(), (Seen{"snapshot m0", "snapshot final", "finished final", "end"}));
}

TEST_F(EmitterTest, AnEndDuringTheGraceGoesAtOnceAndTheTimerPutsOutNothing) {
    emitter->submit(message("final"), true);
    emitter->finish(finished("graced"), 10s);
    clock.advance(3s);
    // This finish has no grace, so its own event ends the stream and "graced" is dropped. The next
    // step passes the old 10 s deadline to show that the timer adds nothing.
    emitter->finish(finished("body ended"));
    clock.advance(20s);
    EXPECT_EQ(settled(), (Seen{"snapshot final", "finished body ended", "end"}));
}

TEST_F(EmitterTest, FailingEndsWithTheErrorAndClosingWithNeither) {
    emitter->submit(message("m0"), false);
    emitter->fail(std::make_exception_ptr(AssistantTurnError(AssistantTurnError::Reason::unauthorized)));
    // The stream has already ended with the error, so closing adds no "end" after it.
    emitter->close();
    EXPECT_EQ(settled(), (Seen{"snapshot m0", "error unauthorized"}));

    // A second channel, closed before anyone reads it. Its reader must come out of the loop at
    // once, with no event and no exception, and the late finish must not appear.
    TurnEmitter::Continuation other;
    auto closing = TurnEmitter::make(other, 66ms, clock, loop);
    closing->close();
    closing->finish(finished("late"));
    std::vector<std::string> items;
    loop.run([&]() -> Async<void> {
        AssistantTurnStream stream(other);
        while (auto event = co_await stream.next()) {
            items.push_back(describe(*event));
        }
    });
    EXPECT_TRUE(items.empty());
}
