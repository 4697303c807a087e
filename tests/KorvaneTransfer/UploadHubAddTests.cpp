#include "Concurrency/TurnSignal.h"
#include "UploadHubFixture.h"

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

using Notice = UploadNotificationEvent;

TEST_F(UploadHubTest, AnEmptyAddDoesNothing) {
    follow();
    run(hub->enqueue({}));
    loop.runUntilIdle();
    // The one event is there from following; the empty add must not bring a second.
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(photos->callsOf("prepare") + videos->callsOf("prepare"), 0);
}

TEST_F(UploadHubTest, SidecarsGoToThePhotoHalfOnlyWhenNothingElseWasAdded) {
    // The expected file is relative to the test's directory. The count is of sidecars left out of
    // the add, and is absent rather than zero when none were: a lone a.xmp is itself handed over,
    // while c.thm beside c.jpg and d.mp4 counts as 1.
    struct Case {
        std::vector<std::string> files;
        std::string handed;
        std::optional<int> ignoredSidecars;
    };
    const std::vector<Case> cases{
        {{"alone/a.xmp"}, "alone/a.xmp", std::nullopt},
        {{"pair/b.jpg", "pair/b.xmp"}, "pair/b.jpg", 1},
        {{"trio/c.jpg", "trio/c.thm", "trio/d.mp4"}, "trio/c.jpg", 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::vector<std::string> paths;
        for (const auto& name : c.files) {
            paths.push_back(file(name));
        }
        const std::string batch = "p" + std::to_string(++n);
        // Each case has a batch id of its own, p1 to p3, so that a state from one case can't be
        // taken for the next one's.
        photos->onCall("prepare", [this, batch] {
            photos->publish(halfState(batch, {hubItem("p-" + batch, batch, UploadItemStatus::ready)}));
        });
        photos->clearCalls();
        run(hub->enqueue(paths));
        EXPECT_EQ(photos->callsOf("prepare"), 1) << c.handed;
        EXPECT_EQ(photos->calls().back(), "prepare " + (dir / c.handed));
        EXPECT_EQ(state().ignoredSidecars, c.ignoredSidecars) << c.handed;
        // The three cases share one hub, so each ends by clearing its finished entries and
        // publishing its batch as completed and empty.
        run(hub->clearFinished());
        photos->publish(halfState(batch, {}, UploadPhase::completed));
        loop.runUntilIdle();
    }
}

TEST_F(UploadHubTest, APhotoReviewFailureIsAFailedCheckUntilAPhotoAddSucceeds) {
    const auto a = file("a/a.jpg");
    photos->onCall("prepare", [this] {
        photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::ready)}));
    });
    photos->fail("prepare", std::make_exception_ptr(UploadFailure("The library check timed out")));
    // The add itself reports no error. The failed review shows up in the merged state instead, as
    // a checkFailed block that carries the failure's own text.
    EXPECT_EQ(failureOf(hub->enqueue({a})), "");
    auto s = state();
    ASSERT_TRUE(s.blocked);
    EXPECT_EQ(s.blocked->reason, UploadBlockReason::checkFailed);
    EXPECT_EQ(s.blocked->detail, "The library check timed out");

    const auto clip = file("b/clip.mp4");
    run(hub->enqueue({clip}));
    EXPECT_TRUE(state().blocked) << "a video add leaves the failed check";
    // The scripted failure was used up by the first photo add, so this review succeeds, and only
    // that lifts the block.
    const auto b = file("c/b.jpg");
    run(hub->enqueue({b}));
    EXPECT_EQ(state().blocked, std::nullopt);
}

