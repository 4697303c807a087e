/*
 * Checks the short texts that the upload queue shows away from its own page: system notifications,
 * the sidebar badge, the pause and quit prompts, the storage line and the settings notes. Each
 * test builds a queue state, hands it to a UploadPresenter function and compares the result with
 * the full wording. Optional and variant results are first flattened into one string, with "none"
 * for no result, so that a whole table of cases can be compared the same way.
 */
#include "KorvaneUploadText/UploadNotifications.h"
#include "KorvaneUploadText/UploadStorageText.h"
#include "UploadPresenterFixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing::presenter;
using UploadPresenter::SidebarBadge;
using S = UploadItemStatus;
using P = UploadPhase;

namespace {

// Joins title and body so that one comparison covers both.
std::string notified(UploadNotificationEvent event, const UploadQueueState& state) {
    const auto notification = UploadPresenter::notification(event, state, UploadText::locale());
    return notification ? notification->title + " | " + notification->body : "none";
}

// Takes the state by value, so the change lands on a copy. States can therefore be derived from
// one another, as hostKey is from oneLeft, without altering the one they started from.
template <class Change> UploadQueueState with(UploadQueueState state, Change change) {
    change(state);
    return state;
}

TEST(UploadNotifications, TitlesAndBodiesByEvent) {
    // A file skipped as queued counts as already in Korvane just like a duplicate, which is why
    // the text says "All 2 files".
    const auto allDuplicates = state(
        P::completed, {skipped("d1", UploadSkipReason::duplicate), skipped("d2", UploadSkipReason::queued)});
    // One cancelled file is enough to silence the finished notification: the upload no longer
    // consists only of duplicates, and nothing was sent or failed that could be reported.
    const auto withCancel = with(allDuplicates, [](auto& s) { s.items.push_back(item("c", S::cancelled)); });
    const auto labelled = with(state(P::completed, {item("s1", S::success), item("s2", S::success),
                                                    skipped("d", UploadSkipReason::duplicate)}),
                               [](auto& s) { s.label = "Card EOS_DIGITAL"; });
    const auto problems = state(P::completed, {item("s", S::success), failed("f1", "x"), failed("f2", "y")});
    const auto noneSent = state(P::completed, {failed("f", "x")});
    // Without any items, the ignored sidecars supply the number in "All 4 files".
    const auto sidecarsOnly = with(state(P::completed, {}), [](auto& s) { s.ignoredSidecars = 4; });
    // Two files of 600,000 bytes make the 1.2 MB in the texts. The storage block without sizes
    // falls back on this sum too and reports 0 B as free.
    const auto ready = state(P::review, {item("r1", S::ready, 600'000), item("r2", S::ready, 600'000)});
    const auto storage =
        with(ready, [](auto& s) { s.blocked = UploadBlock{.reason = UploadBlockReason::storage}; });
    // Here the block brings its own sizes, 3.0 GB needed and 1.5 GB free, and these win over the
    // 1.2 MB that the items add up to.
    const auto sized = with(ready, [](auto& s) {
        s.blocked =
            UploadBlock{UploadBlockReason::storage, 3'000'000'000, 1'500'000'000, std::nullopt, std::nullopt};
    });
    const auto check =
        with(ready, [](auto& s) { s.blocked = UploadBlock{.reason = UploadBlockReason::checkFailed}; });
    // Only the queued file counts as waiting, not the one already sent. The stop's last field is
    // true here and false in twoLeft, and only the true one promises to continue when back online.
    const auto oneLeft = with(state(P::paused, {item("s", S::success), item("q", S::queued)}), [](auto& s) {
        s.stopped = UploadStop{UploadStopReason::network, "", true};
    });
    const auto twoLeft = with(state(P::paused, {item("q1", S::queued), item("q2", S::queued)}), [](auto& s) {
        s.stopped = UploadStop{UploadStopReason::network, "", false};
    });
    // Only the reason changes from oneLeft. For these two reasons the body drops the number of
    // waiting files and asks the user to open Korvane instead.
    const auto hostKey = with(oneLeft, [](auto& s) { s.stopped->reason = UploadStopReason::hostKey; });
    const auto email = with(oneLeft, [](auto& s) { s.stopped->reason = UploadStopReason::emailUnconfirmed; });

    // The events are also paired with states that lack what they announce. A blocked event without
    // a block gets the words of a failed library check, while a stopped event without a stop gives
    // no notification.
    const struct {
        const char* name;
        UploadNotificationEvent event;
        UploadQueueState state;
        const char* text;
    } cases[] = {
        {"all duplicates", UploadNotificationEvent::finished, allDuplicates,
         "Nothing new on Your upload | All 2 files are already in Korvane."},
        {"all duplicates, one cancelled", UploadNotificationEvent::finished, withCancel, "none"},
        {"uploaded", UploadNotificationEvent::finished, labelled,
         "Card EOS_DIGITAL is in Korvane | 2 files uploaded · 1 was already there"},
        {"some need attention", UploadNotificationEvent::finished, problems,
         "Your upload: 2 files need attention | 1 of 3 files uploaded. Open Korvane to retry the rest."},
        {"none sent", UploadNotificationEvent::finished, noneSent,
         "Your upload: 1 file needs attention | None were uploaded. Open Korvane to retry."},
        {"nothing at all", UploadNotificationEvent::finished, state(P::completed, {}), "none"},
        {"nothing new", UploadNotificationEvent::nothingNew, allDuplicates,
         "Nothing new on Your upload | All 2 files are already in Korvane."},
        {"nothing new, sidecars only", UploadNotificationEvent::nothingNew, sidecarsOnly,
         "Nothing new on Your upload | All 4 files are already in Korvane."},
        {"needs a decision", UploadNotificationEvent::needsDecision, ready,
         "Your upload is ready to upload | 2 files · 1.2 MB. Open Korvane to start."},
        {"blocked without sizes", UploadNotificationEvent::blocked, storage,
         "Not enough storage for Your upload | It needs 1.2 MB; you have 0 B free."},
        {"blocked", UploadNotificationEvent::blocked, sized,
         "Not enough storage for Your upload | It needs 3.0 GB; you have 1.5 GB free."},
        {"check failed", UploadNotificationEvent::blocked, check,
         "Couldn’t check your library | Open Korvane to check again."},
        {"blocked without a block", UploadNotificationEvent::blocked, ready,
         "Couldn’t check your library | Open Korvane to check again."},
        {"one file waiting", UploadNotificationEvent::stopped, oneLeft,
         "Upload stopped | Can’t reach Korvane. 1 file is waiting and continue when you’re back online."},
        {"two files waiting", UploadNotificationEvent::stopped, twoLeft,
         "Upload stopped | Can’t reach Korvane. 2 files are waiting."},
        {"host key", UploadNotificationEvent::stopped, hostKey,
         "Upload stopped | Stopped for your safety. Open Korvane to see why."},
        {"email", UploadNotificationEvent::stopped, email,
         "Upload stopped | Confirm your email to upload. Open Korvane to see why."},
        {"stopped without a stop", UploadNotificationEvent::stopped, ready, "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(notified(c.event, c.state), c.text) << c.name;
    }
}

// Flattens a badge into its kind, its flags and its label, so that the expectations below read as
// one line each.
std::string badge(const UploadQueueState& state, bool onUploadsScreen = false,
                  std::optional<UploadReviewProgress> review = std::nullopt) {
    const SidebarBadge b = UploadPresenter::sidebarBadge(state, review, onUploadsScreen, UploadText::locale(),
                                                         at(friday1600), berlin());
    // The chain ends in a catch-all that returns "none". A new kind of badge would read as "none"
    // until it gets a branch here.
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, SidebarBadge::Spinner>) {
                return "spinner " + v.label;
            } else if constexpr (std::is_same_v<V, SidebarBadge::Ring>) {
                return "ring " + std::to_string(v.percent) + (v.showPercent ? " shown" : " hidden") +
                       (v.muted ? " muted " : " ") + v.label;
            } else if constexpr (std::is_same_v<V, SidebarBadge::Dot>) {
                return "dot " + std::string(rawValue(v.tone)) + " " + v.label;
            } else if constexpr (std::is_same_v<V, SidebarBadge::Count>) {
                return "count " + v.value + " " + v.label;
            } else {
                return "none";
            }
        },
        b.value);
}

