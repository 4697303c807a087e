/*
 * Checks the flat list of entries built for an upload panel, first for the current upload and then
 * for the history of earlier ones. The helpers build a queue state, run it through the presenter
 * to get the panel, and bundle both with a fixed clock, locale and time zone into an Input. The
 * list made from that Input is reduced to its keys, which pin order and membership in one
 * comparison. Titles, counts and notes are then read from the entry at the same index as its key.
 */
#include "KorvaneTransfer/merge/MergedTransfers.h"
#include "KorvaneUploadText/UploadCommandTexts.h"
#include "KorvaneUploadText/UploadEntries.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "UploadPresenterFixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing::presenter;
using namespace korvane::UploadEntries;

namespace {

// Sends the items through MergedTransfers::merge under the single run id b1, so the tests read a
// merged state and not the bare fixture. The active flag is set before the merge and is true only
// for the running phase, so a completed state enters the merge as inactive.
UploadQueueState published(UploadPhase phase, std::vector<UploadItem> items) {
    UploadQueueState half = state(phase, std::move(items));
    half.active = phase == UploadPhase::running;
    MergedTransfers::Inputs inputs;
    inputs.runId = "b1";
    inputs.runBatchIds = {"b1"};
    return MergedTransfers::merge(half, {}, inputs).state;
}

// The state is presented first because the panel is derived from the presented page. The scope is
// fixed to the current upload here, and earlierInput switches it afterwards. With a fixed clock
// and time zone, day titles such as "Today" don't depend on when or where the tests run.
Input input(const UploadQueueState& s, Filter filter = Filter::all, std::string search = "") {
    UploadPresenter::Presentation page = UploadPresenter::present(s, std::nullopt, options());
    return Input{.state = s,
                 .scope = Scope::this_,
                 .filter = filter,
                 .search = std::move(search),
                 .panel = Panel::of(page),
                 .now = at(friday1600),
                 .locale = UploadText::locale(),
                 .timeZone = berlin()};
}

// Gives one key per entry in list order, so a position found in the keys also addresses the entry
// itself. The tests rely on this when they index entries with toggle - k.begin().
std::vector<std::string> keys(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& entry : entries) {
        out.push_back(key(entry));
    }
    return out;
}

// The two failures share one message, which puts them under a single cause. The mix of 2 failed, 1
// duplicate and 2 uploaded files is what the numbers in the tests below count, so adding or
// changing an item here moves the expected titles, row counts and key lists.
UploadQueueState finishedWithProblems() {
    return published(UploadPhase::completed,
                     {item("ok1", UploadItemStatus::success), failed("bad1", "Connection reset by peer"),
                      failed("bad2", "Connection reset by peer"), skipped("dup", UploadSkipReason::duplicate),
                      item("ok2", UploadItemStatus::success)});
}

TEST(UploadEntries, AFileIsListedOnceUnderItsCauseAndSkippedOnesOnlyInTheirBucket) {
    std::vector<Entry> entries = currentEntries(input(finishedWithProblems()));
    std::vector<std::string> k = keys(entries);
    // Must be an ASSERT, since k[0] and k[1] are read next and a shorter list has to end the test
    // here.
    ASSERT_GE(k.size(), 6u);
    EXPECT_EQ(k[0], "heading:attention");
    EXPECT_EQ(std::get<Heading>(entries[0]).title, "Needs attention · 2");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The rest of the cause's key is left open.
    EXPECT_EQ(k[1].rfind("cause:", 0), 0u) << k[1];
    EXPECT_EQ(std::count(k.begin(), k.end(), "row:bad1"), 1);
    EXPECT_EQ(std::count(k.begin(), k.end(), "row:dup"), 0) << "its bucket starts closed";
    auto divider = std::find(k.begin(), k.end(), "divider");
    ASSERT_NE(divider, k.end());
    // The range runs to the end of the list, so this also proves that nothing follows the uploaded
    // rows and that the not-uploaded toggle stands before the divider.
    EXPECT_EQ(std::vector<std::string>(divider + 1, k.end()),
              (std::vector<std::string>{"row:ok1", "row:ok2"}));
    const auto toggle = std::find(k.begin(), k.end(), "not-uploaded");
    ASSERT_NE(toggle, k.end());
    EXPECT_FALSE(std::get<Toggle>(entries[toggle - k.begin()]).expanded);
    EXPECT_FALSE(std::get<Toggle>(entries[toggle - k.begin()]).sub.empty());
}