// An add whose review the batch's start will follow has the photo half begin its connection before
// the review, and hears it let go of what no start took up once the add is in, however the review
// ended; an add that waits for the user, or for nothing but videos, begins none, nor one into a
// session the user paused (a start asked for with it connects by itself, as it always did), nor one
// beside a photo batch being sent, which is connected already.
TEST_F(UploadHubTest, AnAddThatWillStartTheBatchHasThePhotoHalfConnectAheadOfItsReview) {
    struct Case {
        std::string name;
        bool start = false;
        bool autoStart = false;
        bool pausedFirst = false;
        bool photo = true;
        bool reviewFails = false;
        std::string calls; // of the calls below, in order
        // Last in the struct, so a row that gives only seven values leaves it false.
        bool underWay = false;
    };
    const std::vector<Case> cases{
        {"asked to start", true, false, false, true, false, "connectAhead prepare start releaseAhead"},
        {"starting by itself", false, true, false, true, false, "connectAhead prepare start releaseAhead"},
        {"waiting for the user", false, false, false, true, false, "prepare"},
        {"paused by the user", true, false, true, true, false, "prepare start"},
        {"only a video", true, false, false, false, false, ""},
        {"a review that failed", true, false, false, true, true, "connectAhead prepare releaseAhead"},
        {"a photo half under way", true, false, false, true, false, "prepare start", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case on a hub of its own: a pause or a failed check stays with the hub.
        run(hub->dispose());
        hub = makeHub();
        // The photo half outlives the hub of each case, so calls recorded for the previous case
        // have to be dropped here.
        photos->clearCalls();
        // The concurrency is left as it is, and the automatic start is marked as already offered,
        // so that the offer plays no part in these cases.
        run(preferences->update({std::nullopt, c.autoStart, true}));
        const std::string batch = "p" + std::to_string(++n);
        photos->onCall("prepare", [this, batch] {
            photos->publish(halfState(batch, {hubItem("p-" + batch, batch, UploadItemStatus::ready)},
                                      UploadPhase::review));
        });
        EnqueueOptions options;
        options.start = c.start;
        if (c.pausedFirst) {
            // A new session forgets the pause: the add joins the paused one.
            run(hub->enqueue({file(batch + "/first.jpg")}));
            run(hub->pause());
            // Forgets the first add's prepare, which would otherwise be counted with the calls of
            // the add under test.
            photos->clearCalls();
            options.rejoin = true;
        }
        if (c.underWay) {
            // Connected already: its earlier batch is being sent.
            photos->publish(halfState("p0", {hubItem("p-0", "p0", UploadItemStatus::uploading)},
                                      UploadPhase::running, true));
            loop.runUntilIdle();
        }
        if (c.reviewFails) {
            photos->fail("prepare", std::make_exception_ptr(UploadFailure("The library check timed out")));
        }
        run(hub->enqueue({file(batch + "/" + (c.photo ? "a.jpg" : "clip.mp4"))}, options));
        loop.runUntilIdle();
        std::string calls;
        for (const auto& call : photos->calls()) {
            // A recorded call may carry arguments after its name, so a name matches either alone
            // or followed by a space: "prepare" with a path counts as prepare. Calls of other
            // kinds are passed over, and the result keeps the order in which the half was called,
            // not the order of this list.
            for (const std::string kind : {"connectAhead", "prepare", "start", "releaseAhead"}) {
                if (call == kind || call.starts_with(kind + " ")) {
                    calls += (calls.empty() ? "" : " ") + kind;
                }
            }
        }
        EXPECT_EQ(calls, c.calls) << c.name;
        photos->publish(halfState(batch, {}, UploadPhase::completed));
        loop.runUntilIdle();
    }
}

// The photo batch an add begins is offered the session's id, so that its items read as the merged
// state shows them and are listed there as the half holds them; an add joining the session's
// batch offers none.
TEST_F(UploadHubTest, ThePhotoBatchOfASessionsFirstAddIsOfferedTheSessionsId) {
    // The offer is already recorded when this script runs, so the first call sees a list of one
    // and makes p-1, and the second makes p-2. Both items go under the first offer, since the
    // second add offers nothing and joins that batch.
    photos->onCall("prepare", [this] {
        const auto offered = photos->offeredBatchIds();
        auto made = hubItem("p-" + std::to_string(offered.size()), offered.front().value_or("none"),
                            UploadItemStatus::ready);
        made.thumbnailed = true;
        auto items = photos->current().items;
        items.push_back(made);
        photos->publish(halfState(offered.front().value_or("none"), std::vector<UploadItem>(items)));
    });
    run(hub->enqueue({file("a/one.jpg")}));
    const auto first = state();
    ASSERT_TRUE(first.currentBatchId);
    // What was offered to the half must be the very id the merged state gives the session, and the
    // item below must carry it too.
    EXPECT_EQ(photos->offeredBatchIds(), (std::vector<std::optional<std::string>>{first.currentBatchId}));
    ASSERT_EQ(first.items.size(), 1u);
    EXPECT_EQ(first.items[0].batchId, *first.currentBatchId);

    run(hub->enqueue({file("b/two.jpg")}));
    EXPECT_EQ(photos->offeredBatchIds(),
              (std::vector<std::optional<std::string>>{first.currentBatchId, std::nullopt}));
    const auto second = state();
    EXPECT_EQ(second.currentBatchId, first.currentBatchId);
    EXPECT_EQ(second.items.size(), 2u);
}

TEST_F(UploadHubTest, DuplicateCheckingUnavailableInAnyCaseRaisesTheFlag) {
    for (const auto* message :
         {"Duplicate checking was unavailable for 2 photos.", "duplicate CHECKING was unavailable"}) {
        // A hub of its own for each message, so a flag raised by the first can't satisfy the check
        // for the second.
        auto fresh = makeHub();
        // The first letter tells the two messages apart and gives each pass its own file: d/a.jpg,
        // then d/b.jpg.
        const auto a = file(std::string("d/") + (message[0] == 'D' ? "a" : "b") + ".jpg");
        photos->onCall("prepare", [this] {
            photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::ready)}));
        });
        auto answer = halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::ready)});
        answer.message = message;
        // The flag is set on what prepare answers, not on the state the script publishes, so the
        // hub has to take it from the answer.
        answer.duplicateCheckUnavailable = true;
        photos->prepareAnswer = answer;
        run(fresh->enqueue({a}));
        EXPECT_TRUE(run(fresh->state()).duplicateCheckUnavailable) << message;
        run(fresh->dispose());
    }
}

