/*
 * Checks the rules that decide what the upload screen shows and how it answers keys and resizing,
 * by calling them directly with hand-made values. The stateless rules mostly run through tables of
 * inputs and expected results, fed by the small entry builders below. QuietFold, AnnouncementGate,
 * ConcurrencyChoice and NoticeTimer remember earlier calls, so their tests are sequences: each
 * expectation depends on the lines above it, and moving or removing a call changes what the later
 * ones should give.
 */
#include "KorvaneApp/UploadsScreen/UploadScreenRules.h"
#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "UI/SymbolImage.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::UploadScreenRules;
using UploadEntries::Entry;
using UploadEntries::Filter;
using UploadEntries::FilterOption;
using UploadEntries::Scope;

namespace {

// The key is built before the id is moved into the item, since a moved-from string holds no
// dependable text. Tests select rows by this prefixed key, so row("a") is found as "row:a".
Entry row(std::string id, bool earlier = false, UploadItemStatus status = UploadItemStatus::queued) {
    UploadEntries::RowEntry entry;
    entry.key = "row:" + id;
    entry.item = korvane::testing::hubItem(std::move(id), "b1", status);
    entry.earlier = earlier;
    return entry;
}
// The prefix keeps an earlier upload apart from a row made with the same id. Key and expanded
// state are all that the grouping and height tests need.
Entry earlier(std::string id, bool expanded) {
    UploadEntries::EarlierEntry entry;
    entry.key = "earlier:" + id;
    entry.expanded = expanded;
    return entry;
}
// Unlike row() and earlier(), this takes the key as given, without a prefix. The level matters for
// grouping: level 1 stays inside an expanded earlier upload's card, level 0 ends it.
Entry note(std::string key, int level) {
    return UploadEntries::Note{std::move(key), "text", level};
}
Entry heading(std::string key) {
    return UploadEntries::Heading{std::move(key), "Heading"};
}
// The last field is fixed at 0; the height test builds its own toggles because it needs both 0 and
// 1 there.
Entry toggle(std::string key) {
    return UploadEntries::Toggle{std::move(key), "Group", "", false, 0};
}

} // namespace

TEST(UploadScreenRules, WhichBlocksShowFollowsTheScopeTheViewAndEarlierUploads) {
    struct Case {
        Scope scope;
        UploadQueueView view;
        bool hasEarlier;
        Visibility expected;
    };
    // Each row names the blocks it wants and leaves the other flags at their defaults. Earlier
    // uploads add the list header to an empty page and the strip to a running one, but nothing
    // while checking. In the earlier scope the current queue makes no difference here: empty and
    // done expect the same two blocks.
    const std::vector<Case> cases{
        {Scope::this_, UploadQueueView::empty, false, {.dropZone = true}},
        {Scope::this_, UploadQueueView::empty, true, {.dropZone = true, .listHeader = true}},
        {Scope::this_, UploadQueueView::checking, true, {.checkingCard = true}},
        {Scope::this_, UploadQueueView::uploading, false, {.listCard = true, .listHeader = true}},
        {Scope::this_,
         UploadQueueView::uploading,
         true,
         {.listCard = true, .listHeader = true, .earlierStrip = true}},
        {Scope::earlier, UploadQueueView::empty, true, {.listCard = true, .listHeader = true}},
        {Scope::earlier, UploadQueueView::done, true, {.listCard = true, .listHeader = true}},
    };
    for (const auto& c : cases) {
        // The streamed numbers identify the failing row, as these cases have no names.
        EXPECT_EQ(visibility(c.scope, c.view, c.hasEarlier), c.expected)
            << static_cast<int>(c.scope) << " " << static_cast<int>(c.view) << " " << c.hasEarlier;
    }
}

