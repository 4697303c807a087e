/*
 * Follows an upload queue state to what the page shows: the tallies of its files, the view chosen,
 * the percentage, and the words displayed or spoken. The states come from shared fixture builders
 * and are then altered one field at a time, so neighbouring cases differ in little more than what
 * decides between them. The last test starts further along, filling in a finished presentation by
 * hand to check the texts derived from it.
 */
#include "KorvaneTransfer/presentation/UploadPresentation.h"
#include "KorvaneTransfer/presentation/UploadPresenterCounts.h"
#include "KorvaneTransfer/presentation/UploadPresenterPredicates.h"
#include "KorvaneTransfer/presentation/UploadPresenterSummary.h"
#include "KorvaneTransfer/presentation/UploadPresenterView.h"
#include "UploadPresenterFixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing::presenter;
using UploadPresenter::View;
using S = UploadItemStatus;
using P = UploadPhase;

namespace {

// Takes the state by value and returns the altered copy, so it can be used inside a table row and
// leaves the caller's state alone. The callback must take its argument by reference, or its
// changes are lost.
UploadQueueState with(UploadQueueState state, auto change) {
    change(state);
    return state;
}

TEST(UploadPresenterSummary, TalliesEveryItemOnceByStatusAndKind) {
    UploadItem unchecked = item("s2", S::success, 20);
    unchecked.ack = UploadAck::transfer;
    // While the batch is running this mark has no effect of its own: the photo simply counts as
    // uploaded until the phase is completed.
    UploadItem unconfirmed = item("s3", S::success, 30);
    unconfirmed.unconfirmed = true;
    // A ready file that has gone missing stays in the ready tally and its bytes, and is counted
    // under attention as well.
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
    // None of the expected tallies below reflects these two sidecars.
    running.ignoredSidecars = 2;
    UploadPresenter::Summary expected;
    // The cancelled file and the four skipped ones are in neither kind, so 7 photos and 2 videos
    // make the 9 files.
    expected.photos = 7;
    expected.videos = 2;
    expected.files = 9;
    // The 1000 is the size the fixture gives the failed photo.
    expected.photoBytes = 5 + 7 + 11 + 10 + 20 + 30 + 1000;
    expected.videoBytes = 400;
    expected.bytes = expected.photoBytes + expected.videoBytes;
    expected.ready = 2;
    // 5 + 7, the second being the missing file.
    expected.readyBytes = 12;
    expected.waiting = 1;
    expected.uploading = 1;
    expected.uploaded = 3;
    expected.failed = 1;
    expected.interrupted = 1;
    expected.cancelled = 1;
    expected.unchecked = 1; // only the photo whose arrival the transfer alone acknowledged
    expected.attention = 3; // the gone ready file, the failed and the interrupted one
    expected.duplicates = 1;
    expected.alreadyInUpload = 1;
    // The file that is too large and the one skipped without a reason.
    expected.cannotUpload = 2;
    expected.notUploaded = 6;
    // Interrupted files count here too: 1000 for the failed photo and 300 for the interrupted
    // video.
    expected.failedBytes = 1300;
    EXPECT_EQ(UploadPresenter::Summary(running), expected);

    // Once completed, the unconfirmed photo counts there and needs attention.
    const auto completed = with(running, [](auto& s) { s.phase = P::completed; });
    const UploadPresenter::Summary done(completed);
    EXPECT_EQ(done.unconfirmed, 1);
    EXPECT_EQ(done.unchecked, 1);
    EXPECT_EQ(done.attention, 4);
    // A sent-but-unacknowledged photo that the completed batch also reports unconfirmed counts
    // as unconfirmed, not unchecked.
    UploadItem both = item("s4", S::success);
    both.ack = UploadAck::transfer;
    both.unconfirmed = true;
    const UploadPresenter::Summary one(state(P::completed, {both}));
    EXPECT_EQ(one.unconfirmed, 1);
    EXPECT_EQ(one.unchecked, 0);
    // The same photo counts as unchecked while the batch is running, since the unconfirmed mark
    // takes over only on completion.
    EXPECT_EQ(UploadPresenter::Summary(state(P::running, {both})).unchecked, 1);
}

TEST(UploadPresenterSummary, ReadyFilesNeedAttentionOnlyWhileHeldForStorageDuringSending) {
    // The uploading item belongs to the setup: the ready file needs attention because others are
    // being sent while it is held back.
    auto held = state(P::running, {item("r", S::ready), item("u", S::uploading)});
    held.blocked = UploadBlock{.reason = UploadBlockReason::storage};
    EXPECT_EQ(UploadPresenter::Summary(held).attention, 1);
    // Only the reason changes. A failed check does not put the ready file under attention, even
    // during sending.
    auto checkFailed = held;
    checkFailed.blocked->reason = UploadBlockReason::checkFailed;
    EXPECT_EQ(UploadPresenter::Summary(checkFailed).attention, 0);
    // The same storage block before sending has begun adds nothing.
    auto idle = state(P::review, {item("r", S::ready)});
    idle.blocked = UploadBlock{.reason = UploadBlockReason::storage};
    EXPECT_EQ(UploadPresenter::Summary(idle).attention, 0);
}

// The table fixes which condition wins when several hold. A file still uploading in the running
// phase comes before both a stop and a block. After that, a block with ready files beats a stop,
// while a block without ready files loses to it.
TEST(UploadPresenterView, FirstDecidingTestWins) {
    const auto storageBlock = UploadBlock{.reason = UploadBlockReason::storage};
    const auto checkBlock = UploadBlock{.reason = UploadBlockReason::checkFailed};
    const auto networkStop = UploadStop{.reason = UploadStopReason::network};
    // Reviewing shows as checking before a batch and in review, but gives way to paused and
    // running. With everything sent, a running batch is finishing unless a review is going on, in
    // which case it remains uploading. After a relaunch only an interrupted video leads to
    // videosWaiting; interrupted photos leave the view at paused.
    const struct {
        const char* name;
        UploadQueueState state;
        // Across the rows each of the sixteen views is expected at least once. For a completed
        // batch, two duplicates mean nothing new, but one cancelled file beside a duplicate, or no
        // files at all, means done.
        View view;
    } cases[] = {
        {"nothing at all", UploadQueueState{}, View::empty},
        {"reviewing before a batch", with(UploadQueueState{}, [](auto& s) { s.reviewing = true; }),
         View::checking},
        {"reviewing while paused",
         with(UploadQueueState{}, [](auto& s) { s.reviewing = true, s.phase = P::paused; }), View::paused},
        {"stopped", with(state(P::review, {item("r", S::ready)}), [&](auto& s) { s.stopped = networkStop; }),
         View::stopped},
        {"stopped and blocked with ready files shows the block",
         with(state(P::review, {item("r", S::ready)}),
              [&](auto& s) { s.stopped = networkStop, s.blocked = storageBlock; }),
         View::blockedStorage},
        {"stopped and a failed check with ready files",
         with(state(P::review, {item("r", S::ready)}),
              [&](auto& s) { s.stopped = networkStop, s.blocked = checkBlock; }),
         View::blockedCheck},
        {"stopped and blocked without ready files",
         with(state(P::paused, {item("q", S::queued)}),
              [&](auto& s) { s.stopped = networkStop, s.blocked = storageBlock; }),
         View::stopped},
        {"stopped while still sending",
         with(state(P::running, {item("u", S::uploading)}), [&](auto& s) { s.stopped = networkStop; }),
         View::uploading},
        {"stopped while still sending and blocked",
         with(state(P::running, {item("u", S::uploading), item("r", S::ready)}),
              [&](auto& s) { s.stopped = networkStop, s.blocked = storageBlock; }),
         View::uploading},
        {"reviewing in review",
         with(state(P::review, {item("r", S::ready)}), [](auto& s) { s.reviewing = true; }), View::checking},
        {"blocked for storage",
         with(state(P::review, {item("r", S::ready)}), [&](auto& s) { s.blocked = storageBlock; }),
         View::blockedStorage},
        {"a failed check",
         with(state(P::review, {item("r", S::ready)}), [&](auto& s) { s.blocked = checkBlock; }),
         View::blockedCheck},
        {"idle after an all-skipped add", state(P::idle, {skipped("k", UploadSkipReason::duplicate)}),
         View::nothingNew},
        {"idle", state(P::idle, {item("r", S::ready)}), View::empty},
        {"review with nothing new", state(P::review, {skipped("k", UploadSkipReason::queued)}),
         View::nothingNew},
        {"review", state(P::review, {item("r", S::ready)}), View::ready},
        {"connecting", state(P::connecting, {item("q", S::queued)}), View::connecting},
        {"running", state(P::running, {item("q", S::queued)}), View::uploading},
        {"running while reviewing is uploading",
         with(state(P::running, {item("s", S::success)}), [](auto& s) { s.reviewing = true; }),
         View::uploading},
        {"running with everything sent", state(P::running, {item("s", S::success)}), View::finishing},
        {"pausing", state(P::pausing, {item("u", S::uploading)}), View::pausing},
        {"paused", state(P::paused, {item("q", S::queued)}), View::paused},
        {"paused after sign-out",
         with(state(P::paused, {item("q", S::queued)}),
              [](auto& s) { s.interruption = UploadInterruption::signOut; }),
         View::signedOut},
        {"paused after a relaunch with an interrupted video",
         with(state(P::paused, {video("v", S::interrupted)}),
              [](auto& s) { s.interruption = UploadInterruption::relaunch; }),
         View::videosWaiting},
        {"paused after a relaunch with interrupted photos only",
         with(state(P::paused, {item("i", S::interrupted)}),
              [](auto& s) { s.interruption = UploadInterruption::relaunch; }),
         View::paused},
        {"completed with a problem", state(P::completed, {item("s", S::success), failed("f", "x")}),
         View::doneIssues},
        {"completed", state(P::completed, {item("s", S::success)}), View::done},
        {"an all-duplicate batch is nothing new",
         state(P::completed,
               {skipped("a", UploadSkipReason::duplicate), skipped("b", UploadSkipReason::duplicate)}),
         View::nothingNew},
        {"the same batch with one cancelled file is done",
         state(P::completed, {skipped("a", UploadSkipReason::duplicate), item("c", S::cancelled)}),
         View::done},
        {"completed with nothing in it", state(P::completed, {}), View::done},
    };
    // Comparing the stored names makes a failure print readable text, and the row's name tells
    // which case it was.
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(UploadPresenter::view(c.state)), rawValue(c.view)) << c.name;
    }
}

