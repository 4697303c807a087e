/*
 * Runs photo adds end to end against a real task queue, run control and save scheduler, while the
 * fixture stands in as both the batch and the owner that the add calls back. A test sets the
 * fixture's switches (open batch, quota, failing preflight) and drives the add on the test loop.
 * It then reads the outcome from the queue, the run's phase and the values that the callbacks
 * recorded. The preflight runs in the middle of an add, so it also captures state that is gone by
 * the time the add returns.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/photos/PhotoAddSequence.h"
#include "KorvaneTransfer/progress/ReviewProgressReporter.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using enum UploadItemStatus;

// A run whose owner is never asked: the add only reads and sets its phase.
class UnaskedRunOwner final : public PhotoRunControl::Owner {
public:
    bool inBatch(const StoredUploadTask&) const override { return false; }
    bool sending() const override { return false; }
    std::optional<UploadFailure> startRefusal() const override { return std::nullopt; }
    Async<void> connect() override { co_return; }
    std::string startFailed(const std::exception_ptr&) override { return {}; }
    void clearMessage() override {}
    void changed() override {}
    // Empty, so a test can set the running phase without a request for more uploads going
    // anywhere.
    void fillSlots() override {}
    void finishBatch() override {}
    UploadQueueState snapshot() const override { return UploadQueueState(); }
    std::optional<std::string> batchId() const override { return std::nullopt; }
    int concurrency() const override { return 1; }
};

// An add on a queue of account 42 with no ledger, no metadata reader, and a preflight that
// answers as the test says: what the add asks of its owner is recorded.
class PhotoAddSequenceTest : public ::testing::Test,
                             public PhotoAddSequence::Batch,
                             public PhotoAddSequence::Owner {
protected:
    Async<UploadAccount> signedInAccount() override { co_return UploadAccount{"42", std::nullopt}; }
    // Ignores both arguments: a test alone decides, through the flag, whether the account counts
    // as having work open.
    bool hasOpenTasks(const std::string&, const std::set<std::string>&) const override { return open; }
    void beginBatch(const std::optional<std::string>&) override {
        ++batchesBegun;
        // Ids count up from b1, so a task stored under b0 belongs to no batch begun here.
        currentBatch = "b" + std::to_string(batchesBegun);
    }
    std::optional<std::string> batchId() const override { return currentBatch; }
    bool hasBatch() const override { return currentBatch.has_value(); }
    bool isRunning(const std::string&) const override { return false; }
    bool inBatch(const StoredUploadTask& task) const override {
        return currentBatch && task.batchId() == *currentBatch;
    }
    // Lists the current batch's tasks only, and nothing before a batch has begun. The references
    // point into the queue, so they are good only while those tasks stay in it.
    std::vector<std::reference_wrapper<const StoredUploadTask>> accountTasks() const override {
        std::vector<std::reference_wrapper<const StoredUploadTask>> out;
        for (const auto& task : tasks) {
            if (currentBatch && task.batchId() == *currentBatch) {
                out.push_back(task);
            }
        }
        return out;
    }
    Async<std::optional<std::string>> openLedger(const std::string&) override { co_return std::nullopt; }
    std::string now() const override { return "2026-01-01T00:00:00.000Z"; }

    // Hands out the stored message itself, so the add can change or clear it in place without
    // passing through the two methods below.
    std::optional<std::string>& message() override { return batchMessage; }
    void noteMessage(const UploadNote& note) override { batchMessage = uploadNoteText(note); }
    // Keeps the fallback and drops the exception, so a test sees the add's own words and not the
    // text of the failure.
    void keepFailure(const std::exception_ptr&, const std::string& fallback) override {
        batchMessage = fallback;
    }
    void publishSnapshot() override { ++publishes; }
    void publishSnapshot(const UploadQueueState&) override { ++publishes; }
    UploadQueueState snapshot() const override { return UploadQueueState(); }
    void scheduleSave() override {}
    // The hold comes from the real scheduler, which lets tests ask isHeld both during a review and
    // after it.
    PhotoSaveScheduler::Hold holdSaves() override { return saves.hold(); }
    void replacedDropped() override { ++replacedDrops; }
    void preflightAnswered(const VideoPreflightResult& result) override { answered = result; }
    void reviewedLocally() override {}

    PhotoAddSequence::Parts parts() {
        return PhotoAddSequence::Parts{
            .tasks = tasks,
            .run = run,
            .ledgerWriter = ledgerWriter,
            .captureTimes = captureTimes,
            .dependencies = dependencies,
            .reporter =
                ReviewProgressReporter::make(std::nullopt, std::chrono::milliseconds(100), clock, loop),
            .logger = KorvaneLogger::silent(),
            .scanConcurrency = 2,
        };
    }
    PhotoUploadDependencies withPreflight() {
        // The callback captures the fixture and reads quota and preflightFails when it is called.
        // That lets a test change them between adds, and it is why they may be declared after the
        // dependencies built here.
        return PhotoUploadDependencies(
            nullptr, nullptr,
            [this](UploadAccount, std::vector<UploadPreflightCandidate> candidates,
                   PhotoUploadDependencies::Progress) -> Async<UploadPreflightResult> {
                // Both recordings come before the throw, so a failing preflight still leaves them
                // behind.
                asked = int(candidates.size());
                heldDuringReview = saves.isHeld();
                if (preflightFails) {
                    throw UploadFailure("The service is not answering");
                }
                co_return UploadPreflightResult{"42", quota, 0, {}, {}, {}, false};
            },
            nullptr, nullptr, nullptr, nullptr, std::nullopt, nullptr, uploadWording());
    }
    // Writes a real file of four bytes and returns its path; the sizes matter where a test sets a
    // small quota.
    std::string photo(const std::string& name) {
        testing::writeText(folder / name, "jpeg");
        return folder / name;
    }
    std::vector<UploadItemStatus> statuses() {
        std::vector<UploadItemStatus> out;
        for (const auto& task : tasks) {
            out.push_back(task.status());
        }
        return out;
    }

    testing::TemporaryDirectory folder;
    TestLoop loop;
    ManualClock clock{loop.settler()};
    PhotoTaskQueue tasks;
    UnaskedRunOwner runOwner;
    PhotoRunControl run{tasks, runOwner, KorvaneLogger::silent()};
    PhotoLedgerWriter ledgerWriter{loop, loop, clock, nullptr, KorvaneLogger::silent(), [] {}};
    PhotoCaptureTimes captureTimes{nullptr, std::nullopt};
    PhotoUploadDependencies dependencies = withPreflight();
    PhotoSaveScheduler saves{loop, loop, clock, []() -> Async<PhotoSaveScheduler::Outcome> {
                                 co_return PhotoSaveScheduler::Outcome::saved;
                             }};
    // Empty until a preflight has run, which keeps "not asked" apart from "asked while saves were
    // free".
    std::optional<bool> heldDuringReview;
    bool open = false;
    bool preflightFails = false;
    std::int64_t quota = 1'000'000;
    std::optional<std::string> currentBatch;
    // Starts with old words, so a test can tell whether an add replaced them.
    std::optional<std::string> batchMessage = std::string("the last batch's words");
    std::optional<VideoPreflightResult> answered;
    int batchesBegun = 0, publishes = 0, replacedDrops = 0;
    std::optional<int> asked;
    // Declared last because parts() uses the queue, run, ledger writer, capture times,
    // dependencies, clock and loop, which must all be constructed by then.
    PhotoAddSequence adds{parts(), *this, *this};
};

TEST_F(PhotoAddSequenceTest, AnAddBeginsABatchOnlyWhenTheAccountHasNothingOpen) {
    // Paused and completed are leftovers of an earlier run, which the new batch has to clear.
    run.setPaused(true);
    run.setPhase(UploadPhase::completed);
    loop.run(adds.run({photo("a.jpg"), photo("b.jpg")}, {}));
    EXPECT_EQ(batchesBegun, 1);
    EXPECT_EQ(statuses(), (std::vector{ready, ready}));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(run.phase(), UploadPhase::review);
    EXPECT_FALSE(run.paused());
    EXPECT_FALSE(adds.reviewing());
    EXPECT_FALSE(adds.blocked());
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->storage->quotaBytes, 1'000'000);

    // An add to a batch under way joins it and leaves its run alone; a file queued already is
    // skipped.
    open = true;
    run.setPhase(UploadPhase::running);
    loop.run(adds.run({photo("c.jpg"), folder / "a.jpg"}, {}));
    EXPECT_EQ(batchesBegun, 1);
    EXPECT_EQ(run.phase(), UploadPhase::running);
    // Two tasks from the first add and two from this one: the repeated a.jpg gets an entry of its
    // own, marked skipped.
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(statuses()[2], ready);
    EXPECT_EQ(statuses()[3], skipped);
    // The preflight is given the whole batch's ready files, a, b and c, and not just the new one;
    // the skipped duplicate is left out.
    EXPECT_EQ(asked, 3);
}

TEST_F(PhotoAddSequenceTest, TheQueuesSavesWaitForTheReviewUnlessABatchIsRunning) {
    loop.run(adds.run({photo("a.jpg")}, {}));
    EXPECT_EQ(heldDuringReview, true);
    EXPECT_FALSE(saves.isHeld());
    // A failed review lets them go too.
    preflightFails = true;
    EXPECT_THROW(loop.run(adds.run({photo("b.jpg")}, {})), UploadFailure);
    EXPECT_FALSE(saves.isHeld());
    preflightFails = false;
    // The open flag stays false, so the phase is what sets this add apart from the first.
    run.setPhase(UploadPhase::running);
    loop.run(adds.run({photo("c.jpg")}, {}));
    EXPECT_EQ(heldDuringReview, false) << "a running batch's landings wait for an add's review";
}

TEST_F(PhotoAddSequenceTest, AShortageBlocksTheBatchAndAFailedCheckKeepsItsFilesQueued) {
    // The earlier entry of a file added again goes once the review has spoken, whatever it said.
    const std::string again = photo("again.jpg");
    tasks.add(StoredUploadTask("before", "b0", "42", again, again, 0, "again.jpg", 4, failed, std::nullopt,
                               "2026-01-01T00:00:00.000Z", std::nullopt));
    // Each photo is four bytes, so one would fit in five but the two added together need eight.
    quota = 5;
    loop.run(adds.run({photo("a.jpg"), again}, {"before"}));
    EXPECT_TRUE(adds.blocked());
    ASSERT_TRUE(batchMessage);
    EXPECT_NE(*batchMessage, "the last batch's words");
    EXPECT_FALSE(tasks.contains("before"));
    EXPECT_EQ(replacedDrops, 1);

    // A check that fails blocks the batch with its words and is passed on; the files stay.
    preflightFails = true;
    // With room restored, only the failing check can account for the block that follows.
    quota = 1'000'000;
    EXPECT_THROW(loop.run(adds.run({photo("b.jpg")}, {})), UploadFailure);
    EXPECT_TRUE(adds.blocked());
    EXPECT_FALSE(adds.reviewing());
    EXPECT_EQ(batchMessage, "Unable to prepare this upload");
    // The two photos of the first add and b.jpg; the replaced entry is already gone.
    EXPECT_EQ(tasks.size(), 3u);
    // Unlike an add whose check succeeds, which ends in the review phase, a failed one leaves the
    // run idle.
    EXPECT_EQ(run.phase(), UploadPhase::idle);
}

} // namespace
} // namespace korvane