TEST_F(UploadHubTest, AnEarlierPhotoAddedAgainIsLeftToThePhotoHalfToReplaceWhileAnEarlierVideoGoesFirst) {
    // An earlier batch: a photo sent with only its transfer acknowledged, and a video that failed.
    const auto photo = file("card/p-1.jpg");
    const auto clip = file("card/clip.mp4");
    // Ties the items to the files on disk, which is how an added path can be recognised as one
    // that p-1 or video-1 already stands for.
    photos->setPath("p-1", photo);
    videos->setPath("video-1", clip);
    auto sent = hubItem("p-1", "p1", UploadItemStatus::success);
    sent.ack = UploadAck::transfer;
    photos->publish(halfState("p1", {sent}, UploadPhase::completed));
    videos->publish(
        halfState("v1", {hubItem("video-1", "v1", UploadItemStatus::failed)}, UploadPhase::completed));
    loop.runUntilIdle();

    // The photo half's review skips the new task (its ledger names the file): the entry stays.
    photos->onCall("prepare", [this, sent] {
        // The sent item is published again beside the skipped one; leaving it out would drop p-1
        // from the half's state and the history check below would fail.
        photos->publish(halfState("p2", {sent, hubItem("p-2", "p2", UploadItemStatus::skipped)}));
    });
    videos->onCall("prepare", [this] {
        videos->publish(halfState("v2", {hubItem("video-2", "v2", UploadItemStatus::ready)}));
    });
    run(hub->enqueue({photo, clip}));
    EXPECT_EQ(photos->callsOf("removeMany"), 0) << "the photo's entry is not taken out before the review";
    const auto photoCalls = photos->calls();
    // The photo half is told which entry the file would replace as part of the prepare call, and
    // so can decide after its review whether to replace it.
    EXPECT_NE(std::find(photoCalls.begin(), photoCalls.end(), "prepare " + photo + " replacing p-1"),
              photoCalls.end());
    const auto videoCalls = videos->calls();
    const auto removed = std::find(videoCalls.begin(), videoCalls.end(), "removeMany video-1");
    ASSERT_NE(removed, videoCalls.end());
    // Both iterators point into the same list of calls, so the lesser one came first: the failed
    // video is removed before its file is prepared again.
    EXPECT_LT(removed, std::find(videoCalls.begin(), videoCalls.end(), "prepare " + clip));
    std::vector<std::string> history;
    // The merged state lists earlier batches as groups only; their items are asked for group by
    // group.
    for (const auto& group : state().earlier) {
        for (const auto& item : run(hub->earlierItems(group.id))) {
            history.push_back(item.id);
        }
    }
    EXPECT_NE(std::find(history.begin(), history.end(), "p-1"), history.end())
        << "the history still shows it";
}

