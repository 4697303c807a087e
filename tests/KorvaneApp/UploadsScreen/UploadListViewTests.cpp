/*
 * Tests the uploads list by applying whole vectors of entries and then checking the table's rows,
 * cells, scroll offset and selection. Applying entries with the same keys must update changed rows
 * in place, while a changed set of keys counts as a reload. The fixture writes the list's
 * callbacks as short strings into one vector, so a test can compare what was reported and also
 * that nothing was. Tests that replace the animation clock or the reduced motion setting put them
 * back, as both are shared by the whole process.
 */
#include "KorvaneApp/UploadsScreen/UploadListView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "UI/Animation.h"
#include "testing/qt/WidgetsOfType.h"
#include "testing/transfer/TransferStates.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace korvane;
using UploadEntries::Entry;
using UploadEntries::RowEntry;

namespace {

// Builds a row from an id and a status. For example, "p3" uploading at 10 gets the key "row:p3",
// the label "10%", a bar icon and progress 10. Any other status, failed included, gets "Waiting"
// and the clock, and its progress argument is ignored.
RowEntry fileRow(const std::string& id, UploadItemStatus status, int progress = 0) {
    RowEntry row;
    row.key = "row:" + id;
    row.item = korvane::testing::hubItem(id, "b1", status, 1000);
    UploadPresenter::RowStatus shown;
    shown.label = status == UploadItemStatus::uploading ? std::to_string(progress) + "%" : "Waiting";
    shown.icon = status == UploadItemStatus::uploading ? UploadPresenter::RowIcon::bar
                                                       : UploadPresenter::RowIcon::clock;
    if (status == UploadItemStatus::uploading) {
        // Left unset for rows that are not uploading, so a new progress number changes the
        // uploading row and leaves its neighbours equal to what they were.
        shown.progress = progress;
    }
    row.status = shown;
    return row;
}

// A list of many files on a window-sized list, with every callback recorded.
struct UploadListViewTest : ::testing::Test {
    UploadListView list;
    std::vector<std::string> events;
    // Declared last, so it is destroyed before the list and the vector that the subscribers write
    // to.
    Lifetime lifetime;

    UploadListViewTest() {
        // The tests count on this size for what is in view: at 54 pixels a plain file row, about
        // ten rows fit in 540.
        list.resize(900, 540);
        // A cleared selection arrives as an empty key and is recorded as "select none".
        list.onSelect.subscribe(lifetime, [this](std::optional<std::string> key) {
            events.push_back("select " + key.value_or("none"));
        });
        list.onRowAction.subscribe(lifetime,
                                   [this](const RowEntry& row) { events.push_back("action " + row.key); });
        list.onRowCommand.subscribe(
            lifetime, [this](const RowEntry& row, UploadPresenter::Commands::RowCommand command) {
                // The command is recorded as the number of its enum value, so the expected strings
                // in the key test depend on the order of RowCommand.
                events.push_back("command " + row.key + " " + std::to_string(static_cast<int>(command)));
            });
        list.onToggle.subscribe(lifetime,
                                [this](const std::string& key) { events.push_back("toggle " + key); });
        list.onCurrentHiddenChange.subscribe(
            lifetime, [this](bool hidden) { events.push_back(hidden ? "hidden" : "shown"); });
        list.show();
    }
    // The heading takes row 0, so file i has the id "p" plus i and sits at row i + 1: p60 is row
    // 61. An uploadingAt of -1 matches no file and leaves them all queued.
    static std::vector<Entry> files(int count, int uploadingAt, int progress) {
        std::vector<Entry> entries{UploadEntries::Heading{"heading", "Uploading"}};
        for (int i = 0; i < count; ++i) {
            entries.push_back(
                fileRow("p" + std::to_string(i),
                        i == uploadingAt ? UploadItemStatus::uploading : UploadItemStatus::queued, progress));
        }
        return entries;
    }
    // Sends the key straight to the table, whichever widget the window would have given it to.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(list.table(), key, modifiers);
    }
};

} // namespace

