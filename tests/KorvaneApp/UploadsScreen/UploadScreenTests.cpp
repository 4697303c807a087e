/*
 * Drives the uploads screen with made-up queue states and checks what it shows, says, and sends
 * back to the scripted halves. The tests on the fixture go through the real model: publish enters
 * at the photo half and settles, while applyState hands a state straight to the model, so the test
 * can look inside the render window. The tests of the strip, panel and bar build the widget alone
 * and call show or apply themselves. Reduced motion, the animation clock and the recorded
 * announcements are shared by the process, so tests that change them put them back or clear them.
 */
#include "Concurrency/Task.h"
#include "KorvaneApp/Uploads/UploadCommands.h"
#include "KorvaneApp/Uploads/UploadPage.h"
#include "KorvaneApp/UploadsScreen/UploadCards.h"
#include "KorvaneApp/UploadsScreen/UploadListHeader.h"
#include "KorvaneApp/UploadsScreen/UploadListView.h"
#include "KorvaneApp/UploadsScreen/UploadScreenTesting.h"
#include "KorvaneApp/UploadsScreen/UploadStatusPanel.h"
#include "KorvaneApp/UploadsScreen/UploadTitleRow.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/UploadThumbnails.h"
#include "UI/Animation.h"
#include "UI/Announcements.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "testing/qt/WidgetsOfType.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <utility>

using namespace korvane;
using korvane::testing::halfState;
using korvane::testing::hubItem;

namespace {

// With the default size of 1,000 bytes the percentage is the sent bytes divided by ten: 95 sent is
// 9.5 %.
UploadItem sending(const std::string& id, std::int64_t sent, std::int64_t size = 1000) {
    auto item = hubItem(id, "b1", UploadItemStatus::uploading, size);
    item.transferredBytes = sent;
    return item;
}

// The batch id has to be the "b1" that the items carry, so that they belong to the running batch.
UploadQueueState running(std::vector<UploadItem> items) {
    return halfState("b1", std::move(items), UploadPhase::running, true);
}

// Groups made here share their label and start time. A test that depends on which started last
// must set `startedAt` itself.
UploadHistoryGroup group(std::string id, int attention = 0) {
    UploadHistoryGroup group;
    group.id = std::move(id);
    group.label = "Trip";
    group.startedAt = "2026-03-01T08:00:00.000Z";
    group.uploaded = 3;
    group.attention = attention;
    return group;
}

struct UploadScreenTest : UploadScreenFixture {
    // The record outlives a single test, so what earlier tests announced has to go before this one
    // counts.
    UploadScreenTest() { Announcements::clearRecorded(); }
    // The sender is the menu item a command came from. Validation can rewrite its text, so tests
    // of menu titles pass a QAction here.
    Command command(const QString& name, QObject* sender = nullptr) { return Command{name, {}, sender}; }
    int renders() const { return screen->renders(); }
};

} // namespace

TEST_F(UploadScreenTest, TheEmptyPageShowsTheDropZoneEvenOnTheEarlierScope) {
    open();
    // Set on the page directly, since the case is a scope left over from before the earlier
    // uploads were gone. Nothing announces such a change, hence the render by hand.
    screen->page().chosenScope = UploadEntries::Scope::earlier;
    screen->render();
    EXPECT_TRUE(screen->dropZone()->isVisible());
    EXPECT_FALSE(screen->listHeader()->isVisible()) << "no earlier uploads: no header";
    EXPECT_FALSE(screen->listCard()->isVisible());
    EXPECT_FALSE(screen->earlierStrip()->isVisible());
    EXPECT_TRUE(screen->panel()->isVisible());
    // The checks go by position: the storage line is 0, the picker 1 and the two add buttons 2 and
    // 3.
    const auto items = screen->toolbarItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_FALSE(items[0]->isVisible()) << "no storage line";
    EXPECT_TRUE(items[1]->isVisible()) << "the picker always shows";
    EXPECT_FALSE(items[2]->isVisible()) << "no add buttons on the empty page";
    EXPECT_FALSE(items[3]->isVisible());
    EXPECT_EQ(items[3]->toolTip(), "Add Files… (Ctrl+O)");
}

// The two empty-state cards say what the page takes and each reads as one element, its title
// as label and its hint as help; the drop zone's dashed outline keeps 8 points inside its edge.
TEST_F(UploadScreenTest, TheDropZoneAndTheCheckingCardReadAsOneElementEach) {
    open();
    UploadDropZoneView* zone = screen->dropZone();
    ASSERT_TRUE(zone->isVisible());
    EXPECT_EQ(zone->title()->text(), "Photos, RAW files and videos");
    EXPECT_EQ(zone->cornerRadius(), 22);
    EXPECT_EQ(zone->borderWidth(), 0) << "the dashes are its only outline";
    // One wide and one tall size show that the outline follows the current rectangle. At 900 by
    // 240 it starts at (8, 8) and measures 884 by 224.
    for (QSize size : {QSize(900, 240), QSize(320, 500)}) {
        zone->resize(size);
        EXPECT_EQ(zone->outlinePath().boundingRect(), QRectF(QRectF(zone->rect()).adjusted(8, 8, -8, -8)));
    }
    EXPECT_EQ(zone->tile()->size(), QSize(48, 48));
    EXPECT_EQ(zone->tile()->cornerRadius(), 14);
    ASSERT_EQ(zone->chips().size(), 5u);
    for (UploadCardView* chip : zone->chips()) {
        EXPECT_EQ(chip->cornerRadius(), 9);
        auto* text = korvane::testing::viewOf<Label>(chip);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->font(), Brand::monoFont(10.5, FontWeight::medium())) << text->text();
    }

    // A queued file with `reviewing` set moves the page from the drop zone to the checking card.
    // `zone` is still read below, so the screen must hide that card and not delete it.
    auto state = halfState("b1", {hubItem("p1", "b1", UploadItemStatus::queued)});
    state.reviewing = true;
    publish(state);
    UploadCheckingCardView* checking = screen->checkingCard();
    ASSERT_TRUE(checking->isVisible());
    EXPECT_EQ(checking->height(), 120);

    const struct {
        QWidget* card;
        const char* label;
        const char* help;
    } cards[] = {
        {zone, "Photos, RAW files and videos",
         "Drop a whole memory card or folder. Sidecar files (.XMP, .THM) are skipped."},
        {checking, "Files appear here once they’re checked",
         "You can keep adding cards and folders — they join this upload."},
    };
    for (const auto& card : cards) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(card.card);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::Grouping);
        EXPECT_EQ(read->text(QAccessible::Name).toStdString(), card.label);
        EXPECT_EQ(read->text(QAccessible::Help).toStdString(), card.help);
        // The card already speaks its title and hint. A label left visible to assistive technology
        // would have the same words read a second time.
        for (Label* inside : korvane::testing::viewsOf<Label>(card.card)) {
            EXPECT_TRUE(QAccessible::queryAccessibleInterface(inside)->state().invisible)
                << inside->text() << " is read on its own";
        }
    }
}

