/*
 * Checks what is derived from an upload queue's state for display: the UploadSummary tallies, the
 * one UploadQueueView chosen for a state, and the predicates for sending, blocked files and little
 * storage. The tests build states from small item builders, adjust them through a helper that
 * works on a copy, and compare the results with values worked out by hand. Phase matters
 * throughout, since the same items can give another tally or view in another phase. One test
 * repeats its checks with a main executor installed, because tallies must follow edits there too.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/status/UploadAttention.h"
#include "KorvaneTransfer/status/UploadQueueView.h"
#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneTransfer/status/UploadSummary.h"
#include "testing/transfer/UploadStateBuilders.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing::states;
using S = UploadItemStatus;
using P = UploadPhase;

namespace {

// The state comes in by value, so the change lands on a private copy and the caller's state stays
// as it was. A callback has to take its argument by reference, or its edits would be lost.
UploadQueueState with(UploadQueueState state, auto change) {
    change(state);
    return state;
}

TEST(UploadSummary, TalliesEveryItemOnceByStatusAndKind) {
    UploadItem unchecked = item("s2", S::success, 20);
    unchecked.ack = UploadAck::transfer;
    UploadItem unconfirmed = item("s3", S::success, 30);
    unconfirmed.unconfirmed = true;
    UploadItem missingReady = item("r2", S::ready, 7);
    missingReady.missing = true;
    auto running = state(P::running, {
                                         item("r1", S::ready, 5),
                                         missingReady,
                                         item("q1", S::queued, 11),
                                         video("u1", S::uploading, 100),
                                         item("s1", S::success, 10),
                                         unchecked,
                                         unconfirmed,
                                         failed("f1", "timed out"),
                                         video("i1", S::interrupted, 300),
                                         item("c1", S::cancelled, 1),
                                         skipped("k1", UploadSkipReason::duplicate),
                                         skipped("k2", UploadSkipReason::queued),
                                         skipped("k3", UploadSkipReason::tooLarge),
                                         skipped("k4", std::nullopt),
                                     });
    running.ignoredSidecars = 2;
    UploadSummary expected;
    // Cancelled and skipped items stay out of the photo, video and file counts and their bytes. Of
    // the fourteen items, c1 and the four skipped ones drop out, which leaves seven photos and two
    // videos.
    expected.photos = 7;
    expected.videos = 2;
    expected.files = 9;
    // The last term is f1, whose size comes from its builder. The single byte of the cancelled c1
    // is not in the sum.
    expected.photoBytes = 5 + 7 + 11 + 10 + 20 + 30 + 1000;
    // The uploading u1 with 100 and the interrupted i1 with 300.
    expected.videoBytes = 400;
    expected.bytes = expected.photoBytes + expected.videoBytes;
    // A missing file still counts as ready: r1 and r2 give 5 + 7 = 12 bytes.
    expected.ready = 2;
    expected.readyBytes = 12;
    expected.waiting = 1;
    expected.uploading = 1;
    // s1, s2 and s3 all count as uploaded. Doubts about the last two are tallied beside this
    // number and do not lower it.
    expected.uploaded = 3;
    expected.failed = 1;
    expected.interrupted = 1;
    expected.cancelled = 1;
    expected.unchecked = 1; // only the photo whose arrival the transfer alone acknowledged
    expected.attention = 3; // the gone ready file, the failed and the interrupted one
    // The skip reason picks the tally: k1 is a duplicate, k2 is already queued, and both k3, which
    // is too large, and k4, which has no reason, fall under cannotUpload.
    expected.duplicates = 1;
    expected.alreadyInUpload = 1;
    expected.cannotUpload = 2;
    // Four skipped items plus the two ignored sidecars, which have no item of their own.
    expected.notUploaded = 6;
    // Interrupted bytes count with the failed ones: 1000 from f1 and 300 from i1.
    expected.failedBytes = 1300;
    // The expected unconfirmed tally is left at its default here, although s3 already carries the
    // flag: while the batch runs, that flag changes nothing.
    EXPECT_EQ(UploadSummary(running), expected);

    // Once completed, the unconfirmed photo counts there and needs attention.
    const auto completed = with(running, [](auto& s) { s.phase = P::completed; });
    const UploadSummary done(completed);
    EXPECT_EQ(done.unconfirmed, 1);
    EXPECT_EQ(done.unchecked, 1);
    // The three from the running batch, r2, f1 and i1, plus s3, which the completed phase now
    // reports as unconfirmed.
    EXPECT_EQ(done.attention, 4);
    // A sent-but-unacknowledged photo that the completed batch also reports unconfirmed counts
    // as unconfirmed, not unchecked.
    UploadItem both = item("s4", S::success);
    both.ack = UploadAck::transfer;
    both.unconfirmed = true;
    const UploadSummary one(state(P::completed, {both}));
    EXPECT_EQ(one.unconfirmed, 1);
    EXPECT_EQ(one.unchecked, 0);
    // The same item in a running batch falls back to unchecked, since its unconfirmed flag counts
    // only after completion.
    EXPECT_EQ(UploadSummary(state(P::running, {both})).unchecked, 1);
}

// A tally is asked of one state many times over on the GUI thread; it must still follow every
// change to the items, whether made to a copy of the state or to the very state tallied before.
TEST(UploadSummary, FollowsChangesToTheStateItTalliedBefore) {
    const auto tallies = [] {
        auto running = state(P::running, {item("a", S::uploading, 10), item("b", S::queued, 20)});
        EXPECT_EQ(UploadSummary(running).uploading, 1);
        EXPECT_EQ(UploadSummary(running).waiting, 1);

        // The item is edited in place, so the state's address and its number of items are the same
        // as in the tally just taken. A remembered result matched on those alone would be stale
        // here.
        running.items[0].status = S::success;
        const UploadSummary changed(running);
        EXPECT_EQ(changed.uploading, 0);
        EXPECT_EQ(changed.uploaded, 1);

        // The copy starts out equal to a state already tallied. Changing one of its items must
        // show in its own tally and leave the original's untouched, which is why both are asked
        // again below.
        auto copy = running;
        copy.items[1].status = S::failed;
        EXPECT_EQ(UploadSummary(copy).failed, 1);
        EXPECT_EQ(UploadSummary(running).failed, 0) << "the state copied from keeps its own items";
        EXPECT_EQ(UploadSummary(running).waiting, 1);

        copy.items.push_back(item("c", S::ready, 5));
        EXPECT_EQ(UploadSummary(copy).readyBytes, 5);
        // The sidecar count and the phase sit outside the items, so a tally has to follow them as
        // well. None of the three items is skipped, so all of notUploaded comes from the sidecars.
        copy.ignoredSidecars = 3;
        EXPECT_EQ(UploadSummary(copy).notUploaded, 3);
        copy.phase = P::completed;
        EXPECT_EQ(UploadSummary(copy).notUploaded, 3);
        copy.items.clear();
        EXPECT_EQ(UploadSummary(copy).files, 0);
    };
    // The same checks run twice: here before the test installs a main executor, and again below on
    // what then counts as the GUI thread.
    tallies();
    TestLoop loop;
    ScopedMainExecutor main(loop);
    // Without this the second run could pass without ever having been on the GUI thread.
    ASSERT_TRUE(GuiThread::isCurrent());
    tallies();
}

TEST(UploadSummary, ReadyFilesNeedAttentionOnlyWhileHeldForStorageDuringSending) {
    // One file is ready while another is being sent, so the attention of 1 below can only be the
    // ready file held back by the storage block.
    auto held = state(P::running, {item("r", S::ready), item("u", S::uploading)});
    held.blocked = UploadBlock{.reason = UploadBlockReason::storage};
    EXPECT_EQ(UploadSummary(held).attention, 1);
    auto checkFailed = held;
    checkFailed.blocked->reason = UploadBlockReason::checkFailed;
    EXPECT_EQ(UploadSummary(checkFailed).attention, 0);
    // The same storage block outside sending asks for no attention per file.
    auto idle = state(P::review, {item("r", S::ready)});
    idle.blocked = UploadBlock{.reason = UploadBlockReason::storage};
    EXPECT_EQ(UploadSummary(idle).attention, 0);
}

// Several conditions can hold at once, and the order in which they are tested decides the view. A
// paused phase wins over reviewing. A block wins over a stop, but only with ready files to hold
// back; with a queued file alone the stop shows. While a file is still uploading in the running
// phase, neither the stop nor the block is shown.
TEST(UploadQueueView, FirstDecidingTestWins) {
    const auto storageBlock = UploadBlock{.reason = UploadBlockReason::storage};
    const auto checkBlock = UploadBlock{.reason = UploadBlockReason::checkFailed};
    const auto networkStop = UploadStop{.reason = UploadStopReason::network};
    // Each row names a situation, builds its state and gives the view expected for it. Rows that
    // differ in one detail sit close together, so that a change in the order of tests shows up as
    // a named failure.
    const struct {
        const char* name;
        UploadQueueState state;
        // Finer splits the rows hold: running becomes finishing once nothing is queued, uploading
        // or ready, even if files failed. Idle and review differ for a batch of cancelled files,
        // empty against nothingNew. A completed batch is nothingNew when all its items are
        // skipped; one cancelled file among them, or no items at all, makes it done.
        UploadQueueView view;
    } cases[] = {
        {"nothing at all", UploadQueueState{}, UploadQueueView::empty},
        {"reviewing before a batch", with(UploadQueueState{}, [](auto& s) { s.reviewing = true; }),
         UploadQueueView::checking},
        {"reviewing while paused",
         with(UploadQueueState{}, [](auto& s) { s.reviewing = true, s.phase = P::paused; }),
         UploadQueueView::paused},
        {"stopped", with(state(P::review, {item("r", S::ready)}), [&](auto& s) { s.stopped = networkStop; }),
         UploadQueueView::stopped},
        {"stopped and blocked with ready files shows the block",
         with(state(P::review, {item("r", S::ready)}),
              [&](auto& s) { s.stopped = networkStop, s.blocked = storageBlock; }),
         UploadQueueView::blockedStorage},
        {"stopped and a failed check with ready files",
         with(state(P::review, {item("r", S::ready)}),
              [&](auto& s) { s.stopped = networkStop, s.blocked = checkBlock; }),
         UploadQueueView::blockedCheck},
        {"stopped and blocked without ready files",
         with(state(P::paused, {item("q", S::queued)}),
              [&](auto& s) { s.stopped = networkStop, s.blocked = storageBlock; }),
         UploadQueueView::stopped},
        {"stopped while still sending",
         with(state(P::running, {item("u", S::uploading)}), [&](auto& s) { s.stopped = networkStop; }),
         UploadQueueView::uploading},
        {"stopped while still sending and blocked",
         with(state(P::running, {item("u", S::uploading), item("r", S::ready)}),
              [&](auto& s) { s.stopped = networkStop, s.blocked = storageBlock; }),
         UploadQueueView::uploading},
        {"reviewing in review",
         with(state(P::review, {item("r", S::ready)}), [](auto& s) { s.reviewing = true; }),
         UploadQueueView::checking},
        {"blocked for storage",
         with(state(P::review, {item("r", S::ready)}), [&](auto& s) { s.blocked = storageBlock; }),
         UploadQueueView::blockedStorage},
        {"a failed check",
         with(state(P::review, {item("r", S::ready)}), [&](auto& s) { s.blocked = checkBlock; }),
         UploadQueueView::blockedCheck},
        {"idle after an all-skipped add", state(P::idle, {skipped("k", UploadSkipReason::duplicate)}),
         UploadQueueView::nothingNew},
        {"idle", state(P::idle, {item("r", S::ready)}), UploadQueueView::empty},
        {"idle with a file beside a skipped one",
         state(P::idle, {skipped("k", UploadSkipReason::duplicate), item("r", S::ready)}),
         UploadQueueView::empty},
        {"idle with only sidecar files left out",
         with(state(P::idle, {}), [](auto& s) { s.ignoredSidecars = 2; }), UploadQueueView::nothingNew},
        {"idle with only cancelled files", state(P::idle, {item("c", S::cancelled)}), UploadQueueView::empty},
        {"review with only cancelled files", state(P::review, {item("c", S::cancelled)}),
         UploadQueueView::nothingNew},
        {"review with a file after skipped ones",
         state(P::review,
               {skipped("k", UploadSkipReason::queued), item("c", S::cancelled), item("f", S::failed)}),
         UploadQueueView::ready},
        {"review with nothing new", state(P::review, {skipped("k", UploadSkipReason::queued)}),
         UploadQueueView::nothingNew},
        {"review", state(P::review, {item("r", S::ready)}), UploadQueueView::ready},
        {"connecting", state(P::connecting, {item("q", S::queued)}), UploadQueueView::connecting},
        {"running", state(P::running, {item("q", S::queued)}), UploadQueueView::uploading},
        {"running while reviewing is uploading",
         with(state(P::running, {item("s", S::success)}), [](auto& s) { s.reviewing = true; }),
         UploadQueueView::uploading},
        {"running with everything sent", state(P::running, {item("s", S::success)}),
         UploadQueueView::finishing},
        {"running with files still ready", state(P::running, {item("s", S::success), item("r", S::ready)}),
         UploadQueueView::uploading},
        {"running with only failed and skipped files left",
         state(P::running, {item("f", S::failed), skipped("k", UploadSkipReason::duplicate)}),
         UploadQueueView::finishing},
        {"pausing", state(P::pausing, {item("u", S::uploading)}), UploadQueueView::pausing},
        {"paused", state(P::paused, {item("q", S::queued)}), UploadQueueView::paused},
        {"paused after sign-out",
         with(state(P::paused, {item("q", S::queued)}),
              [](auto& s) { s.interruption = UploadInterruption::signOut; }),
         UploadQueueView::signedOut},
        {"paused after a relaunch with an interrupted video",
         with(state(P::paused, {video("v", S::interrupted)}),
              [](auto& s) { s.interruption = UploadInterruption::relaunch; }),
         UploadQueueView::videosWaiting},
        {"paused after a relaunch with interrupted photos only",
         with(state(P::paused, {item("i", S::interrupted)}),
              [](auto& s) { s.interruption = UploadInterruption::relaunch; }),
         UploadQueueView::paused},
        {"completed with a problem", state(P::completed, {item("s", S::success), failed("f", "x")}),
         UploadQueueView::doneIssues},
        {"completed", state(P::completed, {item("s", S::success)}), UploadQueueView::done},
        {"an all-duplicate batch is nothing new",
         state(P::completed,
               {skipped("a", UploadSkipReason::duplicate), skipped("b", UploadSkipReason::duplicate)}),
         UploadQueueView::nothingNew},
        {"the same batch with one cancelled file is done",
         state(P::completed, {skipped("a", UploadSkipReason::duplicate), item("c", S::cancelled)}),
         UploadQueueView::done},
        {"completed with nothing in it", state(P::completed, {}), UploadQueueView::done},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(uploadQueueView(c.state)), rawValue(c.view)) << c.name;
    }
}

TEST(UploadQueueView, SendingAndHoldingTests) {
    // Connecting and pausing count as sending even with no items. A paused batch counts only while
    // a file is still uploading, as when the last one finishes after the pause.
    EXPECT_TRUE(isSending(state(P::connecting, {})));
    EXPECT_TRUE(isSending(state(P::pausing, {})));
    EXPECT_TRUE(isSending(state(P::running, {item("q", S::queued)})));
    EXPECT_FALSE(isSending(state(P::paused, {item("q", S::queued)})));
    EXPECT_TRUE(isSending(state(P::paused, {item("u", S::uploading)})));
    auto blocked = state(P::review, {item("r", S::ready)});
    EXPECT_FALSE(hasBlockedReady(blocked));
    // A default-made block is enough: its presence beside a ready file is what counts here, and no
    // reason has to be set.
    blocked.blocked = UploadBlock{};
    EXPECT_TRUE(hasBlockedReady(blocked));
}

TEST(UploadAttention, LittleStorageIsLessThanATenthOfTheQuotaLeftByTheReadyFiles) {
    constexpr std::int64_t GB = 1'000'000'000;
    // Builds a review with one ready file of the given size against a quota of 100 GB, so that a
    // tenth is 10 GB.
    const auto little = [](std::int64_t used, std::int64_t ready) {
        auto s = state(P::review, {item("r", S::ready, ready)});
        s.storage = UploadStorage{used, 100 * GB};
        return leavesLittleStorage(s);
    };
    // 50 used and 45 ready leave 5 GB, which is under the tenth. The next line leaves exactly 10
    // GB, and the comparison is strict.
    EXPECT_TRUE(little(50 * GB, 45 * GB));
    EXPECT_FALSE(little(50 * GB, 40 * GB)); // exactly a tenth left
    EXPECT_FALSE(little(50 * GB, 60 * GB)); // does not fit at all: the block's business
    // With no storage figures in the state there is nothing to compare, so the answer is no.
    EXPECT_FALSE(leavesLittleStorage(state(P::review, {item("r", S::ready)})));
}

} // namespace