TEST(UploadScreenRules, TheColumnKeepsItsPaddingsStopsAt1240AndStaysCentred) {
    // The limit is exclusive: 1100 is still wide, 1099.5 is narrow. Padding comes off both sides,
    // 36 each or 24 when narrow, so 1100 - 72 = 1028 and 900 - 48 = 852. At 1312 the column
    // reaches its cap, 1312 - 72 = 1240, and beyond that the extra width goes into equal margins:
    // (1600 - 1240) / 2 = 180.
    EXPECT_FALSE(isNarrow(1100));
    EXPECT_TRUE(isNarrow(1099.5));
    EXPECT_EQ(column(1100, false), (Column{36, 1028}));
    EXPECT_EQ(column(1312, false), (Column{36, 1240}));
    EXPECT_EQ(column(1600, false), (Column{180, 1240}));
    EXPECT_EQ(column(900, true), (Column{24, 852}));
    EXPECT_EQ(listBottomPadding(false), 24);
    EXPECT_EQ(listBottomPadding(true), 16);
}

TEST(UploadScreenRules, AnExpandedEarlierUploadBindsItsOwnRowsAndIndentedNotesIntoOneCard) {
    using P = GroupPart;
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::vector<P> parts;
    };
    // The result has one part per entry, in the same order. An expanded earlier upload opens a
    // card that runs on over its earlier rows and indented notes: top first, bottom last, middle
    // between, and whole when nothing joins it. In "two in a row" the second upload closes the
    // first card, so g is whole while h and its row become top and bottom. A collapsed one opens
    // no card, so even a row flagged earlier gets none.
    const std::vector<Case> cases{
        {"two rows", {earlier("g", true), row("a", true), row("b", true)}, {P::top, P::middle, P::bottom}},
        {"alone", {earlier("g", true)}, {P::whole}},
        {"collapsed", {earlier("g", false), row("a", true)}, {P::none, P::none}},
        {"indented note", {earlier("g", true), note("n", 1)}, {P::top, P::bottom}},
        {"level-0 note ends it", {earlier("g", true), note("n", 0)}, {P::whole, P::none}},
        {"two in a row",
         {earlier("g", true), earlier("h", true), row("a", true)},
         {P::whole, P::top, P::bottom}},
        {"a current row ends it",
         {earlier("g", true), row("a", true), row("b", false)},
         {P::top, P::bottom, P::none}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(groupParts(c.entries), c.parts) << c.name;
    }
}

TEST(UploadScreenRules, RowsHaveTheirKindsHeightsAndACauseLineAddsSixteen) {
    // The entry is a variant; std::get takes the row out so that its status can be changed, and
    // throws if another alternative is held.
    auto withCause = std::get<UploadEntries::RowEntry>(row("a"));
    EXPECT_EQ(rowHeight(withCause), 54);
    auto status = *withCause.status;
    status.cause = "The connection dropped";
    withCause.status = status;
    // The row's 54 plus 16 for the cause line.
    EXPECT_EQ(rowHeight(withCause), 70);
    EXPECT_EQ(rowHeight(earlier("g", false)), 54);
    EXPECT_EQ(rowHeight(UploadEntries::Toggle{"t", "", "", false, 0}), 40);
    EXPECT_EQ(rowHeight(UploadEntries::Toggle{"t", "", "", false, 1}), 34);
    EXPECT_EQ(rowHeight(UploadEntries::Divider{}), 11);
    EXPECT_EQ(rowHeight(UploadEntries::Empty{}), 120);
}

TEST(UploadScreenRules, KeysMapToListActionsOnlyUnderTheirConditions) {
    using K = KeyPress::Key;
    struct Case {
        KeyPress press;
        ListKey expected;
    };
    // The first flag after the key makes F10 open the menu and hands space back to the standard
    // handling; the second does the latter for the down arrow. listKey() sees only the key press,
    // not the selection, so space gets a result of its own that leaves the file row check to the
    // caller.
    const std::vector<Case> cases{
        {{K::returnKey}, ListKey::activate},
        {{K::enter}, ListKey::activate},
        {{K::space}, ListKey::activateUnlessFileRow},
        {{K::space, true}, ListKey::standard},
        {{K::deleteKey}, ListKey::remove},
        {{K::backspace}, ListKey::remove},
        {{K::f10}, ListKey::standard},
        {{K::f10, true}, ListKey::showMenu},
        {{K::home}, ListKey::first},
        {{K::end}, ListKey::last},
        {{K::down}, ListKey::next},
        {{K::down, false, true}, ListKey::standard},
        {{K::up}, ListKey::previous},
        {{K::other}, ListKey::standard},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listKey(c.press), c.expected) << static_cast<int>(c.press.key);
    }
}