TEST(UploadEntries, TheHeadingCountsFilesTheSearchHides) {
    // The search finds bad1 only if its padding and capitals are ignored. One of the two failed
    // rows remains, yet the title keeps its 2, because the heading counts the failures before the
    // search is applied. The uploaded files don't match either, so the divider goes with them.
    std::vector<Entry> entries = currentEntries(input(finishedWithProblems(), Filter::all, "  BAD1 "));
    std::vector<std::string> k = keys(entries);
    ASSERT_FALSE(k.empty());
    EXPECT_EQ(std::get<Heading>(entries[0]).title, "Needs attention · 2");
    EXPECT_EQ(std::count(k.begin(), k.end(), "row:bad1"), 1);
    EXPECT_EQ(std::count(k.begin(), k.end(), "row:bad2"), 0);
    EXPECT_EQ(std::count(k.begin(), k.end(), "not-uploaded"), 0) << "no bucket matches";
    EXPECT_EQ(std::count(k.begin(), k.end(), "divider"), 0);
}

TEST(UploadEntries, ASearchThatMatchesNothingNamesTheSearch) {
    // The message quotes the search as normalized, not as typed: "IMG_12 " comes back as "img_12".
    // An empty queue without a search gets the general wording instead.
    std::vector<Entry> entries = currentEntries(input(finishedWithProblems(), Filter::all, "IMG_12 "));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::get<Empty>(entries[0]).text, "No files match “img_12”.");
    EXPECT_EQ(std::get<Empty>(currentEntries(input(UploadQueueState::empty()))[0]).text, "No files here.");
    EXPECT_EQ(normalizedSearch("  "), "");
}

TEST(UploadEntries, NothingNewOpensTheLeftOutGroupAndItsDuplicates) {
    Panel nothingNew{UploadQueueView::nothingNew, std::nullopt, std::nullopt};
    Panel other{UploadQueueView::done, std::nullopt, std::nullopt};
    // The first argument holds the explicit choices by key. Where a key has no choice, the panel
    // decides, and nothingNew opens the left-out group and its duplicates but not the queued
    // bucket. An explicit choice wins in both directions: false closes a group that nothingNew
    // would open, and true opens one that the done panel keeps closed.
    EXPECT_TRUE(isExpanded({}, nothingNew, "not-uploaded"));
    EXPECT_TRUE(isExpanded({}, nothingNew, "bucket:duplicate"));
    EXPECT_FALSE(isExpanded({}, nothingNew, "bucket:queued"));
    EXPECT_FALSE(isExpanded({{"bucket:duplicate", false}}, nothingNew, "bucket:duplicate"));
    EXPECT_FALSE(isExpanded({}, other, "not-uploaded"));
    EXPECT_TRUE(isExpanded({{"not-uploaded", true}}, other, "not-uploaded"));

    Input opened = input(finishedWithProblems());
    opened.expanded = {{"not-uploaded", true}, {"bucket:duplicate", true}};
    std::vector<Entry> entries = currentEntries(opened);
    std::vector<std::string> k = keys(entries);
    auto toggle = std::find(k.begin(), k.end(), "not-uploaded");
    ASSERT_NE(toggle, k.end());
    EXPECT_EQ(std::get<Toggle>(entries[toggle - k.begin()]).sub, "") << "the summary shows only while closed";
    // Opened groups nest in list order: the group, then its bucket, then the bucket's files. The
    // file is two levels down, hence the indent of 2 below.
    EXPECT_EQ(*(toggle + 1), "bucket:duplicate");
    EXPECT_EQ(*(toggle + 2), "row:dup");
    EXPECT_EQ(std::get<RowEntry>(entries[toggle + 2 - k.begin()]).indent, 2);
    EXPECT_TRUE(std::get<RowEntry>(entries[toggle + 2 - k.begin()]).dim);
}