TEST(UploadPresenterView, PercentNeverShowsAHundredBeforeCompletion) {
    // All 500 bytes are sent, which would be 100 percent, but the figure is held at 99 until the
    // phase is completed.
    auto sent = state(P::running, {item("s", S::success, 500)});
    EXPECT_EQ(sent.transferredBytes, sent.totalBytes);
    EXPECT_EQ(UploadPresenter::percent(sent), 99);
    EXPECT_EQ(UploadPresenter::view(sent), View::finishing);
    // Completion alone gives 100, even with no bytes to divide. The empty running batch below must
    // give 0 without dividing by a total of zero.
    EXPECT_EQ(UploadPresenter::percent(state(P::completed, {})), 100);
    EXPECT_EQ(UploadPresenter::percent(state(P::running, {})), 0);
    auto part = state(P::running, {item("u", S::uploading, 1000)});
    // 579 of 1000 is 57.9 percent and is cut to 57, not rounded up to 58.
    part.transferredBytes = 579;
    EXPECT_EQ(UploadPresenter::percent(part), 57);
}

TEST(UploadPresenterView, SendingAndHoldingTests) {
    EXPECT_TRUE(UploadPresenter::isSending(state(P::connecting, {})));
    EXPECT_TRUE(UploadPresenter::isSending(state(P::pausing, {})));
    EXPECT_TRUE(UploadPresenter::isSending(state(P::running, {item("q", S::queued)})));
    // Paused counts as sending only while a file is still uploading; a queued one is not enough.
    EXPECT_FALSE(UploadPresenter::isSending(state(P::paused, {item("q", S::queued)})));
    EXPECT_TRUE(UploadPresenter::isSending(state(P::paused, {item("u", S::uploading)})));
    auto blocked = state(P::review, {item("r", S::ready)});
    EXPECT_FALSE(UploadPresenter::hasBlockedReady(blocked));
    // A block with default values is enough, because the ready file is already there.
    blocked.blocked = UploadBlock{};
    EXPECT_TRUE(UploadPresenter::hasBlockedReady(blocked));
    // The photo is uploading but is no video, and v1 is a video but only queued, so v2 is the one
    // that meets both conditions.
    const auto videos =
        state(P::running, {item("p", S::uploading), video("v1", S::queued), video("v2", S::uploading)});
    // The pointer is dereferenced in the next check, so the test has to stop here if it is null.
    ASSERT_NE(UploadPresenter::sendingVideo(videos), nullptr);
    EXPECT_EQ(UploadPresenter::sendingVideo(videos)->id, "v2");
}

