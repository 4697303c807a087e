/*
 * Runs the review of added files on fake halves, with real files in a temporary directory and a
 * real session, batch and condition state behind it. An add waits for its turn on the operation
 * chain, scans the paths, begins a session, has the halves prepare their files and finally calls
 * the owner's reviewed(). The tests follow that path through the log, the calls made on the halves
 * and the flags, and also check the two static helpers that work on plain states and items.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/hub/HubIntakeReview.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"
#include "testing/transfer/FakeTransferHalves.h"
#include "testing/transfer/TransferStates.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;

// The photo half says so by its state's flag; the words of its message decide nothing.
TEST(HubIntakeReview, ThePhotoHalfsFlagOnAnUnavailableDuplicateCheckIsReadWhateverItsWords) {
    const struct {
        std::optional<std::string> message;
        bool flagged;
        bool expected;
    } cases[] = {
        {std::nullopt, false, false},
        {"Duplicate checking was unavailable; files were queued anyway.", true, true},
        {"DUPLICATE CHECKING WAS UNAVAILABLE", false, false},
        {"Duplicate checking was slow", true, true},
        {std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        auto photo = halfState("b1", {});
        photo.message = c.message;
        photo.duplicateCheckUnavailable = c.flagged;
        EXPECT_EQ(HubIntakeReview::reportsNoDuplicateCheck(photo), c.expected) << c.message.value_or("none");
    }
}

// Traced by id: ready p1 with skipped p2 gives both, but a failed p3 beside them narrows it to p1.
// Skipped p2 alone is taken, and a lone failed entry gives an empty list.
TEST(HubIntakeReview, AReviewAgainTakesTheReadyEntriesOrAllWhenOnlyReadyAndSkippedOnesAreLeft) {
    const auto ready = hubItem("p1", "b1", UploadItemStatus::ready);
    const auto skipped = hubItem("p2", "b1", UploadItemStatus::skipped);
    const auto failed = hubItem("p3", "b1", UploadItemStatus::failed);
    const auto ids = [](const std::vector<UploadItem>& items) {
        std::vector<std::string> result;
        for (const auto& item : items) {
            result.push_back(item.id);
        }
        return result;
    };
    EXPECT_EQ(ids(HubIntakeReview::toReviewAgain({ready, skipped})), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(ids(HubIntakeReview::toReviewAgain({ready, skipped, failed})),
              (std::vector<std::string>{"p1"}));
    EXPECT_EQ(ids(HubIntakeReview::toReviewAgain({skipped})), (std::vector<std::string>{"p2"}));
    EXPECT_TRUE(HubIntakeReview::toReviewAgain({failed}).empty());
}

// The review on fake halves, real files and a real session, whose entries are all the halves hold.
struct Wired : HubRemoval::Owner, HubIntakeReview::Owner {
    // The order of the members is binding. The review is built last, and its initializer calls
    // context(), which reads or points to nearly everything declared above it.
    TestLoop loop;
    ManualClock clock{loop.settler()};
    testing::TemporaryDirectory dir;
    std::shared_ptr<testing::FakePhotoHalf> photos = std::make_shared<testing::FakePhotoHalf>();
    std::shared_ptr<testing::FakeVideoHalf> videos = std::make_shared<testing::FakeVideoHalf>();
    std::shared_ptr<UploadLabelsStore> labels = std::make_shared<UploadLabelsStore>(
        std::nullopt, std::chrono::milliseconds(250), [](std::exception_ptr) {}, clock, loop);
    std::shared_ptr<HubMirror> mirror = std::make_shared<HubMirror>();
    HubBatches batches{HubBatches::Context{labels, [] { return std::optional<TransferHubAccount>(); },
                                           [] { return std::chrono::system_clock::time_point(); },
                                           Text::Locale::named("en_US")}};
    HubConditions conditions;
    HubItemFiles files{photos, videos, [](const std::string&) { return true; }};
    HubRemoval removal{HubRemoval::Context{photos, videos, labels}, *this};
    OperationChain chain{loop};
    std::vector<std::string> log;
    HubIntakeReview review{loop, context(), *this};

    // The review is shut down first because its operations run on the chain. This body runs before
    // any member is destroyed, so the loop can still carry both shutdowns to their end.
    ~Wired() {
        loop.run(review.shutdown());
        loop.run(chain.shutdown());
    }

    // The halves and the mirror are shared, but the batches, conditions, files, removal and chain
    // go in as raw pointers to members. They hold only while this struct lives and is not moved.
    HubIntakeReview::Context context() {
        HubIntakeReview::Context context;
        context.photos = photos;
        context.videos = videos;
        context.mirror = mirror;
        context.batches = &batches;
        context.conditions = &conditions;
        context.files = &files;
        context.removal = &removal;
        context.chain = &chain;
        context.preferences = std::make_shared<InMemoryUploadPreferences>();
        context.words = uploadWording();
        return context;
    }

    std::shared_ptr<void> holder() override { return nullptr; }
    // The session list is simply the photo half's items followed by the video half's, with nothing
    // filtered out.
    HubItemLists items() override {
        HubItemLists lists{photos->current(), videos->current(), {}, {}};
        for (const auto* state : {&lists.photo, &lists.video}) {
            lists.session.insert(lists.session.end(), state->items.begin(), state->items.end());
        }
        return lists;
    }
    std::vector<UploadItem> hiddenItems() const override { return {}; }
    void trackStates(const UploadQueueState&, const UploadQueueState&) override {}
    bool offersAutoStart() override { return false; }
    // Logs and then really begins the session on the batches. A test that wants a session without
    // a log line calls batches.begin() itself.
    void beginSession(const std::string& label, UploadSource source) override {
        log.push_back("session " + label);
        batches.begin(label, source, photos->current(), videos->current());
    }
    void forgetGoneMarks() override {}
    std::optional<Channel<TransferEvent>> eventStream() override { return std::nullopt; }
    void changed() override {}
    void reviewsSettled() override {}
    void reviewProgressed() override {}
    bool startsAfterReview(HubIntakeReview::Flags) override { return false; }
    // The suffix makes the start flag visible in the log, though nothing is started here.
    Async<void> reviewed(HubIntakeReview::Flags flags) override {
        log.push_back(std::string("reviewed") + (flags.start ? ", start" : ""));
        co_return;
    }

    // Each file holds the same single character, so within a test only the name can tell a photo
    // from a video.
    std::string file(const std::string& name) {
        const auto path = dir / name;
        testing::writeText(path, "x");
        return path;
    }
};

TEST(HubIntakeReview, AnAddCountsAsBusyWhileItWaitsForItsTurnAndAsAddingOnlyOnceItsTurnCame) {
    Wired w;
    // Occupies the chain, so that the add below is stuck behind an earlier operation until the
    // gate opens.
    auto gate = std::make_shared<TurnSignal>();
    auto earlier = spawn(w.loop, [&]() -> Async<void> {
        co_await w.chain.run([&]() -> Async<void> { co_await gate->wait(); });
    });
    const auto photo = w.file("a.jpg");
    // The hold must be in place before the add runs, or the prepare would finish before the test
    // can look at the state in the middle.
    auto hold = w.photos->hold("prepare");
    auto add = spawn(w.loop, [&]() -> Async<void> { co_await w.review.add({photo}, {}); });
    // Brings the add up to its wait for the chain; before this it may not have begun at all.
    w.loop.runUntilIdle();
    EXPECT_TRUE(w.review.busy()) << "waiting for the add before";
    EXPECT_FALSE(w.review.adding());
    gate->open();
    w.loop.run(earlier);
    // Stops as soon as the photo half has been asked to prepare. The hold keeps the add from
    // finishing, so busy() and adding() can be read with the review under way.
    w.loop.runUntil([&] { return w.photos->callsOf("prepare") == 1; });
    EXPECT_TRUE(w.review.busy());
    EXPECT_TRUE(w.review.adding()) << "the photo half reviews";
    EXPECT_FALSE(w.review.progress()) << "the scan is over";
    hold->open();
    w.loop.run(add);
    EXPECT_FALSE(w.review.busy());
    EXPECT_FALSE(w.review.adding());
    // A single file's add is named after its folder.
    EXPECT_EQ(w.log, (std::vector<std::string>{
                         "session " + std::filesystem::path(w.dir.path()).filename().string(), "reviewed"}));
}

TEST(HubIntakeReview, AFailedPhotoCheckIsKeptWithItsFilesAndAVideoFailureComesAfterTheStartRules) {
    Wired w;
    const auto photo = w.file("a.jpg");
    const auto video = w.file("b.mp4");
    // Both halves fail with different texts, so the checks below can tell which failure was kept
    // in the conditions and which was thrown.
    w.photos->fail("prepare", std::make_exception_ptr(UploadFailure("The server could not check the files")));
    w.videos->fail("prepare", std::make_exception_ptr(UploadFailure("The video cannot be read")));
    std::string failure;
    w.loop.run([&]() -> Async<void> {
        try {
            co_await w.review.add({photo, video},
                                  EnqueueOptions{std::nullopt, std::nullopt, false, false, true});
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    EXPECT_EQ(failure, "The video cannot be read");
    ASSERT_TRUE(w.conditions.checkFailed);
    EXPECT_EQ(w.conditions.checkFailed->detail, "The server could not check the files");
    // Only the photo's path is kept with the failure, although the add also brought the video.
    EXPECT_EQ(w.conditions.checkFailed->paths, (std::vector<std::string>{photo}));
    // The owner is called with the start flag even though both halves failed, and the video's
    // failure reaches the caller only after that.
    EXPECT_EQ(w.log.back(), "reviewed, start");
    EXPECT_EQ(w.photos->callsOf("prepare"), 1);
    EXPECT_EQ(w.videos->callsOf("prepare"), 1);
}

TEST(HubIntakeReview, AReviewAgainWithoutFilesTakesTheLastFailedChecksFilesOnce) {
    Wired w;
    const auto photo = w.file("a.jpg");
    // The path is listed twice on purpose; the single path in the prepare call below shows that
    // duplicates are dropped.
    w.conditions.checkFailed = HubCheckFailure{"no check", {photo, photo}};
    // Raised beforehand so that the check below can see the new review take it back.
    w.mirror->change([](HubMirror::Value& value) { value.duplicateCheckUnavailable = true; });
    // Begun directly on the batches, so it leaves no line in the log. A "session" line at the end
    // would mean that the review had opened another one.
    w.batches.begin("earlier", UploadSource::files, w.photos->current(), w.videos->current());
    // The halves hold no items at this point, so the paths can come only from the failed check.
    w.loop.run(w.review.reviewAgain(false));
    EXPECT_EQ(w.photos->calls().back(), "prepare " + photo) << "reviewed once";
    EXPECT_FALSE(w.mirror->read().duplicateCheckUnavailable);
    EXPECT_FALSE(w.conditions.checkFailed) << "the check went through this time";
    EXPECT_EQ(w.log, (std::vector<std::string>{"reviewed"})) << "the session is joined";
}

} // namespace
} // namespace korvane