TEST_F(UploadHubTest, RevealShowsAFileThatIsThereAndMarksAGoneOneMissing) {
    addBatch(false);
    run(hub->reveal("p-1"));
    EXPECT_EQ(revealed, (std::vector<std::string>{dir / "card/p-1.jpg"}));

    auto s = photos->current();
    // The name shown is changed while the file on disk stays card/p-1.jpg, so the message below
    // proves to use the item's name and not its path.
    s.items[0].name = "A very long file name from the memory card 0123456789.jpg";
    photos->publish(s);
    loop.runUntilIdle();
    std::filesystem::remove(dir / "card/p-1.jpg");
    // A long name is shortened in the middle so that its ending stays readable: of 57 characters
    // the first 20 and the last 19 are kept around the ellipsis, 40 in all.
    EXPECT_EQ(failureOf(hub->reveal("p-1")),
              "“A very long file nam…card 0123456789.jpg” is no longer on the card or disk.");
    const auto items = state().items;
    ASSERT_EQ(items.size(), 1u);
    // The failed reveal also leaves its mark on the item, which stays in the list.
    EXPECT_TRUE(items[0].missing);
}

TEST_F(UploadHubTest, AddsFromSeveralFoldersJoinOneSessionUnderOneLabel) {
    std::vector<std::string> labelsSeen;
    int n = 0;
    for (const auto* folder : {"Alps", "Alps", "Beach", "City"}) {
        const auto path = file(std::string(folder) + "/img" + std::to_string(++n) + ".jpg");
        const std::string batch = n == 1 ? "p1" : "p1";
        // The number is captured by value, so each script makes the item of its own round: p-1 to
        // p-4, all in batch p1.
        photos->onCall("prepare", [this, n] {
            auto s = photos->current();
            auto items = s.items;
            items.push_back(hubItem("p-" + std::to_string(n), "p1", UploadItemStatus::ready));
            photos->publish(halfState("p1", items));
        });
        // The folder is added, not the file in it, and the folder's name becomes the label.
        run(hub->enqueue({dir / folder}));
        labelsSeen.push_back(state().label.value_or(""));
    }
    // The label counts distinct folders beyond the first: the second Alps changes nothing, Beach
    // makes it one more and City two.
    EXPECT_EQ(labelsSeen, (std::vector<std::string>{"Alps", "Alps", "Alps + 1 more", "Alps + 2 more"}));
    const auto stored = labels->label("p1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->label, "Alps + 2 more");
    EXPECT_EQ(stored->sources, (std::vector<std::string>{"Alps", "Beach", "City"}));
    EXPECT_EQ(stored->accountId, "u1");
    // The label is stored under the half's batch id, p1, but names the session's own id as its
    // group. That link is what lets a later hub find the session again from a half's batch.
    EXPECT_EQ(stored->groupId, state().currentBatchId);
}

TEST_F(UploadHubTest, AfterARelaunchARunningBatchIsAdoptedUnderItsStoredGroup) {
    const UploadLabel trip{
        "g1", "Trip", UploadSource::card, "2026-03-01T08:00:00.000Z", std::vector<std::string>{"Trip"}, "u1"};
    // One stored group covers two half batches. No add has been made on this hub, so the session's
    // id, label, source and start time can only come from this record.
    labels->record(trip, {"p8", "p9"});
    run(hub->listen());
    photos->publish(
        halfState("p9", {hubItem("p-1", "p9", UploadItemStatus::uploading)}, UploadPhase::running, true));
    auto s = state();
    EXPECT_EQ(s.currentBatchId, "g1");
    EXPECT_EQ(s.label, "Trip");
    EXPECT_EQ(s.source, UploadSource::card);
    EXPECT_EQ(s.startedAt, "2026-03-01T08:00:00.000Z");
    ASSERT_EQ(s.items.size(), 1u);

    // The group's other batch belongs to the adopted session as well.
    photos->publish(halfState("p8", {hubItem("p-1", "p9", UploadItemStatus::success),
                                     hubItem("p-2", "p8", UploadItemStatus::ready)}));
    EXPECT_EQ(state().items.size(), 2u);
}

TEST_F(UploadHubTest, AFinishedHalfBatchWithoutASessionIsRetired) {
    photos->publish(
        halfState("p5", {hubItem("p-1", "p5", UploadItemStatus::success)}, UploadPhase::completed));
    EXPECT_EQ(state().currentBatchId, std::nullopt);
    auto later = photos->current();
    // The same batch comes back with an item that is ready to send, after having been seen
    // completed while no session was open.
    later.items.push_back(hubItem("p-2", "p5", UploadItemStatus::ready));
    photos->publish(halfState("p5", later.items));
    EXPECT_EQ(state().currentBatchId, std::nullopt) << "a retired batch never opens a session again";
}

// A label goes when it is old, or its date can't be read, unless a half still holds its batch or
// it belongs to another account. A label without an account gets no such protection: "none" goes
// while "other", just as old, stays.
TEST_F(UploadHubTest, PruningKeepsLabelsInUseOrOfOtherAccounts) {
    const std::string old = "2026-02-28T12:00:00.000Z"; // 31 days before the test's now
    const std::string fresh = "2026-03-30T12:00:00.000Z";
    auto label = [](std::string group, std::string startedAt, std::optional<std::string> accountId) {
        return UploadLabel{std::move(group),     "L",          UploadSource::files,
                           std::move(startedAt), std::nullopt, std::move(accountId)};
    };
    labels->record(label("live", old, "u1"), {"b-live"});
    labels->record(label("other", old, "someone"), {"b-other"});
    labels->record(label("old", old, "u1"), {"b-old"});
    labels->record(label("none", old, std::nullopt), {"b-none"});
    labels->record(label("bad", "not a date", "u1"), {"b-bad"});
    labels->record(label("fresh", fresh, "u1"), {"b-fresh"});
    // Has to come before the account call, which does the pruning: a batch the photo half holds at
    // that moment keeps its label, even when it is completed.
    photos->publish(
        halfState("b-live", {hubItem("p-1", "b-live", UploadItemStatus::success)}, UploadPhase::completed));
    run(hub->handleAuthChange());
    for (const auto& [batch, kept] : std::vector<std::pair<std::string, bool>>{{"b-live", true},
                                                                               {"b-other", true},
                                                                               {"b-old", false},
                                                                               {"b-none", false},
                                                                               {"b-bad", false},
                                                                               {"b-fresh", true}}) {
        EXPECT_EQ(labels->label(batch).has_value(), kept) << batch;
    }
}

TEST_F(UploadHubTest, OnlyAConcurrencyChangeReachesThePhotoHalf) {
    struct Case {
        UploadPreferencesInput input;
        std::vector<std::string> calls;
    };
    // The cases build on each other. The second changes the concurrency to 4 and is passed on; the
    // third gives 4 again, which is no change, so the half hears nothing although other fields
    // were set.
    const std::vector<Case> cases{
        {{std::nullopt, true, std::nullopt}, {}},
        {{4, std::nullopt, std::nullopt}, {"setConcurrency 4"}},
        {{4, false, true}, {}},
    };
    run(hub->listen());
    for (const auto& c : cases) {
        photos->clearCalls();
        const auto result = run(hub->setPreferences(c.input));
        EXPECT_EQ(photos->calls(), c.calls);
        EXPECT_EQ(result, preferences->get());
    }
    // The sum of the three updates: the 4 stands since the second, and the third turned the
    // automatic start off again.
    EXPECT_EQ(preferences->get(), UploadPreferences(4, false, true));
    EXPECT_EQ(videos->callsOf("setConcurrency"), 0);
}

// Each update starts from the result of the one before, so the last keeps the true that the second
// one set, though it doesn't mention that field.
TEST_F(UploadHubTest, InMemoryPreferencesChangeOnlyTheFieldsGiven) {
    InMemoryUploadPreferences store(UploadPreferences(8, true, false));
    EXPECT_EQ(run(store.update({})), UploadPreferences(8, true, false));
    EXPECT_EQ(run(store.update({std::nullopt, std::nullopt, true})), UploadPreferences(8, true, true));
    EXPECT_EQ(run(store.update({3, false, std::nullopt})), UploadPreferences(3, false, true));
}

TEST_F(UploadHubTest, IsRegularFileFollowsLinksAndAnswersFalseOnAnyFailure) {
    const auto target = file("f/regular.txt");
    std::filesystem::create_symlink(target, dir / "f/link");
    EXPECT_TRUE(isRegularFile(target));
    EXPECT_TRUE(isRegularFile(dir / "f/link"));
    EXPECT_FALSE(isRegularFile(dir / "f"));
    EXPECT_FALSE(isRegularFile(dir / "f/none"));
    // Here a regular file stands where a directory is needed, so the path can't be looked up at
    // all; the answer is still false and not an exception.
    EXPECT_FALSE(isRegularFile(dir / "f/regular.txt/below"));
}

// ---- notices ----

TEST_F(UploadHubTest, AnArmedSessionFinishesOnce) {
    addBatch(false);
    follow();
    // The session is seen sending before it completes, so this is a finish that deserves its
    // notice.
    photos->publish(
        halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::uploading)}, UploadPhase::running, true));
    clock.advance(1s);
    photos->publish(
        halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::success)}, UploadPhase::completed));
    clock.advance(1s);
    auto again = halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::success)}, UploadPhase::completed);
    // Only the message differs, which makes it a new state but not a second finish.
    again.message = "done";
    photos->publish(again);
    clock.advance(1s);
    EXPECT_EQ(countEvents(TransferEvent::Kind::batchFinished), 1);
    EXPECT_EQ(countNotices(Notice::finished), 1);
}

