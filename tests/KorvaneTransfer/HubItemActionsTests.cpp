/*
 * Runs the commands on hub entries (retry, reveal, requeue, nudge) against the fake halves of
 * HubWiring and reads the outcome from the calls the halves recorded, the wiring's log and the set
 * of missing ids. Which path a retry takes depends on the entry's batch: one of the current batch
 * goes to the half's own retry, an older one is removed and its file prepared again. A gone file
 * marks its entry missing, and a retry or reveal of it fails with a note.
 */
#include "HubWiring.h"
#include "KorvaneTransfer/errors/UploadFailureClassifier.h"
#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;

TEST(HubItemActions, AnEntryOfItsHalfsCurrentBatchIsRetriedByTheHalfAnOlderOneIsAddedAgain) {
    testing::HubWiring w;
    w.photos->publish(halfState("b2", {hubItem("p-old", "b1", UploadItemStatus::failed),
                                       hubItem("p-now", "b2", UploadItemStatus::failed)}));
    // The entry needs a file on disk here: retry looks for it and fails with a note when it is
    // gone.
    w.fileOf("p-now");
    const auto old = w.fileOf("p-old");
    // run gives back the words of the failure, so an empty string means the command went through.
    EXPECT_EQ(w.run(w.actions.retry("p-now")), "");
    EXPECT_EQ(w.photos->callsOf("retry p-now"), 1);
    EXPECT_EQ(w.photos->callsOf("prepare"), 0);
    EXPECT_EQ(w.run(w.actions.retry("p-old")), "");
    EXPECT_EQ(w.photos->callsOf("retry p-old"), 0) << "an older batch is not the half's to retry";
    EXPECT_EQ(w.photos->callsOf("removeMany p-old"), 1);
    EXPECT_EQ(w.photos->callsOf("prepare " + old), 1);
}

TEST(HubItemActions, AnEntryWhoseFileIsGoneIsMarkedMissingAndTheCommandFailsWithItsName) {
    testing::HubWiring w;
    w.photos->publish(halfState("b2", {hubItem("p-now", "b2", UploadItemStatus::failed),
                                       hubItem("p-old", "b1", UploadItemStatus::failed),
                                       hubItem("p-shown", "b2", UploadItemStatus::success)}));
    w.photos->setPath("p-now", w.dir / "gone.jpg");
    w.photos->setPath("p-old", w.dir / "gone-too.jpg");
    w.photos->setPath("p-shown", w.dir / "also-gone.jpg");
    EXPECT_EQ(w.run(w.actions.retry("p-now")),
              uploadNoteText(UploadNote{.kind = UploadNoteKind::fileGone, .name = "p-now.jpg"}));
    EXPECT_EQ(w.run(w.actions.retry("p-old")),
              uploadNoteText(UploadNote{.kind = UploadNoteKind::fileGone, .name = "p-old.jpg"}));
    EXPECT_EQ(w.run(w.actions.reveal("p-shown")),
              uploadNoteText(UploadNote{.kind = UploadNoteKind::fileGone, .name = "p-shown.jpg"}));
    EXPECT_EQ(w.actions.missing(), (std::set<std::string>{"p-now", "p-old", "p-shown"}));
    // The name without an id counts calls for whichever entry, so neither retry reached the half.
    EXPECT_EQ(w.photos->callsOf("retry"), 0);
    EXPECT_TRUE(w.log.empty()) << "nothing is shown";
    // The kept set narrows the marks and adds none: p-other was never marked and stays out, p-now
    // and p-shown lose theirs.
    w.actions.keepOnly({"p-old", "p-other"});
    EXPECT_EQ(w.actions.missing(), (std::set<std::string>{"p-old"}));
    const auto shown = w.fileOf("p-shown");
    EXPECT_EQ(w.run(w.actions.reveal("p-shown")), "");
    EXPECT_EQ(w.log, (std::vector<std::string>{"shown " + shown}));
}

