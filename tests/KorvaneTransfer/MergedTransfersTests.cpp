/*
 * Pins the merge of the photo and video halves into the one state that is shown. An item whose
 * batch the run names becomes current and takes the run's id, other items go to the earlier list,
 * and hidden ones to neither. A merge can be given an Items object that carries its results into
 * the next merge, so that unchanged items stay the same objects. Tests of that reuse check
 * identity with holds or sharesList, and compare the result with a merge made without such an
 * object, which serves as the reference.
 */
#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "KorvaneTransfer/merge/MergedTransfers.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

using namespace korvane;

namespace {

// Items made without an added time all share one, so they keep the order in which a test lists
// them, and looking them up by place in the merged list relies on that. Transferred bytes, flags
// and errors stay at their defaults until a test sets them.
UploadItem item(std::string id, std::string batch, UploadItemStatus status, std::int64_t size,
                std::string addedAt = "2026-01-01T00:00:00Z", UploadMediaKind kind = UploadMediaKind::photo) {
    UploadItem item;
    item.id = std::move(id);
    item.batchId = std::move(batch);
    item.status = status;
    item.size = size;
    item.addedAt = std::move(addedAt);
    item.kind = kind;
    return item;
}

// The counts are not worked out from the items. The merge counts the merged items itself, but some
// of its rules read the half's own counts, and tests of those rules set them by hand.
UploadQueueState half(std::optional<std::string> batch, UploadPhase phase,
                      std::vector<UploadItem> items = {}) {
    UploadQueueState state;
    state.currentBatchId = std::move(batch);
    state.phase = phase;
    state.items = std::move(items);
    return state;
}

// The batches named here decide which items are current. The run's id is a different thing from
// them: it replaces the batch id on the current items, and it matches a half's batch only where a
// test names that batch "run".
MergedTransfers::Inputs run(std::set<std::string> batches) {
    MergedTransfers::Inputs inputs;
    inputs.runId = "run";
    inputs.runBatchIds = std::move(batches);
    inputs.sentBeforeError = uploadNoteText(UploadNote{.kind = UploadNoteKind::photoSentFromHere});
    return inputs;
}

std::vector<std::string> ids(const std::vector<UploadItem>& items) {
    std::vector<std::string> out;
    for (const UploadItem& item : items) {
        out.push_back(item.id);
    }
    return out;
}

TEST(MergedTransfers, ItemsOfTheRunJoinUnderTheRunIdAndTheRestGoEarlierInAddedOrder) {
    UploadQueueState photo = half("pb", UploadPhase::running,
                                  {item("p2", "pb", UploadItemStatus::queued, 10, "2026-01-01T00:00:02Z"),
                                   item("old", "gone", UploadItemStatus::success, 5, "2025-12-01T00:00:00Z"),
                                   item("hid", "pb", UploadItemStatus::queued, 10, "2026-01-01T00:00:00Z")});
    UploadQueueState video = half(
        "vb", UploadPhase::paused,
        {item("video-1", "vb", UploadItemStatus::queued, 20, "2026-01-01T00:00:01Z", UploadMediaKind::video),
         item("video-old", "x", UploadItemStatus::failed, 1, "2025-11-01T00:00:00Z",
              UploadMediaKind::video)});
    // Set on the video half alone, which is enough for the merged state to be paused, although its
    // phase is the photo half's running.
    video.paused = true;
    MergedTransfers::Inputs inputs = run({"pb", "vb"});
    inputs.hidden = {"hid"};
    MergedTransfers merged = MergedTransfers::merge(photo, video, inputs);

    // Sorting runs over both halves together: video-1 was added at second 1 and p2 at second 2, so
    // the video comes first although the photo half is passed first. The hidden item was added
    // before both and shows in neither list.
    EXPECT_EQ(ids(merged.state.items), (std::vector<std::string>{"video-1", "p2"}));
    EXPECT_EQ(ids(merged.earlier), (std::vector<std::string>{"video-old", "old"}));
    for (const UploadItem& current : merged.state.items) {
        EXPECT_EQ(current.batchId, "run");
    }
    // An earlier item keeps the batch it came with; the run's id goes on current items alone.
    EXPECT_EQ(merged.earlier[1].batchId, "gone");
    EXPECT_EQ(merged.state.currentBatchId, std::optional<std::string>("run"));
    EXPECT_EQ(merged.state.phase, UploadPhase::running);
    EXPECT_EQ(merged.state.photo.files, 1);
    // Sizes are kept per kind as well: the 20 bytes are video-1's, without the 1 byte of the
    // earlier video.
    EXPECT_EQ(merged.state.video.bytes, 20);
    EXPECT_TRUE(merged.state.paused);
}

TEST(MergedTransfers, ThumbnailAddressesEncodeEverythingButTheUnreservedCharacters) {
    // The slash must be escaped too, or an id holding one would read as two segments of the
    // address.
    EXPECT_EQ(UploadItem::thumbnailAddress("a b/c"), "korvane-thumbnail://upload/a%20b%2Fc");
    EXPECT_EQ(UploadItem::thumbnailAddress("Az09-_.!~*'()"), "korvane-thumbnail://upload/Az09-_.!~*'()");
    // Escaping goes byte by byte over the UTF-8 text, so é, which is the two bytes C3 and A9,
    // becomes two escapes.
    EXPECT_EQ(UploadItem::thumbnailAddress("é@"), "korvane-thumbnail://upload/%C3%A9%40");
    // Bytes that are not UTF-8 cannot be encoded and stay as they are.
    EXPECT_EQ(UploadItem::thumbnailAddress("a\xff"), "korvane-thumbnail://upload/a\xff");

    // A half's item has none until it is merged.
    const UploadItem own = item("a b/c", "b", UploadItemStatus::ready, 1);
    EXPECT_EQ(own.thumbnailUrl(), std::nullopt);
    MergedTransfers merged =
        MergedTransfers::merge(half("b", UploadPhase::review, {own}), UploadQueueState{}, run({"b"}));
    EXPECT_EQ(merged.state.items.at(0).thumbnailUrl(),
              std::optional<std::string>("korvane-thumbnail://upload/a%20b%2Fc"));
}

TEST(MergedTransfers, SentBeforeAndMissingMarkTheItemWithoutChangingItsStatus) {
    UploadItem sent = item("s", "b", UploadItemStatus::queued, 1);
    UploadItem gone = item("g", "b", UploadItemStatus::failed, 1);
    MergedTransfers::Inputs inputs = run({"b"});
    // Both sets hold item ids. An id in sentBefore gets the error text that run() put in the
    // inputs, a cause and a skip reason; an id in missing gets a flag and nothing else.
    inputs.sentBefore = {"s"};
    inputs.missing = {"g"};
    MergedTransfers merged =
        MergedTransfers::merge(half("b", UploadPhase::review, {sent, gone}), UploadQueueState{}, inputs);
    const UploadItem& s = merged.state.items.at(0);
    EXPECT_EQ(s.error, std::optional<std::string>("This photo was already uploaded from this computer."));
    // The cause goes with the text, as the text rules read it.
    EXPECT_EQ(s.cause, UploadFailureText::causeOf(s.error));
    EXPECT_EQ(s.skipReason, std::optional(UploadSkipReason::duplicate));
    // The duplicate mark leaves the half's status standing, so the item still counts as queued.
    EXPECT_EQ(s.status, UploadItemStatus::queued);
    EXPECT_FALSE(s.missing);
    EXPECT_TRUE(merged.state.items.at(1).missing);
    EXPECT_EQ(merged.state.items.at(1).error, std::nullopt);
}

// A merge kept from one state to the next shares the items that did not change, and makes again
// the one whose half's item changed and the one whose facts from the inputs changed.
TEST(MergedTransfers, AKeptMergeRemakesOnlyWhatChanged) {
    UploadQueueState photo = half("b", UploadPhase::running,
                                  {item("a", "b", UploadItemStatus::queued, 1, "2026-01-01T00:00:01Z"),
                                   item("c", "b", UploadItemStatus::queued, 1, "2026-01-01T00:00:02Z"),
                                   item("d", "b", UploadItemStatus::queued, 1, "2026-01-01T00:00:03Z")});
    // Holds what one merge made for the next one to reuse. It must be passed to each merge of the
    // series; leaving it out, as the comparisons below do, merges from nothing.
    MergedTransfers::Items made;
    MergedTransfers::Inputs inputs = run({"b"});
    const MergedTransfers first = MergedTransfers::merge(photo, UploadQueueState{}, inputs, made);

    UploadQueueState next = photo;
    next.items[1].status = UploadItemStatus::uploading; // a copy of its own in `next` alone
    inputs.missing = {"d"};
    const MergedTransfers second = MergedTransfers::merge(next, UploadQueueState{}, inputs, made);
    // holds asks whether the list has that very object at the place, which an equal copy would
    // fail. Comparing with == could not tell a kept item from one made again.
    EXPECT_TRUE(second.state.items.holds(0, &first.state.items.at(0)));
    EXPECT_EQ(second.state.items.at(1).status, UploadItemStatus::uploading);
    // The earlier answer must stay as it was: remaking an item for the second merge may not write
    // to the object the first still holds.
    EXPECT_EQ(first.state.items.at(1).status, UploadItemStatus::queued);
    EXPECT_TRUE(second.state.items.at(2).missing);
    EXPECT_FALSE(first.state.items.at(2).missing);
    EXPECT_EQ(second.state.counts.count(UploadItemStatus::uploading), 1);
    // Each the same as a merge made afresh.
    EXPECT_EQ(second, MergedTransfers::merge(next, UploadQueueState{}, inputs));

    // Another run: every item carries the new run's id.
    MergedTransfers::Inputs other = run({"b"});
    // The run's id is written on each current item, so those kept in made under the old id cannot
    // serve here, although neither the half nor the batches have changed.
    other.runId = "run-2";
    const MergedTransfers third = MergedTransfers::merge(next, UploadQueueState{}, other, made);
    for (const UploadItem& merged : third.state.items) {
        EXPECT_EQ(merged.batchId, "run-2");
    }
}

// The photo half's items of a batch named by the run read as the merge would make them: the merged
// state holds the half's very objects, follows each change the half makes, lets go of what the
// half removed, and makes an item of its own only where it has something to add.
TEST(MergedTransfers, ItemsThatReadAsMergedAreTheHalfsOwnAndFollowItsChanges) {
    std::vector<UploadItem> items;
    for (const char* id : {"a", "b", "c"}) {
        items.push_back(item(id, "run", UploadItemStatus::ready, 1));
        // With this set and the run's own id as its batch, the item already reads as the merge
        // would make it, so there is nothing to add and no reason for a copy.
        items.back().thumbnailed = true;
    }
    items.push_back(item("other", "pb", UploadItemStatus::ready, 1)); // another batch of the run
    items.back().thumbnailed = true;
    const UploadQueueState photo = half("run", UploadPhase::review, items);
    MergedTransfers::Items made;
    MergedTransfers::Inputs inputs = run({"run", "pb"});
    const MergedTransfers first = MergedTransfers::merge(photo, UploadQueueState{}, inputs, made);
    ASSERT_EQ(ids(first.state.items), (std::vector<std::string>{"a", "b", "c", "other"}));
    for (std::size_t at = 0; at < 3; ++at) {
        EXPECT_TRUE(first.state.items.holds(at, &photo.items.at(at))) << at;
    }
    // This one belongs to the run through its batch "pb", so it has to show the run's id instead.
    // That takes a copy, and the half's item keeps "pb".
    EXPECT_FALSE(first.state.items.holds(3, &photo.items.at(3)));
    EXPECT_EQ(first.state.items.at(3).batchId, "run");
    EXPECT_EQ(photo.items.at(3).batchId, "pb");

    // Changed in the half: seen changed, still the half's own. Removed there: gone here.
    UploadQueueState next = photo;
    // Writing through the list gives next an item of its own, and photo keeps the old one. The
    // merge must then hold next's new object, not the one it held before.
    next.items[0].status = UploadItemStatus::uploading;
    next.items.erase(next.items.begin() + 1);
    const UploadItems& changed = next.items; // read without taking copies of its own
    const MergedTransfers second = MergedTransfers::merge(next, UploadQueueState{}, inputs, made);
    ASSERT_EQ(ids(second.state.items), (std::vector<std::string>{"a", "c", "other"}));
    EXPECT_EQ(second.state.items.at(0).status, UploadItemStatus::uploading);
    EXPECT_TRUE(second.state.items.holds(0, &changed.at(0)));
    // Removing b moved c from place 2 to place 1 without making a new object, so it can still be
    // compared with the one in photo.
    EXPECT_TRUE(second.state.items.holds(1, &photo.items.at(2)));
    EXPECT_EQ(second.state.counts.count(UploadItemStatus::uploading), 1);
    EXPECT_EQ(first.state.items.at(0).status, UploadItemStatus::ready);
    EXPECT_EQ(photo.items.at(0).status, UploadItemStatus::ready);

    // What only the merge knows goes on a copy; the half's item keeps its own facts.
    inputs.missing = {"c"};
    inputs.sentBefore = {"a"};
    // Item a now needs a duplicate mark and c a missing flag, so both become copies for this
    // merge. Writing the marks on the shared objects would have changed the half's state as well.
    const MergedTransfers third = MergedTransfers::merge(next, UploadQueueState{}, inputs, made);
    EXPECT_TRUE(third.state.items.at(1).missing);
    EXPECT_FALSE(changed.at(1).missing);
    EXPECT_EQ(third.state.items.at(0).skipReason, std::optional(UploadSkipReason::duplicate));
    EXPECT_EQ(changed.at(0).skipReason, std::nullopt);
    EXPECT_EQ(third, MergedTransfers::merge(next, UploadQueueState{}, inputs));
    // And once it no longer applies, the half's own again.
    inputs.missing.clear();
    inputs.sentBefore.clear();
    const MergedTransfers fourth = MergedTransfers::merge(next, UploadQueueState{}, inputs, made);
    // Going back to the half's objects shows that the marked copies left in made are not reused
    // once the inputs that called for them are gone.
    EXPECT_TRUE(fourth.state.items.holds(0, &changed.at(0)));
    EXPECT_TRUE(fourth.state.items.holds(1, &changed.at(1)));

    // Under another run they are copies carrying its id.
    MergedTransfers::Inputs other = run({"run"});
    other.runId = "run-2";
    const MergedTransfers fifth = MergedTransfers::merge(next, UploadQueueState{}, other, made);
    // This run names the batch "run" alone, so the item of "pb" is no longer current, and a and c
    // remain.
    ASSERT_EQ(fifth.state.items.size(), 2u);
    EXPECT_EQ(fifth.state.items.at(0).batchId, "run-2");
    EXPECT_FALSE(fifth.state.items.holds(0, &changed.at(0)));
}

// A large batch is merged in stretches side by side: its order, counts and sizes, and the items it
// keeps from the merge before, are those of one merge over the whole, across the stretches' seams.
TEST(MergedTransfers, ALargeBatchMergesAsOneAcrossItsStretches) {
    const UploadItemStatus statuses[] = {UploadItemStatus::ready, UploadItemStatus::uploading,
                                         UploadItemStatus::success, UploadItemStatus::skipped,
                                         UploadItemStatus::failed};
    constexpr int count = 40000;
    std::vector<UploadItem> items;
    for (int i = 0; i < count; ++i) {
        // Added in order, but for one at a seam of the stretches that was added before all others.
        const bool early = i == 20000;
        char addedAt[32];
        // Item times lie one second apart from 01:00:00 on: item 3700 gets 02:01:40. Item 20000
        // gets hour 0 and so 00:33:20, before all the others, which forces the merge to move it
        // across the seam to the front.
        std::snprintf(addedAt, sizeof addedAt, "2026-01-01T%02d:%02d:%02dZ", early ? 0 : 1 + i / 3600,
                      (i / 60) % 60, i % 60);
        // Every 97th item, starting with p0, is of a batch outside the run. The statuses repeat
        // every five items and the sizes every ten, so a stretch that is dropped, doubled or
        // misplaced would show in the sums.
        items.push_back(item("p" + std::to_string(i), i % 97 == 0 ? "gone" : "b",
                             statuses[std::size_t(i) % std::size(statuses)], 1 + i % 10, addedAt));
        items.back().transferredBytes = i % 3;
    }
    const UploadQueueState photo = half("b", UploadPhase::running, items);
    MergedTransfers::Inputs inputs = run({"b"});
    // Hidden items are taken on both sides of the seam: p5 near the start and p20001 right after
    // the item that moves. Neither is a multiple of 97, so both would otherwise be current.
    inputs.hidden = {"p5", "p20001"};
    MergedTransfers::Items made;
    const MergedTransfers merged = MergedTransfers::merge(photo, UploadQueueState{}, inputs, made);

    // From here the expected result is worked out in one plain pass over the source items, without
    // any of the merge's code, so that both ways have to agree.
    std::vector<std::string> order;
    std::map<UploadItemStatus, int> counted;
    std::int64_t total = 0, transferred = 0, completed = 0;
    std::vector<const UploadItem*> current;
    for (const UploadItem& source : items) {
        if (source.batchId == "b" && !inputs.hidden.contains(source.id)) {
            current.push_back(&source);
        }
    }
    std::stable_sort(current.begin(), current.end(),
                     [](const UploadItem* a, const UploadItem* b) { return a->addedAt < b->addedAt; });
    for (const UploadItem* source : current) {
        order.push_back(source->id);
        counted[source->status] += 1;
        // A skipped item has been counted just above but adds nothing to the sizes. Cancelled
        // items are left out of the sizes as well, but that status is not used in this batch.
        if (source->status == UploadItemStatus::skipped) {
            continue;
        }
        total += source->size;
        // An item being sent adds the bytes gone so far, a finished one its full size, whatever
        // its transferred bytes say: p1 is uploading and adds 1 of its 2 bytes, p2 has succeeded
        // and adds all 3, not the 2 it carries.
        if (source->status == UploadItemStatus::uploading) {
            transferred += source->transferredBytes;
        }
        if (source->status == UploadItemStatus::success) {
            completed += source->size;
            transferred += source->size;
        }
    }
    EXPECT_EQ(ids(merged.state.items), order);
    EXPECT_EQ(order.front(), "p20000");
    for (const auto& [status, n] : counted) {
        EXPECT_EQ(merged.state.counts.count(status), n);
    }
    // The loop above checks the statuses that occur; one that does not occur has to come out as
    // zero.
    EXPECT_EQ(merged.state.counts.count(UploadItemStatus::queued), 0);
    EXPECT_EQ(merged.state.totalBytes, total);
    EXPECT_EQ(merged.state.photo.bytes, total);
    EXPECT_EQ(merged.state.transferredBytes, transferred);
    EXPECT_EQ(merged.state.completedBytes, completed);
    // The multiples of 97 below 40000 run from 0 to 39964, which makes 412 + 1 = 413 earlier
    // items. The two hidden ones are not among them.
    EXPECT_EQ(merged.earlier.size(), std::size_t(count / 97 + 1));
    EXPECT_EQ(merged, MergedTransfers::merge(photo, UploadQueueState{}, inputs));

    // One item changed: every other merged item is the one made before.
    UploadQueueState next = photo;
    // p30000 was ready and is in the run's batch, so exactly one current item differs, well inside
    // the second half of the list.
    next.items[30000].status = UploadItemStatus::failed;
    const MergedTransfers again = MergedTransfers::merge(next, UploadQueueState{}, inputs, made);
    std::size_t kept = 0;
    for (std::size_t at = 0; at < again.state.items.size(); ++at) {
        kept += again.state.items.holds(at, &merged.state.items.at(at)) ? 1 : 0;
    }
    // Counts objects, not equal values: a merge that remade a whole stretch because of one change
    // would pass the comparison below but fail here.
    EXPECT_EQ(kept, again.state.items.size() - 1);
    EXPECT_EQ(again, MergedTransfers::merge(next, UploadQueueState{}, inputs));
}

// Halves asked again with the same inputs answer the merge before; a changed input, a new state
// of a half, or a change the caller made to an answer never shows in a later one.
TEST(MergedTransfers, HalvesMergedAgainAnswerTheMergeBefore) {
    const UploadQueueState photo = half("b", UploadPhase::review,
                                        {item("a", "b", UploadItemStatus::ready, 1, "2026-01-01T00:00:01Z"),
                                         item("c", "b", UploadItemStatus::ready, 2, "2026-01-01T00:00:02Z")});
    const UploadQueueState video;
    MergedTransfers::Items made;
    MergedTransfers::Inputs inputs = run({"b"});
    MergedTransfers first = MergedTransfers::merge(photo, video, inputs, made);
    const MergedTransfers again = MergedTransfers::merge(photo, video, inputs, made);
    EXPECT_EQ(again, first);
    // Writes to an answer already handed out. The list has to give this caller an item of its own,
    // or the merge kept in made would answer failed to the next one who asks.
    first.state.items[0].status = UploadItemStatus::failed;
    EXPECT_EQ(MergedTransfers::merge(photo, video, inputs, made).state.items.at(0).status,
              UploadItemStatus::ready);

    inputs.hidden = {"a"};
    const MergedTransfers hidden = MergedTransfers::merge(photo, video, inputs, made);
    ASSERT_EQ(hidden.state.items.size(), 1u);
    EXPECT_EQ(hidden.state.items.at(0).id, "c");
    UploadQueueState next = photo;
    next.items[1].status = UploadItemStatus::uploading;
    // Item a is still hidden, so c stands at place 0 of the merged list although it is at place 1
    // in the half. Places in the two lists must not be taken for each other.
    const MergedTransfers changed = MergedTransfers::merge(next, video, inputs, made);
    EXPECT_EQ(changed.state.items.at(0).status, UploadItemStatus::uploading);
    EXPECT_EQ(changed, MergedTransfers::merge(next, video, inputs));
}

// A half's next state that holds the very list of items its last one held (only its phase,
// message or review changed) is merged from what the merge before made of those items: the same
// items, counts and sizes, with the new state's own facts; new inputs or a changed list are
// merged item by item again.
TEST(MergedTransfers, ANextStateWithTheSameListOfItemsIsMergedFromTheItemsBefore) {
    UploadQueueState photo = half("b", UploadPhase::review,
                                  {item("a", "b", UploadItemStatus::ready, 1, "2026-01-01T00:00:01Z"),
                                   item("c", "b", UploadItemStatus::ready, 2, "2026-01-01T00:00:02Z"),
                                   item("old", "b0", UploadItemStatus::success, 4, "2025-01-01T00:00:00Z")});
    photo.reviewing = true;
    MergedTransfers::Items made;
    MergedTransfers::Inputs inputs = run({"b"});
    const MergedTransfers first = MergedTransfers::merge(photo, UploadQueueState{}, inputs, made);

    UploadQueueState reviewed = photo; // shares the list of items
    reviewed.reviewing = false;
    reviewed.phase = UploadPhase::running;
    reviewed.message = "Checked.";
    const MergedTransfers second = MergedTransfers::merge(reviewed, UploadQueueState{}, inputs, made);
    EXPECT_EQ(second, MergedTransfers::merge(reviewed, UploadQueueState{}, inputs));
    // The list itself is reused here, which goes further than reusing each item: the merge had no
    // need to go through the items again.
    EXPECT_TRUE(second.state.items.sharesList(first.state.items));
    EXPECT_FALSE(second.state.reviewing);
    EXPECT_EQ(second.state.phase, UploadPhase::running);
    EXPECT_EQ(second.state.message, "Checked.");
    // The sizes 1 and 2 of the current items; the 4 bytes of the earlier one stay out.
    EXPECT_EQ(second.state.totalBytes, 3);
    EXPECT_EQ(ids(second.earlier), std::vector<std::string>{"old"});

    inputs.missing = {"c"};
    // The list is the same but the inputs are not, so the items are gone through one by one: c is
    // made again with its flag, a is kept.
    const MergedTransfers missing = MergedTransfers::merge(reviewed, UploadQueueState{}, inputs, made);
    EXPECT_TRUE(missing.state.items.at(1).missing);
    EXPECT_TRUE(missing.state.items.holds(0, &first.state.items.at(0)));
    EXPECT_EQ(missing, MergedTransfers::merge(reviewed, UploadQueueState{}, inputs));

    UploadQueueState changed = reviewed;
    changed.items[0].status = UploadItemStatus::uploading; // a list of its own
    const MergedTransfers third = MergedTransfers::merge(changed, UploadQueueState{}, inputs, made);
    EXPECT_EQ(third.state.items.at(0).status, UploadItemStatus::uploading);
    EXPECT_EQ(third.state.counts.count(UploadItemStatus::uploading), 1);
    // Compared with the merge just before, not the first: c was remade there as missing, still is
    // missing, and so that copy is the one to keep.
    EXPECT_TRUE(third.state.items.holds(1, &missing.state.items.at(1)));
    EXPECT_EQ(third, MergedTransfers::merge(changed, UploadQueueState{}, inputs));
}

// A half that makes its items anew for every state (the video half does) keeps its merged items
// where the new ones read the same, so no second copy of each is made; one that differs is made
// again, and a kept one still reads as a merge made afresh.
TEST(MergedTransfers, ItemsMadeAgainEqualKeepTheirMergedItems) {
    // Each call builds its items from nothing, so two calls share no objects and an item can be
    // kept only because it reads the same.
    const auto videos = [](UploadItemStatus second) {
        UploadQueueState video =
            half("v", UploadPhase::running,
                 {item("video-a", "v", UploadItemStatus::queued, 1, "2026-01-01T00:00:01Z",
                       UploadMediaKind::video),
                  item("video-b", "v", second, 1, "2026-01-01T00:00:02Z", UploadMediaKind::video)});
        // Gives the first item metadata that is equal in value but held anew in each state, so the
        // comparison has to go by what the metadata says.
        video.items[0].video = VideoMetadata{.durationSeconds = 2.5, .width = 640, .height = 480};
        return video;
    };
    MergedTransfers::Items made;
    const MergedTransfers::Inputs inputs = run({"v"});
    const MergedTransfers first =
        MergedTransfers::merge(UploadQueueState{}, videos(UploadItemStatus::queued), inputs, made);
    const UploadQueueState changed = videos(UploadItemStatus::uploading);
    const MergedTransfers second = MergedTransfers::merge(UploadQueueState{}, changed, inputs, made);
    ASSERT_EQ(second.state.items.size(), 2u);
    EXPECT_TRUE(second.state.items.holds(0, &first.state.items.at(0))) << "made again, the same";
    // The second video went from queued to uploading between the calls, so its merged item must be
    // a new object while its neighbour's is kept.
    EXPECT_FALSE(second.state.items.holds(1, &first.state.items.at(1)));
    EXPECT_EQ(second.state.items.at(1).status, UploadItemStatus::uploading);
    EXPECT_EQ(second, MergedTransfers::merge(UploadQueueState{}, changed, inputs));
    ASSERT_TRUE(second.state.items.at(0).video);
    EXPECT_EQ(second.state.items.at(0).video->width, 640);
}

TEST(MergedTransfers, WithoutARunEverythingIsEarlierAndTheStateIsIdle) {
    UploadQueueState photo =
        half("b", UploadPhase::running, {item("p", "b", UploadItemStatus::uploading, 100)});
    // The half is given flags, a speed and an item being sent, to show that none of it gets into
    // the merged state when its batch is not in the run.
    photo.active = true;
    photo.paused = true;
    photo.reviewing = true;
    photo.bytesPerSecond = 50;
    // Inputs left at their defaults and inputs with a run id but no batches must come out alike:
    // the id alone does not make any item current.
    for (MergedTransfers::Inputs inputs : {MergedTransfers::Inputs{}, run({})}) {
        MergedTransfers merged = MergedTransfers::merge(photo, UploadQueueState{}, inputs);
        EXPECT_TRUE(merged.state.items.empty());
        EXPECT_EQ(ids(merged.earlier), (std::vector<std::string>{"p"}));
        EXPECT_EQ(merged.state.phase, UploadPhase::idle);
        EXPECT_FALSE(merged.state.active || merged.state.paused || merged.state.reviewing);
        EXPECT_EQ(merged.state.currentBatchId, std::nullopt);
        EXPECT_EQ(merged.state.etaSeconds, std::nullopt);
        EXPECT_EQ(merged.state.totalBytes, 0);
        EXPECT_EQ(merged.state.preferences, UploadPreferences(8, false, false));
    }
}

TEST(MergedTransfers, CountsEveryStatusButSizesOnlyWhatIsSent) {
    UploadItem sending = item("u", "b", UploadItemStatus::uploading, 1000);
    sending.transferredBytes = 400;
    UploadQueueState photo = half("b", UploadPhase::running,
                                  {sending, item("s", "b", UploadItemStatus::success, 300),
                                   item("k", "b", UploadItemStatus::skipped, 7000),
                                   item("c", "b", UploadItemStatus::cancelled, 9000),
                                   item("f", "b", UploadItemStatus::failed, 2)});
    photo.bytesPerSecond = 200;
    // This half has no items but its batch is in the run, so its speed still counts: 200 + 100 =
    // 300.
    UploadQueueState video = half("v", UploadPhase::running);
    video.bytesPerSecond = 100;
    MergedTransfers merged = MergedTransfers::merge(photo, video, run({"b", "v"}));
    const UploadQueueState& state = merged.state;
    EXPECT_EQ(state.counts.count(UploadItemStatus::skipped), 1);
    EXPECT_EQ(state.counts.count(UploadItemStatus::cancelled), 1);
    // The three files are u, s and f, of 1000 + 300 + 2 = 1302 bytes. The skipped and the
    // cancelled item are counted by status but not here.
    EXPECT_EQ(state.photo.files, 3);
    EXPECT_EQ(state.photo.bytes, 1302);
    EXPECT_EQ(state.totalBytes, 1302);
    EXPECT_EQ(state.completedBytes, 300);
    // The 400 bytes sent so far of the item under way and the whole 300 of the finished one. The
    // 602 left are 600 of u and the 2 of the failed item; without those 2 the time would come out
    // as 2 seconds.
    EXPECT_EQ(state.transferredBytes, 700);
    EXPECT_EQ(state.bytesPerSecond, 300);
    // 602 bytes left at 300 bytes a second: a started second counts whole.
    EXPECT_EQ(state.etaSeconds, std::optional<std::int64_t>(3));
}

TEST(MergedTransfers, ThousandBytesLeftAtThreeHundredASecondTakeFourSeconds) {
    UploadQueueState photo =
        half("b", UploadPhase::running, {item("u", "b", UploadItemStatus::queued, 1000)});
    photo.bytesPerSecond = 300;
    // 1000 / 300 is 3.33, and the part of a second is rounded up; plain integer division would
    // give 3.
    EXPECT_EQ(MergedTransfers::merge(photo, UploadQueueState{}, run({"b"})).state.etaSeconds,
              std::optional<std::int64_t>(4));
}

TEST(MergedTransfers, AStalledHalfStallsTheRunOnlyWhileNothingElseOfItIsSent) {
    struct Case {
        const char* name;
        bool photoStalled;
        double videoRate;
        bool videoInRun;
        bool merged;
    };
    // A stalled photo half stalls the run unless a video of the run itself is moving. At the same
    // 250 bytes a second, the video lifts the stall when its batch is "v", which the run names,
    // and does not when it is "old".
    for (const Case& c : {Case{"the photos stand still", true, 0, true, true},
                          Case{"a video is still being sent", true, 250, true, false},
                          Case{"a video of an earlier add is sent", true, 250, false, true},
                          Case{"nothing stands still", false, 0, true, false}}) {
        UploadQueueState photo =
            half("b", UploadPhase::running, {item("p", "b", UploadItemStatus::uploading, 1000)});
        photo.sendingStalled = c.photoStalled;
        UploadQueueState video = half(c.videoInRun ? "v" : "old", UploadPhase::running,
                                      {item("v1", c.videoInRun ? "v" : "old", UploadItemStatus::uploading,
                                            5000, "2026-01-01T00:00:00Z", UploadMediaKind::video)});
        video.bytesPerSecond = c.videoRate;
        const UploadQueueState state = MergedTransfers::merge(photo, video, run({"b", "v"})).state;
        EXPECT_EQ(state.sendingStalled, c.merged) << c.name;
        // With sending at a standstill no time left can be given, even though there are still
        // bytes to send.
        if (state.sendingStalled) {
            EXPECT_EQ(state.etaSeconds, std::nullopt) << c.name;
        }
    }
}

TEST(MergedTransfers, TheBestRankedPhaseOfTheRunsHalvesWins) {
    struct Case {
        UploadPhase photo, video, merged;
    };
    // The first two cases swap the halves, so the rank of the phase decides and not which half has
    // it. In the last one a completed half outranks an idle one, so a run whose photo half has
    // nothing to do still ends as completed.
    for (Case c : {Case{UploadPhase::running, UploadPhase::paused, UploadPhase::running},
                   Case{UploadPhase::paused, UploadPhase::running, UploadPhase::running},
                   Case{UploadPhase::review, UploadPhase::completed, UploadPhase::review},
                   Case{UploadPhase::pausing, UploadPhase::connecting, UploadPhase::connecting},
                   Case{UploadPhase::idle, UploadPhase::completed, UploadPhase::completed}}) {
        MergedTransfers merged =
            MergedTransfers::merge(half("p", c.photo), half("v", c.video), run({"p", "v"}));
        EXPECT_EQ(merged.state.phase, c.merged);
    }
    // A half of another batch has no say.
    EXPECT_EQ(MergedTransfers::merge(half("p", UploadPhase::review), half("other", UploadPhase::running),
                                     run({"p"}))
                  .state.phase,
              UploadPhase::review);
}

TEST(MergedTransfers, APausedReviewShowsPausedOnlyWithQueuedOrInterruptedItems) {
    UploadQueueState photo = half("p", UploadPhase::review);
    photo.paused = true;
    EXPECT_EQ(MergedTransfers::merge(photo, {}, run({"p"})).state.phase, UploadPhase::review);
    // There are no items in this half: the count set by hand is enough to turn the review into
    // paused, so the rule reads the half's own counts.
    photo.counts.setCount(UploadItemStatus::queued, 1);
    EXPECT_EQ(MergedTransfers::merge(photo, {}, run({"p"})).state.phase, UploadPhase::paused);
}

TEST(MergedTransfers, ARunningHalfWithOnlyReadyItemsLeftIsNotActive) {
    struct Case {
        std::vector<std::pair<UploadItemStatus, int>> counts;
        bool active;
    };
    // Active is taken away when ready items are there and nothing is queued or uploading beside
    // them. A ready count of 0 is the same as none, and finished items alone leave the flag as the
    // half set it.
    for (const Case& c : {Case{{}, true}, Case{{{UploadItemStatus::ready, 0}}, true},
                          Case{{{UploadItemStatus::ready, 2}}, false},
                          Case{{{UploadItemStatus::ready, 2}, {UploadItemStatus::queued, 1}}, true},
                          Case{{{UploadItemStatus::ready, 2}, {UploadItemStatus::uploading, 1}}, true},
                          Case{{{UploadItemStatus::success, 3}}, true}}) {
        UploadQueueState photo = half("p", UploadPhase::running);
        photo.active = true;
        for (auto [status, count] : c.counts) {
            photo.counts.setCount(status, count);
        }
        EXPECT_EQ(MergedTransfers::merge(photo, {}, run({"p"})).state.active, c.active);
    }
    // The same two ready items that make a running half inactive leave the flag alone in review,
    // so the rule depends on the phase.
    UploadQueueState review = half("p", UploadPhase::review);
    review.active = true;
    review.counts.setCount(UploadItemStatus::ready, 2);
    EXPECT_TRUE(MergedTransfers::merge(review, {}, run({"p"})).state.active);
}

TEST(MergedTransfers, MessagesOfTheHalvesJoinWithASpace) {
    UploadQueueState photo = half("p", UploadPhase::running);
    UploadQueueState video = half("v", UploadPhase::running);
    photo.message = "One.";
    video.message = "";
    // An empty message is treated as none: joining it would leave "One. " with a space at its end.
    EXPECT_EQ(MergedTransfers::merge(photo, video, run({"p", "v"})).state.message,
              std::optional<std::string>("One."));
    video.message = "Two.";
    EXPECT_EQ(MergedTransfers::merge(photo, video, run({"p", "v"})).state.message,
              std::optional<std::string>("One. Two."));
    photo.message.reset();
    video.message.reset();
    // With no messages the result is absent, not an empty string.
    EXPECT_EQ(MergedTransfers::merge(photo, video, run({"p", "v"})).state.message, std::nullopt);
}

TEST(MergedTransfers, ReviewProgressesCombineByStage) {
    UploadReviewProgress scanning{UploadReviewStage::scanning, 4, std::nullopt, UploadMediaKind::photo};
    UploadReviewProgress preflight{UploadReviewStage::preflight, 1, 9, UploadMediaKind::video};
    EXPECT_EQ(MergedTransfers::combinedReview(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(MergedTransfers::combinedReview(std::nullopt, preflight), preflight);
    // Of two different stages one is taken whole and nothing is added up. Scanning wins over
    // preflight here, and the next line shows that the order of the halves does not matter.
    EXPECT_EQ(MergedTransfers::combinedReview(scanning, preflight), scanning);
    EXPECT_EQ(MergedTransfers::combinedReview(preflight, scanning), scanning);
    UploadReviewProgress a{UploadReviewStage::metadata, 3, 10, UploadMediaKind::photo};
    UploadReviewProgress b{UploadReviewStage::metadata, 2, std::nullopt, UploadMediaKind::video};
    // At the same stage the done counts add up, 3 + 2 = 5. One unknown total makes the sum
    // unknown, since 10 alone would be too low, and the kind is dropped because the result covers
    // photos and videos.
    EXPECT_EQ(MergedTransfers::combinedReview(a, b),
              (UploadReviewProgress{UploadReviewStage::metadata, 5, std::nullopt, std::nullopt}));
    b.total = 5;
    // Now that both totals are known they add up as well: 10 + 5 = 15.
    EXPECT_EQ(MergedTransfers::combinedReview(a, b),
              (UploadReviewProgress{UploadReviewStage::metadata, 5, 15, std::nullopt}));
}

// A finished batch's items are held once: the earlier items are the merged items themselves, in
// their added order, and stay those objects while the current items change.
TEST(MergedTransfers, TheEarlierItemsAreTheMergedItemsNotCopiesOfThem) {
    UploadQueueState photo = half("b", UploadPhase::running,
                                  {item("old2", "b0", UploadItemStatus::success, 4, "2025-01-01T00:00:02Z"),
                                   item("old1", "b0", UploadItemStatus::failed, 4, "2025-01-01T00:00:01Z"),
                                   item("a", "b", UploadItemStatus::queued, 1, "2026-01-01T00:00:01Z")});
    MergedTransfers::Items made;
    const MergedTransfers::Inputs inputs = run({"b"});
    const MergedTransfers first = MergedTransfers::merge(photo, UploadQueueState{}, inputs, made);
    ASSERT_EQ(ids(first.earlier), (std::vector<std::string>{"old1", "old2"}));
    // An earlier item keeps its batch id but is a merged item all the same, so it has its
    // thumbnail address.
    EXPECT_EQ(first.earlier[0].thumbnailUrl(), UploadItem::thumbnailAddress("old1"));

    UploadQueueState next = photo;
    // Changes the current item alone, so the merge has to rebuild the current list while the
    // earlier objects stay in place.
    next.items[2].status = UploadItemStatus::uploading;
    const MergedTransfers second = MergedTransfers::merge(next, UploadQueueState{}, inputs, made);
    EXPECT_EQ(second, MergedTransfers::merge(next, UploadQueueState{}, inputs));
    EXPECT_EQ(second.state.items.at(0).status, UploadItemStatus::uploading);
    for (std::size_t at = 0; at < 2; ++at) {
        EXPECT_TRUE(second.earlier.holds(at, &first.earlier.at(at))) << at;
    }

    // A change made to one of them through the list it was handed in is that list's alone.
    UploadItems handed = second.earlier;
    // The copied list shares its items until this write, which gives it an item of its own. Both
    // the answer it came from and the next merge out of made must still say "b0".
    handed[0].batchId = "group";
    EXPECT_EQ(second.earlier.at(0).batchId, "b0");
    EXPECT_EQ(MergedTransfers::merge(next, UploadQueueState{}, inputs, made).earlier.at(0).batchId, "b0");
}

TEST(MergedTransfers, EqualAddedTimesKeepTheirOrder) {
    std::vector<UploadItem> items{item("b", "x", UploadItemStatus::ready, 1, "2"),
                                  item("a", "x", UploadItemStatus::ready, 1, "1"),
                                  item("c", "x", UploadItemStatus::ready, 1, "2")};
    // a moves to the front because its time is lower, while b and c share the time "2" and keep
    // the order they were given in. The sort has to be stable, or items added together could
    // change places between two merges.
    EXPECT_EQ(ids(MergedTransfers::sortedByAddedAt(items)), (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
