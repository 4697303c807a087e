#include "UI/RecyclingTable.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Rows of two kinds, "a" every third row; each cell remembers the row it was last filled for.
struct Rows : RecyclingTable::DataSource {
    std::vector<int> heights;
    int made = 0;
    std::vector<int> configured;
    int selectionChanges = 0;

    int numberOfRows() const override { return static_cast<int>(heights.size()); }
    int heightOfRow(int row) const override { return heights[static_cast<std::size_t>(row)]; }
    QString reuseIdentifier(int row) const override { return row % 3 == 0 ? "a" : "b"; }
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
    void selectionDidChange() override { ++selectionChanges; }
};

struct RecyclingTableTest : ::testing::Test {
    Rows rows;
    RecyclingTable table;

    RecyclingTableTest() {
        rows.heights.assign(5000, 50);
        table.resize(300, 500);
        table.setDataSource(&rows);
        table.show();
    }
};

} // namespace

TEST_F(RecyclingTableTest, OnlyRowsInViewHaveCellsAndScrolledOutCellsServeTheirOwnKind) {
    EXPECT_EQ(table.contentHeight(), 250000);
    EXPECT_EQ(table.liveCells().size(), 10u) << "500 points of 50-point rows";
    const int madeFirst = rows.made;

    // Rows 2100 to 2109 have the kinds of rows 0 to 9.
    table.scrollToOffset(105000);
    EXPECT_EQ(table.liveCells().begin()->first, 2100);
    EXPECT_EQ(table.liveCells().size(), 10u);
    EXPECT_EQ(rows.made, madeFirst) << "the cells that left the view were reused";
    for (const auto& [row, cell] : table.liveCells()) {
        EXPECT_EQ(cell->objectName(), row % 3 == 0 ? "a" : "b") << row;
        EXPECT_EQ(cell->property("row").toInt(), row);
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
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(20, 125));
    EXPECT_EQ(table.selectedRow(), 2);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(20, 175));
    EXPECT_EQ(table.selectedRow(), 2) << "row 3 cannot be selected";
    QTest::keyClick(&table, Qt::Key_Down);
    EXPECT_EQ(table.selectedRow(), 4) << "the next selectable row";
    QTest::keyClick(&table, Qt::Key_Up);
    EXPECT_EQ(table.selectedRow(), 2);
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
}
