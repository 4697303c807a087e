/*
 * Drives a reporter that thins out upload review progress, using a hand-advanced clock and a test
 * loop so that no test waits in real time. The first report of a stage reaches the listener at
 * once and opens an interval; later ones of that stage overwrite a single held report, which goes
 * out when the interval ends. A new stage or an empty report skips the wait and discards what was
 * held. Each test compares the sequence collected in the fixture with the exact one expected.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/progress/ReviewProgressReporter.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

using Report = std::optional<UploadReviewProgress>;

Report scanning(int completed) {
    return UploadReviewProgress{UploadReviewStage::scanning, completed, {}, {}};
}
Report metadata(int completed) {
    return UploadReviewProgress{UploadReviewStage::metadata, completed, 10, {}};
}

struct ReviewReporter : ::testing::Test {
    // Declaration order matters: the clock is built from the loop's settler, and the reporter from
    // both, so each must be initialised before the next.
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::shared_ptr<ReviewProgressReporter> reporter =
        ReviewProgressReporter::make(std::nullopt, 100ms, clock, loop);
    std::vector<Report> heard;

    void listen() {
        reporter->setListener([this](const Report& report) { heard.push_back(report); });
    }
};

TEST_F(ReviewReporter, PassesTheFirstReportAtOnceAndTheNewestAfterTheInterval) {
    listen();
    reporter->report(scanning(1));
    reporter->report(scanning(2));
    reporter->report(scanning(3));
    EXPECT_EQ(heard, (std::vector<Report>{scanning(1)}));
    // 99ms and then 1ms probe the edge of the 100ms interval: nothing at 99, scanning(3) at 100.
    // scanning(2) never appears because scanning(3) replaced it.
    clock.advance(99ms);
    EXPECT_EQ(heard, (std::vector<Report>{scanning(1)}));
    clock.advance(1ms);
    EXPECT_EQ(heard, (std::vector<Report>{scanning(1), scanning(3)}));
    // The window has closed: the next report of the stage is held for a new interval.
    reporter->report(scanning(4));
    EXPECT_EQ(heard.size(), 2u);
    clock.advance(100ms);
    EXPECT_EQ(heard.back(), scanning(4));
}

TEST_F(ReviewReporter, ANewStageOrTheEndGoesOutAtOnceAndDropsTheHeldReport) {
    listen();
    reporter->report(scanning(1));
    reporter->report(scanning(2));
    reporter->report(metadata(1));
    reporter->report(metadata(2));
    reporter->report(std::nullopt);
    clock.advance(1s);
    EXPECT_EQ(heard, (std::vector<Report>{scanning(1), metadata(1), std::nullopt}));
    // Ending the review must also leave no timer asleep on the clock, not merely silence it.
    EXPECT_EQ(clock.sleeperCount(), 0u);
    // After the end a report of any stage is a first report again.
    reporter->report(scanning(1));
    EXPECT_EQ(heard.back(), scanning(1));
}

TEST_F(ReviewReporter, WithoutAListenerNothingChanges) {
    reporter->report(scanning(1));
    reporter->report(scanning(2));
    listen();
    // Delivered at once, so the two unheard reports neither opened an interval nor left anything
    // to replay.
    reporter->report(scanning(3));
    EXPECT_EQ(heard, (std::vector<Report>{scanning(3)}));
}

TEST_F(ReviewReporter, StampsItsMediaKindOnPresentReports) {
    reporter = ReviewProgressReporter::make(UploadMediaKind::video, 100ms, clock, loop);
    listen();
    reporter->report(scanning(1));
    reporter->report(std::nullopt);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0]->media, UploadMediaKind::video);
    EXPECT_EQ(heard[1], std::nullopt);
}

TEST_F(ReviewReporter, AReporterLetGoOfBeforeItsTimerDeliversNothing) {
    listen();
    reporter->report(scanning(1));
    reporter->report(scanning(2));
    reporter.reset();
    clock.advance(1s);
    EXPECT_EQ(heard, (std::vector<Report>{scanning(1)}));
}

TEST_F(ReviewReporter, ATimerOvertakenByANewStageAfterItWokeDeliversNothing) {
    // A clock that does not run the loop: the woken timer waits until the test lets it run.
    ManualClock unsettled;
    reporter = ReviewProgressReporter::make(std::nullopt, 100ms, unsettled, loop);
    listen();
    reporter->report(scanning(1));
    reporter->report(scanning(2));
    // Lets the timer start its sleep on the clock, so that the advance below finds it.
    loop.runUntilIdle();
    unsettled.advance(100ms); // the timer is due, its resumption still queued
    reporter->report(metadata(1));
    reporter->report(metadata(2));
    loop.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<Report>{scanning(1), metadata(1)}));
    // metadata(2) waits out its own 100ms; the overtaken scanning timer must not release it early.
    unsettled.advance(100ms);
    loop.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<Report>{scanning(1), metadata(1), metadata(2)}));
}

TEST_F(ReviewReporter, AListenerMayReportAgain) {
    reporter->setListener([this](const Report& report) {
        heard.push_back(report);
        // Only the first report triggers another, so the nested call cannot recurse without end.
        if (report && report->completed == 1) {
            reporter->report(scanning(2));
        }
    });
    reporter->report(scanning(1));
    clock.advance(100ms);
    EXPECT_EQ(heard, (std::vector<Report>{scanning(1), scanning(2)}));
}

} // namespace