TEST_F(UploadHubTest, AStopIsAnnouncedOncePerReasonAndAgainAfterAStateWithoutOne) {
    addBatch(false);
    follow();
    photos->fail("resumeRestored", hostKeyFailure());
    run(hub->resumeRestored());
    clock.advance(1s);
    // The item has changed, but the reason for the stop has not, so this state brings no second
    // notice.
    photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::ready, 11)}));
    clock.advance(1s);
    EXPECT_EQ(countNotices(Notice::stopped), 1);
    // Starting gives a state without a stop. After that the same host key failure counts as new
    // and is announced again.
    run(hub->start());
    clock.advance(1s);
    photos->fail("resumeRestored", hostKeyFailure());
    run(hub->resumeRestored());
    clock.advance(1s);
    EXPECT_EQ(countNotices(Notice::stopped), 2);
}

// Every file of the add was skipped as a duplicate, so the user is told once that nothing was new.
// When the half then completes the batch there is neither a finish event nor a finish notice, as
// nothing was sent.
TEST_F(UploadHubTest, AnAddThatBroughtNothingNewAnnouncesNoFinish) {
    follow();
    auto duplicate = hubItem("p-1", "p1", UploadItemStatus::skipped);
    duplicate.skipReason = UploadSkipReason::duplicate;
    photos->onCall("prepare", [&] { photos->publish(halfState("p1", {duplicate}, UploadPhase::review)); });
    run(hub->enqueue({file("dup/a.jpg")}));
    clock.advance(1s);
    EXPECT_EQ(countNotices(Notice::nothingNew), 1);
    EXPECT_GE(photos->callsOf("resume"), 1) << "the stalled half is nudged";
    photos->publish(halfState("p1", {duplicate}, UploadPhase::completed));
    clock.advance(1s);
    EXPECT_EQ(countEvents(TransferEvent::Kind::batchFinished), 0);
    EXPECT_EQ(countNotices(Notice::finished), 0);
}

} // namespace

