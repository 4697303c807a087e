/*
 * Follows the hub from attaching to its halves until it is disposed, and checks when it tells
 * listeners about changes. Overlap is made on purpose: a gate holds a call inside a fake half,
 * other commands are spawned meanwhile, and the test looks at what has and has not happened before
 * it opens the gate. The timing tests advance the manual clock by exact amounts, since changes are
 * gathered into intervals while some events may skip the wait. The rest covers the order of adds,
 * account changes and what a restore leaves behind.
 */
#include "UploadHubFixture.h"

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

using Kind = TransferEvent::Kind;

TEST_F(UploadHubTest, ConcurrentListensSubscribeOncePerHalfAndLateCallbacksDoNothing) {
    // The gate is set before either task starts, so the first listen is parked halfway when the
    // second one arrives.
    auto gate = photos->hold("addListener");
    auto first = spawn(loop, [this]() -> Async<void> { co_await hub->listen(); });
    auto second = spawn(loop, [this]() -> Async<void> { co_await hub->listen(); });
    loop.runUntilIdle();
    EXPECT_FALSE(second.isFinished()) << "a second caller waits until attaching is done";
    gate->open();
    loop.run(first);
    loop.run(second);
    EXPECT_EQ(photos->callsOf("addListener"), 1);
    // The two halves name the same step differently: addListener on the photo half, subscribe on
    // the video half.
    EXPECT_EQ(videos->callsOf("subscribe"), 1);
    EXPECT_TRUE(photos->hasReviewHandler());

    // A weak pointer sees whether any listener or finished task still owns the hub once the
    // fixture lets go.
    std::weak_ptr<UploadHub> gone = hub;
    hub.reset();
    loop.runUntilIdle();
    ASSERT_TRUE(gone.expired());
    // The halves still hold the listeners: they must find no hub and start nothing.
    photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::ready)}));
    photos->review(UploadReviewProgress{});
    videos->preflight(VideoPreflightResult{UploadStorage{1, 2}, true});
    // Zero means that the three callbacks above left no work on the loop.
    EXPECT_EQ(loop.runUntilIdle(), 0u);
}

TEST_F(UploadHubTest, DisposeUnsubscribesAndRemovesHandlersAndAHubDisposedFirstNeverAttaches) {
    run(hub->listen());
    // TearDown disposes this hub once more, so disposing twice has to be harmless.
    run(hub->dispose());
    EXPECT_EQ(photos->listenerCount(), 0);
    EXPECT_EQ(videos->listenerCount(), 0);
    EXPECT_FALSE(photos->hasReviewHandler());
    // The preflight handler is taken away as well, and that is the last thing the photo half
    // hears.
    EXPECT_EQ(photos->calls().back(), "onPreflight none");

    auto fresh = makeHub();
    photos->clearCalls();
    // Disposed before it ever listened. Asking for events afterwards must not attach it to the
    // halves, yet the stream still begins with the current state.
    run(fresh->dispose());
    auto channel = run(fresh->events());
    EXPECT_EQ(photos->callsOf("addListener"), 0);
    auto first = run(channel.next());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, Kind::changed);
}

TEST_F(UploadHubTest, ASecondEventStreamEndsTheFirstAndStartsFromTheCurrentState) {
    auto firstStream = run(hub->events());
    auto secondStream = run(hub->events());
    EXPECT_EQ(run(firstStream.next())->kind, Kind::changed);
    // The older stream keeps the state it started with, and then ends when the second one takes
    // over.
    EXPECT_EQ(run(firstStream.next()), std::nullopt);
    EXPECT_EQ(run(secondStream.next())->kind, Kind::changed);
}

TEST_F(UploadHubTest, EmissionIsImmediateAfterQuietThenOncePerInterval) {
    follow();
    ASSERT_EQ(events.size(), 1u);
    // Puts a quiet second behind the first event, so the next change does not fall inside an
    // interval.
    clock.advance(1s);
    photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::queued)}));
    loop.runUntilIdle();
    EXPECT_EQ(countEvents(Kind::changed), 2) << "the first change after a quiet second goes at once";

    clock.advance(10ms);
    photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::uploading)}));
    loop.runUntilIdle();
    clock.advance(50ms);
    photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::success)}));
    loop.runUntilIdle();
    EXPECT_EQ(countEvents(Kind::changed), 2) << "changes within the interval wait for its end";
    // 10, 50 and 39 ms make 99 ms since the last emission, just short of the interval. It is
    // measured from that emission and not from the first change held back.
    clock.advance(39ms);
    EXPECT_EQ(countEvents(Kind::changed), 2);
    clock.advance(1ms);
    EXPECT_EQ(countEvents(Kind::changed), 3) << "one emission 0.1 s after the last";
    clock.advance(1s);
    // With no change since, a full second passes without another event.
    EXPECT_EQ(countEvents(Kind::changed), 3);

    // The loop does not run between these calls, so all fifty states are in before the hub can
    // emit.
    for (int i = 0; i < 50; ++i) {
        photos->publish(halfState("p1", {hubItem("p-" + std::to_string(i), "p1", UploadItemStatus::ready)}));
    }
    loop.runUntilIdle();
    clock.advance(1s);
    EXPECT_EQ(countEvents(Kind::changed), 4) << "a burst of listener calls is one emission";
}

