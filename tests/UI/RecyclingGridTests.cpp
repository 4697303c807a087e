#include "UI/Animation.h"
#include "UI/RecyclingGrid.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Items named by keys; it counts the cells made and each configuration by key.
struct Items final : RecyclingGrid::Model {
    std::vector<QString> keys;
    int made = 0;
    std::map<QString, int> configured;
    std::vector<int> displayed;
    std::vector<std::set<int>> selections;

    int itemCount() const override { return static_cast<int>(keys.size()); }
    QString keyOfItem(int item) const override { return keys[static_cast<std::size_t>(item)]; }
    RecyclingGrid::Layout layoutForWidth(int) const override { return {4, 100, 10, 20, 20, 4, 0, 0, {}}; }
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
    void itemShown(int item) override { displayed.push_back(item); }
    void selectionChanged(const std::set<int>& added) override { selections.push_back(added); }
};

TEST(RecyclingGrid, HoldsCellsOnlyForTheRowsInViewAndReusesThem) {
    Items items;
    for (int i = 0; i < 1000; ++i) {
        items.keys.push_back(QString::number(i));
    }
    RecyclingGrid grid;
    grid.resize(400, 300);
    grid.setModel(&items);
    grid.show();
    QApplication::processEvents();
    // 300 points of 100-point rows: four rows in view at most, four cells each.
    EXPECT_LE(grid.liveCells().size(), 16u);
    EXPECT_EQ(grid.contentHeight(), 4 + 250 * 100);
    const int madeAtFirst = items.made;
    for (int y = 0; y < 20000; y += 150) {
        grid.scrollToOffset(y);
    }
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

TEST(RecyclingGrid, AfterAJumpOnlyTheCellsInViewShow) {
    Items items;
    // The last row holds two items, so fewer cells are in view at the end than at the top.
    for (int i = 0; i < 1002; ++i) {
        items.keys.push_back(QString::number(i));
    }
    RecyclingGrid grid;
    grid.resize(400, 300);
    grid.setModel(&items);
    grid.show();
    QApplication::processEvents();
    const auto check = [&](const char* where) {
        std::set<QWidget*> live;
        for (const auto& [item, cell] : grid.liveCells()) {
            live.insert(cell);
            EXPECT_EQ(cell->objectName(), items.keys[static_cast<std::size_t>(item)]) << where;
        }
        for (QWidget* cell : grid.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_EQ(cell->isVisible(), live.contains(cell))
                << where << ": " << cell->objectName().toStdString();
        }
    };
    check("at the top");
    const std::size_t atTop = grid.liveCells().size();
    grid.scrollToOffset(grid.verticalScrollBar()->maximum());
    EXPECT_LT(grid.liveCells().size(), atTop);
    check("at the end");
    grid.scrollToOffset(1000);
    check("back in the middle");
}

TEST(RecyclingGrid, AReloadKeepsTheCellsOfKeysStillInViewAndConfiguresOnlyTheChanged) {
    Items items;
    for (int i = 0; i < 40; ++i) {
        items.keys.push_back(QString::number(i));
    }
    RecyclingGrid grid;
    grid.resize(400, 300);
    grid.setModel(&items);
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

// Every live cell where its item lies.
::testing::AssertionResult cellsInPlace(const RecyclingGrid& grid) {
    for (const auto& [item, cell] : grid.liveCells()) {
        if (cell->geometry() != grid.rectOfItem(item).translated(0, -grid.scrollOffset())) {
            return ::testing::AssertionFailure() << "item " << item << " is not in its place";
        }
    }
    return ::testing::AssertionSuccess();
}

// Slides run on the manual clock, with motion allowed unless a case says otherwise.
struct RecyclingGridSlide : ::testing::Test {
    void SetUp() override {
        AnimationClock::setManual(true);
        AccessibilitySettings::setReduceMotion(false);
    }
    void TearDown() override {
        AccessibilitySettings::setReduceMotion(false);
        AnimationClock::setManual(false);
    }
};

// An animated reload slides the cells that stay in view from where they showed to their new
// places, the layout's as they go; a second one goes on from where they show, a plain reload and
// cells reused while scrolling end in their places at once.
TEST_F(RecyclingGridSlide, AnAnimatedReloadSlidesTheCellsThatStay) {
    Items items;
    for (int i = 0; i < 400; ++i) {
        items.keys.push_back(QString::number(i));
    }
    RecyclingGrid grid;
    grid.resize(400, 300);
    grid.setModel(&items);
    grid.show();
    QApplication::processEvents();
    QWidget* three = grid.cellOfItem(3); // the end of the first row
    QWidget* four = grid.cellOfItem(4);  // the start of the second
    ASSERT_TRUE(three && four);
    const QRect fourBefore = four->geometry();

    items.keys.erase(items.keys.begin() + 1);
    grid.reloadDataAnimated({}, 0.2);
    EXPECT_TRUE(grid.isSliding());
    ASSERT_EQ(grid.cellOfItem(3), four);
    EXPECT_EQ(four->geometry(), fourBefore) << "a slide starts where the cell showed";
    EXPECT_EQ(grid.cellOfItem(0)->geometry(), grid.rectOfItem(0)) << "a cell that stays put does not move";
    AnimationClock::advance(0.1);
    const QRect target = grid.rectOfItem(3);
    EXPECT_LT(four->y(), fourBefore.y());
    EXPECT_GT(four->y(), target.y());
    EXPECT_GT(four->x(), fourBefore.x());
    EXPECT_LT(four->x(), target.x());

    // Another animated reload: on from where the cells show, to their newest places.
    const QRect shown = four->geometry();
    items.keys.erase(items.keys.begin());
    grid.reloadDataAnimated({}, 0.2);
    ASSERT_EQ(grid.cellOfItem(2), four);
    EXPECT_EQ(four->geometry(), shown);
    AnimationClock::advance(0.1);
    EXPECT_NE(four->geometry(), shown);
    EXPECT_FALSE(cellsInPlace(grid));
    AnimationClock::advance(1); // well past its end, whatever the clock's rounding
    EXPECT_FALSE(grid.isSliding());
    EXPECT_TRUE(cellsInPlace(grid));
    EXPECT_EQ(three->geometry(), grid.rectOfItem(1));

    // A plain reload during a slide puts every cell in its place at once.
    items.keys.erase(items.keys.begin());
    grid.reloadDataAnimated({}, 0.2);
    AnimationClock::advance(0.05);
    ASSERT_FALSE(cellsInPlace(grid));
    items.keys.push_back(QStringLiteral("new"));
    grid.reloadData();
    EXPECT_FALSE(grid.isSliding());
    EXPECT_TRUE(cellsInPlace(grid));

    // Scrolled during a slide: cells taken for the rows that come in show in their places, and
    // the slide ends with every cell in its place.
    items.keys.erase(items.keys.begin());
    grid.reloadDataAnimated({}, 0.2);
    AnimationClock::advance(0.05);
    grid.scrollToOffset(2000);
    EXPECT_TRUE(cellsInPlace(grid));
    AnimationClock::advance(1);
    EXPECT_FALSE(grid.isSliding());
    EXPECT_TRUE(cellsInPlace(grid));
}

// Without motion an animated reload is a plain one.
TEST_F(RecyclingGridSlide, WithoutMotionAnAnimatedReloadPlacesTheCellsAtOnce) {
    const struct {
        const char* name;
        bool reduceMotion;
        bool shown;
        double duration;
    } cases[] = {
        {"reduce motion", true, true, 0.2},
        {"no window on screen", false, false, 0.2},
        {"no duration", false, true, 0},
    };
    for (const auto& c : cases) {
        AccessibilitySettings::setReduceMotion(c.reduceMotion);
        Items items;
        for (int i = 0; i < 40; ++i) {
            items.keys.push_back(QString::number(i));
        }
        RecyclingGrid grid;
        grid.resize(400, 300);
        grid.setModel(&items);
        if (c.shown) {
            grid.show();
        }
        QApplication::processEvents();
        items.keys.erase(items.keys.begin());
        grid.reloadDataAnimated({}, c.duration);
        EXPECT_FALSE(grid.isSliding()) << c.name;
        EXPECT_TRUE(cellsInPlace(grid)) << c.name;
    }
}

TEST(RecyclingGrid, ClicksCtrlShiftArrowsAndSelectAllSelect) {
    Items items;
    for (int i = 0; i < 40; ++i) {
        items.keys.push_back(QString::number(i));
    }
    RecyclingGrid grid;
    grid.resize(400, 300);
    grid.setModel(&items);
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
struct HeadedItems final : RecyclingGrid::Model {
    QWidget* head = new QWidget;
    int count = 40;
    int itemCount() const override { return count; }
    QString keyOfItem(int item) const override { return QString::number(item); }
    RecyclingGrid::Layout layoutForWidth(int) const override { return {4, 100, 10, 0, 0, 250, 0, 0, {}}; }
    QWidget* makeCell() override { return new QWidget; }
    void configureCell(QWidget*, int) override {}
    QWidget* header() override { return head; }
};

} // namespace

TEST(RecyclingGrid, TheHeaderFillsTheTopInsetAndScrollsWithTheRows) {
    HeadedItems items;
    RecyclingGrid grid;
    grid.resize(400, 300);
    grid.setModel(&items);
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

namespace {

// Three sections of 5, 0 and 3 items under headers of 50 and 60 points, rows 4 apart.
struct Sections final : RecyclingGrid::Model {
    int headersMade = 0;
    std::map<QWidget*, int> headerSection;
    std::set<int> pressTakenAt;
    std::vector<std::set<int>> selections;

    int itemCount() const override { return 8; }
    QString keyOfItem(int item) const override { return QString::number(item); }
    RecyclingGrid::Layout layoutForWidth(int) const override {
        RecyclingGrid::Layout layout;
        layout.columns = 3;
        layout.rowHeight = 30;
        layout.spacing = 4;
        layout.rowSpacing = 4;
        layout.sections = {{5, 50, 0, 0, 0}, {0, 60, 0, 0, 0}, {3, 60, 10, 0, 0}};
        return layout;
    }
    QWidget* makeCell() override { return new QWidget(); }
    void configureCell(QWidget*, int) override {}
    QWidget* makeSectionHeader() override {
        ++headersMade;
        return new QWidget();
    }
    void configureSectionHeader(QWidget* header, int section) override { headerSection[header] = section; }
    bool pressTaken(int item, QPoint) override { return pressTakenAt.contains(item); }
    void selectionChanged(const std::set<int>& added) override { selections.push_back(added); }
};

TEST(RecyclingGrid, SectionsStackTheirHeadersAndRows) {
    Sections source;
    RecyclingGrid grid;
    grid.resize(310, 400);
    grid.setModel(&source);
    grid.show();
    QApplication::processEvents();

    // First section: header 0–50, rows at 50 and 84 (no spacing after its last row, at 114).
    EXPECT_EQ(grid.rectOfItem(0).top(), 50);
    EXPECT_EQ(grid.rectOfItem(3).top(), 84);
    EXPECT_EQ(grid.rectOfSectionHeader(1), QRect(0, 114, 310, 60));
    // The empty section takes its header only; the third's rows start after its inset.
    EXPECT_EQ(grid.rectOfSectionHeader(2).top(), 174);
    EXPECT_EQ(grid.rectOfItem(5).top(), 174 + 60 + 10);
    EXPECT_EQ(grid.contentHeight(), 174 + 60 + 10 + 30);
    EXPECT_EQ(grid.sectionOfItem(4), 0);
    EXPECT_EQ(grid.sectionOfItem(5), 2);
    EXPECT_EQ(grid.firstItemOfSection(2), 5);
    EXPECT_EQ(grid.itemAtPoint(grid.rectOfItem(6).center()), 6);
    EXPECT_EQ(grid.itemAtPoint(QPoint(5, 120)), -1) << "a header holds no item";
    EXPECT_EQ(grid.itemAtPoint(QPoint(5, 82)), -1) << "nor the spacing between rows";

    // A header per section in view, each told its section, kept over a reload.
    ASSERT_EQ(grid.liveHeaders().size(), 3u);
    for (const auto& [section, header] : grid.liveHeaders()) {
        EXPECT_EQ(source.headerSection[header], section);
        EXPECT_EQ(header->geometry(), grid.rectOfSectionHeader(section));
    }
    grid.reloadData();
    EXPECT_EQ(source.headersMade, 3) << "headers are reused";

    // Down from the second row of the first section crosses into the third at the same column.
    grid.setFocus();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.rectOfItem(4).center());
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.selectedItems(), std::set<int>{6});
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(grid.selectedItems(), std::set<int>{4});

    // A press the source takes leaves the selection; a toggle adds and removes one item.
    source.pressTakenAt = {0};
    source.selections.clear();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.rectOfItem(0).center());
    EXPECT_EQ(grid.selectedItems(), std::set<int>{4});
    EXPECT_TRUE(source.selections.empty());
    grid.toggleItem(0);
    EXPECT_EQ(grid.selectedItems(), (std::set<int>{0, 4}));
    grid.toggleItem(4);
    EXPECT_EQ(grid.selectedItems(), std::set<int>{0});
    ASSERT_EQ(source.selections.size(), 2u);
    EXPECT_EQ(source.selections[0], std::set<int>{0});
}

} // namespace