TEST_F(UploadScreenTest, WhileFilesAreCheckedOnlyThePanelAndTheCheckingCardShow) {
    open();
    auto state = halfState("b1", {hubItem("p1", "b1", UploadItemStatus::queued)});
    state.reviewing = true;
    publish(state);
    // Confirms the page is in the checking state first, so that a failure below points at the
    // layout and not at the state.
    ASSERT_EQ(screen->page().presentation.view, UploadQueueView::checking);
    EXPECT_TRUE(screen->panel()->isVisible());
    EXPECT_TRUE(screen->checkingCard()->isVisible());
    for (QWidget* hidden : std::initializer_list<QWidget*>{screen->dropZone(), screen->listCard(),
                                                           screen->listHeader(), screen->earlierStrip()}) {
        EXPECT_FALSE(hidden->isVisible()) << hidden->metaObject()->className();
    }
}

TEST_F(UploadScreenTest, TheListCardEndsAboveTheStripOrAtItsBottomPaddingAndTheColumnStaysCentred) {
    // Wider than the column's limit, so the rest is split evenly: (1,600 − 1,240) / 2 leaves 180
    // points on the left.
    open(1600, 900);
    auto state = running({sending("p1", 400), hubItem("p2", "b1", UploadItemStatus::queued)});
    model->applyState(state);
    settle();
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, which
    // is why 1 is added before comparing with an edge. The card ends at 876 here.
    EXPECT_EQ(screen->listCard()->geometry().bottom() + 1, 900 - 24);
    EXPECT_EQ(screen->column(), QRect(180, 8, 1240, 892)) << "at most 1,240 points, centred";

    // An earlier upload brings in the strip. It takes over the place at the bottom, ending at 884,
    // and the card stops 4 points above it.
    state.earlier = {group("g1")};
    model->applyState(state);
    settle();
    ASSERT_TRUE(screen->earlierStrip()->isVisible());
    EXPECT_EQ(screen->listCard()->geometry().bottom() + 1 + 4, screen->earlierStrip()->geometry().top());
    EXPECT_EQ(screen->earlierStrip()->geometry().bottom() + 1, 900 - 16);

    // Without the strip, a narrow screen keeps 16 points under the card where the wide one keeps
    // 24, and its side padding shrinks from 36 to 24.
    state.earlier.clear();
    model->applyState(state);
    screen->resize(1000, 900);
    settle();
    EXPECT_TRUE(screen->narrow());
    EXPECT_EQ(screen->listCard()->geometry().bottom() + 1, 900 - 16);
    EXPECT_EQ(screen->column().left(), 24);
    // No settle follows, so the layout has to be right as soon as the resize returns.
    screen->resize(1100, 900);
    EXPECT_FALSE(screen->narrow()) << "1,100 itself is wide";
    EXPECT_EQ(screen->column().left(), 36);
}

TEST_F(UploadScreenTest, ABurstOfStateChangesRendersAtItsFirstChangeAndOnceWhenTheWindowCloses) {
    open();
    const int before = renders();
    // The fifty changes advance the clock by 50 milliseconds in all, half the window that the
    // first one opened. The other 49 therefore wait together for its end.
    for (int i = 0; i < 50; ++i) {
        model->applyState(running({sending("p1", 10 * i, 1000)}));
        loop.runUntilIdle();
        clock.advance(std::chrono::milliseconds(1));
        loop.runUntilIdle();
    }
    EXPECT_EQ(renders() - before, 1) << "the first change renders at once";
    // Takes the clock to 150 milliseconds, past the window's end at 100, where the waiting changes
    // share a single render.
    clock.advance(std::chrono::milliseconds(100));
    loop.runUntilIdle();
    EXPECT_EQ(renders() - before, 2);
}

// However many snapshots arrive, the page renders at the first and then at most once a window
// (a tenth of a second, several frames), and what it shows at the end is the last of them.
TEST_F(UploadScreenTest, AThousandSnapshotsRenderAFewTimesAndEndOnTheLast) {
    struct Pace {
        const char* name;
        std::chrono::milliseconds apart;
        int maxRenders;
    };
    // A thousand steps of a millisecond span ten windows: ten renders, the one at the first change
    // and the one after the last give the limit of 12. With no time between the snapshots only the
    // first and the closing render remain.
    for (const Pace& pace : {Pace{"in one turn", std::chrono::milliseconds(0), 2},
                             Pace{"a millisecond apart", std::chrono::milliseconds(1), 12}}) {
        SCOPED_TRACE(pace.name);
        // Each pace gets a new screen over the same model, which still holds the last state of the
        // pace before. The counters are read after this call so that opening is not counted.
        open();
        std::vector<UploadItem> items;
        for (int i = 0; i < 50; ++i) {
            items.push_back(hubItem("p" + std::to_string(i), "b1", UploadItemStatus::queued));
        }
        const int before = renders();
        const int builtBefore = screen->page().entriesBuilt();
        for (int i = 1; i <= 1000; ++i) {
            // One item differs in every snapshot, so none of them can be passed over as equal to
            // the one before.
            items[0] = sending("p0", i, 1000);
            model->applyState(running(items));
            // At the zero pace the loop does not run until all snapshots are in, so they reach the
            // screen in one turn.
            if (pace.apart.count() > 0) {
                loop.runUntilIdle();
                clock.advance(pace.apart);
            }
        }
        loop.runUntilIdle();
        clock.advance(std::chrono::milliseconds(100));
        loop.runUntilIdle();
        EXPECT_LE(renders() - before, pace.maxRenders);
        // Entries are made while rendering, at most once each time. A snapshot that is overtaken
        // before its render must cost no list work.
        EXPECT_LE(screen->page().entriesBuilt() - builtBefore, renders() - before);
        const auto* row = screen->list()->entry("row:p0");
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(std::holds_alternative<UploadEntries::RowEntry>(*row));
        EXPECT_EQ(std::get<UploadEntries::RowEntry>(*row).item->transferredBytes, 1000)
            << "the last snapshot";
    }
}

// A render for something else than the list (the minute's tick, a notice) makes no entries and
// leaves the list's rows alone; a change of the queue makes them again.
TEST_F(UploadScreenTest, ARenderWithNothingNewForTheListLeavesItsRowsAlone) {
    open();
    std::vector<UploadItem> items;
    for (int i = 0; i < 300; ++i) {
        items.push_back(hubItem("p" + std::to_string(i), "b1", UploadItemStatus::queued));
    }
    items[0] = sending("p0", 100);
    publish(running(items));
    const int built = screen->page().entriesBuilt();
    const int reloads = screen->list()->reloads();
    const auto& shown = screen->list()->entries();
    // The table's row number is the index of the entry. It is searched for because entries that
    // are not files can stand before the first file.
    const auto at = std::find_if(shown.begin(), shown.end(),
                                 [](const auto& entry) { return UploadEntries::key(entry) == "row:p0"; });
    ASSERT_NE(at, shown.end());
    auto* cell = static_cast<UploadEntryCell*>(
        screen->list()->table()->viewAtRow(static_cast<int>(at - shown.begin()), false));
    ASSERT_NE(cell, nullptr);
    const int configured = cell->configurations();

    // Two renders with an unchanged queue, one asked for directly and one caused by the notice.
    screen->render();
    screen->page().showNotice("Copied");
    loop.runUntilIdle();
    EXPECT_EQ(screen->page().entriesBuilt(), built);
    EXPECT_EQ(screen->list()->reloads(), reloads);
    EXPECT_EQ(cell->configurations(), configured);

    // Only the bytes of one file change, so the entries are built once more, but the visible cell
    // is configured again in place and the list does not reload.
    items[0] = sending("p0", 200);
    publish(running(items));
    EXPECT_EQ(screen->page().entriesBuilt(), built + 1);
    EXPECT_EQ(screen->list()->reloads(), reloads);
    EXPECT_GT(cell->configurations(), configured);
    EXPECT_EQ(std::get<UploadEntries::RowEntry>(*screen->list()->entry("row:p0")).item->transferredBytes,
              200);
    // The list holds the page's entries themselves: a long list is kept once, not twice.
    EXPECT_EQ(&screen->list()->entries(), screen->page().entries().get());
}

