/*
 * Checks how the files of an upload queue that need the user are sorted into groups by cause, and
 * how the files left out are summed up. The helpers build a queue state, pass it to
 * attentionGroups with the page's own buttons, and flatten the result to one line per group, so
 * one string comparison covers order, counts, ids, actions and notes. A second path asks
 * attentionFilter about each item and holds its answer against the groups. The last test compares
 * the texts and ids that notUploadedPresentation gives for skipped items and ignored sidecars.
 */
#include "KorvaneUploadText/UploadAttentionGroups.h"
#include "UploadPresenterFixtures.h"

#include <gtest/gtest.h>
#include <set>

using namespace korvane;
using namespace korvane::testing::presenter;
using UploadPresenter::Action;
using UploadPresenter::ActionID;
using S = UploadItemStatus;
using P = UploadPhase;

namespace {

// The groups as lines: id, title, count, ids, then the action or the note.
std::string describe(const std::vector<UploadPresenter::AttentionGroup>& groups) {
    std::string text;
    for (const auto& group : groups) {
        text += std::string(rawValue(group.id)) + " " + group.title + " | " + group.count + " |";
        for (const auto& id : group.ids) {
            text += " " + id;
        }
        // An action or note that is absent adds nothing to the line, so an expected line that ends
        // after its ids also asserts that the group offers neither.
        if (group.action) {
            text += " | " + std::string(rawValue(group.action->id)) + "[" + group.action->label + "]";
        }
        if (group.note) {
            text += " | note " + *group.note;
        }
        text += "\n";
    }
    return text;
}

std::optional<Action> offer(ActionID id) {
    return Action{.id = id, .label = std::string(rawValue(id))};
}

UploadItem gone(UploadItem item) {
    item.missing = true;
    return item;
}

// A success status on its own puts a file in no group, as s1 shows, so the flag is what brings
// this photo into the unconfirmed group.
UploadItem unconfirmedPhoto(std::string id) {
    UploadItem photo = item(std::move(id), S::success);
    photo.unconfirmed = true;
    return photo;
}

std::string groupsOf(const UploadQueueState& state, std::optional<Action> primary = std::nullopt,
                     std::optional<Action> quiet = std::nullopt) {
    return describe(UploadPresenter::attentionGroups(state, primary, quiet, UploadText::locale()));
}

// The groups come in order of cause, not in the order of the files: f1 is listed first, yet its
// storage group is third. Within a group the ids keep the queue's order, as in v1 v2 and f3 f4.
TEST(UploadAttentionGroups, OneGroupPerCauseInListingOrder) {
    // The cause is read from the error text as well as from the flags: "socket hang up" and
    // "ETIMEDOUT" both mean network, a quota text means storage, and i1, given no error here,
    // falls to other. The finished s1, the skipped k1 and the cancelled c1 appear in no group.
    const auto completed = state(P::completed, {
                                                   failed("f1", "Storage quota exceeded"),
                                                   item("i1", S::interrupted),
                                                   failed("v1", "socket hang up", UploadMediaKind::video),
                                                   failed("v2", "ETIMEDOUT", UploadMediaKind::video),
                                                   gone(item("m1", S::ready)),
                                                   failed("f2", "Interrupted when Korvane closed"),
                                                   unconfirmedPhoto("u1"),
                                                   failed("f3", "format not allowed", UploadMediaKind::video),
                                                   failed("f4", "format not allowed"),
                                                   item("s1", S::success),
                                                   gone(skipped("k1", UploadSkipReason::unreadable)),
                                                   item("c1", S::cancelled),
                                               });
    // The retry label counts the group's own files, so v1 and v2 give Retry 2. The missing group
    // has a note instead of a button, because the file has to be back before a retry can help.
    EXPECT_EQ(groupsOf(completed), R"(network Couldn’t connect | 2 videos | v1 v2 | retry[Retry 2]
missing No longer on the card or disk | 1 file | m1 | note Reconnect it, then retry
storage Not enough storage | 1 file | f1 | manage-storage[Manage Storage]
closed Interrupted | 1 file | f2 | retry[Retry 1]
format File type not accepted | 2 files | f3 f4 | retry[Retry 2]
unconfirmed Not confirmed | 1 photo | u1 | upload-again[Upload Again]
other Something went wrong | 1 file | i1 | retry[Retry 1]
)");
    // The page's own buttons are not offered again.
    EXPECT_EQ(groupsOf(completed, offer(ActionID::retryFailed), offer(ActionID::manageStorage)),
              R"(network Couldn’t connect | 2 videos | v1 v2
missing No longer on the card or disk | 1 file | m1 | note Reconnect it, then retry
storage Not enough storage | 1 file | f1
closed Interrupted | 1 file | f2
format File type not accepted | 2 files | f3 f4
unconfirmed Not confirmed | 1 photo | u1 | upload-again[Upload Again]
other Something went wrong | 1 file | i1
)");
    // An offered resume takes the retry from the closed group alone: f2 loses its button, while
    // i1, interrupted but grouped under other, keeps Retry 1. An offered upload again clears the
    // unconfirmed group's button in the same way.
    EXPECT_EQ(groupsOf(completed, offer(ActionID::uploadAgain), offer(ActionID::resume)),
              R"(network Couldn’t connect | 2 videos | v1 v2 | retry[Retry 2]
missing No longer on the card or disk | 1 file | m1 | note Reconnect it, then retry
storage Not enough storage | 1 file | f1 | manage-storage[Manage Storage]
closed Interrupted | 1 file | f2
format File type not accepted | 2 files | f3 f4 | retry[Retry 2]
unconfirmed Not confirmed | 1 photo | u1
other Something went wrong | 1 file | i1 | retry[Retry 1]
)");
    // Unconfirmed photos need the user only once the batch is complete.
    auto running = completed;
    running.phase = P::running;
    EXPECT_EQ(groupsOf(running).find("unconfirmed"), std::string::npos);
}

TEST(UploadAttentionGroups, HeldFilesAndInstructions) {
    // Blocked for storage while still sending: the ready files are held for storage.
    auto sending = state(P::running, {item("u", S::uploading), item("r1", S::ready), item("r2", S::ready),
                                      failed("f", "ECONNREFUSED"), gone(item("m", S::queued))});
    // While the block holds, r1 and r2 join the storage group though neither has failed, and a
    // group that would offer a retry shows a note instead. The file being sent, u, stays out, and
    // the queued m goes under missing rather than on hold.
    sending.blocked = UploadBlock{.reason = UploadBlockReason::storage};
    EXPECT_EQ(groupsOf(sending),
              R"(network Couldn’t connect | 1 file | f | note Decide about the files on hold, then retry
missing No longer on the card or disk | 1 file | m | note Reconnect it, then retry
storage Not enough storage | 2 files | r1 r2 | manage-storage[Manage Storage]
)");
    // Taking manage storage off the group leaves a note, not a retry, because files are still on
    // hold. The unblocked case at the end of this test has the same offered button and gets Retry
    // 1.
    EXPECT_EQ(groupsOf(sending, offer(ActionID::manageStorage)),
              R"(network Couldn’t connect | 1 file | f | note Decide about the files on hold, then retry
missing No longer on the card or disk | 1 file | m | note Reconnect it, then retry
storage Not enough storage | 2 files | r1 r2 | note Decide about the files on hold, then retry
)");
    // Blocked and idle: ready files are in no group.
    auto idle = state(P::review, {item("r", S::ready), failed("f", "ECONNREFUSED")});
    idle.blocked = UploadBlock{.reason = UploadBlockReason::storage};
    EXPECT_EQ(groupsOf(idle),
              "network Couldn’t connect | 1 file | f | note Decide about the files on hold, then retry\n");
    auto checkFailed =
        state(P::completed, {item("r", S::ready), unconfirmedPhoto("u"), failed("f", "no storage left")});
    // A failed check changes the wording to "Check again" and puts a note on both groups, the
    // unconfirmed one included, where the completed batch in the test above had a button. The
    // ready r is in no group here either.
    checkFailed.blocked = UploadBlock{.reason = UploadBlockReason::checkFailed};
    EXPECT_EQ(groupsOf(checkFailed, offer(ActionID::manageStorage)),
              R"(storage Not enough storage | 1 file | f | note Check again, then retry
unconfirmed Not confirmed | 1 photo | u | note Check again, then upload again
)");
    // Not holding, the page already managing storage: the storage group retries.
    const auto notHolding = state(P::completed, {failed("f", "no storage left")});
    EXPECT_EQ(groupsOf(notHolding, offer(ActionID::manageStorage)),
              "storage Not enough storage | 1 file | f | retry[Retry 1]\n");
}

// attentionFilter must pick exactly the files that attentionGroups lists, so a rule changed for
// one has to hold for the other. The test builds each mix of status, missing, unconfirmed and
// kind, then compares the two answers in each phase, with and without a block.
TEST(UploadAttentionGroups, TheFilterMatchesTheGroupsExactly) {
    std::vector<UploadItem> items;
    int n = 0;
    for (S status : allCases<S>()) {
        for (bool missing : {false, true}) {
            for (bool unconfirmed : {false, true}) {
                for (UploadMediaKind kind : {UploadMediaKind::photo, UploadMediaKind::video}) {
                    UploadItem i = item("i" + std::to_string(n++), status, 10, kind);
                    i.missing = missing;
                    i.unconfirmed = unconfirmed;
                    // n has already moved on by one here, so the first error goes to i2, then i5,
                    // i8 and so on. Each status has eight items and three doesn't divide eight, so
                    // the error text falls on different flag mixes from one status to the next.
                    i.error = n % 3 == 0 ? std::optional<std::string>("timed out") : std::nullopt;
                    items.push_back(i);
                }
            }
        }
    }
    for (P phase : allCases<P>()) {
        for (std::optional<UploadBlockReason> reason :
             {std::optional<UploadBlockReason>(), std::optional(UploadBlockReason::storage),
              std::optional(UploadBlockReason::checkFailed)}) {
            auto s = state(phase, items);
            if (reason) {
                s.blocked = UploadBlock{.reason = *reason};
            }
            std::set<std::string> grouped;
            for (const auto& group :
                 UploadPresenter::attentionGroups(s, std::nullopt, std::nullopt, UploadText::locale())) {
                grouped.insert(group.ids.begin(), group.ids.end());
            }
            const auto filter = UploadPresenter::attentionFilter(s);
            for (const UploadItem& i : s.items) {
                EXPECT_EQ(filter(i), grouped.contains(i.id)) << i.id << " in " << rawValue(phase);
            }
        }
    }
}

TEST(UploadNotUploaded, BucketsAndSidecars) {
    const auto& en = UploadText::locale();
    EXPECT_EQ(UploadPresenter::notUploadedPresentation(state(P::review, {item("r", S::ready)}), en),
              std::nullopt);

    auto sidecarsOnly = state(P::review, {});
    sidecarsOnly.ignoredSidecars = 3;
    const auto sidecars = UploadPresenter::notUploadedPresentation(sidecarsOnly, en);
    ASSERT_TRUE(sidecars);
    EXPECT_EQ(sidecars->title, "Not uploaded · 3");
    EXPECT_EQ(sidecars->sub, "3 sidecar files skipped");
    EXPECT_TRUE(sidecars->buckets.empty());
    EXPECT_EQ(sidecars->sidecars, "3 sidecar files skipped (.XMP, .THM)");

    UploadItem refused[5];
    const char* names[] = {"a.psd", "b.txt", "c.zip", "d.pdf", "e.doc"};
    for (int i = 0; i < 5; ++i) {
        refused[i] = skipped("x" + std::to_string(i),
                             i == 0 ? std::nullopt : std::optional(UploadSkipReason::unsupported));
        refused[i].name = names[i];
    }
    auto mixed =
        state(P::review, {skipped("d1", UploadSkipReason::duplicate), refused[0], refused[1], refused[2],
                          refused[3], refused[4], skipped("q1", UploadSkipReason::queued),
                          skipped("d2", UploadSkipReason::duplicate, UploadMediaKind::video)});
    mixed.ignoredSidecars = 1;
    const auto all = UploadPresenter::notUploadedPresentation(mixed, en);
    ASSERT_TRUE(all);
    // 2 duplicates, 1 already queued, 5 refused and 1 sidecar make 9, so sidecars count in the
    // title though they have no bucket.
    EXPECT_EQ(all->title, "Not uploaded · 9");
    EXPECT_EQ(all->sub,
              "2 already in Korvane · 1 already in this upload · 5 can’t upload · 1 sidecar file skipped");
    EXPECT_EQ(all->sidecars, "1 sidecar file skipped (.XMP, .THM)");
    ASSERT_EQ(all->buckets.size(), 3u);
    // d1 and d2 stand at opposite ends of the queue and still share a bucket, in queue order. A
    // photo and a video together give the sentence that names both kinds; the sentences for a
    // single kind are checked at the end.
    EXPECT_EQ(all->buckets[0],
              (UploadPresenter::NotUploadedBucket{UploadPresenter::NotUploadedBucketID::duplicate,
                                                  "2 already in Korvane",
                                                  "The same photos and videos are already in your library",
                                                  {"d1", "d2"}}));
    EXPECT_EQ(all->buckets[1],
              (UploadPresenter::NotUploadedBucket{UploadPresenter::NotUploadedBucketID::queued,
                                                  "1 already in this upload",
                                                  "Added more than once; each file uploads once",
                                                  {"q1"}}));
    EXPECT_EQ(all->buckets[2].title, "5 can’t be uploaded");
    // Three names are spelled out and the rest become a number, 5 - 3 = 2, while the ids keep all
    // five.
    EXPECT_EQ(all->buckets[2].sub, "a.psd, b.txt, c.zip and 2 more");
    EXPECT_EQ(all->buckets[2].ids, (std::vector<std::string>{"x0", "x1", "x2", "x3", "x4"}));

    const auto three =
        UploadPresenter::notUploadedPresentation(state(P::review, {refused[0], refused[1], refused[2]}), en);
    EXPECT_EQ(three->buckets.at(0).sub, "a.psd, b.txt, c.zip");
    EXPECT_EQ(three->sidecars, std::nullopt);
    // The refused count says how many of them lie in a hidden folder.
    const auto hidden = UploadPresenter::notUploadedPresentation(
        state(P::review,
              {refused[0], skipped("h1", UploadSkipReason::hidden), skipped("h2", UploadSkipReason::hidden)}),
        en);
    EXPECT_EQ(hidden->buckets.at(0).title, "3 can’t be uploaded (2 in hidden folders)");
    const auto allHidden = UploadPresenter::notUploadedPresentation(
        state(P::review, {skipped("h1", UploadSkipReason::hidden)}), en);
    // When every refused file is hidden, the count moves into the hidden phrase instead of
    // standing in brackets after the total.
    EXPECT_EQ(allHidden->buckets.at(0).title, "1 in hidden folders can’t be uploaded");
    const auto photos = UploadPresenter::notUploadedPresentation(
        state(P::review, {skipped("d", UploadSkipReason::duplicate)}), en);
    EXPECT_EQ(photos->buckets.at(0).sub, "Same name and capture time as photos in your library");
    const auto videos = UploadPresenter::notUploadedPresentation(
        state(P::review, {skipped("d", UploadSkipReason::duplicate, UploadMediaKind::video)}), en);
    EXPECT_EQ(videos->buckets.at(0).sub, "Same name and size as videos in your library");
}

} // namespace