TEST_F(UploadListViewTest, ProgressTicksReconfigureRowsInPlaceAndKeepScrollAndSelection) {
    // The first apply fills an empty list and counts as reload number one.
    list.apply(files(200, 60, 10), "row:p60");
    EXPECT_EQ(list.reloads(), 1);
    // Sixty rows of 54 pixels put p60 at 3240 below the heading, so an offset of 3000 keeps rows
    // 61 and 62 within the 540 pixels shown.
    list.table()->scrollToOffset(3000);
    // Drops what the first apply and the scroll reported, leaving only events caused by the ticks.
    events.clear();
    const auto cells = list.table()->liveCells();
    // Row 62 is p61, a queued neighbour of the ticking row. With false, a row out of view gives
    // null, so the check below also proves that the row is showing.
    auto* still = static_cast<UploadEntryCell*>(list.table()->viewAtRow(62, false));
    ASSERT_NE(still, nullptr);
    const int stillBefore = still->configurations();

    for (int progress = 11; progress < 40; ++progress) {
        list.apply(files(200, 60, progress), "row:p60");
    }

    EXPECT_EQ(list.reloads(), 1) << "same keys: no reload";
    EXPECT_EQ(list.table()->scrollOffset(), 3000);
    EXPECT_EQ(list.table()->selectedRow(), 61);
    EXPECT_EQ(list.table()->liveCells(), cells) << "the same cells stay on the same rows";
    // Only selection events are ruled out here; the list may report other things during the ticks.
    EXPECT_TRUE(
        std::none_of(events.begin(), events.end(), [](const auto& e) { return e.rfind("select", 0) == 0; }));
    auto* uploading = static_cast<UploadEntryCell*>(list.table()->viewAtRow(61, false));
    ASSERT_NE(uploading, nullptr);
    // The first fill and the 29 ticks from 11 to 39 make 30.
    EXPECT_GE(uploading->configurations(), 30) << "the ticking row was filled on every tick";
    EXPECT_EQ(still->configurations(), stillBefore) << "rows that did not change are left alone";
}

// Repaints while uploads tick cover the rows that changed, not the whole list.
TEST_F(UploadListViewTest, ATickOfOneRowRepaintsThatRowAlone) {
    // Adds up the regions of the paint events that reach the viewport. Returning false lets each
    // event go on to the viewport, so the rows are still drawn as usual.
    struct PaintedRegion : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                region += static_cast<QPaintEvent*>(event)->region();
            }
            return false;
        }
    } painted;
    list.apply(files(200, 3, 10), std::nullopt);
    // The window's first paint covers the whole list. It has to be over before the filter is
    // installed, or it would be counted as part of the tick.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QApplication::processEvents();
    list.table()->viewport()->installEventFilter(&painted);

    list.apply(files(200, 3, 11), std::nullopt);
    QApplication::processEvents();
    const QRect row = list.table()->rectOfRow(4).translated(0, -list.table()->scrollOffset());
    EXPECT_FALSE(painted.region.isEmpty()) << "the ticking row is painted again";
    // The bounding rectangle also catches a second row painted elsewhere: rows 4 and 8 together
    // would span five rows. Two pixels are allowed for rounding at the edges.
    EXPECT_LE(painted.region.boundingRect().height(), row.height() + 2)
        << "viewport " << list.table()->viewport()->height();
    // The filter is a local of this test, while the list belongs to the fixture and lives longer.
    list.table()->viewport()->removeEventFilter(&painted);
}

