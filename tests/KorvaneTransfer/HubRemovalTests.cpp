/*
 * Checks how chosen upload entries leave both halves and how the labels of their batches go with
 * them. Two tests call static decisions with plain values. The others run the removal on a fake
 * photo half, a fake video half and a labels store, with the fixture as its owner. They publish
 * the half states first, then start the work on the loop and compare the hidden ids, the log and
 * the labels.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/hub/HubRemoval.h"
#include "testing/transfer/FakeTransferHalves.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;

UploadLabel labelOf(std::optional<std::string> account, std::string startedAt = "2026-01-01T00:00:00.000Z") {
    UploadLabel label;
    label.groupId = "g";
    label.label = "Card";
    label.startedAt = std::move(startedAt);
    label.accountId = std::move(account);
    return label;
}

// A live batch keeps its label whatever the account. For "b-old" the account decides: "u1" equals
// the last argument and gives false, a label without an account is treated the same way, and "u2"
// gives true.
TEST(HubRemoval, PruningKeepsTheLabelsOfLiveBatchesAndOfOtherAccounts) {
    struct Case {
        const char* name;
        std::string batch;
        std::optional<std::string> account;
        bool expected;
    };
    const std::set<std::string> live{"b-live"};
    const Case cases[] = {
        {"a live batch of this account", "b-live", "u1", true},
        {"a live batch without an account", "b-live", std::nullopt, true},
        {"an ended batch of this account", "b-old", "u1", false},
        {"an ended batch without an account", "b-old", std::nullopt, false},
        {"an ended batch of another account", "b-old", "u2", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HubRemoval::keepsLabel(c.batch, labelOf(c.account), live, "u1"), c.expected) << c.name;
    }
}

// The second argument names the batches still held. {b1, b2} and {b3} without b2 leaves b1 and b3,
// compared as a vector, so their order counts too.
TEST(HubRemoval, ForgettingDropsTheLabelsOfTheBatchesNoEntryStillHolds) {
    EarlierUpload first;
    first.batchIds = {"b1", "b2"};
    EarlierUpload second;
    second.batchIds = {"b3"};
    EXPECT_EQ(HubRemoval::goneBatches({first, second}, {"b2"}), (std::vector<std::string>{"b1", "b3"}));
    EXPECT_TRUE(HubRemoval::goneBatches({first}, {"b1", "b2"}).empty());
}

// The fixture is itself the owner, so the removal's callbacks land in `log` in the order they are
// made. Members are built in declaration order: the clock needs the loop, the labels store needs
// both, and `removal` takes the halves and labels, so it has to stay below them.
class HubRemovalTest : public ::testing::Test, protected HubRemoval::Owner {
protected:
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::shared_ptr<testing::FakePhotoHalf> photos = std::make_shared<testing::FakePhotoHalf>();
    std::shared_ptr<testing::FakeVideoHalf> videos = std::make_shared<testing::FakeVideoHalf>();
    std::shared_ptr<UploadLabelsStore> labels = std::make_shared<UploadLabelsStore>(
        std::nullopt, std::chrono::milliseconds(250), [](std::exception_ptr) {}, clock, loop);
    std::vector<std::string> log;
    HubRemoval removal{HubRemoval::Context{photos, videos, labels}, *this};

    void forgetGoneMarks() override { log.push_back("removed"); }
    void changed() override { log.push_back("changed"); }

    template <class T> T run(Async<T> work) { return loop.run(std::move(work)); }
};

TEST_F(HubRemovalTest, EntriesStayHiddenUntilBothHalvesAnsweredTheirRemoval) {
    photos->publish(halfState("b1", {hubItem("p1", "b1", UploadItemStatus::ready),
                                     hubItem("p2", "b1", UploadItemStatus::uploading)}));
    videos->publish(halfState("v1", {hubItem("video-1", "v1", UploadItemStatus::ready)}));
    // Holding the photo half's answer gives the test a point where one half is finished and the
    // other is not. Without the gate both would answer in one go and the hidden ids could not be
    // seen.
    auto gate = photos->hold("removeMany");
    auto removing = spawn(loop, [&]() -> Async<UploadRemoveCounts> {
        co_return co_await removal.remove({hubItem("p1", "b1", UploadItemStatus::ready),
                                           hubItem("p2", "b1", UploadItemStatus::uploading),
                                           hubItem("video-1", "v1", UploadItemStatus::ready)},
                                          {});
    });
    loop.runUntilIdle();
    EXPECT_EQ(removal.hidden(), (std::set<std::string>{"p1", "p2", "video-1"}))
        << "the video half answered; the photos are still going";
    EXPECT_EQ(videos->callsOf("removeMany video-1"), 1);
    // A single "changed" so far: the owner hears that the entries are hidden before the photo half
    // has answered.
    EXPECT_EQ(log, std::vector<std::string>{"changed"});
    gate->open();
    loop.runUntilIdle();
    // The three entries split into two removed ("p1" and "video-1") and one skipped ("p2", which
    // is uploading). The skipped one stops being hidden as well.
    EXPECT_EQ(loop.run(removing), (UploadRemoveCounts{2, 1})) << "the file being sent is skipped";
    EXPECT_TRUE(removal.hidden().empty());
    EXPECT_EQ(log, (std::vector<std::string>{"changed", "removed", "changed"}));
}

TEST_F(HubRemovalTest, ForgettingRemovesTheEntriesThenTheLabelsOfBatchesLeftEmpty) {
    labels->record(labelOf("u1"), {"b1", "b2"});
    // The half's own batch is "b3" while its entries belong to "b1" and "b2", so what is forgotten
    // follows the entries' batches.
    photos->publish(halfState("b3", {hubItem("p1", "b1", UploadItemStatus::success),
                                     hubItem("p2", "b2", UploadItemStatus::uploading)}));
    EarlierUpload earlier;
    earlier.batchIds = {"b1", "b2"};
    earlier.items = {hubItem("p1", "b1", UploadItemStatus::success),
                     hubItem("p2", "b2", UploadItemStatus::uploading)};
    bool chunked = false;
    const int skipped = run(removal.forget(
        {earlier},
        [&]() -> Async<void> {
            chunked = true;
            co_return;
        },
        [&] {
            // Asked only once the halves answered: "p2" is still being sent and keeps "b2".
            EXPECT_TRUE(removal.hidden().empty());
            return std::set<std::string>{"b2"};
        }));
    EXPECT_EQ(skipped, 1);
    EXPECT_TRUE(chunked);
    EXPECT_EQ(labels->label("b1"), std::nullopt);
    EXPECT_NE(labels->label("b2"), std::nullopt);
    // An upload with no entries and no batches skips nothing, and the second argument can then be
    // left as an empty value.
    EXPECT_EQ(run(removal.forget({EarlierUpload{}}, {}, [] { return std::set<std::string>{}; })), 0);
}

} // namespace
} // namespace korvane
