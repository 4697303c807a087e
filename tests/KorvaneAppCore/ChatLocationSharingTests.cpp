/*
 * Checks how a chat turn gets the user's location: from a recent fix, from a fetch it waits on for
 * a limited time, or not at all when sharing is off. The fixture hands the class a fetch function
 * that hangs until the test answers it, and a clock the test moves by hand, so that the order of
 * answer, timeout and cancel is chosen exactly. The last test swaps in a blocking service on
 * another thread. The on/off switch lives in the preference store, which the tests both set
 * beforehand and read back.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneAppCore/assistant/ChatLocationSharing.h"
#include "testing/TemporaryDirectory.h"

#include <atomic>
#include <deque>
#include <gtest/gtest.h>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;
using Status = ChatLocationSharing::Status;
using LocateResult = ChatLocationSharing::LocateResult;

namespace {

struct ChatLocationSharingTest : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};
    korvane::testing::TemporaryDirectory folder;
    PreferenceStore defaults{"standard", folder.path()};

    // Each fetch waits until the test answers it.
    struct Fetch {
        std::shared_ptr<TurnSignal> gate = std::make_shared<TurnSignal>();
        std::shared_ptr<LocateResult> result = std::make_shared<LocateResult>();
    };
    std::deque<Fetch> fetches;

    // Fix dates come from the same manual clock that times the waits, so one advance() ages the
    // fix and runs down a waiting turn together.
    ChatLocationSharing::Date now() const {
        return ChatLocationSharing::Date(
            std::chrono::duration_cast<ChatLocationSharing::Date::duration>(clock.now().time_since_epoch()));
    }

    // The stored switch is taken up when the object is made, so a test that wants sharing on from
    // the start sets the preference before calling this.
    std::shared_ptr<ChatLocationSharing> make() {
        return std::make_shared<ChatLocationSharing>(
            defaults,
            [this]() -> Async<LocateResult> {
                fetches.emplace_back();
                // The copy shares its gate and result with the entry in the deque, so an answer
                // given through the deque reaches this waiting coroutine, which itself keeps no
                // reference into the deque.
                auto fetch = fetches.back();
                co_await fetch.gate->wait();
                co_return *fetch.result;
            },
            [this] { return now(); }, clock);
    }

    // The result is stored before the gate opens because the fetch reads it as soon as it wakes.
    // Running the loop to idle then lets the sharing object take the answer in. An index whose
    // fetch has not begun makes at() throw.
    void answer(std::size_t index, LocateResult result) {
        *fetches.at(index).result = result;
        fetches.at(index).gate->open();
        loop.runUntilIdle();
    }
    // The defaults carry more digits than a turn sends: 12.345678 and -98.765432 come out as
    // 12.3457 and -98.7654, and the accuracy 5.4 as 5.
    LocateResult here(double latitude = 12.345678, double longitude = -98.765432) const {
        return LocateResult::located(latitude, longitude, 5.4, now());
    }
};

TEST_F(ChatLocationSharingTest, OffByDefaultAndNoTurnAsksForALocation) {
    auto sharing = make();
    EXPECT_EQ(sharing->status(), Status::off);
    auto turn = spawn(loop, [&] { return sharing->locationForTurn(); });
    EXPECT_EQ(loop.run(turn), std::nullopt);
    EXPECT_TRUE(fetches.empty());
}

TEST_F(ChatLocationSharingTest, AFixUnderFiveMinutesOldAnswersAtOnceAndAtFiveMinutesAFetchStarts) {
    defaults.set(ChatLocationSharing::defaultsKey, true);
    auto sharing = make();
    // A switch stored as on gives this status at once, yet making the object starts no fetch; the
    // first turn does that.
    EXPECT_EQ(sharing->status(), Status::locating);
    loop.runUntilIdle();
    EXPECT_TRUE(fetches.empty());

    auto first = spawn(loop, [&] { return sharing->locationForTurn(); });
    loop.runUntilIdle();
    ASSERT_EQ(fetches.size(), 1u);
    answer(0, here());
    const AssistantTurnLocation rounded{12.3457, -98.7654, 5};
    EXPECT_EQ(loop.run(first), rounded);
    EXPECT_EQ(sharing->status(), Status::ready);

    clock.advance(299s);
    auto fresh = spawn(loop, [&] { return sharing->locationForTurn(); });
    loop.runUntilIdle();
    EXPECT_TRUE(fresh.isFinished());
    EXPECT_EQ(loop.run(fresh), rounded);
    EXPECT_EQ(fetches.size(), 1u);

    // The fix is now exactly 300 seconds old and no longer fresh, so the limit itself is excluded:
    // 299 seconds still answered without a fetch.
    clock.advance(1s);
    EXPECT_FALSE(sharing->hasFreshFix());
    auto stale = spawn(loop, [&] { return sharing->locationForTurn(); });
    loop.runUntilIdle();
    EXPECT_EQ(fetches.size(), 2u);
    EXPECT_FALSE(stale.isFinished());
    answer(1, here(1, 2));
    EXPECT_EQ(loop.run(stale), (AssistantTurnLocation{1, 2, 5}));
}

// The wait ends at exactly 3000 ms, and the turn goes on without a location while the fetch keeps
// running. Its late answer becomes the latest fix, which the next turn gets without a second
// fetch.
TEST_F(ChatLocationSharingTest, ATurnWaitsThreeSecondsAndALaterFetchStillUpdatesTheFix) {
    defaults.set(ChatLocationSharing::defaultsKey, true);
    auto sharing = make();
    auto turn = spawn(loop, [&] { return sharing->locationForTurn(); });
    loop.runUntilIdle();
    ASSERT_EQ(fetches.size(), 1u);
    clock.advance(2999ms);
    EXPECT_FALSE(turn.isFinished());
    clock.advance(1ms);
    loop.runUntilIdle();
    ASSERT_TRUE(turn.isFinished());
    EXPECT_EQ(loop.run(turn), std::nullopt);
    EXPECT_TRUE(sharing->isFetching());

    answer(0, here());
    EXPECT_EQ(sharing->latestFix(), (AssistantTurnLocation{12.3457, -98.7654, 5}));
    auto next = spawn(loop, [&] { return sharing->locationForTurn(); });
    EXPECT_EQ(loop.run(next), sharing->latestFix());
    EXPECT_EQ(fetches.size(), 1u);
}

// refresh() starts a fetch even though the first fix is fresh. A turn asked for meanwhile waits
// for that fetch and takes the newer position, 3 and 4, instead of the fix at hand.
TEST_F(ChatLocationSharingTest, AFreshFixStillWaitsForARunningFetch) {
    defaults.set(ChatLocationSharing::defaultsKey, true);
    auto sharing = make();
    sharing->refresh();
    loop.runUntilIdle();
    answer(0, here());
    sharing->refresh();
    loop.runUntilIdle();
    auto turn = spawn(loop, [&] { return sharing->locationForTurn(); });
    loop.runUntilIdle();
    EXPECT_FALSE(turn.isFinished());
    answer(1, here(3, 4));
    EXPECT_EQ(loop.run(turn), (AssistantTurnLocation{3, 4, 5}));
}

// A refusal writes the stored switch back to false but keeps its own status, so the object stays
// active while it is not enabled. Switching off again does not clear it; clearDenied() does.
TEST_F(ChatLocationSharingTest, ARefusalTurnsTheSwitchOffUntilDismissed) {
    auto sharing = make();
    sharing->setEnabled(true);
    EXPECT_EQ(defaults.boolValue(ChatLocationSharing::defaultsKey), true);
    loop.runUntilIdle();
    answer(0, LocateResult::denied());
    EXPECT_EQ(sharing->status(), Status::denied);
    EXPECT_EQ(defaults.boolValue(ChatLocationSharing::defaultsKey), false);
    EXPECT_FALSE(sharing->isEnabled());

    sharing->setEnabled(false);
    EXPECT_EQ(sharing->status(), Status::denied);
    EXPECT_TRUE(sharing->isActive());
    sharing->clearDenied();
    EXPECT_EQ(sharing->status(), Status::off);
    EXPECT_FALSE(sharing->isActive());
}

TEST_F(ChatLocationSharingTest, AnAnswerAfterSwitchingOffIsDropped) {
    auto sharing = make();
    sharing->setEnabled(true);
    loop.runUntilIdle();
    sharing->setEnabled(false);
    // The gate is opened although sharing is off, so the fetch can come to its end; its position
    // must not bring back a fix or a status.
    answer(0, here());
    EXPECT_EQ(sharing->status(), Status::off);
    EXPECT_EQ(sharing->latestFix(), std::nullopt);
    EXPECT_EQ(defaults.boolValue(ChatLocationSharing::defaultsKey), false);
}

// Without an earlier fix an empty answer gives the status unavailable; with one, the status goes
// back to ready and the old fix stands.
TEST_F(ChatLocationSharingTest, NothingFoundKeepsTheOldFixAndItsDate) {
    auto sharing = make();
    sharing->setEnabled(true);
    loop.runUntilIdle();
    answer(0, LocateResult::unavailable());
    EXPECT_EQ(sharing->status(), Status::unavailable);

    sharing->refresh();
    loop.runUntilIdle();
    EXPECT_EQ(sharing->status(), Status::locating);
    const auto dated = now();
    // A negative accuracy is taken as unknown: the position is kept and the accuracy left empty.
    answer(1, LocateResult::located(10, 20, -1, dated));
    EXPECT_EQ(sharing->latestFix(), (AssistantTurnLocation{10, 20, std::nullopt}));

    clock.advance(400s);
    auto turn = spawn(loop, [&] { return sharing->locationForTurn(); });
    loop.runUntilIdle();
    // An invalid position counts as nothing found.
    answer(2, LocateResult::located(91, 0, 1, now()));
    EXPECT_EQ(loop.run(turn), (AssistantTurnLocation{10, 20, std::nullopt}));
    EXPECT_EQ(sharing->status(), Status::ready);
    // The date stays with the old fix, which therefore remains stale, and the next turn starts
    // another fetch: the fourth, after those from switching on, from refresh() and from the turn
    // before.
    EXPECT_EQ(sharing->fixDate(), dated);
    // The turn's three seconds of waiting run out before the loop goes.
    clock.advance(3s);
    loop.runUntilIdle();

    auto again = spawn(loop, [&] { return sharing->locationForTurn(); });
    loop.runUntilIdle();
    EXPECT_EQ(fetches.size(), 4u);
    // Stopping leaves the turn to its three seconds, and it sends the old fix.
    sharing->stopLocating();
    EXPECT_EQ(sharing->status(), Status::ready);
    clock.advance(3s);
    EXPECT_EQ(loop.run(again), (AssistantTurnLocation{10, 20, std::nullopt}));
    // The stopped fetch still waits for its answer; it has it before the loop goes.
    answer(3, LocateResult::unavailable());
}

// The fetch does not belong to the turn that waits on it, so cancelling the turn leaves it running
// and its answer still brings the status to ready.
TEST_F(ChatLocationSharingTest, ACancelledTurnStopsWaitingButNotTheFetch) {
    auto sharing = make();
    sharing->setEnabled(true);
    auto turn = spawn(loop, [&] { return sharing->locationForTurn(); });
    loop.runUntilIdle();
    turn.cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(turn.isFinished());
    EXPECT_TRUE(sharing->isFetching());
    answer(0, here());
    EXPECT_EQ(sharing->status(), Status::ready);
}

TEST_F(ChatLocationSharingTest, ABlockingServiceRunsOffTheGuiThreadAndHearsOfACancel) {
    // These are atomic because the callback writes them on another thread while the test polls
    // them from the loop.
    std::atomic<bool> sawCancel = false;
    std::atomic<long long> limit = 0;
    std::atomic<bool> onMain = true;
    auto sharing = std::make_shared<ChatLocationSharing>(
        defaults,
        ChatLocationSharing::offGuiThread(
            [&](std::chrono::milliseconds given, const std::function<bool()>& cancelled) {
                limit = given.count();
                onMain = GuiThread::isCurrent();
                // The callback blocks until it is told of a cancel, so stopLocating() is what lets
                // it return.
                while (!cancelled()) {
                    std::this_thread::sleep_for(1ms);
                }
                sawCancel = true;
                return LocateResult::unavailable();
            }),
        [this] { return now(); }, clock);
    sharing->setEnabled(true);
    ASSERT_TRUE(loop.runUntil([&] { return limit.load() != 0; }));
    // The service is given 12 seconds, four times what a turn waits, which is how a fetch can
    // outlive its turn.
    EXPECT_EQ(limit.load(), 12000);
    EXPECT_FALSE(onMain.load());
    sharing->stopLocating();
    // The callback holds the test's locals by reference, so the test waits here for its last write
    // before they go out of scope.
    ASSERT_TRUE(loop.runUntil([&] { return sawCancel.load(); }));
    EXPECT_EQ(sharing->status(), Status::unavailable);
}

} // namespace
