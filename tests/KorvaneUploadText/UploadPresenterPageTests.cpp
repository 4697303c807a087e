/*
 * Checks the complete page that `present` builds from a queue state, an optional review progress
 * and the options. A test builds its states first, often by changing a copy of an earlier one,
 * then passes a table of cases to `expectPages`, which turns every page into text with `describe`
 * and compares it with a golden text. Items are 1,000 bytes unless a case says otherwise, so file
 * counts and KB can be checked in the head. The last two tests call the locale handling and the
 * smaller helper functions directly.
 */
#include "KorvaneTransfer/status/UploadSummary.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "KorvaneUploadText/UploadPresenterPredicates.h"
#include "UploadPresenterFixtures.h"
#include "UploadPresenterPageFixtures.h"
#include "testing/CommaDecimalLocale.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing::presenter;
using UploadPresenter::PresentOptions;
using S = UploadItemStatus;
using P = UploadPhase;

namespace {

// One row of a table: the three arguments of `present` between a name for failure messages and the
// expected text. Rows are filled by position, so the order of the fields matters to every table
// below.
struct PageCase {
    const char* name;
    UploadQueueState state;
    std::optional<UploadReviewProgress> review;
    PresentOptions options;
    const char* golden;
};

// Runs all rows even when one fails, since `EXPECT_EQ` does not leave the function; the name
// attached to each check tells which row it was.
void expectPages(const std::vector<PageCase>& cases) {
    for (const PageCase& c : cases) {
        const UploadPresenter::Presentation page = UploadPresenter::present(c.state, c.review, c.options);
        EXPECT_EQ(describe(page), c.golden) << c.name;
        // What no builder touches.
        EXPECT_EQ(page.view, uploadQueueView(c.state)) << c.name;
        // `describe` prints neither the percentage nor the attention count, so the golden text
        // would not notice a change in them. They are compared with the functions that compute
        // them for a bare state.
        EXPECT_EQ(page.percent, UploadPresenter::percent(c.state)) << c.name;
        EXPECT_EQ(page.attention, UploadSummary(c.state).attention) << c.name;
    }
}

// Ids are the prefix plus an index, so two groups in one state need different prefixes to keep
// their ids apart. With the default size, 120 items make 120 KB.
std::vector<UploadItem> several(const char* prefix, int count, S status, std::int64_t size = 1000,
                                UploadMediaKind kind = UploadMediaKind::photo) {
    std::vector<UploadItem> items;
    for (int i = 0; i < count; ++i) {
        items.push_back(item(prefix + std::to_string(i), status, size, kind));
    }
    return items;
}

// Keeps the order of the lists and of the items in them, so a test can still reach an item by its
// index afterwards.
std::vector<UploadItem> joined(std::initializer_list<std::vector<UploadItem>> lists) {
    std::vector<UploadItem> all;
    for (const auto& list : lists) {
        all.insert(all.end(), list.begin(), list.end());
    }
    return all;
}

// Takes the state by value and returns the changed copy, so one base state can feed several cases
// without one case leaking into the next.
template <class Change> UploadQueueState with(UploadQueueState state, Change change) {
    change(state);
    return state;
}

// The id is fixed to "v", so one state should hold at most one video made here. The name is a
// parameter of its own because the page quotes it.
UploadItem uploadingVideo(std::string name, std::int64_t size, std::int64_t sent, UploadItemStage stage) {
    UploadItem v = video("v", S::uploading, size);
    v.name = std::move(name);
    v.transferredBytes = sent;
    v.stage = stage;
    return v;
}

// Records which settings pages the person has already opened. That turns the button leading to
// such a page into one that tries again.
PresentOptions visited(bool storage, bool credentials) {
    PresentOptions o = options();
    o.storageVisited = storage;
    o.credentialsVisited = credentials;
    return o;
}

TEST(UploadPresenterPages, Sending) {
    // 5 of 12 sent, 2 failed, 1.2 of 3.4 GB, four minutes left at 5 MB/s.
    auto busy = state(P::running, joined({several("s", 5, S::success, 200'000'000),
                                          {failed("f1", "timed out"), failed("f2", "socket hang up")},
                                          several("u", 1, S::uploading, 200'000'000),
                                          several("q", 4, S::queued, 200'000'000)}));
    // The two failed files get 170 MB each. Together they are 340 MB of 3.4 GB, which is the 10 in
    // the bar's `35+10`.
    for (UploadItem& i : busy.items) {
        if (i.status == S::failed) {
            i.size = 170'000'000;
        }
    }
    // Set by hand because the items add up to only 2.34 GB. 1.2 of 3.4 GB is 35.29 percent, shown
    // as 35, and 240 seconds reads "about 4 min left".
    busy.totalBytes = 3'400'000'000;
    busy.transferredBytes = 1'200'000'000;
    busy.etaSeconds = 240;
    busy.bytesPerSecond = 5'000'000;

    // Two finished files and half of a third make 2,500 of 3,000 bytes, so the page shows 83%
    // while it counts only 2 of 3 files as done.
    UploadItem half = item("u", S::uploading);
    half.transferredBytes = 500;
    auto reviewingMore = state(P::running, {item("s1", S::success), item("s2", S::success), half});
    reviewingMore.reviewing = true;

    // One file is sent and one queued while the check of later additions has failed. The page must
    // keep sending at 50%, offer the check again as the quiet button and keep the raw text under
    // the details.
    auto checkFailed = state(P::running, {item("s", S::success), item("q", S::queued)});
    checkFailed.blocked =
        UploadBlock{.reason = UploadBlockReason::checkFailed, .detail = "preflight HTTP 502"};

    // The clip is at its probing stage with nothing sent. Its 45-character name is shortened in
    // the middle, to 12 characters, an ellipsis and the last 11, so that the ending with the
    // number and extension stays readable.
    auto preparing = state(P::running, {uploadingVideo("A very long clip name from the drone 0042.mp4",
                                                       2'000'000'000, 0, UploadItemStage::probing),
                                        item("q", S::queued, 1'000'000)});
    // A known time left is set on purpose: the page has to drop it in favour of the preparing
    // text.
    preparing.etaSeconds = 600;

    // The busy batch once nothing of it has moved for a while: the rate it had is gone.
    auto stalled = with(busy, [](auto& s) {
        // All three fields change together, as the golden text loses both the rate beside the bar
        // and the time left. The amount sent stays, so the bar is still `35+10`.
        s.sendingStalled = true;
        s.bytesPerSecond = 0;
        s.etaSeconds.reset();
    });

    // The two interrupted videos are 2,000 of 3,000 bytes and the tail shows 67, rounded to the
    // nearest. The sent part of a bar is cut instead: two thirds sent reads 66 in the paused
    // cases.
    auto relaunched =
        state(P::running, {item("q", S::queued), video("v1", S::interrupted), video("v2", S::interrupted)});
    relaunched.interruption = UploadInterruption::relaunch;
    auto relaunchedHeld = with(relaunched, [](auto& s) {
        s.items.push_back(item("r", S::ready));
        // An item pushed into a finished state does not change the totals, so its 1,000 bytes are
        // added by hand. The tail becomes 2,000 of 4,000, or 50: the held file needs attention but
        // is not part of the tail.
        s.totalBytes += 1000;
        s.blocked = UploadBlock{.reason = UploadBlockReason::storage};
    });
    // Without the interruption there is no relaunch to resume from, though the two videos keep
    // their interrupted status. With the storage page visited, the quiet button becomes Check
    // Again.
    auto storageVisitedHeld = with(relaunchedHeld, [](auto& s) { s.interruption.reset(); });

    auto nothingToMeasure = state(P::running, {failed("f", "timed out"), item("q", S::queued)});
    // With every size and the total at zero there is nothing to divide by. The percentage and both
    // parts of the bar must come out as 0 while the failed file is still counted.
    for (UploadItem& i : nothingToMeasure.items) {
        i.size = 0;
    }
    nothingToMeasure.totalBytes = 0;

    // The last two rows show views that follow from the items as well as the phase. Connecting
    // counts the three queued files and leaves the finished one out. A running state in which
    // everything succeeded is shown as finishing, with a full bar and no Pause button, since
    // nothing is left to pause.
    expectPages({
        {"uploading", busy, std::nullopt, options(), R"(uploading | This upload
Uploading · 35% | Uploading · 35%
5 of 12 files · 1.2 of 3.4 GB · about 4 min left · 2 need attention
accent arrow-up bar value 35+10 5.0 MB/s
primary pause[Pause](Ctrl+Alt+P); quiet -)"},
        {"a stalled batch waits for the server and tells no time left", stalled, std::nullopt, options(),
         R"(uploading | This upload
Uploading · 35% | Uploading · 35%
5 of 12 files · 1.2 of 3.4 GB · Waiting for the upload server… · 2 need attention
accent arrow-up bar value 35+10
primary pause[Pause](Ctrl+Alt+P); quiet -)"},
        {"checking added files", reviewingMore,
         UploadReviewProgress{UploadReviewStage::metadata, 3, 12, std::nullopt}, options(),
         R"(uploading | This upload
Uploading · 83% | Uploading · 83%
Checking 12 added files · 2 of 3 files · 2.5 of 3.0 KB
accent arrow-up bar value 83+0
primary pause[Pause](Ctrl+Alt+P); quiet -)"},
        {"added files could not be checked", checkFailed, std::nullopt, options(), R"(uploading | This upload
Uploading · 50% | Uploading · 50%
Couldn’t check added files · 1 of 2 files · 1.0 of 2.0 KB
accent arrow-up bar value 50+0
primary pause[Pause](Ctrl+Alt+P); quiet check-again[Check Again]
details preflight HTTP 502)"},
        {"preparing a video replaces the time left", preparing, std::nullopt, options(),
         R"(uploading | This upload
Uploading · 0% | Uploading · 0%
0 of 2 files · 0 B of 2.0 GB · preparing “A very long …ne 0042.mp4”
accent arrow-up bar value 0+0
primary pause[Pause](Ctrl+Alt+P); quiet -)"},
        {"videos to resume after a relaunch", relaunched, std::nullopt, options(), R"(uploading | This upload
Uploading · 0% | Uploading · 0%
0 of 3 files · 0 B of 3.0 KB · 2 need attention
accent arrow-up bar value 0+67
primary pause[Pause](Ctrl+Alt+P); quiet resume[Resume 2 Videos]{Korvane closed while they were uploading. They start over.})"},
        {"no resume while files are held", relaunchedHeld, std::nullopt, options(), R"(uploading | This upload
Uploading · 0% | Uploading · 0%
0 of 4 files · 0 B of 4.0 KB · 3 need attention
accent arrow-up bar value 0+50
primary pause[Pause](Ctrl+Alt+P); quiet -)"},
        {"check again once storage was managed", storageVisitedHeld, std::nullopt, visited(true, false),
         R"(uploading | This upload
Uploading · 0% | Uploading · 0%
0 of 4 files · 0 B of 4.0 KB · 3 need attention
accent arrow-up bar value 0+50
primary pause[Pause](Ctrl+Alt+P); quiet check-again[Check Again])"},
        {"attention without bytes to measure", nothingToMeasure, std::nullopt, options(),
         R"(uploading | This upload
Uploading · 0% | Uploading · 0%
0 of 2 files · 0 of 0 B · 1 need attention
accent arrow-up bar value 0+0
primary pause[Pause](Ctrl+Alt+P); quiet -)"},
        {"connecting", state(P::connecting, joined({several("q", 3, S::queued), {item("s", S::success)}})),
         std::nullopt, options(), R"(connecting | This upload
Starting upload… | Starting upload…
3 files · 3.0 KB
accent spinner bar indeterminate 0+0
primary pause[Pause](Ctrl+Alt+P); quiet -)"},
        {"finishing", state(P::running, {item("s", S::success)}), std::nullopt, options(),
         R"(finishing | This upload
Finishing up… | Finishing up…
Everything is sent. Checking that each photo arrived in your library.
accent spinner bar value 100+0
primary -; quiet -)"},
    });
}

TEST(UploadPresenterPages, PausingPausedAndWaiting) {
    // 1 of 3 GB is sent, which gives the 33 in the bar and "2.0 GB to go" in the text.
    const auto clip = uploadingVideo("Clip.mov", 3'000'000'000, 1'000'000'000, UploadItemStage::uploading);
    // All bytes are sent but the video is not done: the bar stops at 99, no remaining size is
    // named, and Pause Now is not offered because there is no sending left to cut short.
    const auto finalizing =
        uploadingVideo("Clip.mov", 3'000'000'000, 3'000'000'000, UploadItemStage::finalizing);
    // The stop takes over the headline, tone and glyph while the view stays `pausing`. The text
    // about letting the clip finish follows the retry notice, and Pause Now remains because the
    // clip is still being sent.
    auto stoppedWhilePausing = state(P::pausing, {clip});
    stoppedWhilePausing.stopped = UploadStop{UploadStopReason::network, "read ECONNRESET", true};
    // A ready file held by a storage block takes Try Again away, which leaves this page without
    // any button. Compare the busy row among the stopped pages, where nothing is held and the
    // button is there.
    auto stoppedHeld = with(state(P::pausing, {item("u", S::uploading), item("r", S::ready)}), [](auto& s) {
        s.stopped = UploadStop{UploadStopReason::busy, "lease held", false};
        s.blocked = UploadBlock{.reason = UploadBlockReason::storage};
    });
    // The ready item is the one the page calls added; the queued one was already part of the
    // upload. Both count as still to go, hence 2.0 KB and 2 of 4.
    auto addedWhilePaused = state(P::paused, {item("s1", S::success), item("s2", S::success),
                                              item("q", S::queued), item("r", S::ready)});
    // Two of three files are sent, 66.67 percent, and the bar shows 66. The running check replaces
    // the closing sentence about what waits.
    auto reviewingWhilePaused =
        state(P::paused, {item("s1", S::success), item("s2", S::success), item("q", S::queued)});
    reviewingWhilePaused.reviewing = true;
    auto oneVideo = state(P::paused, {video("v", S::interrupted, 2'500'000'000)});
    oneVideo.interruption = UploadInterruption::relaunch;
    // The size named is that of the two videos, 2.0 KB; the queued photo is not in it. The view is
    // `videos-waiting` even though something else waits too.
    auto twoVideos =
        state(P::paused, {video("v1", S::interrupted), video("v2", S::interrupted), item("q", S::queued)});
    twoVideos.interruption = UploadInterruption::relaunch;
    // Differs from a plain paused state of the same two items only in the interruption, and that
    // alone changes the view, the headline and the sentence.
    auto signedOut = state(P::paused, {item("s", S::success), item("q", S::queued)});
    signedOut.interruption = UploadInterruption::signOut;

    expectPages({
        {"pausing a video", state(P::pausing, {clip}), std::nullopt, options(), R"(pausing | This upload
Pausing… | Pausing…
Letting “Clip.mov” finish so it doesn’t start over · 2.0 GB to go
quiet pause bar value 33+0
primary resume[Resume]*(Ctrl+Alt+P); quiet pause-now[Pause Now])"},
        {"a finalizing video cannot be stopped now", state(P::pausing, {finalizing}), std::nullopt, options(),
         R"(pausing | This upload
Pausing… | Pausing…
Letting “Clip.mov” finish so it doesn’t start over
quiet pause bar value 99+0
primary resume[Resume]*(Ctrl+Alt+P); quiet -)"},
        {"one photo", state(P::pausing, {item("u", S::uploading)}), std::nullopt, options(),
         R"(pausing | This upload
Pausing… | Pausing…
Letting 1 file finish so it doesn’t start over.
quiet pause bar value 0+0
primary resume[Resume]*(Ctrl+Alt+P); quiet -)"},
        {"two photos", state(P::pausing, several("u", 2, S::uploading)), std::nullopt, options(),
         R"(pausing | This upload
Pausing… | Pausing…
Letting 2 files finish so they don’t start over.
quiet pause bar value 0+0
primary resume[Resume]*(Ctrl+Alt+P); quiet -)"},
        {"a stop while pausing", stoppedWhilePausing, std::nullopt, options(), R"(pausing | This upload
Can’t reach Korvane | Can’t reach Korvane
Retrying when you’re back online. Letting “Clip.mov” finish so it doesn’t start over · 2.0 GB to go
warning wifi-off bar value 33+0 alert
primary try-again[Try Again]*; quiet pause-now[Pause Now]
details read ECONNRESET)"},
        {"no try again while files are held", stoppedHeld, std::nullopt, options(), R"(pausing | This upload
Another app is uploading | Another app is uploading
The Korvane command-line tool is using this account. Letting 1 file finish so it doesn’t start over.
warning clock bar value 0+0 alert
primary -; quiet -
details lease held)"},
        {"paused with an added file", addedWhilePaused, std::nullopt, options(), R"(paused | This upload
Paused | Paused
2 of 4 uploaded · 2.0 KB to go. 1 added file starts when you resume.
quiet pause bar muted 50+0
primary resume[Resume]*(Ctrl+Alt+P); quiet -)"},
        {"paused with nothing added", state(P::paused, {item("s", S::success), item("q", S::queued)}),
         std::nullopt, options(), R"(paused | This upload
Paused | Paused
1 of 2 uploaded · 1.0 KB to go. The rest wait here, even if you quit.
quiet pause bar muted 50+0
primary resume[Resume]*(Ctrl+Alt+P); quiet -)"},
        {"paused while checking added files", reviewingWhilePaused, std::nullopt, options(),
         R"(paused | This upload
Paused | Paused
Checking added files · 2 of 3 uploaded · 1.0 KB to go.
quiet pause bar muted 66+0
primary resume[Resume]*(Ctrl+Alt+P); quiet -)"},
        {"one video waiting", oneVideo, std::nullopt, options(), R"(videos-waiting | This upload
1 video is waiting | 1 video waiting
Korvane closed while it was uploading. It starts over from the beginning · 2.5 GB
quiet pause bar muted 0+0
primary resume[Resume]*(Ctrl+Alt+P); quiet -)"},
        {"two videos waiting", twoVideos, std::nullopt, options(), R"(videos-waiting | This upload
2 videos are waiting | 2 videos waiting
Korvane closed while they were uploading. They start over from the beginning · 2.0 KB
quiet pause bar muted 0+0
primary resume[Resume]*(Ctrl+Alt+P); quiet -)"},
        {"signed out", signedOut, std::nullopt, options(), R"(signed-out | This upload
Paused when you signed out | Paused
1 file is waiting. Files that were mid-upload start over.
quiet pause bar muted 50+0
primary resume[Resume]*(Ctrl+Alt+P); quiet -)"},
    });
}

TEST(UploadPresenterPages, Stopped) {
    // Three of ten equal files are sent, so the rows below share `30+0` and "3 uploaded, 7
    // waiting" wherever the text names counts. The phase is paused, yet the stop makes the view
    // `stopped`.
    auto network = state(P::paused, joined({several("s", 3, S::success), several("q", 7, S::queued)}));
    network.stopped = UploadStop{UploadStopReason::network, "getaddrinfo ENOTFOUND sftp.korvane.test", true};
    // Clears only the retry flag. The page then asks the person to check the connection instead of
    // promising a retry.
    const auto offline = with(network, [](auto& s) { s.stopped->retryingWhenOnline = false; });
    // Replaces the whole stop, not just its reason, so these cases neither retry by themselves nor
    // keep the network's error text; "refused" must appear as their details.
    const auto stop = [&](UploadStopReason reason) {
        return with(network, [reason](auto& s) { s.stopped = UploadStop{reason, "refused", false}; });
    };
    // The primary button depends on what can help. Most reasons offer Try Again. A host that did
    // not identify itself offers only Get Help, because nothing more will be sent. Refused
    // credentials lead to the password page first, and to Try Again once that page was visited.
    expectPages({
        {"network, retrying", network, std::nullopt, options(), R"(stopped | This upload
Can’t reach Korvane | Can’t reach Korvane
Retrying when you’re back online · 3 uploaded, 7 waiting
warning wifi-off bar muted 30+0 alert
primary try-again[Try Again]*; quiet -
details getaddrinfo ENOTFOUND sftp.korvane.test)"},
        {"network", offline, std::nullopt, options(), R"(stopped | This upload
Can’t reach Korvane | Can’t reach Korvane
3 uploaded, 7 waiting. Check your connection.
warning wifi-off bar muted 30+0 alert
primary try-again[Try Again]*; quiet -
details getaddrinfo ENOTFOUND sftp.korvane.test)"},
        {"server, retrying", with(network, [](auto& s) { s.stopped->reason = UploadStopReason::server; }),
         std::nullopt, options(), R"(stopped | This upload
Korvane’s upload server has a problem | Korvane’s upload server has a problem
It didn’t answer as expected. Retrying in a moment · 3 uploaded, 7 waiting
warning cloud-off bar muted 30+0 alert
primary try-again[Try Again]*; quiet -
details getaddrinfo ENOTFOUND sftp.korvane.test)"},
        {"server", stop(UploadStopReason::server), std::nullopt, options(), R"(stopped | This upload
Korvane’s upload server has a problem | Korvane’s upload server has a problem
It didn’t answer as expected. 3 uploaded, 7 waiting. Try again in a few minutes.
warning cloud-off bar muted 30+0 alert
primary try-again[Try Again]*; quiet -
details refused)"},
        {"host key", stop(UploadStopReason::hostKey), std::nullopt, options(), R"(stopped | This upload
Stopped for your safety | Stopped for your safety
Korvane’s upload server didn’t identify itself as expected. Nothing more will be sent.
warning shield-alert bar muted 30+0 alert
primary get-help[Get Help]; quiet -
details refused)"},
        {"credentials", stop(UploadStopReason::credentials), std::nullopt, options(), R"(stopped | This upload
Can’t sign in to upload | Can’t sign in to upload
Your upload password on this computer was refused or removed.
warning key bar muted 30+0 alert
primary manage-passwords[Manage Upload Passwords]; quiet -
details refused)"},
        {"credentials, once the password page was visited", stop(UploadStopReason::credentials), std::nullopt,
         visited(false, true), R"(stopped | This upload
Can’t sign in to upload | Can’t sign in to upload
Your upload password on this computer was refused or removed.
warning key bar muted 30+0 alert
primary try-again[Try Again]*; quiet -
details refused)"},
        {"busy", stop(UploadStopReason::busy), std::nullopt, options(), R"(stopped | This upload
Another app is uploading | Another app is uploading
The Korvane command-line tool is using this account. Try again when it finishes.
warning clock bar muted 30+0 alert
primary try-again[Try Again]*; quiet -
details refused)"},
        {"email unconfirmed", stop(UploadStopReason::emailUnconfirmed), std::nullopt, options(),
         R"(stopped | This upload
Confirm your email to upload | Confirm your email to upload
Korvane uploads once your email address is confirmed. Open the link we emailed you, then try again.
warning mail bar muted 30+0 alert
primary try-again[Try Again]*; quiet resend-email[Resend Email]
details refused)"},
    });
}

TEST(UploadPresenterPages, EmptyCheckingReadyAndNothingNew) {
    // A state with no items is normally the empty page; the reviewing flag alone turns it into the
    // checking page.
    UploadQueueState reviewing;
    reviewing.reviewing = true;
    // Affects the disabled Start button: its help then says that the upload starts by itself,
    // instead of that the button becomes available.
    const auto autoStarting = with(reviewing, [](auto& s) { s.preferences.autoStart = true; });
    UploadPresenter::Setup unconfirmed{.unconfirmedEmail = "ana@example.com"};
    UploadPresenter::Setup noAddress{.unconfirmedEmail = ""};
    // The name has 40 characters and is cut to 32 in the headline: the first 16, an ellipsis and
    // the last 15. The short headline does not name the card, so it needs no cut.
    UploadPresenter::Setup firstCard{.firstUpload = true, .card = "EOS_DIGITAL_CARD_WITH_A_LONG_NAME_123456"};
    UploadPresenter::Setup card{.card = "EOS_DIGITAL"};
    // A first upload without a card asks for one to be inserted, and the button that adds a folder
    // is labelled Choose Card.
    UploadPresenter::Setup first{.firstUpload = true};

    auto mixed = state(
        P::review, {video("v", S::ready, 5'000'000'000), skipped("d1", UploadSkipReason::duplicate),
                    skipped("d2", UploadSkipReason::duplicate), skipped("x", UploadSkipReason::tooLarge)});
    // 90 of 100 GB are used, so 10 GB are free and the 5 GB video would leave 5.0 GB. That is
    // little enough for the page to mention it.
    mixed.storage = UploadStorage{90'000'000'000, 100'000'000'000};
    // With 84 GB used, 16 GB are free and 11 GB would remain, so the page says nothing about
    // space. The two cases enclose the limit without pinning its exact value.
    const auto roomy = with(mixed, [](auto& s) { s.storage->usedBytes = 84'000'000'000; });
    // A failed duplicate check does not hold the upload back: Start stays enabled, and only the
    // tone and the last part of the text change.
    const auto unchecked = with(state(P::review, several("r", 3, S::ready)),
                                [](auto& s) { s.duplicateCheckUnavailable = true; });

    // The checking bar is split between two stages. Reading fills 0 to 60: 5 of 12 gives 25, and
    // 15 of 12 is capped at 12 of 12 and gives 60. Comparing fills the rest: 1,234 of 2,000 adds
    // 24.68 to 60 and shows 84. Without a total it stays at 60 and reads "0 of 0", so nothing is
    // divided by zero. In the later rows a file skipped as `queued` counts as already in Korvane,
    // and one without a reason counts as one that can't be uploaded.
    expectPages({
        {"confirm the email", UploadQueueState{}, std::nullopt, options(unconfirmed),
         R"(empty | Before your first upload
Confirm your email | Confirm your email to upload
Open the link Korvane sent to ana@example.com, then come back to back up your card.
accent mail bar none 0+0
primary check-email[I’ve Confirmed]*; quiet resend-email[Resend Email])"},
        {"confirm an address not known", UploadQueueState{}, std::nullopt, options(noAddress),
         R"(empty | Before your first upload
Confirm your email | Confirm your email to upload
Open the link Korvane emailed you, then come back to back up your card.
accent mail bar none 0+0
primary check-email[I’ve Confirmed]*; quiet resend-email[Resend Email])"},
        {"a first card with a long name", UploadQueueState{}, std::nullopt, options(firstCard),
         R"(empty | Your first upload
Back up “EOS_DIGITAL_CARD…ONG_NAME_123456” | Card ready to back up
Your camera’s card is in. Korvane backs up every photo, RAW file and video on it, and skips anything already in your library.
accent hard-drive bar none 0+0
primary back-up-card[Back Up Card]*; quiet add-folder[Add Folder…](Ctrl+Shift+O))"},
        {"a card", UploadQueueState{}, std::nullopt, options(card), R"(empty | New upload
Back up “EOS_DIGITAL” | Card ready to back up
Your camera’s card is in. Korvane backs up every photo, RAW file and video on it, and skips anything already in your library.
accent hard-drive bar none 0+0
primary back-up-card[Back Up Card]*; quiet add-folder[Add Folder…](Ctrl+Shift+O))"},
        {"a next upload", UploadQueueState{}, std::nullopt, options(), R"(empty | New upload
Back up a card or folder | Ready for your next upload
Drop it anywhere in this window, or choose it. Korvane skips anything already in your library.
accent arrow-up bar none 0+0
primary add-folder[Add Folder…]*(Ctrl+Shift+O); quiet add-files[Add Files…](Ctrl+O))"},
        {"a first upload", UploadQueueState{}, std::nullopt, options(first), R"(empty | Your first upload
Insert your camera’s memory card | Ready for your first upload
Then drop it anywhere in this window, or choose it. Korvane backs up every photo, RAW file and video on it.
accent arrow-up bar none 0+0
primary add-folder[Choose Card…]*(Ctrl+Shift+O); quiet add-files[Add Files…](Ctrl+O))"},
        {"checking before any progress", reviewing, std::nullopt, options(), R"(checking | This upload
Checking your files | Checking your files
Looking for photos and videos…
accent spinner bar indeterminate 0+0
primary start[Start Upload]*!{Available after checking}; quiet -)"},
        {"scanning", autoStarting,
         UploadReviewProgress{UploadReviewStage::scanning, 42, std::nullopt, std::nullopt}, options(),
         R"(checking | This upload
Checking your files | Checking · 42 found
Looking for photos and videos… 42 found
accent spinner bar indeterminate 0+0
primary start[Start Upload]*!{Starts by itself after checking}; quiet -)"},
        {"reading video details", reviewing,
         UploadReviewProgress{UploadReviewStage::metadata, 5, 12, UploadMediaKind::video}, options(),
         R"(checking | This upload
Checking your files | Checking your files
Reading video details · 5 of 12. Nothing is uploaded until this finishes.
accent spinner bar value 25+0
primary start[Start Upload]*!{Available after checking}; quiet -)"},
        {"more read than counted", reviewing,
         UploadReviewProgress{UploadReviewStage::metadata, 15, 12, std::nullopt}, options(),
         R"(checking | This upload
Checking your files | Checking your files
Reading capture times · 12 of 12. Nothing is uploaded until this finishes.
accent spinner bar value 60+0
primary start[Start Upload]*!{Available after checking}; quiet -)"},
        {"comparing without a total", reviewing,
         UploadReviewProgress{UploadReviewStage::preflight, 3, std::nullopt, std::nullopt}, options(),
         R"(checking | This upload
Checking your files | Checking your files
Comparing with your library · 0 of 0. Nothing is uploaded until this finishes.
accent spinner bar value 60+0
primary start[Start Upload]*!{Available after checking}; quiet -)"},
        {"comparing", reviewing, UploadReviewProgress{UploadReviewStage::preflight, 1234, 2000, std::nullopt},
         options(), R"(checking | This upload
Checking your files | Checking your files
Comparing with your library · 1,234 of 2,000. Nothing is uploaded until this finishes.
accent spinner bar value 84+0
primary start[Start Upload]*!{Available after checking}; quiet -)"},
        {"ready photos", state(P::review, several("r", 120, S::ready)), std::nullopt, options(),
         R"(ready | This upload
Ready to upload | Ready to upload
120 photos · 120 KB
accent arrow-up bar none 0+0
primary start[Start Upload]*(Ctrl+U); quiet discard[Don’t Upload])"},
        {"a video that leaves little room", mixed, std::nullopt, options(), R"(ready | This upload
Ready to upload | Ready to upload
1 video · 5.0 GB · 2 already in Korvane · 1 can’t be uploaded · leaves 5.0 GB free
accent arrow-up bar none 0+0
primary start[Start Upload]*(Ctrl+U); quiet discard[Don’t Upload])"},
        {"room enough", roomy, std::nullopt, options(), R"(ready | This upload
Ready to upload | Ready to upload
1 video · 5.0 GB · 2 already in Korvane · 1 can’t be uploaded
accent arrow-up bar none 0+0
primary start[Start Upload]*(Ctrl+U); quiet discard[Don’t Upload])"},
        {"the duplicate check failed", unchecked, std::nullopt, options(), R"(ready | This upload
Ready to upload | Ready to upload
3 files · 3.0 KB · Couldn’t check which are already in Korvane
warning arrow-up bar none 0+0
primary start[Start Upload]*(Ctrl+U); quiet discard[Don’t Upload])"},
        {"one duplicate", state(P::review, {skipped("d", UploadSkipReason::duplicate)}), std::nullopt,
         options(),
         R"(nothing-new | This upload
Nothing new to upload | Nothing new to upload
All 1 file are already in Korvane.
accent check bar none 0+0
primary view-library[View in Library]; quiet -)"},
        {"nothing can be uploaded",
         state(P::review, {skipped("a", UploadSkipReason::unsupported), skipped("b", std::nullopt)}),
         std::nullopt, options(), R"(nothing-new | This upload
Nothing to upload | Nothing new to upload
2 files can’t be uploaded.
accent check bar none 0+0
primary view-library[View in Library]; quiet -)"},
        {"repeats and refusals",
         state(P::review, {skipped("d", UploadSkipReason::duplicate), skipped("q", UploadSkipReason::queued),
                           skipped("x", UploadSkipReason::unreadable)}),
         std::nullopt, options(), R"(nothing-new | This upload
Nothing new to upload | Nothing new to upload
2 already in Korvane · 1 can’t be uploaded
accent check bar none 0+0
primary view-library[View in Library]; quiet -)"},
        // Files chosen in a hidden folder are left out, and the page says how many and why: a
        // batch chosen there read as if only what lay elsewhere had been chosen.
        {"photos left out of a hidden folder",
         state(P::review,
               joined({several("r", 2, S::ready),
                       {skipped("h1", UploadSkipReason::hidden), skipped("h2", UploadSkipReason::hidden)}})),
         std::nullopt, options(), R"(ready | This upload
Ready to upload | Ready to upload
2 photos · 2.0 KB · 2 in hidden folders can’t be uploaded
accent arrow-up bar none 0+0
primary start[Start Upload]*(Ctrl+U); quiet discard[Don’t Upload])"},
        {"everything in a hidden folder",
         state(P::review, {skipped("h1", UploadSkipReason::hidden), skipped("h2", UploadSkipReason::hidden)}),
         std::nullopt, options(), R"(nothing-new | This upload
Nothing to upload | Nothing new to upload
2 files in hidden folders can’t be uploaded.
accent check bar none 0+0
primary view-library[View in Library]; quiet -)"},
        {"hidden folders among other refusals",
         state(P::review, {skipped("h", UploadSkipReason::hidden), skipped("x", UploadSkipReason::unreadable),
                           skipped("d", UploadSkipReason::duplicate)}),
         std::nullopt, options(), R"(nothing-new | This upload
Nothing new to upload | Nothing new to upload
1 already in Korvane · 2 can’t be uploaded (1 in hidden folders)
accent check bar none 0+0
primary view-library[View in Library]; quiet -)"},
    });
}

TEST(UploadPresenterPages, Blocked) {
    // The block carries no sizes, so the needed amount comes from the two ready items, 2.0 KB, and
    // the free space reads 0 B.
    auto bare = state(P::review, several("r", 2, S::ready));
    bare.blocked = UploadBlock{.reason = UploadBlockReason::storage};
    auto sized = state(P::review, {video("v", S::ready, 3'500'000'000), item("p", S::ready, 1'500'000'000)});
    // Filled by position: 5 GB needed, 2 GB free, 1.5 GB for the photos alone. As 1.5 fits into
    // 2.0 and there is a video to leave out, the page links to uploading the photos only.
    sized.blocked = UploadBlock{UploadBlockReason::storage, 5'000'000'000, 2'000'000'000, 1'500'000'000, ""};
    // 3 GB of photos do not fit into 2 GB, so the link must disappear.
    const auto photosTooBig = with(sized, [](auto& s) { s.blocked->photosOnlyBytes = 3'000'000'000; });
    // The numbers still fit here, but no item is a video any more. Leaving videos out would change
    // nothing, so there is no link.
    const auto noVideos = with(sized, [](auto& s) { s.items[0].kind = UploadMediaKind::photo; });
    // A failed library check is a different view from missing storage: it goes straight to Check
    // Again without any visit to a settings page, and its raw text is shown under the details.
    auto check = state(P::review, {item("r", S::ready)});
    check.blocked = UploadBlock{.reason = UploadBlockReason::checkFailed, .detail = "HTTP 503"};

    expectPages({
        {"storage without sizes", bare, std::nullopt, options(), R"(blocked-storage | This upload
Not enough storage | Not enough storage
This upload needs 2.0 KB. You have 0 B free.
warning hard-drive bar none 0+0 alert
primary manage-storage[Manage Storage]*; quiet discard[Don’t Upload])"},
        {"photos alone fit", sized, std::nullopt, visited(true, false), R"(blocked-storage | This upload
Not enough storage | Not enough storage
This upload needs 5.0 GB. You have 2.0 GB free.
warning hard-drive bar none 0+0 alert
primary check-again[Check Again]*; quiet discard[Don’t Upload]; link upload-photos-only[Upload photos only (1.5 GB)])"},
        {"photos alone do not fit", photosTooBig, std::nullopt, options(), R"(blocked-storage | This upload
Not enough storage | Not enough storage
This upload needs 5.0 GB. You have 2.0 GB free.
warning hard-drive bar none 0+0 alert
primary manage-storage[Manage Storage]*; quiet discard[Don’t Upload])"},
        {"no videos to leave out", noVideos, std::nullopt, options(), R"(blocked-storage | This upload
Not enough storage | Not enough storage
This upload needs 5.0 GB. You have 2.0 GB free.
warning hard-drive bar none 0+0 alert
primary manage-storage[Manage Storage]*; quiet discard[Don’t Upload])"},
        {"the library check failed", check, std::nullopt, options(), R"(blocked-check | This upload
Couldn’t check your library | Couldn’t check your library
Korvane checks before uploading so nothing is sent twice. Check your connection, then try again.
warning cloud-off bar none 0+0 alert
primary check-again[Check Again]*; quiet discard[Don’t Upload]
details HTTP 503)"},
    });
}

TEST(UploadPresenterPages, Done) {
    auto twelve =
        state(P::completed,
              joined({several("s", 12, S::success),
                      {skipped("d1", UploadSkipReason::duplicate), skipped("d2", UploadSkipReason::duplicate),
                       skipped("d3", UploadSkipReason::duplicate)}}));
    // Index 7 gets 12:05 and the others 11:50 to 11:59, so the latest finish is neither the first
    // nor the last item. It reads 14:05 in Berlin. The three skipped items after index 11 get no
    // time.
    for (std::size_t i = 0; i < 12; ++i) {
        twelve.items[i].finishedAt =
            i == 7 ? "2024-06-07T12:05:00.000Z" : "2024-06-07T11:5" + std::to_string(i % 10) + ":00.000Z";
    }
    twelve.label = "Card EOS_DIGITAL";
    // 11:40 UTC is 13:40 in Berlin on the day the options take as now, hence "Today 13:40" after
    // the label.
    twelve.startedAt = "2024-06-07T11:40:00Z";
    UploadItem unchecked = item("s", S::success);
    // The file counts as uploaded and in the library, but this kind of acknowledgement adds "1
    // couldn’t be checked" to the text.
    unchecked.ack = UploadAck::transfer;
    auto cancelledOne = state(P::completed, {unchecked, item("c", S::cancelled)});
    // The offer to start automatically is made once: with this flag set, the quiet button is gone,
    // unlike in the complete case above.
    cancelledOne.preferences.autoStartOffered = true;
    // A start time that cannot be read must not upset the page, whose title stays "This upload".
    cancelledOne.startedAt = "not a date";
    auto nothing =
        state(P::completed, {item("c1", S::cancelled), item("c2", S::cancelled),
                             skipped("d", UploadSkipReason::duplicate), skipped("x", std::nullopt)});
    // The finish time comes from a cancelled item, as nothing was sent; 13:00 UTC reads 15:00.
    // Cancelled, duplicate and refused files are counted separately.
    nothing.items[1].finishedAt = "2024-06-07T13:00:00Z";

    // Sent, with the ledger of this computer unable to take their record.
    auto unrecorded = state(P::completed, several("s", 150, S::success));
    // 130 of the 150 are marked, so the text must use both numbers: all 150 are in the library and
    // 130 lack a local record. This is not an issue page, and no retry is offered because they are
    // not sent again.
    for (std::size_t i = 0; i < 130; ++i) {
        unrecorded.items[i].unrecorded = true;
    }
    // Unconfirmed files were sent, so the bar stays at 100 with a small tail of 2. The tail is the
    // same for one of ten and for two of two, so here it is a mark and not a share.
    auto oneUnconfirmed = state(P::completed, several("s", 10, S::success));
    oneUnconfirmed.items[4].unconfirmed = true;
    auto twoUnconfirmed = state(P::completed, several("s", 2, S::success));
    for (UploadItem& i : twoUnconfirmed.items) {
        i.unconfirmed = true;
    }
    // All ten fail for the same reason, which lets the page name the cause and offer Manage
    // Storage. Once the storage page was visited, the same state offers Retry 10 Files instead.
    std::vector<UploadItem> full;
    for (int i = 0; i < 10; ++i) {
        full.push_back(failed("f" + std::to_string(i), "Storage quota exceeded"));
    }
    const auto noRoom = state(P::completed, full);
    // Missing without an error text. Next to a storage failure that makes two different causes, so
    // the page names neither and offers a plain retry. Three of five equal files give the bar
    // `60+40`.
    UploadItem gone = item("m", S::failed);
    gone.missing = true;
    const auto mixedCauses =
        state(P::completed,
              joined({several("s", 3, S::success), {gone, failed("f", "insufficient storage quota")}}));
    // Beside a real failure the unconfirmed photo joins the count of files needing attention and
    // the retry, 2 in both, while the text still says 1 of 2 uploaded. The cause named is that of
    // the failed file.
    UploadItem unconfirmedPhoto = item("u", S::success);
    unconfirmedPhoto.unconfirmed = true;
    const auto unconfirmedAndFailed = state(P::completed, {unconfirmedPhoto, failed("f", "read ECONNRESET")});

    // Two rows mark the edges. A completed state without items reads as cancelled and has no
    // buttons at all. A single failure whose cause is `other` is not named in the text, since
    // "Something went wrong" would add nothing to the headline.
    expectPages({
        {"complete", twelve, std::nullopt, options(), R"(done | Card EOS_DIGITAL · Today 13:40
Upload complete | Upload complete
12 files are in your library · 3 were already there · finished 14:05
accent check bar value 100+0
primary view-library[View in Library]; quiet auto-start[Start Automatically Next Time])"},
        {"one file with a cancellation", cancelledOne, std::nullopt, options(), R"(done | This upload
Upload complete | Upload complete
1 file is in your library · 1 cancelled · 1 couldn’t be checked
accent check bar value 100+0
primary view-library[View in Library]; quiet -)"},
        {"sent but not recorded", unrecorded, std::nullopt, options(), R"(done | This upload
Uploaded, not yet recorded | Uploaded, not yet recorded
150 files are in your library · this computer couldn’t record 130 files yet — they won’t be sent again
accent check bar value 100+0
primary view-library[View in Library]; quiet auto-start[Start Automatically Next Time])"},
        {"nothing to say", state(P::completed, {}), std::nullopt, options(), R"(done | This upload
Upload cancelled | Upload cancelled
Nothing was uploaded
quiet check bar none 0+0
primary -; quiet -)"},
        {"cancelled", nothing, std::nullopt, options(), R"(done | This upload
Upload cancelled | Upload cancelled
Nothing was uploaded · 2 cancelled · 1 already in Korvane · 1 can’t be uploaded · finished 15:00
quiet check bar none 0+0
primary -; quiet -)"},
        {"one photo not confirmed", oneUnconfirmed, std::nullopt, options(), R"(done-issues | This upload
1 photo wasn’t confirmed | 1 photo not confirmed
It was sent but isn’t in your library yet.
warning alert bar value 100+2
primary upload-again[Upload Again]*; quiet view-library[View in Library])"},
        {"two photos not confirmed", twoUnconfirmed, std::nullopt, options(), R"(done-issues | This upload
2 photos weren’t confirmed | 2 photos not confirmed
They were sent but aren’t in your library yet.
warning alert bar value 100+2
primary upload-again[Upload Again]*; quiet view-library[View in Library])"},
        {"none fit", noRoom, std::nullopt, options(), R"(done-issues | This upload
10 files need attention | 10 files need attention
None were uploaded. Not enough storage — they’re listed at the top.
warning alert bar value 0+100
primary manage-storage[Manage Storage]*; quiet view-library[View in Library])"},
        {"none fit, storage already managed", noRoom, std::nullopt, visited(true, false),
         R"(done-issues | This upload
10 files need attention | 10 files need attention
None were uploaded. Not enough storage — they’re listed at the top.
warning alert bar value 0+100
primary retry-failed[Retry 10 Files]*(Ctrl+Alt+R); quiet view-library[View in Library])"},
        {"two causes", mixedCauses, std::nullopt, options(), R"(done-issues | This upload
2 files need attention | 2 files need attention
3 of 5 files uploaded. They’re listed at the top.
warning alert bar value 60+40
primary retry-failed[Retry 2 Files]*(Ctrl+Alt+R); quiet view-library[View in Library])"},
        {"one unknown failure",
         state(P::completed, {item("s", S::success), failed("f", "Permission denied")}), std::nullopt,
         options(), R"(done-issues | This upload
1 file needs attention | 1 file needs attention
1 of 2 files uploaded. They’re listed at the top.
warning alert bar value 50+50
primary retry-failed[Retry 1 File]*(Ctrl+Alt+R); quiet view-library[View in Library])"},
        {"an unconfirmed photo beside a failure", unconfirmedAndFailed, std::nullopt, options(),
         R"(done-issues | This upload
2 files need attention | 2 files need attention
1 of 2 files uploaded. Couldn’t connect — they’re listed at the top.
warning alert bar value 50+50
primary retry-failed[Retry 2 Files]*(Ctrl+Alt+R); quiet view-library[View in Library])"},
    });
}

TEST(UploadPresenterPages, NumbersFollowThePassedLocaleNotTheProcesss) {
    // A named object that lives until the test ends, so the pages below are built under a process
    // locale with a decimal comma.
    korvane::testing::CommaDecimalLocale german;
    // Stops the test if that locale cannot be set: without it the checks below would pass and
    // prove nothing.
    ASSERT_TRUE(german.available());
    // 1,234 photos of 1.25 MB make 1,542.5 MB. The text therefore needs both a group mark and a
    // decimal point, the two signs a locale can change.
    auto big = state(P::review, several("r", 1234, S::ready, 1'250'000));
    const auto page = UploadPresenter::present(big, std::nullopt, options());
    EXPECT_EQ(page.detail, "1,234 photos \u00b7 1.5 GB");
    PresentOptions swiss = options();
    // The second locale groups with an apostrophe but keeps the decimal point. This shows that the
    // passed locale is used, and not a fixed format that happens to look English.
    swiss.locale = Text::Locale::named("de_CH");
    EXPECT_EQ(UploadPresenter::present(big, std::nullopt, swiss).detail, "1\u2019234 photos \u00b7 1.5 GB");
}

TEST(UploadPresenterPages, SharedPieces) {
    EXPECT_EQ(UploadPresenter::dropSharedUnit("512 KB", "1.2 GB"), "512 KB");
    // The unit is dropped from the first amount only when both end in the same one, as in "1.2 of
    // 3.4 GB". Different units have to stay, or 900 B beside 2 KB would read as 900 KB.
    EXPECT_EQ(UploadPresenter::dropSharedUnit("1.2 GB", "3.4 GB"), "1.2");
    EXPECT_EQ(UploadPresenter::dropSharedUnit("900 B", "2 KB"), "900 B");
    EXPECT_EQ(UploadPresenter::dropSharedUnit("900 B", "999 B"), "900");
    // There is no number in front of the unit, so dropping it would leave nothing; the text is
    // returned unchanged.
    EXPECT_EQ(UploadPresenter::dropSharedUnit("GB", "GB"), "GB");
    // "Gb" is not one of the units recognised, so it stays even though both sides match.
    EXPECT_EQ(UploadPresenter::dropSharedUnit("1.2 Gb", "3.4 Gb"), "1.2 Gb");

    auto labelled = state(P::review, {});
    EXPECT_EQ(UploadPresenter::batchTitle(labelled, options()), "This upload");
    labelled.label = "Folder Holidays";
    // A start time that does not read is left out together with its separator, and the label
    // stands alone.
    labelled.startedAt = "yesterday";
    EXPECT_EQ(UploadPresenter::batchTitle(labelled, options()), "Folder Holidays");
    // 21:40 UTC is 23:40 in Berlin, the day before the options' now, so the title says Yesterday.
    // The day is judged in the passed zone.
    labelled.startedAt = "2024-06-06T21:40:00Z";
    EXPECT_EQ(UploadPresenter::batchTitle(labelled, options()), "Folder Holidays \u00b7 Yesterday 23:40");

    auto timed = state(P::completed, {item("a", S::success), item("b", S::success), item("c", S::success)});
    timed.items[0].finishedAt = "2024-06-07T10:00:00Z";
    timed.items[1].finishedAt = "";
    // The fraction of a second must survive: the expected value is 12:00:00 UTC plus 500
    // milliseconds.
    timed.items[2].finishedAt = "2024-06-07T12:00:00.5Z";
    EXPECT_EQ(UploadPresenter::latestFinish(timed), at(1717761600) + std::chrono::milliseconds(500));
    // The finish times are compared as text, and a letter sorts after the digit that starts a
    // date. This one is chosen, fails to parse and gives no time at all, with no falling back to
    // 10:00.
    timed.items[2].finishedAt = "garbage";
    EXPECT_EQ(UploadPresenter::latestFinish(timed), std::nullopt); // the last text wins, and it does not read

    auto rated = state(P::running, {});
    EXPECT_EQ(UploadPresenter::rateBar(UploadPresenter::Bar::Mode::value, 40, rated).title, std::nullopt);
    // Before this there is no rate and so no title on the bar. Half a byte per second rounds up to
    // 1, so a slow upload is not shown as 0 B/s.
    rated.bytesPerSecond = 0.5;
    EXPECT_EQ(UploadPresenter::rateBar(UploadPresenter::Bar::Mode::value, 40, rated).title, "1 B/s");
    // The number shown is the total, not the 3 already looked at. A total of 0 means there is no
    // count to tell yet, so the line goes without one; a total of 1 takes the singular.
    EXPECT_EQ(
        UploadPresenter::addedCheckLine(UploadReviewProgress{UploadReviewStage::scanning, 3, 0, std::nullopt},
                                        UploadText::locale()),
        "Checking added files");
    EXPECT_EQ(
        UploadPresenter::addedCheckLine(UploadReviewProgress{UploadReviewStage::scanning, 3, 1, std::nullopt},
                                        UploadText::locale()),
        "Checking 1 added file");
}

} // namespace