TEST_F(UploadListViewTest, ARowGainingACauseGrowsWithoutAReloadAndARemovedRowDropsItsSelectionSilently) {
    auto entries = files(5, -1, 0);
    list.apply(entries, "row:p2");
    // Row 3 is the file p2, after the heading.
    const int top = list.table()->rectOfRow(5).top();
    // The height of a file row without a cause, which the later numbers are measured against.
    EXPECT_EQ(list.table()->rectOfRow(3).height(), 54);

    // The status is copied out, changed and assigned back, so the row in entries differs from the
    // one last applied and the list has a change to find.
    auto withCause = *std::get<RowEntry>(entries[3]).status;
    withCause.cause = "The connection dropped";
    std::get<RowEntry>(entries[3]).status = withCause;
    list.apply(entries, "row:p2");
    EXPECT_EQ(list.reloads(), 1);
    // The cause adds 16 pixels, 54 to 70, and the rows below must move down by the same 16
    // although the keys are unchanged and no reload takes place.
    EXPECT_EQ(list.table()->rectOfRow(3).height(), 70);
    EXPECT_EQ(list.table()->rectOfRow(5).top(), top + 16);
    withCause.cause.reset();
    std::get<RowEntry>(entries[3]).status = withCause;
    list.apply(entries, "row:p2");
    EXPECT_EQ(list.table()->rectOfRow(3).height(), 54);

    events.clear();
    // Index 4 is p3, just below the selected p2. A missing key forces a reload, after which p2
    // must be selected again at its old row 3.
    entries.erase(entries.begin() + 4);
    list.apply(entries, "row:p2");
    EXPECT_EQ(list.reloads(), 2);
    EXPECT_EQ(list.selected(), "row:p2") << "still there: selected again";
    EXPECT_EQ(list.table()->selectedRow(), 3);
    // Now the selected row itself goes, while the caller still passes its key. A key that matches
    // no entry leaves nothing selected, with row -1.
    entries.erase(entries.begin() + 3);
    list.apply(entries, "row:p2");
    EXPECT_EQ(list.selected(), std::nullopt);
    EXPECT_EQ(list.table()->selectedRow(), -1);
    EXPECT_TRUE(events.empty()) << "the owner handed the selection in; nothing is reported back";
}

TEST_F(UploadListViewTest, KeysActOnTheSelectionOnlyWhereTheyMayAndArrowsStopAtTheEnds) {
    // A group toggle, a file being sent, a waiting file and a divider; the failed file added below
    // comes last, at row 4.
    std::vector<Entry> entries{UploadEntries::Toggle{"toggle", "Not uploaded", "", false, 0},
                               fileRow("sending", UploadItemStatus::uploading, 30),
                               fileRow("waiting", UploadItemStatus::queued), UploadEntries::Divider{}};
    // A row's action lives in its status, and fileRow sets none, so Retry is added here for the
    // Return key and the menu to find.
    auto retrying = fileRow("failed", UploadItemStatus::failed);
    auto retry = *retrying.status;
    retry.action = UploadPresenter::RowAction{UploadPresenter::RowActionID::retry, "Retry"};
    retrying.status = retry;
    entries.push_back(retrying);
    list.apply(entries, std::nullopt);
    list.table()->setFocus();

    struct Step {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> events;
        std::optional<std::string> selected;
    };
    // The steps run in order and each starts from the selection the one before left. An arrow that
    // cannot move still reports the current row again: Up on the first row gives "select toggle" a
    // second time.
    const std::vector<Step> steps{
        {"Up without a selection takes the first", Qt::Key_Up, {}, {"select toggle"}, "toggle"},
        {"Up at the top stays", Qt::Key_Up, {}, {"select toggle"}, "toggle"},
        {"Space toggles a group", Qt::Key_Space, {}, {"toggle toggle"}, "toggle"},
        {"Down", Qt::Key_Down, {}, {"select row:sending"}, "row:sending"},
        {"Space on a file row is not the list's", Qt::Key_Space, {}, {}, "row:sending"},
        {"Delete on a file being sent does nothing", Qt::Key_Delete, {}, {}, "row:sending"},
        {"Down", Qt::Key_Down, {}, {"select row:waiting"}, "row:waiting"},
        {"Delete on a waiting file removes it", Qt::Key_Delete, {}, {"command row:waiting 6"}, "row:waiting"},
        {"End", Qt::Key_End, {}, {"select row:failed"}, "row:failed"},
        {"Down at the end stays", Qt::Key_Down, {}, {"select row:failed"}, "row:failed"},
        {"Return runs the row's action", Qt::Key_Return, {}, {"action row:failed"}, "row:failed"},
        {"Home", Qt::Key_Home, {}, {"select toggle"}, "toggle"},
    };
    for (const auto& step : steps) {
        events.clear();
        key(step.key, step.modifiers);
        // The whole vector is compared, so an extra event fails the step as well, and an empty
        // list means that the key must cause no report.
        EXPECT_EQ(events, step.events) << step.what;
        EXPECT_EQ(list.selected(), step.selected) << step.what;
    }

    // The last step left the selection on the toggle; End takes it back to the failed row, whose
    // menu must begin with its own action.
    key(Qt::Key_End);
    key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(list.shownMenu(), nullptr) << "Shift+F10 shows the selection's menu";
    const auto actions = list.shownMenu()->actions();
    EXPECT_EQ(actions.front()->text(), "Retry");
    list.shownMenu()->close();
}