// Thumbnails are made for the rows in view alone, however long the list (rows that left the view
// while their request waited, or before the settle ended, are not made); scrolling makes those of
// the rows that come to rest in view.
TEST_F(UploadScreenTest, ThumbnailsAreAskedForOnlyForTheRowsInView) {
    // Reads the ids from the cells the table holds at this moment. Entries that are not files have
    // no item and are skipped.
    auto inView = [this] {
        std::set<std::string> ids;
        for (const auto& [row, cell] : screen->list()->table()->liveCells()) {
            const auto& entry = screen->list()->entries().at(static_cast<std::size_t>(row));
            if (const auto* file = std::get_if<UploadEntries::RowEntry>(&entry)) {
                ids.insert(file->item->id);
            }
        }
        return ids;
    };
    // Rendered, by item; and those rendered while their row was out of view.
    std::set<std::string> asked, askedOutOfView;
    // The first function only turns an id into a key, here the id itself. The second makes the
    // picture, so recording there counts finished work and not mere requests, and compares with
    // the view at the moment of making.
    auto thumbnails = UploadThumbnails::make(
        [](std::string id) -> Async<std::optional<std::string>> { co_return id; },
        [&](std::string id) -> Async<UploadThumbnails::Image> {
            asked.insert(id);
            if (!inView().count(id)) {
                askedOutOfView.insert(id);
            }
            co_return std::make_shared<const Bitmap>(Bitmap{1, 1, Bitmap::Layout::rgba, {1, 2, 3, 255}});
        },
        clock);
    // Built by hand because open() passes no thumbnails. Size and show have to be repeated for the
    // same reason.
    screen = std::make_unique<UploadsView>(model, shell(), thumbnails, clock);
    screen->resize(1200, 800);
    screen->show();
    // Lets the rows stay in view for the whole settle time and then runs the requests that were
    // waiting for it.
    const auto settleThumbnails = [&] {
        clock.advance(UploadThumbnails::settleTime);
        loop.runUntilIdle();
    };
    std::vector<UploadItem> items;
    for (int i = 0; i < 2000; ++i) {
        items.push_back(hubItem("p" + std::to_string(i), "b1", UploadItemStatus::queued));
    }
    publish(running(items));
    settleThumbnails();
    const auto first = inView();
    ASSERT_FALSE(first.empty());
    // std::includes needs sorted ranges, which std::set provides. It asks for a subset only, so
    // rows that were shown for a moment while the list filled do not fail the test.
    EXPECT_TRUE(std::includes(asked.begin(), asked.end(), first.begin(), first.end()));
    EXPECT_LT(asked.size(), 40u) << "of 2,000 rows";

    // Rows shown for less than the settle (a scroll that goes on, a batch moving rows along) are
    // left unmade even when their requests found a free slot.
    screen->list()->table()->scrollToOffset(screen->list()->table()->rectOfRow(500).top());
    loop.runUntilIdle();
    const auto passed = inView();
    // Proves that the scroll arrived. Without it the rows checked below might never have been in
    // view, and the test would pass for nothing.
    ASSERT_TRUE(passed.count("p500"));
    // Half the settle is over when the list scrolls on, so these rows leave before their
    // thumbnails are due.
    clock.advance(UploadThumbnails::settleTime / 2);
    loop.runUntilIdle();
    screen->list()->table()->scrollToOffset(screen->list()->table()->rectOfRow(1000).top());
    loop.runUntilIdle();
    settleThumbnails();
    for (const auto& id : passed) {
        EXPECT_FALSE(asked.count(id)) << id << " was only passed by";
    }
    const auto later = inView();
    EXPECT_TRUE(std::includes(asked.begin(), asked.end(), later.begin(), later.end()));
    // Row numbers count every entry, so a heading above the files shifts them by one: row 1,000
    // can be p1000 or p999.
    EXPECT_TRUE(asked.count("p1000") || asked.count("p999"));
    // Two places where the list came to rest, each allowed the fewer than 40 of the first.
    EXPECT_LT(asked.size(), 80u);
    EXPECT_TRUE(askedOutOfView.empty()) << *askedOutOfView.begin();

    // While the page is hidden (another page shown, the window closed) a batch that moves the rows
    // along makes nothing; the rows in view when it shows again are made then.
    screen->hide();
    loop.runUntilIdle();
    const std::size_t beforeHidden = asked.size();
    // Dropping the first 300 files puts other ids into the same rows, so new thumbnails would be
    // wanted if the page were showing.
    std::vector<UploadItem> moved(items.begin() + 300, items.end());
    publish(running(moved));
    settleThumbnails();
    const auto whileHidden = inView();
    // The hidden table still holds cells. That makes the unchanged count below a decision not to
    // work, and not a lack of rows to work for.
    ASSERT_FALSE(whileHidden.empty());
    EXPECT_EQ(asked.size(), beforeHidden) << "made for a hidden page";
    screen->show();
    loop.runUntilIdle();
    settleThumbnails();
    const auto shownAgain = inView();
    EXPECT_TRUE(std::includes(asked.begin(), asked.end(), shownAgain.begin(), shownAgain.end()));
}

TEST_F(UploadScreenTest, ProgressOverTheRealModelUpdatesRowsInPlace) {
    open();
    std::vector<UploadItem> items;
    for (int i = 0; i < 300; ++i) {
        items.push_back(hubItem("p" + std::to_string(i), "b1", UploadItemStatus::queued));
    }
    items[0] = sending("p0", 0);
    publish(running(items));
    const int reloads = screen->list()->reloads();
    // The selection is set on the page and the render carries it to the list, so both are compared
    // after the updates.
    screen->page().selected = "row:p5";
    screen->render();
    // Nine separate publishes, each with its own settle, so every step of progress is rendered and
    // none is merged with the next.
    for (int sent = 100; sent <= 900; sent += 100) {
        items[0] = sending("p0", sent);
        publish(running(items));
    }
    EXPECT_EQ(screen->list()->reloads(), reloads);
    EXPECT_EQ(screen->page().selected, "row:p5");
    EXPECT_EQ(screen->list()->selected(), "row:p5");
}