namespace {

// Settings whose saving waits until the test lets it go.
class HeldPreferences final : public UploadPreferencesSource {
public:
    // Closed when made. Opening it lets waiting saves through, and putting a new one in its place
    // holds back the saves that come after.
    std::shared_ptr<TurnSignal> gate = std::make_shared<TurnSignal>();
    InMemoryUploadPreferences inner{UploadPreferences(8, false, false)};
    UploadPreferences get() const override { return inner.get(); }
    Async<UploadPreferences> update(UploadPreferencesInput input) override {
        // Waits before touching the inner store, so get() goes on giving the old settings while a
        // save is held. The input is taken by value and therefore lives in the coroutine until it
        // resumes.
        co_await gate->wait();
        co_return co_await inner.update(input);
    }
};

// The offer follows the batch the user leaves: one that put files in the library and has nothing
// needing attention, while the automatic start is neither on nor offered already.
TEST_F(UploadHubTest, TheAutoStartOfferFollowsTheFinishedBatchAndTheSettings) {
    using S = UploadItemStatus;
    struct Case {
        const char* what;
        std::vector<S> statuses;
        UploadPhase phase;
        UploadPreferences preferences;
        bool offered;
    };
    const UploadPreferences neither(8, false, false);
    const Case cases[] = {
        {"all uploaded", {S::success}, UploadPhase::completed, neither, true},
        {"uploaded with one cancelled", {S::success, S::cancelled}, UploadPhase::completed, neither, true},
        {"one needs attention", {S::success, S::failed}, UploadPhase::completed, neither, false},
        {"only cancelled", {S::cancelled}, UploadPhase::completed, neither, false},
        {"still sending", {S::success, S::uploading}, UploadPhase::running, neither, false},
        {"already on", {S::success}, UploadPhase::completed, UploadPreferences(8, true, false), false},
        {"offered before", {S::success}, UploadPhase::completed, UploadPreferences(8, false, true), false},
    };
    for (const Case& c : cases) {
        auto held = std::make_shared<HeldPreferences>();
        // Nothing needs holding back in this test, so saves go through at once.
        held->gate->open();
        // Written to the inner store, past the gate; the concurrency stays at 8.
        run(held->inner.update(
            UploadPreferencesInput{std::nullopt, c.preferences.autoStart, c.preferences.autoStartOffered}));
        auto opts = options();
        opts.preferences = held;
        run(hub->dispose());
        hub = UploadHub::make(photos, videos, opts, loop);
        std::vector<UploadItem> items;
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            items.push_back(hubItem("p-" + std::to_string(i), "p1", c.statuses[i]));
        }
        photos->onCall("prepare",
                       [this, items, phase = c.phase] { photos->publish(halfState("p1", items, phase)); });
        run(hub->enqueue({file("first/p-0.jpg")}));
        // The first add only builds the batch described by the case. The second is what can make
        // the user leave it, and so the moment at which the offer is decided.
        photos->onCall("prepare", [this] {
            photos->publish(halfState("p2", {hubItem("q-1", "p2", UploadItemStatus::ready)}));
        });
        run(hub->enqueue({file("second/q-1.jpg")}));
        // The setting also stays true if it was so before: the "offered before" row expects no new
        // offer, yet reads true.
        EXPECT_EQ(held->get().autoStartOffered, c.offered || c.preferences.autoStartOffered) << c.what;
    }
}