TEST(UploadSidebarBadge, FollowsThePageState) {
    UploadQueueState checking;
    checking.reviewing = true;
    // One sent and one waiting file give the 50 percent of the ring. The states for pausing and
    // for a stop while pausing are derived from this one, so they start from the same progress.
    auto uploading = state(P::running, {item("s", S::success), item("q", S::queued)});
    const auto pausing = with(uploading, [](auto& s) { s.phase = P::pausing; });
    // A stop that arrives while the upload is pausing must show at once: the badge changes from
    // the progress ring to "!" although the phase is still pausing.
    const auto stoppedWhilePausing = with(pausing, [](auto& s) {
        s.stopped = UploadStop{UploadStopReason::credentials, "denied", false};
    });
    const auto blocked = with(state(P::review, {item("r", S::ready)}), [](auto& s) {
        s.blocked = UploadBlock{.reason = UploadBlockReason::checkFailed};
    });
    const auto issues = state(P::completed, {failed("f1", "x"), failed("f2", "y"), item("s", S::success)});
    // The current upload finished without problems, so the badge falls back on the history. One
    // earlier group with files needing attention, g2, is enough for the warning dot, though g1 has
    // none.
    const auto earlierIssues = with(state(P::completed, {item("s", S::success)}), [](auto& s) {
        s.earlier = {UploadHistoryGroup{.id = "g1"}, UploadHistoryGroup{.id = "g2", .attention = 2}};
    });
    const auto relaunch = with(state(P::paused, {video("v", S::interrupted)}),
                               [](auto& s) { s.interruption = UploadInterruption::relaunch; });

    EXPECT_EQ(badge(checking), "spinner Checking files");
    EXPECT_EQ(badge(state(P::review, {item("r", S::ready)})), "dot accent Ready to upload");
    EXPECT_EQ(badge(state(P::connecting, {item("q", S::queued)})), "spinner Starting upload");
    EXPECT_EQ(badge(uploading), "ring 50 shown Uploading, 50 percent");
    // On the uploads screen the number is hidden, but the ring and its label stay the same.
    EXPECT_EQ(badge(uploading, true), "ring 50 hidden Uploading, 50 percent");
    // All files are sent but the phase is still running, so the ring stops at 99 and the label
    // says that the upload is finishing. Showing 100 would claim an end that hasn't come yet.
    EXPECT_EQ(badge(state(P::running, {item("s", S::success)}), true), "ring 99 hidden Finishing up");
    EXPECT_EQ(badge(pausing), "ring 50 shown Uploading, 50 percent");
    EXPECT_EQ(badge(stoppedWhilePausing), "count ! Can’t sign in to upload");
    // A paused ring is muted and hides its number even away from the uploads screen.
    EXPECT_EQ(badge(state(P::paused, {item("s", S::success), item("q", S::queued)})),
              "ring 50 hidden muted Paused");
    EXPECT_EQ(badge(relaunch), "ring 0 hidden muted Paused");
    EXPECT_EQ(badge(blocked), "count ! Couldn’t check your library");
    // The badge counts the files that need attention, 2 of the 3 here. Problems that concern the
    // upload as a whole show "!" in place of a number.
    EXPECT_EQ(badge(issues), "count 2 2 files need attention");
    EXPECT_EQ(badge(state(P::completed, {failed("f", "x")})), "count 1 1 file needs attention");
    EXPECT_EQ(badge(state(P::completed, {item("s", S::success)})), "none");
    EXPECT_EQ(badge(earlierIssues), "dot warning Earlier uploads have files that need attention");
    EXPECT_EQ(badge(UploadQueueState{}), "none");
    // The overload without a clock words the same problem.
    EXPECT_EQ(UploadPresenter::sidebarBadge(blocked, std::nullopt, false, UploadText::locale()),
              (SidebarBadge{SidebarBadge::Count{"!", "Couldn’t check your library"}}));
}

