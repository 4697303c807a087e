#include "UI/RecyclingGrid.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Items named by keys; it counts the cells made and each configuration by key.
struct Items final : RecyclingGrid::DataSource {
    std::vector<QString> keys;
    int made = 0;
    std::map<QString, int> configured;
    std::vector<int> displayed;
    std::vector<std::set<int>> selections;

    int numberOfItems() const override { return static_cast<int>(keys.size()); }
    QString keyOfItem(int item) const override { return keys[static_cast<std::size_t>(item)]; }
    RecyclingGrid::Layout layoutForWidth(int) const override { return {4, 100, 10, 20, 20, 4, 0}; }
    QWidget* makeCell() override {
        ++made;
        auto* cell = new QWidget();
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        return cell;
    }
    void configureCell(QWidget* cell, int item) override {
        cell->setObjectName(keyOfItem(item));
        ++configured[keyOfItem(item)];
    }
    void willDisplayItem(int item) override { displayed.push_back(item); }
    void selectionDidChange(const std::set<int>& added) override { selections.push_back(added); }
};

TEST(RecyclingGrid, HoldsCellsOnlyForTheRowsInViewAndReusesThem) {
    Items items;
    for (int i = 0; i < 1000; ++i)
        items.keys.push_back(QString::number(i));
    RecyclingGrid grid;
    grid.resize(400, 300);
    grid.setDataSource(&items);
    grid.show();
    QApplication::processEvents();
    // 300 points of 100-point rows: four rows in view at most, four cells each.
    EXPECT_LE(grid.liveCells().size(), 16u);
    EXPECT_EQ(grid.contentHeight(), 4 + 250 * 100);
    const int madeAtFirst = items.made;
    for (int y = 0; y < 20000; y += 150)
        grid.scrollToOffset(y);
    EXPECT_LE(items.made, madeAtFirst + 4) << "cells that scroll out are reused";
    EXPECT_LE(grid.liveCells().size(), 16u);
    for (const auto& [item, cell] : grid.liveCells()) {
        EXPECT_EQ(cell->objectName(), items.keys[static_cast<std::size_t>(item)]);
        EXPECT_EQ(cell->geometry(), grid.rectOfItem(item).translated(0, -grid.scrollOffset()));
    }
    // Second row, second column: the inset, one cell and the spacing to its left.
    const QRect fifth = grid.rectOfItem(5);
    EXPECT_EQ(fifth.top(), 4 + 100);
    EXPECT_EQ(fifth.height(), 100);
    EXPECT_NEAR(fifth.left(), grid.rectOfItem(4).right() + 1 + 10, 1);
    EXPECT_EQ(grid.rectOfItem(4).left(), 20);
    EXPECT_NEAR(grid.rectOfItem(7).right() + 1, grid.viewport()->width() - 20, 1);
}

TEST(RecyclingGrid, AReloadKeepsTheCellsOfKeysStillInViewAndConfiguresOnlyTheChanged) {
    Items items;
    for (int i = 0; i < 40; ++i)
        items.keys.push_back(QString::number(i));
    RecyclingGrid grid;
    grid.resize(400, 300);
    grid.setDataSource(&items);
    grid.show();
    QApplication::processEvents();
    QWidget* cellOf2 = grid.cellOfItem(2);
    ASSERT_TRUE(cellOf2);
    items.configured.clear();
    // Item 0 leaves the list; the others move up by one, and "5" changed.
    items.keys.erase(items.keys.begin());
    grid.reloadData({QStringLiteral("5")});
    EXPECT_EQ(grid.cellOfItem(1), cellOf2) << "the cell stays with its key";
    EXPECT_EQ(items.configured[QStringLiteral("5")], 1);
    EXPECT_EQ(items.configured[QStringLiteral("2")], 0);
    EXPECT_EQ(cellOf2->geometry(), grid.rectOfItem(1));
}

TEST(RecyclingGrid, ClicksCtrlShiftArrowsAndSelectAllSelect) {
    Items items;
    for (int i = 0; i < 40; ++i)
        items.keys.push_back(QString::number(i));
    RecyclingGrid grid;
    grid.resize(400, 300);
    grid.setDataSource(&items);
    grid.show();
    QApplication::processEvents();
    const auto click = [&](int item, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, grid.rectOfItem(item).center());
    };
    click(1, Qt::NoModifier);
    click(3, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedItems(), (std::set<int>{1, 3}));
    click(6, Qt::ShiftModifier);
    EXPECT_EQ(grid.selectedItems(), (std::set<int>{1, 3, 4, 5, 6}));
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.selectedItems(), (std::set<int>{10}));
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedItems().size(), 40u);
    EXPECT_EQ(items.selections.back().size(), 39u);
    grid.setSelectedItems({});
    const auto told = items.selections.size();
    grid.setSelectedItems({2});
    EXPECT_EQ(items.selections.size(), told) << "a selection set by the caller is not the user's";
}

} // namespace

namespace {

// A grid whose top inset holds a header widget above the rows.
struct HeadedItems final : RecyclingGrid::DataSource {
    QWidget* head = new QWidget;
    int count = 40;
    int numberOfItems() const override { return count; }
    QString keyOfItem(int item) const override { return QString::number(item); }
    RecyclingGrid::Layout layoutForWidth(int) const override { return {4, 100, 10, 0, 0, 250, 0}; }
    QWidget* makeCell() override { return new QWidget; }
    void configureCell(QWidget*, int) override {}
    QWidget* header() override { return head; }
};

} // namespace

TEST(RecyclingGrid, TheHeaderFillsTheTopInsetAndScrollsWithTheRows) {
    HeadedItems items;
    RecyclingGrid grid;
    grid.resize(400, 300);
    grid.setDataSource(&items);
    grid.show();
    QApplication::processEvents();
    EXPECT_EQ(items.head->parentWidget(), grid.viewport());
    EXPECT_EQ(items.head->geometry(), QRect(0, 0, grid.viewport()->width(), 250));
    EXPECT_TRUE(items.head->isVisible());
    EXPECT_EQ(grid.contentHeight(), 250 + 10 * 100);
    grid.scrollToOffset(120);
    EXPECT_EQ(items.head->geometry().top(), -120);
    EXPECT_EQ(grid.rectOfItem(0).top(), 250);
    // Without items the header stays: it is what the page shows then.
    items.count = 0;
    grid.reloadData();
    EXPECT_TRUE(items.head->isVisible());
}
