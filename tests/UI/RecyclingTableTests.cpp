/*
 * Drives a RecyclingTable through a fake model and checks its cells, heights, selection and
 * accessibility. The fixture gives the table 5000 rows of 50 points in a 500-point window, while
 * Rows counts the calls it gets, so a test can tell a reused cell from a new one and a moved cell
 * from a refilled one. The table keeps a pointer to the model, so a test changes rows.heights
 * first and then calls reloadData or noteHeightOfRowsChanged.
 */
#include "UI/Accessibility.h"
#include "UI/RecyclingTable.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

using namespace korvane;

namespace {

// Rows of two kinds, "a" every third row; each cell remembers the row it was last filled for.
struct Rows : RecyclingTable::Model {
    std::vector<int> heights;
    int made = 0;
    std::vector<int> configured;
    int selectionChanges = 0;

    int rowCount() const override { return static_cast<int>(heights.size()); }
    int rowHeight(int row) const override { return heights[static_cast<std::size_t>(row)]; }
    QString cellKind(int row) const override { return row % 3 == 0 ? "a" : "b"; }
    // The kind is kept as the object name, so a test can check that a reused cell went to a row of
    // the same kind.
    QWidget* makeCell(const QString& identifier) override {
        ++made;
        auto* cell = new QWidget;
        cell->setObjectName(identifier);
        return cell;
    }
    void configureCell(QWidget* cell, int row) override {
        cell->setProperty("row", row);
        configured.push_back(row);
    }
    bool shouldSelectRow(int row) const override { return row % 2 == 0; }
    void selectionChanged() override { ++selectionChanges; }
    QString accessibleText(int row) const override { return QString("Row %1").arg(row); }
};

// rows is declared before table, so the table is destroyed first, while the model it points to
// still exists.
struct RecyclingTableTest : ::testing::Test {
    Rows rows;
    RecyclingTable table;

    RecyclingTableTest() {
        rows.heights.assign(5000, 50);
        table.resize(300, 500);
        table.setModel(&rows);
        table.show();
    }
};

} // namespace

TEST_F(RecyclingTableTest, OnlyRowsInViewHaveCellsAndScrolledOutCellsServeTheirOwnKind) {
    EXPECT_EQ(table.contentHeight(), 250000);
    EXPECT_EQ(table.liveCells().size(), 10u) << "500 points of 50-point rows";
    // Rows 0 to 9 take four cells of kind a (0, 3, 6, 9) and six of kind b. 2100 is divisible by
    // 3, so the view below needs the same mix and reuse can cover it exactly.
    const int madeFirst = rows.made;

    // Rows 2100 to 2109 have the kinds of rows 0 to 9.
    table.scrollToOffset(105000);
    EXPECT_EQ(table.liveCells().begin()->first, 2100);
    EXPECT_EQ(table.liveCells().size(), 10u);
    EXPECT_EQ(rows.made, madeFirst) << "the cells that left the view were reused";
    for (const auto& [row, cell] : table.liveCells()) {
        EXPECT_EQ(cell->objectName(), row % 3 == 0 ? "a" : "b") << row;
        EXPECT_EQ(cell->property("row").toInt(), row);
        // rectOfRow counts from the top of the content, a cell's geometry from the top of the
        // view: row 2100 starts at 105000 and sits at 0.
        EXPECT_EQ(cell->geometry(), table.rectOfRow(row).translated(0, -105000));
    }
    EXPECT_EQ(table.viewAtRow(10, false), nullptr);
    QWidget* made = table.viewAtRow(10, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->property("row").toInt(), 10);
}

TEST_F(RecyclingTableTest, HeightChangesMoveLaterRowsWithoutReloadingOrScrolling) {
    table.scrollToOffset(200);
    QWidget* cell = table.viewAtRow(6, false);
    ASSERT_NE(cell, nullptr);
    rows.configured.clear();

    rows.heights[4] = 70;
    // Row 4 grows by 20, so row 6 moves from 300 to 320 in the content and, with the offset still
    // 200, to 120 in the view.
    table.noteHeightOfRowsChanged({4});
    EXPECT_TRUE(rows.configured.empty()) << "no cell is filled again";
    EXPECT_EQ(table.viewAtRow(6, false), cell);
    EXPECT_EQ(table.scrollOffset(), 200);
    EXPECT_EQ(table.rectOfRow(6).top(), 320);
    EXPECT_EQ(cell->geometry().top(), 120);
    EXPECT_EQ(table.contentHeight(), 250020);

    table.reloadData();
    EXPECT_EQ(table.scrollOffset(), 200);
    EXPECT_FALSE(rows.configured.empty()) << "a reload fills the cells again";
}

TEST_F(RecyclingTableTest, OneSelectableRowIsSelectedByClickAndArrowsAndAReloadDropsAVanishedOne) {
    // With no scrolling, y 125 falls in row 2 (100 to 149) and y 175 in row 3 (150 to 199).
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(20, 125));
    EXPECT_EQ(table.selectedRow(), 2);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(20, 175));
    EXPECT_EQ(table.selectedRow(), 2) << "row 3 cannot be selected";
    QTest::keyClick(&table, Qt::Key_Down);
    EXPECT_EQ(table.selectedRow(), 4) << "the next selectable row";
    QTest::keyClick(&table, Qt::Key_Up);
    EXPECT_EQ(table.selectedRow(), 2);
    // Three changes: to row 2 by click, then to 4 and back to 2 by arrows. The refused click on
    // row 3 adds none.
    EXPECT_EQ(rows.selectionChanges, 3);

    rows.heights.resize(2);
    table.reloadData();
    EXPECT_EQ(table.selectedRow(), -1);
    EXPECT_EQ(rows.selectionChanges, 3) << "the row went with the data, not by a choice";
}