// The words of a gone file name it; what the name says never becomes the failure's cause.
TEST(HubItemActions, AGoneFilesFailureCarriesOneCauseWhateverItsNameSays) {
    testing::HubWiring w;
    w.photos->publish(halfState("b2", {hubItem("plain", "b2", UploadItemStatus::failed),
                                       hubItem("ENOENT timed out", "b2", UploadItemStatus::failed)}));
    w.photos->setPath("plain", w.dir / "gone.jpg");
    w.photos->setPath("ENOENT timed out", w.dir / "gone-too.jpg");
    // Catches the failure inside the coroutine and classifies it after the loop has run it to its
    // end, so the exception itself is judged and not its words.
    auto causeOf = [&](const std::string& id) {
        std::exception_ptr failure;
        w.loop.run([&]() -> Async<void> {
            try {
                co_await w.actions.retry(id);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        return classifyFailure(failure);
    };
    const UploadFailureCause plain = causeOf("plain");
    EXPECT_EQ(causeOf("ENOENT timed out"), plain);
    // The control for the check above: classified as bare text, this name gives a different cause,
    // so the cause has to travel with the exception.
    EXPECT_NE(UploadFailureText::classify(uploadNoteText(
                  UploadNote{.kind = UploadNoteKind::fileGone, .name = "ENOENT timed out.jpg"})),
              plain)
        << "the words alone would read another cause";
}

TEST(HubItemActions, EndedEntriesAddedAgainStartOnlyWhenNothingWaitsReadyAndTheirGoneFilesAreMarked) {
    for (const bool readyWaits : {false, true}) {
        testing::HubWiring w;
        auto entries = std::vector{hubItem("p1", "b1", UploadItemStatus::failed),
                                   hubItem("p2", "b1", UploadItemStatus::cancelled)};
        if (readyWaits) {
            entries.push_back(hubItem("p3", "b1", UploadItemStatus::ready));
        }
        w.photos->publish(halfState("b1", entries));
        const auto kept = w.fileOf("p1");
        w.photos->setPath("p2", w.dir / "gone.jpg");
        // Unlike a retry, a requeue with one file gone does not fail: p1 is prepared and p2 is
        // only marked.
        EXPECT_EQ(w.run(w.actions.requeue({"p1", "p2"})), "") << readyWaits;
        EXPECT_EQ(w.photos->callsOf("prepare " + kept), 1) << readyWaits;
        EXPECT_EQ(w.actions.missing(), (std::set<std::string>{"p2"})) << readyWaits;
        // p3 waiting ready keeps the add at the review step; without it the last log entry also
        // shows a start.
        EXPECT_EQ(w.log.back(), readyWaits ? "reviewed" : "reviewed, start") << readyWaits;
    }
}

TEST(HubItemActions, ANudgeStartsAVideoHalfOrAPhotoHalfWithFilesCutOffAndResumesAnyOtherPhotoHalf) {
    struct Case {
        const char* name;
        HubHalf half;
        std::vector<std::string> photoCalls;
        std::vector<std::string> videoCalls;
    };
    const Case cases[] = {
        {"video", {UploadMediaKind::video, halfState("v1", {})}, {}, {"start"}},
        {"photo cut off",
         {UploadMediaKind::photo, halfState("b1", {hubItem("p1", "b1", UploadItemStatus::interrupted)})},
         {"start"},
         {}},
        {"photo", {UploadMediaKind::photo, halfState("b1", {})}, {"resume"}, {}},
    };
    for (const auto& c : cases) {
        testing::HubWiring w;
        // Makes the photo half refuse resume, which matters in the last case: the call is still
        // recorded and the nudge ends without a failure.
        w.photos->fail("resume", std::make_exception_ptr(std::runtime_error("no")));
        EXPECT_EQ(w.run(w.actions.nudge({c.half})), "") << c.name << ": a nudge never fails";
        // Whole call lists are compared, so an extra call to either half fails the case.
        EXPECT_EQ(w.photos->calls(), c.photoCalls) << c.name;
        EXPECT_EQ(w.videos->calls(), c.videoCalls) << c.name;
    }
}

} // namespace
} // namespace korvane
