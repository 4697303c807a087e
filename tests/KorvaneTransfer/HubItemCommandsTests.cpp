/*
 * Checks the rules that pick entries for commands on the hub's list: which to retry or add again,
 * which to discard, which may be requeued, and which label they keep. The rules are plain
 * functions over entry lists and half states, so most cases are tables of input and expected ids.
 * The label rule needs more, a labels store with a loop and a hand-driven clock behind it.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/hub/HubItemCommands.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;
using S = UploadItemStatus;

std::vector<std::string> idsOf(const std::vector<UploadItem>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) {
        ids.push_back(item.id);
    }
    return ids;
}

TEST(HubItemCommands, FailedEntriesOfTheCurrentBatchAreRetriedByTheirHalfOlderOnesAddedAgain) {
    // An interrupted entry counts as failed, a successful one is left out. An entry's batch is
    // compared with the current batch of its own half, photo or video.
    const std::vector<UploadItem> session{
        hubItem("p-now", "b2", S::failed), hubItem("p-old", "b1", S::interrupted),
        hubItem("p-ok", "b2", S::success), hubItem("video-now", "v2", S::failed),
        hubItem("video-old", "v1", S::failed)};
    struct Case {
        const char* name;
        std::optional<std::string> photoBatch;
        std::optional<std::string> videoBatch;
        HubItemCommands::RetrySplit expected;
    };
    // The expected split holds the halves to retry and then the ids to add again. Without a
    // current video batch, video-now moves from the first part to the second, because there is no
    // batch for its v2 to match.
    const Case cases[] = {
        {"both halves on their batch",
         "b2",
         "v2",
         {{UploadMediaKind::photo, UploadMediaKind::video}, {"p-old", "video-old"}}},
        {"the video half has no batch",
         "b2",
         std::nullopt,
         {{UploadMediaKind::photo}, {"p-old", "video-now", "video-old"}}},
        {"neither has", std::nullopt, std::nullopt, {{}, {"p-now", "p-old", "video-now", "video-old"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            HubItemCommands::retrySplit(session, halfState(c.photoBatch, {}), halfState(c.videoBatch, {})),
            c.expected)
            << c.name;
    }
    EXPECT_EQ(HubItemCommands::retrySplit({hubItem("p-ok", "b2", S::success)}, halfState("b2", {}),
                                          halfState("v2", {})),
              HubItemCommands::RetrySplit{})
        << "nothing failed: nothing to do";
}

TEST(HubItemCommands, ADiscardTakesTheReadyEntriesOrTheWholeSessionWhenOnlyLeftoversWouldStay) {
    struct Case {
        const char* name;
        std::vector<UploadItem> session;
        std::optional<UploadMediaKind> kind;
        std::vector<std::string> expected;
    };
    // A success beside the ready p1 keeps the discard to p1. When the rest is only skipped or
    // cancelled, the discard takes those too, so p1, p2 and p3 go together. With nothing ready of
    // the asked kind the result is empty, even if the session has other entries.
    const Case cases[] = {
        {"ready beside sent ones",
         {hubItem("p1", "b", S::ready), hubItem("p2", "b", S::success)},
         std::nullopt,
         {"p1"}},
        {"ready beside skipped and cancelled",
         {hubItem("p1", "b", S::ready), hubItem("p2", "b", S::skipped), hubItem("p3", "b", S::cancelled)},
         std::nullopt,
         {"p1", "p2", "p3"}},
        {"photos only, a ready video stays",
         {hubItem("p1", "b", S::ready), hubItem("video-1", "b", S::ready)},
         UploadMediaKind::photo,
         {"p1"}},
        {"nothing ready of the kind", {hubItem("p1", "b", S::ready)}, UploadMediaKind::video, {}},
        {"nothing ready at all", {hubItem("p1", "b", S::skipped)}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(HubItemCommands::discarded(c.session, c.kind)), c.expected) << c.name;
    }
}

TEST(HubItemCommands, OnlyEndedEntriesAndUnconfirmedPhotosAreAddedAgain) {
    auto unconfirmed = [](std::string id) {
        auto item = hubItem(std::move(id), "b1", S::success);
        item.unconfirmed = true;
        return item;
    };
    // Unconfirmed alone is not enough: this video is still uploading and must stay out.
    auto unconfirmedVideo = hubItem("video-2", "b1", S::uploading);
    unconfirmedVideo.unconfirmed = true;
    const std::vector<UploadItem> session{hubItem("p1", "b2", S::failed), hubItem("p2", "b2", S::queued),
                                          unconfirmedVideo};
    const std::vector<UploadItem> others{unconfirmed("p3"), hubItem("p4", "b1", S::cancelled)};
    // p2 is still queued and p9 names no entry; both are passed over without an error.
    EXPECT_EQ(idsOf(HubItemCommands::requeueable(session, others, {"p1", "p2", "video-2", "p3", "p4", "p9"})),
              (std::vector<std::string>{"p1", "p3", "p4"}));
    EXPECT_TRUE(HubItemCommands::requeueable(session, others, {}).empty());
}

TEST(HubItemCommands, EntriesAddedAgainKeepTheirGroupsLabelOnlyWhenTheyShareOne) {
    // Loop and clock come before the store that is given them, so they are destroyed after it.
    TestLoop loop;
    ManualClock clock{loop.settler()};
    UploadLabelsStore labels(
        std::nullopt, std::chrono::milliseconds(250), [](std::exception_ptr) {}, clock, loop);
    UploadLabel card;
    card.groupId = "g1";
    card.label = "Card";
    card.source = UploadSource::folder;
    card.startedAt = "2026-01-01T00:00:00.000Z";
    // One record call ties the label to both batches, which is how b1 and b2 come to share group
    // g1.
    labels.record(card, {"b1", "b2"});
    auto other = card;
    other.groupId = "g2";
    other.label = "Other";
    labels.record(other, {"b3"});
    struct Case {
        const char* name;
        std::vector<std::string> batches;
        std::optional<DerivedUploadLabel> expected;
    };
    // One entry without a label is enough to lose it: b1 with b9 gives none, although b1 has Card.
    // No entries give none as well.
    const Case cases[] = {
        {"two batches of one group", {"b1", "b2"}, DerivedUploadLabel{"Card", UploadSource::folder}},
        {"two groups", {"b1", "b3"}, std::nullopt},
        {"a labelled and an unlabelled batch", {"b1", "b9"}, std::nullopt},
        {"no label at all", {"b9"}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<UploadItem> entries;
        for (const auto& batch : c.batches) {
            entries.push_back(hubItem("p-" + batch, batch, S::failed));
        }
        EXPECT_EQ(HubItemCommands::sharedLabel(entries, labels), c.expected) << c.name;
    }
}

} // namespace
} // namespace korvane