TEST(UploadPrompts, PauseNowSignOutAndQuit) {
    // A video of 3.0 GB with 1.2 GB sent, under a name too long for the prompts. The long name is
    // shortened in the middle, which keeps the file's ending readable.
    UploadItem clip = video("v", S::uploading, 3'000'000'000);
    clip.name = "Sunset over the harbour, drone pass 3.mp4";
    clip.transferredBytes = 1'200'000'000;
    clip.stage = UploadItemStage::uploading;
    const auto sendingVideo = state(P::running, {clip, item("q", S::queued)});
    const auto pause = UploadPresenter::pauseNowPrompt(sendingVideo);
    ASSERT_TRUE(pause);
    EXPECT_EQ(pause->message, "Stop “Sunset over … pass 3.mp4” now?");
    EXPECT_EQ(pause->detail,
              "1.2 GB of 3.0 GB is sent. It will upload again from the beginning when you resume.");
    EXPECT_EQ(pause->confirm, "Stop Now");
    EXPECT_EQ(pause->cancel, "Cancel");
    // With nothing sent yet, the sentence about sizes is dropped and only the warning about
    // starting over remains.
    const auto fresh = with(sendingVideo, [](auto& s) { s.items[0].transferredBytes = 0; });
    EXPECT_EQ(UploadPresenter::pauseNowPrompt(fresh)->detail,
              "It will upload again from the beginning when you resume.");
    // An uploading photo doesn't ask before it is stopped, and neither does a video that has
    // reached the finalizing stage.
    EXPECT_EQ(UploadPresenter::pauseNowPrompt(state(P::running, {item("u", S::uploading)})), std::nullopt);
    const auto finalizing =
        with(sendingVideo, [](auto& s) { s.items[0].stage = UploadItemStage::finalizing; });
    EXPECT_EQ(UploadPresenter::pauseNowPrompt(finalizing), std::nullopt);

    const std::string note = "Uploads pause. Files that were mid-upload start over when you resume.";
    EXPECT_EQ(UploadPresenter::pauseNote(sendingVideo), note);
    EXPECT_EQ(UploadPresenter::pauseNote(state(P::running, {item("s", S::success)})), note); // finishing
    // A check of new files counts as activity too, so the note appears although no upload phase is
    // running. A queue that is already paused gives no note.
    EXPECT_EQ(UploadPresenter::pauseNote(with(UploadQueueState{}, [](auto& s) { s.reviewing = true; })),
              note);
    EXPECT_EQ(UploadPresenter::pauseNote(state(P::paused, {item("q", S::queued)})), std::nullopt);

    const auto& en = UploadText::locale();
    // The number covers files not yet uploaded, here the video in progress and the queued photo.
    // The detail names the video as well, because its 1.2 GB would have to be sent again.
    const auto quit = UploadPresenter::quitPrompt(sendingVideo, en);
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->message, "Quit Korvane? 2 files haven’t uploaded yet.");
    EXPECT_EQ(quit->detail,
              "Uploaded files are safe. When you reopen Korvane on this computer, photos continue on their "
              "own and videos wait for Resume. Files that were mid-upload start over. “Sunset over "
              "… pass 3.mp4” has 1.2 GB of 3.0 GB sent and will start over.");
    EXPECT_EQ(quit->keep, "Keep Uploading");
    EXPECT_EQ(quit->quit, "Quit Korvane");
    EXPECT_EQ(
        UploadPresenter::quitPrompt(state(P::running, {item("s", S::success), item("u", S::uploading)}), en)
            ->message,
        "Quit Korvane? 1 file hasn’t uploaded yet.");
    // Still confirming, even with files left that were never started.
    const auto finishing = state(P::running, {item("s", S::success), item("f", S::failed)});
    EXPECT_EQ(UploadPresenter::quitPrompt(finishing, en)->message,
              "Quit Korvane? It’s still confirming your upload.");
    // While files are being checked, the prompt depends on what came before. With no items it says
    // that nothing has been uploaded; with a sent file, as in checkingMore, it says that uploaded
    // files are safe. The label stands in for "your files" when there is one.
    auto checking = state(P::review, {});
    checking.reviewing = true;
    checking.label = "Card EOS_DIGITAL";
    const auto checkingPrompt = UploadPresenter::quitPrompt(checking, en);
    EXPECT_EQ(checkingPrompt->message, "Quit Korvane? It’s still checking Card EOS_DIGITAL.");
    EXPECT_EQ(checkingPrompt->detail, "Nothing has been uploaded yet. You’ll need to add them again.");
    EXPECT_EQ(checkingPrompt->keep, "Keep Checking");
    auto checkingMore = state(P::paused, {item("s", S::success)});
    checkingMore.reviewing = true;
    EXPECT_EQ(UploadPresenter::quitPrompt(checkingMore, en)->message,
              "Quit Korvane? It’s still checking your files.");
    EXPECT_EQ(UploadPresenter::quitPrompt(checkingMore, en)->detail,
              "Uploaded files are safe. You’ll need to add the files being checked again.");
    // A paused queue that isn't checking files has nothing to interrupt, so quitting needs no
    // prompt even with a file still waiting. The same holds when there is no state at all.
    EXPECT_EQ(UploadPresenter::quitPrompt(state(P::paused, {item("q", S::queued)}), en), std::nullopt);
    EXPECT_EQ(UploadPresenter::quitPrompt(std::optional<UploadQueueState>(), en), std::nullopt);
}