TEST(UploadPresenterView, MediaCounts) {
    const auto& en = UploadText::locale();
    // With neither kind present the count still names photos. Otherwise a kind with zero files is
    // left out, as in "3 videos".
    EXPECT_EQ(UploadPresenter::mediaCount(0, 0, en), "0 photos");
    EXPECT_EQ(UploadPresenter::mediaCount(1, 1, en), "1 photo and 1 video");
    EXPECT_EQ(UploadPresenter::mediaCount(0, 3, en), "3 videos");
    // The thousands separator comes from the locale passed in.
    EXPECT_EQ(UploadPresenter::mediaCount(1234, 0, en), "1,234 photos");
    EXPECT_EQ(UploadPresenter::countNoun(1, "file", en), "1 file");
    // Zero takes the plural; only a count of one keeps the noun as given.
    EXPECT_EQ(UploadPresenter::countNoun(0, "file", en), "0 files");
    EXPECT_EQ(UploadPresenter::countNoun(2, "added file", en), "2 added files");
}

TEST(UploadPresenterPresentation, AnnouncementsTooltipsAndSpokenDetail) {
    UploadPresenter::Presentation page;
    page.view = View::uploading;
    page.headline = "Uploading \u00b7 57%";
    page.detail = "5 of 12 files";
    page.percent = 57;
    // While uploading, the key carries the tens of the percentage: 57 gives 5 and 60 gives 6.
    // Progress from 57 to 59 therefore keeps its key, although the text changes with the headline.
    EXPECT_EQ(UploadPresenter::Page::announcement(page).key, "uploading:5");
    EXPECT_EQ(UploadPresenter::Page::announcement(page).text, "Uploading \u00b7 57%. 5 of 12 files");
    page.percent = 60;
    EXPECT_EQ(UploadPresenter::Page::announcement(page).key, "uploading:6");
    // An alert uses the headline in its key in place of the tens, even in the uploading view.
    page.alert = true;
    EXPECT_EQ(UploadPresenter::Page::announcement(page).key, "uploading:Uploading \u00b7 57%");
    EXPECT_TRUE(UploadPresenter::Page::announcement(page).alert);
    // With the alert off again, a view other than uploading still builds its key from the
    // headline, after the view's hyphenated name.
    page.view = View::blockedStorage;
    page.alert = false;
    page.headline = "Not enough storage";
    EXPECT_EQ(UploadPresenter::Page::announcement(page).key, "blocked-storage:Not enough storage");

    EXPECT_EQ(page.spokenDetail(), "5 of 12 files");
    // The label of the link is joined to the detail with a single space, so that the spoken text
    // includes what can be chosen.
    page.detailLink = UploadPresenter::Action{.id = UploadPresenter::ActionID::uploadPhotosOnly,
                                              .label = "Upload photos only (2.0 GB)"};
    EXPECT_EQ(page.spokenDetail(), "5 of 12 files Upload photos only (2.0 GB)");

    // With only a label there is no tooltip, as it would just repeat the button's own text.
    UploadPresenter::Action action{.id = UploadPresenter::ActionID::pause, .label = "Pause"};
    EXPECT_EQ(action.tooltip(), std::nullopt);
    action.shortcut = "Ctrl+Alt+P";
    EXPECT_EQ(action.tooltip(), "Pause (Ctrl+Alt+P)");
    // A title replaces the whole tooltip, so the shortcut set above is no longer mentioned.
    action.title = "Pauses after the files in flight";
    EXPECT_EQ(action.tooltip(), "Pauses after the files in flight");

    // Default construction has to equal the named empty values, so either can stand for nothing to
    // show.
    EXPECT_EQ(UploadPresenter::Bar{}, UploadPresenter::Bar::empty);
    EXPECT_EQ(UploadPresenter::Setup{}, UploadPresenter::Setup::none);
    EXPECT_EQ(fromRawValue<View>("videos-waiting"), View::videosWaiting);
    EXPECT_EQ(fromRawValue<View>("videosWaiting"), std::nullopt);
    // A new view changes this number, and the table of deciding tests above then needs a row for
    // it.
    EXPECT_EQ(allCases<View>().size(), 16u);
    EXPECT_EQ(rawValue(UploadPresenter::Glyph::shieldAlert), "shield-alert");
}

} // namespace