TEST(UploadScreenRules, MovesStepOverUnfocusableEntriesAndStopAtTheEnds) {
    const std::vector<Entry> entries{heading("h"), row("a"), note("n", 0), toggle("t"), row("b")};
    struct Case {
        std::optional<std::string> selected;
        Move move;
        std::optional<std::size_t> target;
    };
    // Only indexes 1, 3 and 4 can take the focus; the heading at 0 and the note at 2 are stepped
    // over, so next from "row:a" goes to 3. A move with nowhere to go stays put: next from "row:b"
    // gives 4, previous from "row:a" gives 1. With nothing selected, both directions land on the
    // first focusable entry.
    const std::vector<Case> cases{
        {std::nullopt, Move::next, 1}, {std::nullopt, Move::previous, 1}, {"row:a", Move::next, 3},
        {"row:b", Move::next, 4},      {"row:a", Move::previous, 1},      {"h", Move::next, 1},
        {"row:a", Move::last, 4},      {"row:b", Move::first, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(moveTarget(entries, c.selected, c.move), c.target) << c.selected.value_or("-");
    }
    // With no focusable entry there is no target at all, rather than index 0.
    EXPECT_EQ(moveTarget({heading("h")}, std::nullopt, Move::next), std::nullopt);
}

TEST(UploadScreenRules, TabsHideUnderTwoOptionsAndTheChipTakesWhatTheTabsCannotShow) {
    HeaderModel model;
    model.showsTools = true;
    model.filterLabel = "All Files";
    // The second option has a count of 0 and is not the chosen filter, so one tab remains. A
    // single tab is not shown even with 900 of room for 100 of tabs, and the chip then carries the
    // filter's name.
    model.options = {{Filter::all, "All Files", std::nullopt}, {Filter::attention, "Needs Attention", 0}};
    EXPECT_EQ(tabOptions(model).size(), 1u) << "an empty tab shows only while chosen";
    EXPECT_FALSE(tabsFit(model, 900, 100, 0, 8));
    EXPECT_FALSE(tabsShow(model, false));
    EXPECT_EQ(chip(model, false), (Chip{true, "All Files", std::nullopt, "Filter: All Files"}));

    model.options = {{Filter::all, "All Files", std::nullopt},
                     {Filter::uploaded, "Uploaded", 3},
                     {Filter::attention, "Needs Attention", 1},
                     {Filter::notUploaded, "Not Uploaded", 0}};
    EXPECT_TRUE(tabsFit(model, 0, 10000, 0, 8)) << "before the header has a width";
    // Tabs of 300 leave 276 of the 576 for the rest of the header, which is enough. The jump
    // button's 100 in the next check leaves at most 176, which is not.
    EXPECT_TRUE(tabsFit(model, 300 + 76 + 200, 300, 0, 8));
    EXPECT_FALSE(tabsFit(model, 300 + 76 + 200, 300, 100, 8)) << "the jump button takes room";
    EXPECT_EQ(chip(model, true).visible, false) << "every option is a tab and so is the filter";

    model.options.push_back({Filter::photo, "Photos", 2});
    // Photos has no tab, so the chip shows beside the tabs. Its title stays empty as long as the
    // chosen filter is itself a tab, and becomes the filter's label once Photos is chosen.
    EXPECT_EQ(chip(model, true), (Chip{true, "", "Filter: All Files", "Filter: All Files"}));
    model.filter = Filter::photo;
    model.filterLabel = "Photos";
    EXPECT_EQ(chip(model, true).title, "Photos");
    EXPECT_EQ(tabLabel({Filter::uploaded, "Uploaded", 1234}), "Uploaded · 1,234");
    EXPECT_EQ(menuTitle({Filter::uploaded, "Uploaded", 1234}), "Uploaded (1,234)");
}

TEST(UploadScreenRules, CountsNeverGoNegativeAndHideWithoutFiles) {
    auto state = korvane::testing::halfState("b1",
                                             {korvane::testing::hubItem("a", "b1", UploadItemStatus::success),
                                              korvane::testing::hubItem("b", "b1", UploadItemStatus::queued)},
                                             UploadPhase::running, true);
    // One finished and one queued file give 1 and 1. The view counts as well as the state: the
    // same files under the empty view give blank figures, and so does an empty state under the
    // done view.
    EXPECT_EQ(countFigures(state, UploadQueueView::uploading), (CountFigures{1, 1, 0, false}));
    EXPECT_EQ(countFigures(state, UploadQueueView::empty), CountFigures{});
    EXPECT_EQ(countFigures(UploadQueueState::empty(), UploadQueueView::done), CountFigures{});
    // The attention part is left out while its count is 0.
    EXPECT_EQ(countsLabel({12, 30, 0, false}), "12 Uploaded, 30 To go");
    EXPECT_EQ(countsLabel({12, 30, 2, false}), "12 Uploaded, 30 To go, 2 Need attention");
}

TEST(UploadScreenRules, TheQuietButtonFoldsBelow300AndComesBackOnlyWithRoomForIt) {
    QuietFold fold;
    // measure() tells whether the folding changed, not whether the button is folded; folded()
    // answers that. At 300 nothing changes, so the result is false.
    EXPECT_FALSE(fold.measure(300, 80));
    EXPECT_TRUE(fold.measure(299.5, 80));
    EXPECT_TRUE(fold.folded());
    // A folded button reports width 0, so the fold works with the 80 it was given before.
    // Unfolding needs 300 + 80 - 28 = 352; the distance from the folding limit keeps the button
    // from flipping at a single width.
    EXPECT_FALSE(fold.measure(351, 0)) << "300 would need 352 with the button's 80 less 28";
    EXPECT_TRUE(fold.measure(352, 0));
    EXPECT_FALSE(fold.folded());
    EXPECT_TRUE(fold.measure(200, 80));
    fold.reset();
    EXPECT_FALSE(fold.folded()) << "a new label starts unfolded";
}

TEST(UploadScreenRules, AnnouncementsSkipTheFirstRepeatsAndSpeakProgressOncePerTenPercent) {
    AnnouncementGate gate;
    UploadPresenter::Presentation p;
    p.view = UploadQueueView::uploading;
    p.headline = "Uploading";
    p.percent = 9;
    EXPECT_FALSE(gate.next(p, true)) << "the first presentation is never spoken";
    // Progress is spoken when it enters a new ten: 9 to 10 does, 10 to 19 does not.
    p.percent = 10;
    ASSERT_TRUE(gate.next(p, true));
    p.percent = 19;
    EXPECT_FALSE(gate.next(p, true));
    p.percent = 20;
    EXPECT_FALSE(gate.next(p, false)) << "out of a window it records only";
    EXPECT_FALSE(gate.next(p, true)) << "what it recorded is not spoken later";
    // The percent is still 20, so it is the new view and headline that get spoken, and the alert
    // flag travels with them.
    p.view = UploadQueueView::doneIssues;
    p.headline = "Done with issues";
    p.alert = true;
    const auto spoken = gate.next(p, true);
    ASSERT_TRUE(spoken);
    EXPECT_TRUE(spoken->alert);
}

TEST(UploadScreenRules, APendingChoiceShowsAtOnceAndTheStoredSettingWinsOnceItChanges) {
    ConcurrencyChoice choice;
    EXPECT_EQ(choice.label(), "8 photos at a time");
    // Just the end of the help text is compared; 42 is the length of the expected sentence, so the
    // two must be changed together.
    EXPECT_EQ(choice.help().substr(choice.help().size() - 42), "Changes apply right away, even mid-upload.");
    choice.opened();
    EXPECT_FALSE(choice.choose(8)) << "the value shown is no change";
    EXPECT_TRUE(choice.choose(4));
    EXPECT_EQ(choice.label(), "4 photos at a time");
    EXPECT_EQ(ConcurrencyChoice::segment(choice.shown()), 2);
    choice.settle(8, true);
    EXPECT_EQ(choice.shown(), 4) << "a render with the old setting keeps the choice";
    choice.pending.reset(); // refused
    EXPECT_EQ(choice.label(), "8 photos at a time");

    EXPECT_TRUE(choice.choose(4));
    // The stored setting has moved from 8 to 4, so the pending choice is dropped and 4 now comes
    // from the setting itself. The false argument switches the help text to the restart wording.
    choice.settle(4, false);
    EXPECT_FALSE(choice.pending);
    EXPECT_EQ(choice.shown(), 4);
    EXPECT_EQ(choice.help().substr(choice.help().size() - 37), "Applies the next time Korvane starts.");
    choice.settle(3, true);
    EXPECT_EQ(choice.label(), "3 photos at a time");
    // A stored setting need not be one of the offered values: 4 sits at segment 2, while 3 has no
    // segment and gives -1.
    EXPECT_EQ(ConcurrencyChoice::segment(3), -1);
    choice.popoverShown = false;
    // A pending 16 is set by hand against the stored 3; with the popover closed it must not reach
    // the label.
    choice.pending = ConcurrencyChoice::Pending{16, 3};
    EXPECT_EQ(choice.shown(), 3) << "the button shows the setting while the popover is closed";
}

TEST(UploadScreenRules, TheSameNoticeKeepsItsTimerAndANewIdentifierStartsAgain) {
    NoticeTimer timer;
    // The result says whether the timer has to start. The identifier decides, not the text:
    // "Copied" with 1 again gives false, with 2 gives true. Showing nothing also forgets the last
    // identifier.
    EXPECT_TRUE(timer.show(UploadPage::Notice{1, "Copied"}));
    EXPECT_FALSE(timer.show(UploadPage::Notice{1, "Copied"}));
    EXPECT_TRUE(timer.show(UploadPage::Notice{2, "Copied"}));
    EXPECT_FALSE(timer.show(std::nullopt));
    EXPECT_TRUE(timer.show(UploadPage::Notice{2, "Copied"})) << "after hiding, the notice is new again";
}

TEST(UploadScreenRules, EverySymbolThePageDrawsIsInTheRegistryAndGlyphsAreThreePointsSmaller) {
    // The names are written out by hand, so a symbol newly drawn by the page must be added here to
    // be covered.
    for (const char* name : {"checkmark",
                             "exclamationmark.circle",
                             "pause",
                             "internaldrive",
                             "icloud.slash",
                             "wifi.slash",
                             "exclamationmark.shield",
                             "key",
                             "clock",
                             "envelope",
                             "arrow.trianglehead.2.clockwise",
                             "circle",
                             "pause.circle",
                             "nosign",
                             "doc.on.doc",
                             "photo",
                             "folder",
                             "ellipsis",
                             "info.circle",
                             "scope",
                             "line.3.horizontal.decrease",
                             "chevron.down",
                             "chevron.right",
                             "plus",
                             "xmark"}) {
        EXPECT_TRUE(SymbolImage::exists(name)) << name;
    }
    // A check asked for at 20 has the size of the symbol at 17. The upward arrow is not reduced:
    // asked for at 24, it measures 24 by 24.
    const auto glyph = UploadStyle::glyphImage(UploadPresenter::Glyph::check, 20);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->size(), SymbolImage::named("checkmark", 17, FontWeight::semibold())->size());
    const auto arrow = UploadStyle::glyphImage(UploadPresenter::Glyph::arrowUp, 24);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->size(), QSizeF(24, 24));
    EXPECT_TRUE(arrow->isTemplate());
}