TEST(UploadStorageLine, FreeSpaceAndWhenItIsTight) {
    constexpr std::int64_t quota = 100 * GB;
    // Turns the presentation into its label, followed by " tight" when space is short, or into
    // "none" when there is no line to show.
    const auto line = [](std::optional<UploadStorage> storage, std::vector<UploadItem> items = {},
                         std::optional<UploadBlock> block = std::nullopt) {
        auto s = state(P::review, std::move(items));
        s.storage = storage;
        s.blocked = block;
        const auto presentation = UploadPresenter::storage(s);
        return presentation ? presentation->label + (presentation->tight ? " tight" : "")
                            : std::string("none");
    };
    EXPECT_EQ(line(UploadStorage{95 * GB, quota}), "5.0 GB free tight");
    EXPECT_EQ(line(UploadStorage{50 * GB, quota}), "50.0 GB free");
    // Ready files count against the free space. Of 50 GB free, 45 GB of files would leave 5 and is
    // tight, while 40 GB would leave 10 and is not.
    EXPECT_EQ(line(UploadStorage{50 * GB, quota}, {item("r", S::ready, 45 * GB)}), "50.0 GB free tight");
    EXPECT_EQ(line(UploadStorage{50 * GB, quota}, {item("r", S::ready, 40 * GB)}), "50.0 GB free");
    // Using more than the quota shows 0 B free, never a negative size.
    EXPECT_EQ(line(UploadStorage{120 * GB, quota}), "0 B free tight");
    // A storage block makes the line tight whatever the numbers say, here with 90 GB free.
    EXPECT_EQ(line(UploadStorage{10 * GB, quota}, {}, UploadBlock{.reason = UploadBlockReason::storage}),
              "90.0 GB free tight");
    EXPECT_EQ(line(std::nullopt), "none");
    // A quota of 0 gives no line, and the bytes in a block for a failed check are not used in its
    // place. Only a storage block can supply the free space when the storage is unknown, as the
    // next case shows.
    EXPECT_EQ(line(UploadStorage{0, 0}, {},
                   UploadBlock{.reason = UploadBlockReason::checkFailed, .availableBytes = GB}),
              "none");
    EXPECT_EQ(
        line(std::nullopt, {}, UploadBlock{.reason = UploadBlockReason::storage, .availableBytes = 2 * GB}),
        "2.0 GB free tight");
}