TEST_F(UploadScreenTest, TheHeaderCountsInTheFixedLocaleKeepsTypedTextAndLeavesAnOpenMenuAlone) {
    open();
    std::vector<UploadItem> items;
    // Enough files for a thousands separator. The expected comma must not depend on the locale of
    // the machine.
    for (int i = 0; i < 1234; ++i) {
        items.push_back(hubItem("p" + std::to_string(i), "b1", UploadItemStatus::queued));
    }
    publish(running(items));
    auto* header = screen->listHeader();
    EXPECT_EQ(header->scopePicker()->label(0), "This Upload 1,234");

    // All files waiting: "All Files" and "Waiting" are the only tabs with files.
    EXPECT_EQ(UploadScreenRules::tabOptions(*header->model()).size(), 2u);
    publish(running({hubItem("p0", "b1", UploadItemStatus::queued)}));
    // Far too narrow for the tabs, so the header has to fall back to the chip whatever the tabs
    // would measure.
    header->resize(100, header->height());
    EXPECT_FALSE(header->tabs()->isVisible()) << "no room for the tabs: the chip";
    EXPECT_TRUE(header->chip()->isVisible());

    // Typed text survives models that still carry older text; an empty text still clears.
    header->searchField()->setFocus();
    QTest::keyClicks(header->searchField(), "IMG");
    EXPECT_EQ(screen->page().search, "IMG");
    // A copy of what the header shows, to be altered and handed back. It hides the fixture's
    // `model` for the rest of this test.
    auto model = *header->model();
    // Stands for a model made before the last key was typed. Taking its text would delete the "G"
    // under the user's hands.
    model.search = "IM";
    header->setModel(model);
    EXPECT_EQ(header->searchField()->text(), "IMG");
    // An empty text is not treated as an older one. It is how the page clears the search, so it
    // replaces what was typed.
    model.search = "";
    header->setModel(model);
    EXPECT_EQ(header->searchField()->text(), "");

    // A menu open while counts change is left as it is.
    const int builds = header->menuBuilds();
    header->chip()->showPopup();
    // A changed count would normally mean a new menu. While the popup is open the change is only
    // held back.
    model.options.back().count = model.options.back().count.value_or(0) + 5;
    header->setModel(model);
    EXPECT_EQ(header->menuBuilds(), builds);
    header->chip()->hidePopup();
    // The model is the same as in the call before, yet the menu is built now: the change skipped
    // while it was open must not be lost.
    header->setModel(model);
    EXPECT_EQ(header->menuBuilds(), builds + 1);
}

TEST_F(UploadScreenTest, ThePanelNeverAnnouncesTheFirstPresentationAndProgressOncePerTenPercent) {
    open();
    std::vector<std::string> spoken;
    // Replaces the real announcement with a list. It is set after opening, so what was said before
    // does not count.
    screen->panel()->announce = [&](const std::string& text, bool) { spoken.push_back(text); };
    const auto progress = [&](int sent) { publish(running({sending("p1", sent, 1000)})); };
    progress(90);
    // The count after the first progress is the baseline. The checks that follow are about what is
    // added to it.
    const auto first = spoken.size();
    progress(95);
    EXPECT_EQ(spoken.size(), first) << "9 % and 9.5 % are the same tenth";
    // 100 of 1,000 bytes is 10 %, the start of a new tenth, so it is spoken. 190 bytes is 19 %,
    // still in that tenth, and stays silent.
    progress(100);
    EXPECT_EQ(spoken.size(), first + 1);
    progress(190);
    EXPECT_EQ(spoken.size(), first + 1);
}

TEST_F(UploadScreenTest, TheQuietButtonFoldsWhenTheTextNeedsTheRoomAndComesBackWhenItFits) {
    open(1300, 800);
    publish(halfState("b1", {hubItem("p1", "b1", UploadItemStatus::queued)}));
    auto* panel = screen->panel();
    ASSERT_TRUE(screen->page().presentation.quiet) << "a ready page offers to discard";
    EXPECT_FALSE(panel->quietFolded());
    // Narrow enough that the text needs the button's room. The events are processed before
    // looking, because part of the layout may be waiting in Qt's queue.
    panel->resize(480, panel->height());
    QApplication::processEvents();
    EXPECT_TRUE(panel->quietFolded());
    // isVisibleTo asks whether the button would show inside the panel, without depending on
    // whether the windows above it are on screen.
    EXPECT_TRUE(panel->overflowButton()->isVisibleTo(panel));
    EXPECT_FALSE(panel->quietButton()->isVisibleTo(panel));
    // The same panel is made wide again, so folding has to be decided anew at each width and must
    // not stick.
    panel->resize(1200, panel->height());
    QApplication::processEvents();
    EXPECT_FALSE(panel->quietFolded());
    EXPECT_TRUE(panel->quietButton()->isVisibleTo(panel));
}

TEST_F(UploadScreenTest, APickedValueShowsAtOnceARefusalGoesBackAndAnUnlistedValueSelectsNoSegment) {
    open();
    auto& picker = screen->titleRow().concurrency();
    EXPECT_EQ(picker.button()->title(), "8 photos at a time");
    picker.toggle();
    // The refusal is armed before the pick. The write fails only when the loop runs, which leaves
    // a moment to see the picked value.
    preferences->refuse = true;
    // Segment 2 stands for 4 photos and segment 3 for 8, as the titles and selections below show.
    picker.popover()->choices()->activateSegment(2);
    EXPECT_EQ(picker.button()->title(), "4 photos at a time") << "at once, before the model answers";
    EXPECT_EQ(picker.popover()->choices()->selectedSegment(), 2);
    // Runs the write, which throws. The stored 8 was never replaced, so the button and the
    // segments both go back to it.
    settle();
    EXPECT_EQ(picker.button()->title(), "8 photos at a time");
    EXPECT_EQ(picker.popover()->choices()->selectedSegment(), 3);
    EXPECT_EQ(reports.size(), 1u) << "the commands report the refusal";

    preferences->refuse = false;
    // Goes round the picker to store a value that has no segment. The title can still name it,
    // while the selection becomes -1.
    loop.run(model->setConcurrency(3));
    settle();
    EXPECT_EQ(picker.button()->title(), "3 photos at a time");
    EXPECT_EQ(picker.popover()->choices()->selectedSegment(), -1);
    // The same segment that was refused before. It must count as a new pick and reach the model
    // this time.
    picker.popover()->choices()->activateSegment(2);
    settle();
    EXPECT_EQ(model->state().preferences.concurrency, 4);
    EXPECT_EQ(picker.button()->title(), "4 photos at a time");
    picker.popover()->hide();
}