TEST_F(UploadListViewTest, ASecondaryClickOnARowWithoutMenuShowsNothingAndKeepsTheSelection) {
    // An earlier file still being sent whose local file is gone: no command applies to it.
    auto sending = fileRow("sending", UploadItemStatus::uploading, 30);
    // The item is copied, marked missing and put back. Together with the uploading status and the
    // earlier flag this leaves no command to offer.
    auto gone = *sending.item;
    gone.missing = true;
    sending.item = gone;
    sending.earlier = true;
    list.apply({fileRow("waiting", UploadItemStatus::queued), sending}, "row:waiting");
    // The rest of the test means something only if this row really has no menu, so it stops here
    // otherwise.
    ASSERT_EQ(list.menuForRow(1), nullptr);
    events.clear();
    // Two rows fit without scrolling, so the row's rectangle in the list is also its place in the
    // viewport.
    QContextMenuEvent event(QContextMenuEvent::Mouse, list.table()->rectOfRow(1).center(), QPoint(0, 0));
    QApplication::sendEvent(list.table()->viewport(), &event);
    EXPECT_EQ(list.shownMenu(), nullptr);
    // Opening a row's menu selects that row, so a click that opens none must leave the selection
    // on the other row.
    EXPECT_EQ(list.selected(), "row:waiting");
    EXPECT_TRUE(events.empty());
}

TEST_F(UploadListViewTest, CurrentRowsOutOfViewAreReportedAndJumpingBringsThemToTheTop) {
    // p150 sits some 8100 pixels down, far below the window. The events were not cleared after
    // construction, so "hidden" must be the single report so far.
    list.apply(files(200, 150, 20), std::nullopt);
    EXPECT_EQ(events, std::vector<std::string>{"hidden"});
    EXPECT_TRUE(list.currentHidden());
    list.jumpToCurrent();
    // With 49 more rows below it, row 151 can reach the very top; near the end of the list the
    // scroll range would stop it short.
    EXPECT_EQ(list.table()->scrollOffset(), list.table()->rectOfRow(151).top());
    EXPECT_FALSE(list.currentHidden());
    list.table()->scrollToOffset(0);
    EXPECT_TRUE(list.currentHidden());
    // With no file uploading there is no current row: it cannot be hidden, and jumping to it must
    // leave the offset alone.
    list.apply(files(200, -1, 0), std::nullopt);
    EXPECT_FALSE(list.currentHidden()) << "nothing being sent";
    const auto offset = list.table()->scrollOffset();
    list.jumpToCurrent();
    EXPECT_EQ(list.table()->scrollOffset(), offset);
}