TEST(UploadSettingsTexts, ConcurrencyAndBlocks) {
    const auto& en = UploadText::locale();
    EXPECT_EQ(UploadPresenter::photosAtATime(1, en), "1 photo at a time");
    EXPECT_EQ(UploadPresenter::photosAtATime(8, en), "8 photos at a time");
    const std::string live =
        "More finishes sooner on a fast connection. Fewer is gentler on slow or shared Wi-Fi. "
        "Changes apply right away, even mid-upload.";
    EXPECT_EQ(UploadPresenter::concurrencyNote(true), live);
    // An unknown setting reads the same as true: the note promises that changes apply right away.
    // Only an explicit false speaks of the next start.
    EXPECT_EQ(UploadPresenter::concurrencyNote(std::nullopt), live);
    EXPECT_EQ(UploadPresenter::concurrencyNote(false),
              "More finishes sooner on a fast connection. Fewer is gentler on "
              "slow or shared Wi-Fi. Applies the next time Korvane starts.");
    EXPECT_EQ(UploadPresenter::videoConcurrencyNote, "Videos upload one at a time, next to your photos.");
    EXPECT_EQ(
        UploadPresenter::blockMessage(UploadBlockReason::storage),
        "There isn’t enough storage for this upload. Remove some files or free up space, then check again.");
    EXPECT_EQ(UploadPresenter::blockMessage(UploadBlockReason::checkFailed),
              "Korvane couldn’t check your library yet. Check again before uploading.");
}

} // namespace