TEST_F(UploadScreenTest, MenuCommandsAreValidatedByThePageAndRetryTakesTheSelectedRow) {
    open();
    // Two files have failed but only p2 will be selected, which is what separates a retry of one
    // row from a retry of all.
    auto failed = hubItem("p2", "b1", UploadItemStatus::failed);
    failed.error = "The connection dropped";
    // A retry looks for the file first.
    const std::string path = folder / "p2.jpg";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the retry looks for it.
    std::ofstream(path) << "jpeg";
    photos->setPath("p2", path);
    publish(running({sending("p1", 100), failed, hubItem("p3", "b1", UploadItemStatus::failed)}));

    EXPECT_TRUE(screen->respondsTo("refresh:"));
    // The screen answers for the command but has it disabled here. Responding and being valid are
    // two separate questions.
    EXPECT_FALSE(screen->validate(command("refresh:")));
    EXPECT_EQ(screen->validate(command("clearHistory:")), !model->state().earlier.empty());
    EXPECT_TRUE(screen->validate(command("focusSearch:")));

    QAction item("Retry");
    screen->page().selected = "row:p2";
    screen->render();
    ASSERT_EQ(screen->list()->selected(), "row:p2");
    EXPECT_TRUE(screen->validate(command("retryFailed:", &item)));
    // Forgets the calls made while the state was set up, so that the counts below belong to the
    // retry alone.
    photos->clearCalls();
    screen->perform(command("retryFailed:", &item));
    settle();
    EXPECT_EQ(photos->callsOf("retry"), 1);
    EXPECT_EQ(photos->callsOf("retry p2"), 1) << "that row only";
    EXPECT_EQ(photos->callsOf("retryFailed"), 0);

    // The title is a dummy on purpose: validation has to replace it with the label of the panel's
    // primary button, so that menu and panel offer the same action in the same words.
    QAction pause("x");
    const auto panelPause = screen->page().presentation.primary;
    ASSERT_TRUE(panelPause && panelPause->id == UploadPresenter::ActionID::pause);
    EXPECT_TRUE(screen->validate(command("pauseOrResume:", &pause)));
    EXPECT_EQ(pause.text().toStdString(), panelPause->label);
    EXPECT_TRUE(reports.empty());
}

TEST_F(UploadScreenTest, ACommandAnswersForAStateThatCameInsideTheRenderWindow) {
    open();
    auto checking = halfState("b1", {hubItem("p1", "b1", UploadItemStatus::ready)}, UploadPhase::review);
    checking.reviewing = true;
    model->applyState(checking);
    // The first change renders at once and opens the window. The clock does not move after this,
    // so the window stays open for the next change.
    loop.runUntilIdle();
    EXPECT_FALSE(screen->validate(command("startUpload:")));
    // The review's end arrives while the window the first change opened is still open.
    model->applyState(halfState("b1", {hubItem("p1", "b1", UploadItemStatus::ready)}, UploadPhase::review));
    loop.runUntilIdle();
    ASSERT_EQ(screen->page().presentation.view, UploadQueueView::checking) << "the render waits";
    const int before = renders();
    // The page still shows the older state, in which the command is refused. Validation has to run
    // the waiting render first, or the answer would be out of date.
    EXPECT_TRUE(screen->validate(command("startUpload:")));
    EXPECT_EQ(renders() - before, 1) << "the waiting render ran for the command";
    clock.advance(std::chrono::milliseconds(100));
    loop.runUntilIdle();
    EXPECT_EQ(renders() - before, 1) << "nothing is left for the window's end";
}

TEST_F(UploadScreenTest, CtrlOWhileEditingTheSearchAddsNothing) {
    open();
    publish(running({sending("p1", 100)}));
    // The watch has to be in place before the key event, since it is what remembers that a field
    // took the key.
    CommandKeyWatch::install();
    QApplication::setActiveWindow(screen.get());
    auto* field = screen->listHeader()->searchField();
    field->setFocus();
    // Qt sends ShortcutOverride to the focused widget before it tries shortcuts. Accepting it is
    // how a text field claims the keys for itself.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_O, Qt::ControlModifier, "o");
    QApplication::sendEvent(field, &press);
    ASSERT_TRUE(isCommandKeyForEditableText()) << "the key is the field's";
    // A file chooser would be a window of its own, so comparing the number of top-level widgets
    // shows whether one opened.
    const auto windows = QApplication::topLevelWidgets().size();
    // Performed directly, as a menu would do it. While the key belongs to the field each of these
    // has to be ignored, also those that have nothing to do with Ctrl+O.
    for (const auto* name : {"addFiles:", "addFolder:", "startUpload:", "pauseOrResume:", "focusSearch:"}) {
        screen->perform(command(name));
    }
    settle();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows) << "no file chooser opened";
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(photos->callsOf("pause"), 0);
    // Lets the key go, so that the next test does not start with it still held.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_O, Qt::ControlModifier, "o");
    QApplication::sendEvent(field, &release);
}

TEST_F(UploadScreenTest, DetailsAskedTwiceOpenOneSheetAndARenderWithoutDetailsClosesIt) {
    open();
    photos->fail("start", std::make_exception_ptr(std::runtime_error("no")));
    auto state = halfState("b1", {hubItem("p1", "b1", UploadItemStatus::failed)}, UploadPhase::completed);
    publish(state);
    // Written straight into the presentation, which gives the sheet a known text without a failure
    // having to produce it.
    screen->page().presentation.details = "HTTP 500: the service said no";
    screen->showDetails();
    auto* sheet = screen->details();
    ASSERT_NE(sheet, nullptr);
    // Asking again while the sheet is open must keep it. The pointer and the number of sheets are
    // both compared, since a second sheet could be hidden behind the first.
    screen->showDetails();
    EXPECT_EQ(screen->details(), sheet);
    EXPECT_EQ(korvane::testing::viewsOf<UploadDetailsSheet>(screen.get()).size(), 1u);
    QTest::mouseClick(sheet->copyButton(), Qt::LeftButton);
    EXPECT_EQ(copied, std::vector<std::string>{"HTTP 500: the service said no"});
    EXPECT_EQ(sheet->copyButton()->text(), "Copied");
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(screen->details(), nullptr);
}

TEST_F(UploadScreenTest, TheSameNoticeKeepsItsWaitANewOneIsAnnouncedAndItGoesAtExactlySixSeconds) {
    open();
    screen->page().showNotice("Copied the error");
    const auto announced = Announcements::recorded().size();
    EXPECT_TRUE(screen->notice()->isVisible());
    // Three seconds, then one millisecond less than three, then that millisecond make six. Had the
    // render in the middle restarted the wait, the notice would stay until the ninth second.
    clock.advance(std::chrono::seconds(3));
    loop.runUntilIdle();
    screen->render();
    EXPECT_EQ(Announcements::recorded().size(), announced) << "the same notice again: not spoken again";
    clock.advance(std::chrono::seconds(3) - std::chrono::milliseconds(1));
    loop.runUntilIdle();
    EXPECT_TRUE(screen->notice()->isVisible()) << "the wait did not restart, and has not ended";
    clock.advance(std::chrono::milliseconds(1));
    loop.runUntilIdle();
    EXPECT_FALSE(screen->notice()->isVisible()) << "dismissed at exactly six seconds";

    // The text is the same, but the earlier notice has gone, so this is a new one and has to be
    // announced again.
    screen->page().showNotice("Copied the error");
    ASSERT_GE(Announcements::recorded().size(), announced + 1);
    EXPECT_EQ(Announcements::recorded().back().text, "Copied the error");
    EXPECT_EQ(Announcements::recorded().back().priority, 50);
}