TEST_F(UploadHubTest, ANewSessionAfterACompletedUploadOffersAutoStartAndSurvivesAnAccountChangeMeanwhile) {
    auto held = std::make_shared<HeldPreferences>();
    auto opts = options();
    opts.preferences = held;
    run(hub->dispose());
    hub = UploadHub::make(photos, videos, opts, loop);
    held->gate->open();
    photos->onCall("prepare", [this] {
        photos->publish(
            halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::success)}, UploadPhase::completed));
    });
    run(hub->enqueue({file("first/p-1.jpg")}));
    ASSERT_EQ(state().label, "first");

    // A fresh, closed gate from here on: the first add is done, and the second will stop at saving
    // the offer.
    held->gate = std::make_shared<TurnSignal>();
    photos->onCall("prepare", [this] {
        photos->publish(halfState("p2", {hubItem("p-2", "p2", UploadItemStatus::ready)}));
    });
    // Spawned rather than run to its end, because it can't finish while the gate is closed. Once
    // the loop is idle the add is suspended halfway, and the account change falls into that gap.
    auto add = spawn(loop, [&]() -> Async<void> { co_await hub->enqueue({file("second/p-2.jpg")}); });
    loop.runUntilIdle();
    // The signed-in user changes while the add waits for the settings to be saved.
    account = TransferHubAccount{"u2", std::nullopt};
    run(hub->handleAuthChange());
    held->gate->open();
    // Only now does the add go on, under another account than the one it began with. It must still
    // save the offer and open its own session, holding p-2 alone.
    loop.run(add);
    EXPECT_TRUE(held->get().autoStartOffered);
    const auto s = state();
    EXPECT_EQ(s.label, "second") << "the add still belongs to a session of its own";
    ASSERT_EQ(s.items.size(), 1u);
    EXPECT_EQ(s.items[0].id, "p-2");
}

} // namespace