TEST_F(RecyclingTableTest, AssistiveTechnologySeesATable) {
    table.setAccessibleName("Files");
    auto* accessible = QAccessible::queryAccessibleInterface(&table);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Table);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Files");

    auto* tableInterface = accessible->tableInterface();
    ASSERT_NE(tableInterface, nullptr);
    EXPECT_EQ(tableInterface->rowCount(), 5000);
    EXPECT_EQ(tableInterface->columnCount(), 1);
    EXPECT_EQ(accessible->childCount(), 5000) << "every row, not only the live cells";

    // Rows far out of view have cells too, named from the data.
    auto* far = tableInterface->cellAt(4321, 0);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->role(), QAccessible::Cell);
    EXPECT_EQ(far->text(QAccessible::Name), "Row 4321");
    EXPECT_EQ(far->tableCellInterface()->rowIndex(), 4321);
    // Row 4321 begins at 216050, far below the 500 points in view; its cell is flagged invisible
    // instead of being left out.
    EXPECT_TRUE(far->state().invisible);
    EXPECT_EQ(far->parent(), accessible);
    EXPECT_EQ(accessible->indexOfChild(far), 4321);
    EXPECT_EQ(tableInterface->cellAt(4321, 0), far) << "a cell keeps its identity";
    EXPECT_EQ(tableInterface->cellAt(5000, 0), nullptr);
    EXPECT_EQ(tableInterface->cellAt(0, 1), nullptr);
    EXPECT_EQ(accessible->child(2)->text(QAccessible::Name), "Row 2");
    EXPECT_FALSE(accessible->child(2)->state().invisible);

    // Selection both ways: the table's own shows through, and a reader's obeys the data source.
    table.selectRow(4);
    EXPECT_EQ(tableInterface->selectedRows(), QList<int>{4});
    EXPECT_EQ(tableInterface->selectedCells(), QList<QAccessibleInterface*>{tableInterface->cellAt(4, 0)});
    EXPECT_TRUE(tableInterface->cellAt(4, 0)->state().selected);
    EXPECT_FALSE(tableInterface->cellAt(2, 0)->state().selected);
    EXPECT_TRUE(tableInterface->selectRow(6));
    EXPECT_EQ(table.selectedRow(), 6);
    EXPECT_FALSE(tableInterface->selectRow(3)) << "row 3 cannot be selected";
    EXPECT_EQ(table.selectedRow(), 6);
    EXPECT_TRUE(tableInterface->unselectRow(6));
    EXPECT_EQ(table.selectedRow(), -1);
    EXPECT_EQ(tableInterface->selectedRowCount(), 0);

    // The row's text is read when asked: a reload with fewer rows leaves no stale names.
    rows.heights.resize(10);
    table.reloadData();
    EXPECT_EQ(tableInterface->rowCount(), 10);
    // far is called after its row has gone, so the cell interface has to outlive the row and
    // report itself invalid.
    EXPECT_FALSE(far->isValid());
}

TEST_F(RecyclingTableTest, SelectionAndFocusAreReportedOnTheSelectedRowsCell) {
    // Focus events need real keyboard focus, which depends on the window being active, so the test
    // waits for that first.
    table.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    table.setFocus();
    ASSERT_TRUE(table.hasFocus());
    using E = std::pair<QAccessible::Event, int>;
    std::vector<E> reported;
    // The sink captures reported by reference, so it is cleared before this function returns. An
    // event whose interface is no table cell, such as one on the table itself, is recorded as row
    // -1.
    Accessibility::setEventSink([&](QAccessibleEvent& event) {
        auto* cell =
            event.accessibleInterface() ? event.accessibleInterface()->tableCellInterface() : nullptr;
        reported.emplace_back(event.type(), cell ? cell->rowIndex() : -1);
    });
    std::vector<std::vector<E>> steps;
    // Runs one change and keeps what was reported during it, so steps[n] holds the events of the
    // nth call below, counting from 0.
    const auto step = [&](const std::function<void()>& change) {
        reported.clear();
        change();
        steps.push_back(reported);
    };
    step([&] { QTest::keyClick(&table, Qt::Key_Down); });
    step([&] { table.clearFocus(); });
    step([&] { table.selectRow(4); });
    step([&] { table.setFocus(); });
    step([&] { table.selectRow(-1); });
    step([&] { table.reloadData(); });
    Accessibility::setEventSink({});

    // Looks for an event anywhere in the step, so extra events and their order do not matter.
    const auto has = [](const std::vector<E>& events, E event) {
        return std::find(events.begin(), events.end(), event) != events.end();
    };
    EXPECT_TRUE(has(steps[0], {QAccessible::Selection, 0})) << "the arrow's selection";
    EXPECT_TRUE(has(steps[0], {QAccessible::Focus, 0}));
    EXPECT_TRUE(has(steps[2], {QAccessible::Selection, 4}));
    EXPECT_FALSE(has(steps[2], {QAccessible::Focus, 4})) << "selected while the table has no focus";
    EXPECT_TRUE(has(steps[3], {QAccessible::Focus, 4})) << "focus comes back to the selected row";
    EXPECT_TRUE(has(steps[4], {QAccessible::SelectionRemove, -1}));
    EXPECT_TRUE(has(steps[5], {QAccessible::TableModelChanged, -1}));
}