TEST_F(UploadScreenTest, ARemovalIsConfirmedFirstAndARefusalEndsIt) {
    open();
    publish(running({sending("p1", 100), hubItem("p2", "b1", UploadItemStatus::queued)}));
    // The first Delete is answered with no and must reach neither half. The second is answered
    // with yes, which shows that the refusal left the row and its selection usable.
    confirmAnswer = false;
    screen->page().selected = "row:p2";
    screen->render();
    screen->list()->table()->setFocus();
    QTest::keyClick(screen->list()->table(), Qt::Key_Delete);
    settle();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].confirm, "Remove from List");
    EXPECT_EQ(photos->callsOf("remove"), 0);
    confirmAnswer = true;
    QTest::keyClick(screen->list()->table(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(photos->callsOf("remove p2"), 1);
}

// The screen closes with its work in flight: a removal waiting for its confirmation, a setting
// being written, the notice's wait and the minute's tick. What the user asked for still happens
// and reports its failure, nothing of the screen runs once it is gone (AddressSanitizer would
// stop at the first touch of it), and the commands that outlived it are freed once their work
// ended (LeakSanitizer).
TEST_F(UploadScreenTest, ClosedWithWorkInFlightItFinishesWhatWasAskedAndRunsNothingOfItsOwn) {
    // `stored` is the concurrency expected at the end: the picked 4 if the write succeeds, the
    // former 8 if it is refused, which also adds one report.
    struct Case {
        const char* what;
        bool refuse;
        int stored;
        std::size_t reported;
    };
    const Case cases[] = {
        {"the setting is written", false, 4, 0},
        {"the setting is refused", true, 8, 1},
    };
    for (const auto& c : cases) {
        reports.clear();
        photos->clearCalls();
        // The first case leaves 4 behind, so each case starts by storing 8 again. Neither hold nor
        // refuse is set at this point, so the write goes through.
        loop.run(model->setConcurrency(8));
        open();
        publish(running({sending("p1", 100), hubItem("p2", "b1", UploadItemStatus::queued)}));
        holdConfirm = true;
        screen->page().selected = "row:p2";
        screen->render();
        screen->list()->table()->setFocus();
        QTest::keyClick(screen->list()->table(), Qt::Key_Delete);
        settle();
        // The removal now waits inside the confirmation. Without this check the rest could pass
        // with nothing in flight.
        ASSERT_TRUE(heldAnswer) << c.what;

        // Set only now, because a hold any earlier would have parked the reset to 8 above and the
        // loop would wait for it.
        preferences->hold = true;
        preferences->refuse = c.refuse;
        auto& picker = screen->titleRow().concurrency();
        picker.toggle();
        picker.popover()->choices()->activateSegment(2);
        settle();
        ASSERT_TRUE(preferences->held) << c.what;
        screen->page().showNotice("Copied the error");
        // A weak pointer watches the commands without keeping them alive, so it can tell both that
        // they outlive the screen and that they are freed later.
        const std::weak_ptr<UploadCommands> commands = screen->commands().weak_from_this();

        screen.reset();
        EXPECT_FALSE(commands.expired()) << c.what << ": the commands outlive the screen while they work";
        holdConfirm = false;
        preferences->hold = false;
        // std::exchange empties the optional before the work goes on, so no used continuation is
        // left for the next case to mistake for its own.
        std::exchange(heldAnswer, std::nullopt)->resume(true);
        std::exchange(preferences->held, std::nullopt)->resume(true);
        settle();
        // Long enough for both the notice's six seconds and the minute's tick to come due, so a
        // timer left behind by the screen would fire here.
        clock.advance(std::chrono::minutes(2));
        publish(running({sending("p1", 600)}));

        EXPECT_EQ(photos->callsOf("remove p2"), 1)
            << c.what << ": the removal confirmed after the screen went";
        EXPECT_EQ(model->state().preferences.concurrency, c.stored) << c.what;
        EXPECT_EQ(reports.size(), c.reported) << c.what;
        EXPECT_TRUE(commands.expired()) << c.what << ": freed once their work ended";
    }
}

TEST(UploadEarlierStrip, ShowsTheGroupThatStartedLastAndRedrawsOnlyOnAChange) {
    UploadEarlierStrip strip;
    auto older = group("g1");
    auto newest = group("g2", 2);
    newest.startedAt = "2026-03-02T09:30:00.000Z";
    auto tie = group("g3");
    tie.startedAt = newest.startedAt;
    tie.label = "Second of the tie";
    // The oldest group comes first and the tied one last, so neither taking the first nor taking
    // the last of the list gives the right answer.
    strip.show({older, newest, tie});
    ASSERT_TRUE(strip.shown());
    EXPECT_EQ(strip.shown()->title, "Trip") << "the first of two that started at the same moment";
    // Two files needing attention turn the tone to warning, which also puts a symbol in the row.
    EXPECT_EQ(strip.shown()->tone, UploadPresenter::StatusTone::warning);
    const auto label = strip.row()->accessibleName().toStdString();
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(label.rfind("Trip, ", 0), 0u) << label;
    EXPECT_NE(label.find("2 files need attention"), std::string::npos) << label;
    // The kit's views carry no meta-object of their own, so the icon is found by its type.
    ImageView* icon = nullptr;
    for (auto* child : strip.row()->children()) {
        if (auto* image = dynamic_cast<ImageView*>(child)) {
            icon = image;
        }
    }
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->image()) << "a warning shows its symbol";

    // No time read from the group: the summary has no leading separator.
    auto undated = group("g4");
    // A time that can't be read is left out of the summary, which then has to begin with the count
    // itself.
    undated.startedAt = "not a date";
    strip.show({undated});
    EXPECT_EQ(strip.rowSummary()->text().rfind("3 uploaded", 0), 0u) << strip.rowSummary()->text();
}

TEST(UploadStatusPanel, TheSpinnerGlyphSpinsUnlessMotionIsReduced) {
    UploadStatusPanel panel;
    panel.resize(900, 146);
    panel.show();
    UploadPresenter::Presentation checking;
    checking.view = UploadQueueView::checking;
    checking.glyph = UploadPresenter::Glyph::spinner;
    // The same panel goes from moving to still, so applying the presentation under reduced motion
    // has to stop a spinner that is already running.
    for (bool reduce : {false, true}) {
        AccessibilitySettings::setReduceMotion(reduce);
        panel.apply(checking, false, {});
        EXPECT_EQ(panel.spinner()->isVisibleTo(&panel), !reduce) << reduce;
        EXPECT_EQ(panel.spinner()->running(), !reduce) << reduce;
        EXPECT_EQ(panel.glyph()->isVisibleTo(&panel), reduce) << "a still image instead";
    }
    // The setting belongs to the process, so it is put back here. The last check also needs it
    // off, to show that the glyph alone stops the spinner.
    AccessibilitySettings::setReduceMotion(false);
    checking.glyph = UploadPresenter::Glyph::check;
    panel.apply(checking, false, {});
    EXPECT_FALSE(panel.spinner()->running());
}