TEST_F(UploadListViewTest, ReadersReachRowsOutOfViewByWhatTheirCellsWouldSay) {
    // The heading and 300 files take rows 0 to 300, the note is row 301 and the divider row 302,
    // which makes the 303 rows counted below. The uploading file p250 is row 251.
    auto entries = files(300, 250, 40);
    entries.push_back(UploadEntries::Note{"note", "Files added later wait here."});
    entries.push_back(UploadEntries::Divider{});
    list.apply(entries, std::nullopt);
    auto* table = QAccessible::queryAccessibleInterface(list.table())->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 303);
    EXPECT_EQ(list.table()->viewAtRow(251, false), nullptr) << "row 251 is out of view";
    // Asks the table for the cell again at each call, so a later call reads the entry as it is by
    // then.
    const auto name = [&](int row) { return table->cellAt(row, 0)->text(QAccessible::Name).toStdString(); };
    // No cell exists for this row, so its name has to come from the entry, in the same words the
    // presenter's label gives.
    EXPECT_EQ(name(251), UploadPresenter::Page::rowLabel(std::get<RowEntry>(entries[251])));
    EXPECT_NE(name(251).find("40%"), std::string::npos);
    EXPECT_EQ(name(0), "Uploading");
    EXPECT_EQ(name(301), "Files added later wait here.");
    // A divider has nothing to say, yet it still counts as a row for readers.
    EXPECT_EQ(name(302), "");

    // A tick renames the row without a reload.
    entries[251] = fileRow("p250", UploadItemStatus::uploading, 41);
    list.apply(entries, std::nullopt);
    EXPECT_NE(name(251).find("41%"), std::string::npos);
}

TEST_F(UploadListViewTest, ARowBarEasesToItsNewValueOnlyForTheSameFileAndWithMotion) {
    // Time now moves only through advance, so the bar can be looked at halfway without depending
    // on the machine's speed.
    AnimationClock::setManual(true);
    for (bool reduce : {false, true}) {
        AccessibilitySettings::setReduceMotion(reduce);
        // On the second pass this replaces the row "other" left by the first. Another key means
        // the bar starts at 10 percent without an animation of its own.
        list.apply(files(20, 3, 10), std::nullopt);
        auto* cell = static_cast<UploadEntryCell*>(list.table()->viewAtRow(4, false));
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->animations(), nullptr);
        list.apply(files(20, 3, 60), std::nullopt);
        EXPECT_EQ(cell->animations()->contains("fill"), !reduce) << reduce;
        AnimationClock::advance(0.15);
        // The fill is a fraction, so 10 and 60 percent are 0.1 and 0.6. Partway through, the value
        // must lie strictly between them with motion, and must not with reduced motion.
        const double shown = cell->animations()->presentation("fill", 0.6);
        EXPECT_EQ(shown > 0.1 && shown < 0.6, !reduce) << shown;
        // The clock has now moved 0.45 in all, by which time the easing must have ended and been
        // removed.
        AnimationClock::advance(0.3);
        EXPECT_FALSE(cell->animations()->contains("fill"));

        // The same cell given another file's bar shows its value at once.
        auto others = files(20, 3, 60);
        // Index 4 held p3. Giving it the key "row:other" makes it another file, and easing from 60
        // to 90 would suggest progress that this file never made.
        others[4] = fileRow("other", UploadItemStatus::uploading, 90);
        list.apply(others, std::nullopt);
        // A changed key reloads the list, so the cell is looked up again rather than reusing the
        // earlier pointer.
        auto* now = static_cast<UploadEntryCell*>(list.table()->viewAtRow(4, false));
        ASSERT_NE(now, nullptr);
        EXPECT_FALSE(now->animations()->contains("fill"));
    }
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(false);
}