TEST_F(UploadHubTest, TheEndOfTheLastReviewGoesOutAtOnceAndAnEarlierOneWaitsForTheInterval) {
    follow();
    const auto a = file("a/a.jpg");
    const auto b = file("b/b.jpg");
    // Both adds publish the same single item, which is why one item is expected at the end.
    photos->onCall("prepare", [this] {
        photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::ready)}));
    });
    const auto lastChanged = [&] {
        // Searched from the newest event back, because progress events may lie after the last
        // changed one.
        const auto found = std::find_if(events.rbegin(), events.rend(),
                                        [](const TransferEvent& e) { return e.kind == Kind::changed; });
        return found == events.rend() ? std::optional<UploadQueueState>() : found->state;
    };
    // After a quiet second the adds' first change goes out at once; from then on the clock
    // stands still, and whatever waits for the interval is not sent.
    clock.advance(1s);
    auto gate = photos->hold("prepare");
    auto first = spawn(loop, [&]() -> Async<void> { co_await hub->enqueue({a}); });
    auto second = spawn(loop, [&]() -> Async<void> { co_await hub->enqueue({b}); });
    ASSERT_TRUE(loop.runUntil([&] { return photos->callsOf("prepare") == 1; }));
    loop.runUntilIdle();
    ASSERT_TRUE(lastChanged() && lastChanged()->reviewing);
    const auto before = countEvents(Kind::changed);
    // Set while the first prepare is still held; if it came after the gate opened, the second add
    // could run straight through.
    auto secondGate = photos->hold("prepare");
    gate->open();
    loop.run(first);
    ASSERT_TRUE(loop.runUntil([&] { return photos->callsOf("prepare") == 2; }));
    loop.runUntilIdle();
    EXPECT_EQ(countEvents(Kind::changed), before) << "another add still waits: the review goes on";
    secondGate->open();
    // The clock has not moved since the adds began, so an event that now shows the review as ended
    // cannot have come from the interval running out.
    loop.run(second);
    ASSERT_TRUE(lastChanged());
    EXPECT_FALSE(lastChanged()->reviewing) << "the last review's end is sent inside the interval";
    EXPECT_EQ(lastChanged()->items.size(), 1u);
}

TEST_F(UploadHubTest, ReviewProgressGoesAtOnceWithoutAState) {
    follow();
    photos->publish(halfState("p1", {}));
    loop.runUntilIdle();
    const auto changed = countEvents(Kind::changed);
    photos->review(UploadReviewProgress{UploadReviewStage::metadata, 5, 10, std::nullopt});
    videos->review(UploadReviewProgress{UploadReviewStage::scanning, 3, std::nullopt, std::nullopt});
    loop.runUntilIdle();
    EXPECT_EQ(countEvents(Kind::changed), changed);
    ASSERT_EQ(countEvents(Kind::reviewProgress), 2);
    // The halves are in different stages, so their counts are not added up: the event shows
    // scanning at 3 with no total, and not 8 of 10.
    EXPECT_EQ(events.back().review,
              (UploadReviewProgress{UploadReviewStage::scanning, 3, std::nullopt, std::nullopt}));
}

TEST_F(UploadHubTest, ChainedAddsRunInCallOrderAlsoAfterAFailure) {
    const auto clip = file("a/clip.mp4");
    const auto b = file("b/b.jpg");
    const auto c = file("c/c.jpg");
    // The held call also fails once it is let go, so the later adds wait behind one that ends
    // badly.
    auto gate = videos->hold("prepare");
    videos->fail("prepare", std::make_exception_ptr(UploadFailure("Sign in to upload videos.")));
    std::vector<std::string> order;
    videos->onCall("prepare", [&] { order.push_back("clip"); });
    // Logs the path along with the call, which tells the second add from the third.
    photos->onCall("prepare", [&] { order.push_back(photos->calls().back()); });
    auto first = spawn(loop, [&]() -> Async<void> { co_await hub->enqueue({clip}); });
    auto second = spawn(loop, [&]() -> Async<void> { co_await hub->enqueue({b}); });
    auto third = spawn(loop, [&]() -> Async<void> { co_await hub->enqueue({c}); });
    ASSERT_TRUE(loop.runUntil([&] { return videos->callsOf("prepare") == 1; }));
    loop.runUntilIdle();
    EXPECT_TRUE(state().reviewing) << "waiting adds show as reviewing";
    EXPECT_EQ(photos->callsOf("prepare"), 0) << "the second add waits for the first's review";
    gate->open();
    EXPECT_NE(loop.failure(first), nullptr) << "the video half's failure fails the add";
    loop.run(second);
    loop.run(third);
    // The failure went to the first caller alone; the chain went on and kept the order of the
    // calls.
    EXPECT_EQ(order, (std::vector<std::string>{"clip", "prepare " + b, "prepare " + c}));
}