// A command with a key equivalent shows the keys after its title, on the quiet button as on the
// primary one; Add Folder keeps its folder before the title instead, and a command without keys
// shows no image. The keys are drawn again in the other appearance.
TEST(UploadStatusPanel, TheButtonsShowTheirKeysAfterTheTitle) {
    using UploadPresenter::ActionID;
    using Position = PillButton::ImagePosition;
    const auto action = [](ActionID id, std::string label, bool accent, std::optional<std::string> keys) {
        UploadPresenter::Action a;
        a.id = id;
        a.label = std::move(label);
        a.accent = accent;
        a.shortcut = std::move(keys);
        return a;
    };
    UploadStatusPanel panel;
    panel.resize(1000, 146);
    panel.show();
    UploadPresenter::Presentation ready;
    ready.view = UploadQueueView::ready;
    ready.primary = action(ActionID::start, "Start Upload", true, "Ctrl+U");
    ready.quiet = action(ActionID::addFiles, "Add Files…", false, "Ctrl+O");
    panel.apply(ready, false, {});
    for (PillButton* button : {panel.primaryButton(), panel.quietButton()}) {
        EXPECT_EQ(button->imagePosition(), Position::imageTrailing) << button->title();
        ASSERT_TRUE(button->image());
        EXPECT_EQ(button->accessibleName().toStdString(), button->title()) << "the keys are not its name";
    }
    EXPECT_EQ(panel.primaryButton()->title(), "Start Upload");
    EXPECT_EQ(panel.primaryButton()->image()->accessibilityDescription(), "Ctrl+U");
    EXPECT_EQ(panel.quietButton()->image()->accessibilityDescription(), "Ctrl+O");
    EXPECT_EQ(panel.primaryButton()->toolTip(), "Start Upload (Ctrl+U)");
    // Compared with a button that has the same title and tone but no keys, so the extra width can
    // come only from the image.
    EXPECT_GT(panel.primaryButton()->sizeHint().width(),
              PillButton("Start Upload", std::nullopt, PillButton::Tone::primary).sizeHint().width())
        << "the keys take room of their own";

    // The quiet keys follow the appearance: the secondary label colour of each.
    const auto inkOf = [](const PillButton* button) {
        const QImage drawn = button->image()->render(1);
        QRgb darkest = qRgba(255, 255, 255, 0);
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (qAlpha(drawn.pixel(x, y)) > qAlpha(darkest)) {
                    darkest = drawn.pixel(x, y);
                }
            }
        }
        return QColor::fromRgba(darkest);
    };
    Appearance::set(&panel, AppearanceName::light);
    // Delivers the appearance change if it is waiting as a posted event, before the image is drawn
    // and measured.
    QCoreApplication::sendPostedEvents();
    const QColor light = inkOf(panel.quietButton());
    Appearance::set(&panel, AppearanceName::dark);
    QCoreApplication::sendPostedEvents();
    const QColor dark = inkOf(panel.quietButton());
    // Lightness runs from 0 to 255, so 128 is the middle: dark ink on the light appearance, light
    // ink on the dark one.
    EXPECT_LT(light.lightness(), 128);
    EXPECT_GT(dark.lightness(), 128);
    Appearance::set(&panel, std::nullopt);

    UploadPresenter::Presentation empty;
    empty.view = UploadQueueView::empty;
    empty.primary = action(ActionID::addFolder, "Add Folder…", true, "Ctrl+Shift+O");
    empty.quiet = action(ActionID::checkAgain, "Check Again", false, std::nullopt);
    // Applied to the panel that just showed trailing keys, so the old image has to be moved in
    // front on one button and removed on the other.
    panel.apply(empty, false, {});
    EXPECT_EQ(panel.primaryButton()->imagePosition(), Position::imageLeading);
    EXPECT_EQ(panel.primaryButton()->symbol(), std::optional<std::string>("folder"));
    EXPECT_EQ(panel.quietButton()->imagePosition(), Position::noImage);
}

TEST(UploadStatusPanel, TheBarSlidesShimmersAndEasesOnlyInAWindowAndWithMotion) {
    using M = UploadPresenter::Bar::Mode;
    // Animation time moves only through advance from here on, so the moments checked below are
    // exact.
    AnimationClock::setManual(true);
    struct Case {
        bool reduce, inWindow;
    };
    // The first case alone has both motion and a visible window. The other two each lack one of
    // them, and that must be enough to stop everything.
    for (const auto [reduce, inWindow] : {Case{false, true}, Case{true, true}, Case{false, false}}) {
        AccessibilitySettings::setReduceMotion(reduce);
        QWidget window;
        window.resize(400, 20);
        UploadBarView bar(&window);
        bar.setGeometry(0, 0, 400, 6);
        if (inWindow) {
            window.show();
        }
        const bool moves = !reduce && inWindow;
        const auto& animations = bar.animations();

        bar.apply({.mode = M::indeterminate}, false);
        EXPECT_EQ(animations.contains("slide"), moves) << reduce << inWindow;
        const auto started = animations.addedAt("slide");
        AnimationClock::advance(0.5);
        // The title changes but the mode does not. Starting the slide again on every update would
        // make it jump back.
        bar.apply({.mode = M::indeterminate, .title = "Checking"}, false);
        EXPECT_EQ(animations.addedAt("slide"), started) << "a running slide is kept, not restarted";

        bar.apply({.mode = M::value, .value = 10}, true);
        EXPECT_FALSE(animations.contains("slide"));
        EXPECT_EQ(animations.contains("shimmer"), moves);
        // From 10 to 50, so the fill travels between 0.1 and 0.5 of the bar.
        bar.apply({.mode = M::value, .value = 50}, true);
        EXPECT_EQ(animations.contains("fill"), moves);
        AnimationClock::advance(0.15);
        // The second argument is what comes back when no fill is running, so a bar without motion
        // reads 0.5 at once.
        const double shown = animations.presentation("fill", 0.5);
        if (moves) {
            EXPECT_GT(shown, 0.1);
            EXPECT_LT(shown, 0.5) << "half way through the change";
        } else {
            EXPECT_EQ(shown, 0.5) << "the change jumps";
        }
        // Together with the 0.15 seconds before, 0.36 seconds have passed, by which time the fill
        // has ended and removed itself.
        AnimationClock::advance(0.2);
        AnimationClock::advance(0.01);
        EXPECT_FALSE(animations.contains("fill"));
        bar.apply({.mode = M::value, .value = 50}, false);
        EXPECT_FALSE(animations.contains("shimmer"));
        // The flag is still true here, yet an empty bar must drop every animation.
        bar.apply({.mode = M::none}, true);
        EXPECT_TRUE(animations.empty());
    }
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(false);
}

TEST(UploadStatusPanel, TheBarStartsMovingWhenItsWindowShows) {
    AnimationClock::setManual(true);
    QWidget window;
    UploadBarView bar(&window);
    // The mode is set while the window is hidden and not applied again. Showing the window has to
    // start the slide by itself, and hiding it has to end it.
    bar.apply({.mode = UploadPresenter::Bar::Mode::indeterminate}, false);
    EXPECT_FALSE(bar.animations().contains("slide"));
    window.show();
    EXPECT_TRUE(bar.animations().contains("slide"));
    window.hide();
    EXPECT_FALSE(bar.animations().contains("slide"));
    AnimationClock::setManual(false);
}

