/*
 * Feeds hand-built photo and video half states to HubBatches and checks which batches it takes
 * into a session and which it leaves to history. The answer of track() is true only when a batch
 * opened a session of its own, so a false answer is read together with session() and holds() to
 * tell a joined batch from a refused one. The labels store sits beside it: a label stored earlier
 * shapes an adopted session, and labels given to a session are read back from the store.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/hub/HubBatches.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;

class HubBatchesTest : public ::testing::Test {
protected:
    // Declaration order matters: the clock takes the loop's settler, the store takes both, and the
    // batches take the store. Reverse destruction then ends the users before what they use.
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::shared_ptr<UploadLabelsStore> labels = std::make_shared<UploadLabelsStore>(
        std::nullopt, std::chrono::milliseconds(250), [](std::exception_ptr) {}, clock, loop);
    // The account is always u1 and the time stands still at 56 years of 365 days after the epoch,
    // 20,440 days, so nothing here depends on the real date.
    HubBatches batches{HubBatches::Context{
        labels,
        [] {
            return std::optional<TransferHubAccount>(TransferHubAccount{"u1", std::nullopt});
        },
        [] { return std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 56)); },
        Text::Locale::named("en_US")}};
    const UploadQueueState noVideo = halfState(std::nullopt, {});

    static UploadQueueState working(const std::string& batch) {
        // The item carries the same batch id as its half, so "b2" gives an item "b2-1" in batch
        // "b2". Only the item's status separates a working batch from an ended one.
        return halfState(batch, {hubItem(batch + "-1", batch, UploadItemStatus::queued)});
    }
    static UploadQueueState ended(const std::string& batch) {
        return halfState(batch, {hubItem(batch + "-1", batch, UploadItemStatus::success)});
    }

    void TearDown() override {
        // The flush has to run while the loop and clock still exist, and the second call drains
        // whatever it leaves behind on the loop.
        loop.run(labels->flush());
        loop.runUntilIdle();
    }
};

TEST_F(HubBatchesTest, ANewBatchOfTheHalvesJoinsABusySessionOrBeginsOneOfItsOwn) {
    enum class Start { none, idle, busy };
    enum class Outcome { joins, newSession, leftToHistory };
    struct Case {
        const char* name;
        Start start;
        bool batchHasWork;
        Outcome expected;
    };
    // Whether the batch still has work matters only without a session. A busy session takes in
    // even an ended batch, and an idle one gives way to a new session in both cases.
    const Case cases[] = {
        {"no session, batch at work", Start::none, true, Outcome::newSession},
        {"no session, batch ended", Start::none, false, Outcome::leftToHistory},
        {"session adding, batch at work", Start::busy, true, Outcome::joins},
        {"session adding, batch ended", Start::busy, false, Outcome::joins},
        {"session idle, batch at work", Start::idle, true, Outcome::newSession},
        {"session idle, batch ended", Start::idle, false, Outcome::newSession},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HubBatches under{HubBatches::Context{labels, [] { return std::optional<TransferHubAccount>(); },
                                             [] { return std::chrono::system_clock::time_point(); },
                                             Text::Locale::named("en_US")}};
        // Stays empty in the rows without a session, so there any id of the new session counts as
        // different.
        std::optional<std::string> before;
        if (c.start != Start::none) {
            under.begin("Card", UploadSource::files, noVideo, noVideo);
            before = under.session()->id;
        }
        const bool adding = c.start == Start::busy;
        const auto photo = c.batchHasWork ? working("b2") : ended("b2");
        const bool adopted = under.track(photo, noVideo, adding);
        switch (c.expected) {
        case Outcome::joins:
            EXPECT_FALSE(adopted);
            EXPECT_EQ(under.session()->id, before);
            EXPECT_TRUE(under.holds(photo));
            break;
        case Outcome::newSession:
            EXPECT_TRUE(adopted);
            EXPECT_NE(under.session()->id, before);
            EXPECT_TRUE(under.holds(photo));
            break;
        case Outcome::leftToHistory:
            EXPECT_FALSE(adopted);
            EXPECT_FALSE(under.session());
            // The same batch comes back at work, which would open a session if it were unknown. It
            // is refused because the first call already set it down as ended.
            EXPECT_FALSE(under.track(working("b2"), noVideo, false)) << "an ended batch stays history";
            break;
        }
    }
}

TEST_F(HubBatchesTest, AnAdoptedBatchTakesItsStoredLabelAndTheRestOfItsGroup) {
    // The label covers b1 and b2 while only b2 is tracked below, so whatever the session knows of
    // b1 can only come from the stored group.
    labels->record(UploadLabel{"g1", "Trip", UploadSource::folder, "2026-03-01T08:00:00.000Z",
                               std::vector<std::string>{"Trip"}, std::string("u1")},
                   {"b1", "b2"});
    ASSERT_TRUE(batches.track(working("b2"), noVideo, false));
    const auto& session = *batches.session();
    EXPECT_EQ(session.id, "g1");
    EXPECT_EQ(session.label, std::optional<std::string>("Trip"));
    EXPECT_EQ(session.source, UploadSource::folder);
    EXPECT_EQ(session.startedAt, "2026-03-01T08:00:00.000Z");
    EXPECT_TRUE(batches.holdsBatch("b1")) << "the group's earlier batch is the session's too";
}

TEST_F(HubBatchesTest, ASessionBeginsAfterTheHalvesBatchesAndNamesEveryOtherSourceAsMore) {
    batches.begin("Card A", UploadSource::files, ended("old"), noVideo);
    EXPECT_TRUE(batches.session()->armed);
    EXPECT_FALSE(batches.holds(ended("old")));
    EXPECT_FALSE(batches.track(ended("old"), noVideo, false)) << "the batch before the add is history";
    // False means joined here, not refused: the third argument says the session is adding, and the
    // stored label read below shows that b1 belongs to it.
    EXPECT_FALSE(batches.track(working("b1"), noVideo, true));

    // The session began as Card A. Card B and Card C are new names and the second Card A is not,
    // so two others are counted and not three.
    batches.recordLabel("Card B", UploadSource::files);
    batches.recordLabel("Card A", UploadSource::files);
    batches.recordLabel("Card C", UploadSource::files);
    EXPECT_EQ(batches.session()->label, std::optional<std::string>("Card A + 2 more"));
    const auto stored = labels->label("b1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->label, "Card A + 2 more");
    EXPECT_EQ(stored->groupId, batches.session()->id);
    EXPECT_EQ(stored->accountId, std::optional<std::string>("u1"));

    batches.end();
    EXPECT_FALSE(batches.session());
    EXPECT_FALSE(batches.track(working("b1"), noVideo, false)) << "an ended session's batch stays history";
}

} // namespace
} // namespace korvane