// A list of a large finished batch is kept as long as it shows: its rows hold the state's own
// items, under a cause, in a bucket, among the others and under a filter, never copies of them.
TEST(UploadEntries, RowsHoldTheStatesOwnItems) {
    // The list is checked against this same state, so s has to stay unchanged while the cases run.
    const UploadQueueState s = finishedWithProblems();
    Input grouped = input(s);
    grouped.expanded = {{"not-uploaded", true}, {"bucket:duplicate", true}};
    struct Case {
        const char* name;
        Input in;
        std::size_t rows;
    };
    // Grouped gives 5 rows: 2 under their cause, 1 in the opened duplicate bucket and 2 among the
    // others. The uploaded filter leaves only the 2 successes.
    for (const Case& c : {Case{"grouped", grouped, 5}, Case{"filtered", input(s, Filter::uploaded), 2}}) {
        SCOPED_TRACE(c.name);
        std::size_t rows = 0;
        for (const Entry& entry : currentEntries(c.in)) {
            const auto* row = std::get_if<RowEntry>(&entry);
            if (!row) {
                continue;
            }
            // Counting the rows keeps the loop from passing when the list holds no rows at all.
            ++rows;
            const auto at = std::find_if(s.items.begin(), s.items.end(),
                                         [&](const UploadItem& item) { return item.id == row->item->id; });
            ASSERT_NE(at, s.items.end()) << row->key;
            // Finding the id only shows that the item looks the same. Comparing the pointer shows
            // that the row holds the very object the state holds; a copied item would have the
            // same id and fail here.
            EXPECT_TRUE(row->item.holds(s.items.shared(std::size_t(at - s.items.begin())).get())) << row->key;
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(UploadEntries, FilterOptionsCountTheCurrentUploadAndTheHistory) {
    // An unconfirmed success is the one item whose filter depends on the phase: it counts as
    // uploaded while the upload runs and as needing attention once it has completed.
    UploadItem unconfirmed = item("u", UploadItemStatus::success);
    unconfirmed.unconfirmed = true;
    UploadQueueState running = published(UploadPhase::running, {unconfirmed, skipped("s1", std::nullopt),
                                                                skipped("s2", UploadSkipReason::queued),
                                                                item("r", UploadItemStatus::ready)});
    running.ignoredSidecars = 3;
    std::vector<FilterOption> options = filterOptions(running, Scope::this_);
    ASSERT_EQ(options.size(), 7u);
    EXPECT_EQ(options[0].count, std::nullopt);
    EXPECT_EQ(options[3].id, Filter::uploaded);
    EXPECT_EQ(options[3].count, 1) << "unconfirmed counts as uploaded while the upload runs";
    EXPECT_EQ(options[4].count, 5) << "3 sidecars and 2 skipped files";
    UploadQueueState completed = running;
    // Only the phase differs from the running state, so the move from options[3] to options[1] can
    // come from nothing else.
    completed.phase = UploadPhase::completed;
    EXPECT_EQ(filterOptions(completed, Scope::this_)[3].count, 0);
    EXPECT_EQ(filterOptions(completed, Scope::this_)[1].count, 1);

    // Both groups carry the same numbers, so each total is twice one group: 2 × 1,200 uploaded,
    // and 2 × (2 already there + 3 not uploaded) = 10. The current upload's sidecars and skipped
    // files must not leak into the earlier scope.
    UploadHistoryGroup a;
    a.uploaded = 1200;
    a.attention = 1;
    a.alreadyInKorvane = 2;
    a.notUploaded = 3;
    UploadHistoryGroup b = a;
    running.earlier = {a, b};
    std::vector<FilterOption> earlier = filterOptions(running, Scope::earlier);
    ASSERT_EQ(earlier.size(), 4u);
    EXPECT_EQ(earlier[2].title(UploadText::locale()), "Uploaded (2,400)");
    EXPECT_EQ(earlier[3].count, 10);
    EXPECT_EQ(earlier[0].title(UploadText::locale()), "All Files");
    EXPECT_EQ(fromRawValue<Filter>("not-uploaded"), Filter::notUploaded);
}

TEST(UploadEntries, TheNotUploadedFilterEndsWithTheSidecarsNote) {
    UploadQueueState s = published(UploadPhase::completed, {skipped("s1", UploadSkipReason::unsupported)});
    s.ignoredSidecars = 2;
    std::vector<Entry> entries = currentEntries(input(s, Filter::notUploaded));
    ASSERT_EQ(keys(entries), (std::vector<std::string>{"row:s1", "note:sidecars"}));
    EXPECT_EQ(std::get<Note>(entries[1]).level, 0);
    EXPECT_FALSE(std::get<Note>(entries[1]).text.empty());
    // With a search the sidecars note disappears, even though the row itself still matches.
    EXPECT_EQ(keys(currentEntries(input(s, Filter::notUploaded, "s1"))),
              (std::vector<std::string>{"row:s1"}));
}

UploadHistoryGroup history(std::string id, std::string startedAt, int uploaded, int attention = 0) {
    UploadHistoryGroup g;
    g.id = std::move(id);
    g.label = "Upload " + g.id;
    g.startedAt = std::move(startedAt);
    g.uploaded = uploaded;
    g.attention = attention;
    return g;
}

// The groups go into the state's history while its current upload stays empty. The scope is
// switched only after input() has run, because input() sets it to the current upload.
Input earlierInput(std::vector<UploadHistoryGroup> groups, Filter filter = Filter::all,
                   std::string search = "") {
    UploadQueueState s;
    s.earlier = std::move(groups);
    Input in = input(s, filter, std::move(search));
    in.scope = Scope::earlier;
    return in;
}

TEST(EarlierUploadList, WithoutHistoryItSaysHowLongUploadsStay) {
    // Without any history the filter and the search make no difference: the retention text wins
    // over "No files here.", which appears only when groups exist but the filter leaves none of
    // them.
    for (Filter filter : {Filter::all, Filter::attention}) {
        std::vector<Entry> entries = UploadEntries::entries(earlierInput({}, filter, "x"));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(std::get<Empty>(entries[0]).text, "Earlier uploads stay here for 30 days.");
    }
    std::vector<Entry> filtered =
        UploadEntries::entries(earlierInput({history("a", "2024-06-07T08:00:00Z", 3)}, Filter::attention));
    EXPECT_EQ(keys(filtered), (std::vector<std::string>{"empty"}));
    EXPECT_EQ(std::get<Empty>(filtered[0]).text, "No files here.");
}

TEST(EarlierUploadList, DaysAreSharedAndTheClosingNoteFollowsClosedGroups) {
    // The groups a and b start on the same Berlin day and share one heading, keyed by the first
    // group's id. The start time of c can't be read as a date, so it gets a heading of its own
    // titled "Earlier" and keeps its place between b and d.
    std::vector<Entry> entries = UploadEntries::entries(
        earlierInput({history("a", "2024-06-07T08:00:00Z", 3), history("b", "2024-06-07T07:00:00Z", 1, 2),
                      history("c", "whenever", 1), history("d", "2024-06-05T07:00:00Z", 1)}));
    EXPECT_EQ(keys(entries), (std::vector<std::string>{"day:a", "earlier:a", "earlier:b", "day:c",
                                                       "earlier:c", "day:d", "earlier:d", "note:earlier"}));
    EXPECT_EQ(std::get<Day>(entries[0]).title, "Today");
    EXPECT_EQ(std::get<Day>(entries[3]).title, "Earlier");
    // The button counts the files that need attention, 2 for b. A group with none, such as a, has
    // no button.
    EXPECT_EQ(earlierOf(entries[2])->againLabel, std::optional<std::string>("Upload Again 2 Files"));
    EXPECT_EQ(earlierOf(entries[1])->againLabel, std::nullopt);
    EXPECT_EQ(std::get<Note>(entries.back()).text, earlierNote);
}

TEST(EarlierUploadList, OpenGroupsShowTheirFilesOrWhyNot) {
    UploadItem sent = item("s", UploadItemStatus::success);
    UploadItem lost = failed("f", "Connection reset by peer");
    Input in =
        earlierInput({history("a", "2024-06-07T08:00:00Z", 1, 1), history("b", "2024-06-07T07:00:00Z", 1),
                      history("c", "2024-06-07T06:00:00Z", 1), history("d", "2024-06-07T05:00:00Z", 1)});
    // All four groups are open, and what follows each depends on its entry in earlierItems: a has
    // loaded files, b failed to load, d loaded without files, and c has no entry at all, which
    // reads as still loading.
    in.expanded = {{"earlier:a", true}, {"earlier:b", true}, {"earlier:c", true}, {"earlier:d", true}};
    in.earlierItems = {{"a", {EarlierItems::Kind::loaded, {sent, lost}}},
                       {"b", {EarlierItems::Kind::error, {}}},
                       {"d", {EarlierItems::Kind::loaded, {}}}};
    std::vector<Entry> entries = UploadEntries::entries(in);
    EXPECT_EQ(keys(entries),
              (std::vector<std::string>{"day:a", "earlier:a", "row:s", "row:f", "earlier:b", "error:b",
                                        "earlier:c", "loading:c", "earlier:d", "none:d", "note:earlier"}));
    const RowEntry& row = std::get<RowEntry>(entries[3]);
    EXPECT_TRUE(row.earlier);
    EXPECT_EQ(row.indent, 1);
    ASSERT_TRUE(row.status->action);
    EXPECT_EQ(row.status->action->id, UploadPresenter::RowActionID::uploadAgain);
    // Only the failed file is picked; the sent one is left out.
    EXPECT_EQ(attentionIds({sent, lost}), std::vector<std::string>{"f"});
    // The row's menu and label read the row as the list made it.
    EXPECT_EQ(UploadPresenter::Commands::actionCommand(row),
              UploadPresenter::Commands::RowCommand::uploadAgain);
    EXPECT_EQ(UploadPresenter::Commands::rowMenu(row, std::nullopt, std::nullopt).front().command,
              UploadPresenter::Commands::RowCommand::uploadAgain);
    EXPECT_EQ(UploadPresenter::Page::rowLabel(row).rfind("f.jpg, JPG · 1.0 KB, ", 0), 0u)
        << UploadPresenter::Page::rowLabel(row);

    // A search drops loaded groups without a match but keeps those still loading or failed.
    in.search = "F.JPG";
    // With no explicit choices left, the search itself opens group a to show its match. The loaded
    // but empty d is dropped, while b and c stay because their files aren't known yet.
    in.expanded.clear();
    EXPECT_EQ(keys(UploadEntries::entries(in)),
              (std::vector<std::string>{"day:a", "earlier:a", "row:f", "earlier:b", "error:b", "earlier:c",
                                        "loading:c", "note:earlier"}));
}

} // namespace