TEST(UploadStatusPanel, TheDetailLinkFollowsTheDetailAndRunsItsAction) {
    UploadStatusPanel panel;
    panel.resize(900, 146);
    panel.show();
    std::vector<UploadPresenter::ActionID> ran;
    // Declared after `ran`, so it is destroyed first and the subscription ends before the list it
    // writes to.
    Lifetime lifetime;
    panel.onAction.subscribe(lifetime,
                             [&](const UploadPresenter::Action& action) { ran.push_back(action.id); });
    UploadPresenter::Presentation page;
    page.view = UploadQueueView::ready;
    // Far longer than the column, so text and link compete for the room.
    page.detail = std::string(400, 'x');
    page.detailLink =
        UploadPresenter::Action{.id = UploadPresenter::ActionID::manageStorage, .label = "Manage storage"};
    panel.apply(page, false, {});
    QApplication::processEvents();

    auto* link = panel.detailLink();
    ASSERT_TRUE(link->isVisibleTo(&panel));
    EXPECT_EQ(link->title(), "Manage storage");
    EXPECT_EQ(link->accessibleName(), "Manage storage");
    EXPECT_EQ(panel.detail()->toolTip(), QString::fromStdString(page.detail + " Manage storage"));
    // A long detail gives way to the link, which keeps its whole width 4 points after it.
    EXPECT_GE(link->width(), link->sizeHint().width());
    // QRect::right() is the last column inside the rectangle. Adding 1 gives the edge, and the 4
    // points are the gap.
    EXPECT_EQ(link->geometry().left(), panel.detail()->geometry().right() + 1 + 4);
    EXPECT_LE(link->geometry().right(), panel.textColumnWidth());
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(ran, std::vector{UploadPresenter::ActionID::manageStorage});

    page.detailLink.reset();
    panel.apply(page, false, {});
    EXPECT_FALSE(link->isVisibleTo(&panel));
}

TEST(UploadStatusPanel, TheOverflowMenuHangsFourPointsBelowItsButtonAndOffersTheQuietAction) {
    UploadStatusPanel panel;
    panel.resize(330, 146);
    // Away from the screen's corner, so that a menu placed by local coordinates instead of global
    // ones would be caught.
    panel.move(40, 30);
    panel.show();
    std::vector<UploadPresenter::ActionID> ran;
    Lifetime lifetime;
    panel.onAction.subscribe(lifetime,
                             [&](const UploadPresenter::Action& action) { ran.push_back(action.id); });
    // The label changes along with the disabled state, so the second round fails if the menu of
    // the first is shown again.
    for (bool disabled : {false, true}) {
        UploadPresenter::Presentation page;
        page.view = UploadQueueView::ready;
        page.headline = "Ready to upload 1,234 photos and videos";
        page.quiet = UploadPresenter::Action{.id = UploadPresenter::ActionID::discard,
                                             .label = disabled ? "Discard all" : "Discard",
                                             .disabled = disabled};
        page.primary = UploadPresenter::Action{.id = UploadPresenter::ActionID::start, .label = "Upload"};
        panel.apply(page, false, {});
        QApplication::processEvents();
        ASSERT_TRUE(panel.quietFolded()) << disabled;
        auto* button = panel.overflowButton();
        QTest::mouseClick(button, Qt::LeftButton);
        QMenu* menu = panel.overflowMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(panel.overflowMenuPosition(), button->mapToGlobal(QPoint(0, button->height() + 4)));
        EXPECT_EQ(menu->pos(), panel.overflowMenuPosition());
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text().toStdString(), page.quiet->label);
        EXPECT_EQ(menu->actions()[0]->isEnabled(), !disabled);
        // QAction ignores trigger while it is disabled, so only the first round adds to `ran`.
        menu->actions()[0]->trigger();
        menu->close();
    }
    EXPECT_EQ(ran, std::vector{UploadPresenter::ActionID::discard}) << "a disabled item does nothing";
}

TEST_F(UploadScreenTest, JumpToCurrentShowsWhileTheFileBeingSentIsOutOfViewAndBringsItBack) {
    open();
    std::vector<UploadItem> items;
    for (int i = 0; i < 300; ++i) {
        items.push_back(hubItem("p" + std::to_string(i), "b1", UploadItemStatus::success));
    }
    // Far down a list that starts at its top, so the file being sent is out of view from the
    // start.
    items[250] = sending("p250", 500);
    publish(running(items));
    auto* jump = screen->listHeader()->jumpButton();
    ASSERT_TRUE(screen->currentHidden());
    EXPECT_TRUE(jump->isVisibleTo(screen.get()));
    QTest::mouseClick(jump, Qt::LeftButton);
    // Checked without a settle: the click itself has to scroll the list and hide the button.
    EXPECT_FALSE(screen->currentHidden());
    EXPECT_FALSE(jump->isVisibleTo(screen.get()));
}

// The chip is as wide as what it shows: its title where the tabs have no room, only its icon
// beside them, whichever it showed before.
TEST_F(UploadScreenTest, TheFilterChipIsAsWideAsWhatItShows) {
    open();
    auto attention = hubItem("p1", "b1", UploadItemStatus::failed);
    attention.error = "ENOENT: no such file or directory, stat '/photos/p1.jpg'";
    publish(running({attention, hubItem("p2", "b1", UploadItemStatus::queued)}));
    auto* header = screen->listHeader();
    // Returning to the first width checks that the chip also resizes on the way back, and does not
    // keep the width of its icon.
    for (int width : {560, 1100, 560}) {
        header->resize(width, header->height());
        settle();
        QApplication::processEvents();
        ChipPopUpButton* chip = header->chip();
        ASSERT_TRUE(chip->isVisible()) << width;
        const bool tabs = header->tabs()->isVisible();
        // States the rule and not a width: the title is empty just when the tabs show, wherever
        // the header places that limit.
        EXPECT_EQ(chip->displayedTitle().isEmpty(), tabs) << width;
        EXPECT_EQ(chip->width(), chip->sizeHint().width()) << width << (tabs ? " beside the tabs" : "");
    }
}

// The chip's first item is its title: the menu leaves it out and opens with no row highlighted,
// whether the chip shows a title (no room for the tabs) or only its icon (beside the tabs).
TEST_F(UploadScreenTest, TheFilterMenuOpensWithoutItsTitleRowAndNothingHighlighted) {
    open();
    auto attention = hubItem("p1", "b1", UploadItemStatus::failed);
    attention.error = "ENOENT: no such file or directory, stat '/photos/p1.jpg'";
    publish(running({attention, hubItem("p2", "b1", UploadItemStatus::queued)}));
    auto* header = screen->listHeader();
    for (int width : {100, 1100}) {
        header->resize(width, header->height());
        settle();
        ChipPopUpButton* chip = header->chip();
        // The header decides whether the chip shows at a given width. Where it does not, there is
        // no menu to open.
        if (!chip->isVisible()) {
            continue;
        }
        auto* list = qobject_cast<QListView*>(chip->view());
        ASSERT_NE(list, nullptr);
        chip->showPopup();
        settle();
        // Row 0 stays in the model because it holds the chip's title. It is only hidden from the
        // list, so the real choices start at row 1.
        EXPECT_TRUE(list->isRowHidden(0)) << width << ": the title row";
        EXPECT_FALSE(list->currentIndex().isValid()) << width << ": a row highlighted at once";
        for (int row = 1; row < chip->count(); ++row) {
            EXPECT_FALSE(list->isRowHidden(row)) << width << ": " << chip->itemText(row).toStdString();
        }
        EXPECT_FALSE(chip->itemText(1).isEmpty());
        chip->hidePopup();
        settle();
    }
}