// A row in preparation spins in its symbol's place unless motion is reduced. Its tip names the
// whole file, the status column's tip says what the status means, and readers get that as the
// row's help, with a show-menu action that opens the row's menu.
TEST_F(UploadListViewTest, APreparingRowSpinsAndItsTipsHelpAndMenuReachReaders) {
    // A file in preparation is still queued, so the spinner, label and tip are laid over the
    // ordinary waiting status.
    const auto preparing = [](const std::string& id) {
        RowEntry row = fileRow(id, UploadItemStatus::queued);
        auto status = *row.status;
        status.label = "Preparing…";
        status.icon = UploadPresenter::RowIcon::spinner;
        status.tip = "Reading the video before it uploads";
        row.status = status;
        return row;
    };
    auto entries = files(6, -1, 0);
    entries[2] = preparing("a-very-long-name-of-a-video-that-the-row-cuts-in-the-middle");
    for (bool reduce : {false, true}) {
        AccessibilitySettings::setReduceMotion(reduce);
        list.apply(entries, std::nullopt);
        // The entries are the same on the second pass and unchanged rows are not filled again by
        // apply, so the reload makes the cells take up the new motion setting.
        list.table()->reloadData();
        QWidget* cell = list.table()->viewAtRow(2, false);
        ASSERT_NE(cell, nullptr);
        auto* spinner = korvane::testing::viewOf<SpinnerView>(cell);
        ASSERT_NE(spinner, nullptr);
        EXPECT_EQ(spinner->isVisibleTo(cell), !reduce) << reduce;
        EXPECT_EQ(spinner->running(), !reduce) << reduce;
        QWidget* waiting = list.table()->viewAtRow(3, false);
        // An ordinary waiting row has a spinner view as well, but it must stay hidden.
        EXPECT_FALSE(korvane::testing::viewOf<SpinnerView>(waiting)->isVisibleTo(waiting));
    }
    AccessibilitySettings::setReduceMotion(false);

    QWidget* cell = list.table()->viewAtRow(2, false);
    // Sends the cell a tooltip request at a point in its own coordinates and reads the tip then on
    // screen, or an empty string if none is showing.
    const auto tipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, cell->mapToGlobal(at));
        QApplication::sendEvent(cell, &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(tipAt(QPoint(120, cell->height() / 2)), std::get<RowEntry>(entries[2]).item->name);
    // The point is counted from the right edge, 254 pixels in, because the status column keeps to
    // that side; in a cell 900 wide it would be x 646.
    EXPECT_EQ(tipAt(QPoint(cell->width() - 10 - 132 - 12 - 100, cell->height() / 2)),
              "Reading the video before it uploads");
    // The tooltip is shared by the whole application, so it is put away before the test goes on.
    QToolTip::hideText();

    auto* table = QAccessible::queryAccessibleInterface(list.table())->tableInterface();
    QAccessibleInterface* row = table->cellAt(2, 0);
    EXPECT_EQ(row->text(QAccessible::Help), "Reading the video before it uploads");
    EXPECT_EQ(table->cellAt(3, 0)->text(QAccessible::Help), "") << "a row without a tip has no help";
    // Readers can arrive through the table's row or through the cell widget, and both must give
    // the same help.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(cell)->text(QAccessible::Help),
              "Reading the video before it uploads");
    ASSERT_NE(row->actionInterface(), nullptr);
    EXPECT_TRUE(row->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    row->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_NE(list.shownMenu(), nullptr) << "no menu for the row";
    // Opening the menu through the row's action also selects that row.
    EXPECT_EQ(list.selected(), std::optional<std::string>(std::get<RowEntry>(entries[2]).key));
    // The first menu has to be gone, with its events handled, so that the one found below comes
    // from the cell's own action.
    list.shownMenu()->close();
    QApplication::processEvents();
    auto* own = QAccessible::queryAccessibleInterface(cell)->actionInterface();
    ASSERT_NE(own, nullptr);
    own->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_NE(list.shownMenu(), nullptr) << "the cell's own action";
}