TEST_F(UploadHubTest, StartDuringAnAddWaitsForItsReviewThenStartsTheNewFiles) {
    const auto photo = file("card/p-1.jpg");
    auto gate = photos->hold("prepare");
    photos->onCall("prepare", [this] {
        photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::ready)}));
    });
    auto add = spawn(loop, [&]() -> Async<void> { co_await hub->enqueue({photo}); });
    ASSERT_TRUE(loop.runUntil([&] { return photos->callsOf("prepare") == 1; }));
    // Started while the add is parked in its review, so the hub knows of no ready file yet.
    auto starting = spawn(loop, [&]() -> Async<void> { co_await hub->start(); });
    loop.runUntilIdle();
    EXPECT_EQ(photos->callsOf("start"), 0);
    gate->open();
    loop.run(add);
    loop.run(starting);
    const auto calls = photos->calls();
    const auto prepared = std::find(calls.begin(), calls.end(), "prepare " + photo);
    const auto started = std::find(calls.begin(), calls.end(), "start");
    ASSERT_NE(started, calls.end());
    // Both point into the same list, so this compares positions. A prepare that was not found
    // would be the end of the list and fail here too.
    EXPECT_LT(prepared, started);
    EXPECT_EQ(videos->callsOf("start"), 0) << "a half with nothing open is not started";
}

// The account read again after a check answered is the newer: its figures show until the next
// check answers.
TEST_F(UploadHubTest, AccountFiguresReadAgainReplaceWhatACheckAnswered) {
    account = TransferHubAccount{"u1", UploadStorage{0, 100}};
    addBatch(false);
    photos->preflight(VideoPreflightResult{UploadStorage{5, 100}, false});
    loop.runUntilIdle();
    EXPECT_EQ(state().storage, (UploadStorage{5, 100})) << "the check's answer";

    // A new account value alone changes nothing, because the last check's answer goes first until
    // preferAccountStorage is called.
    account = TransferHubAccount{"u1", UploadStorage{30, 100}};
    EXPECT_EQ(state().storage, (UploadStorage{5, 100})) << "until told the account's are newer";
    run(hub->preferAccountStorage());
    EXPECT_EQ(state().storage, (UploadStorage{30, 100}));

    // The next check takes over again: the figures go 5, 30, 40.
    photos->preflight(VideoPreflightResult{UploadStorage{40, 100}, false});
    loop.runUntilIdle();
    EXPECT_EQ(state().storage, (UploadStorage{40, 100}));
}

TEST_F(UploadHubTest, AccountChangesResetOrInterruptAndTheSameAccountOnlyPrunesAndEmits) {
    addBatch(false);
    photos->preflight(VideoPreflightResult{UploadStorage{5, 100}, false});
    loop.runUntilIdle();
    EXPECT_EQ(state().storage, (UploadStorage{5, 100}));

    run(hub->handleAuthChange());
    EXPECT_EQ(state().storage, (UploadStorage{5, 100})) << "the same account keeps the figures";
    const auto session = state().currentBatchId;

    // Another user, and not a sign-out: the old figures are dropped and a new session begins,
    // without an interruption being marked.
    account = TransferHubAccount{"u2", std::nullopt};
    run(hub->handleAuthChange());
    auto after = state();
    EXPECT_EQ(after.storage, std::nullopt);
    EXPECT_NE(after.currentBatchId, session) << "tracking starts over for the new account";

    photos->publish(halfState("p2", {hubItem("p-2", "p2", UploadItemStatus::ready)}));
    loop.runUntilIdle();
    account.reset();
    run(hub->handleAuthChange());
    EXPECT_EQ(state().interruption, UploadInterruption::signOut);

    photos->fail("handleAuthChange", std::make_exception_ptr(UploadFailure("keychain locked")));
    account = TransferHubAccount{"u3", std::nullopt};
    // The half's error reaches the caller, and the hub still shows the earlier sign-out, so it
    // takes on the new account only after the halves have accepted it.
    EXPECT_EQ(failureOf(hub->handleAuthChange()), "keychain locked");
    EXPECT_EQ(state().interruption, UploadInterruption::signOut) << "a failed half leaves the hub as it was";
}

TEST_F(UploadHubTest, RestoreMarksARelaunchOnlyWhenUploadsWereCutOff) {
    // The item is interrupted in both passes, so the count from the video half decides and not the
    // status. Zero goes first because the passes share one hub, and a mark left by 2 could still
    // show.
    for (int interrupted : {0, 2}) {
        videos->interruptedAtRestore = interrupted;
        videos->publish(halfState("v1", {hubItem("video-1", "v1", UploadItemStatus::interrupted)}));
        run(hub->restore());
        loop.runUntilIdle();
        EXPECT_EQ(state().interruption,
                  interrupted > 0 ? std::optional(UploadInterruption::relaunch) : std::nullopt)
            << interrupted;
    }
}

} // namespace
