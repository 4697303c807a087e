#include "UI/Animation.h"
#include "UI/RecyclingGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

using Highlight = RecyclingGrid::Highlight;

// Rows of four 100-point cells, 10 apart and 20 in from the sides, under a 10-point inset; each
// cell's item and the highlight the grid last gave it are kept, and every change of selection.
struct BandItems final : RecyclingGrid::Model {
    int count = 40;
    std::map<QWidget*, int> itemOfCell;
    std::map<int, Highlight> shown;
    std::vector<std::set<int>> added;

    int itemCount() const override { return count; }
    QString keyOfItem(int item) const override { return QString::number(item); }
    RecyclingGrid::Layout layoutForWidth(int) const override { return {4, 100, 10, 20, 20, 10, 0, 10, {}}; }
    QWidget* makeCell() override {
        auto* cell = new QWidget();
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        return cell;
    }
    void configureCell(QWidget* cell, int item) override { itemOfCell[cell] = item; }
    void cellRecycled(QWidget* cell) override { shown.erase(itemOfCell[cell]); }
    void setCellHighlight(QWidget* cell, Highlight highlight) override {
        shown[itemOfCell[cell]] = highlight;
    }
    void selectionChanged(const std::set<int>& items) override { added.push_back(items); }

    std::set<int> highlighted(Highlight kind) const {
        std::set<int> items;
        for (const auto& [item, highlight] : shown) {
            if (highlight == kind) {
                items.insert(item);
            }
        }
        return items;
    }
};

struct BandGrid {
    BandItems items;
    RecyclingGrid grid;

    explicit BandGrid(int count = 40, int height = 460) {
        items.count = count;
        grid.resize(460, height);
        grid.setDragSelects(true);
        grid.setModel(&items);
        grid.show();
        QApplication::processEvents();
    }
    QPoint centre(int item) const {
        return grid.rectOfItem(item).translated(0, -grid.scrollOffset()).center();
    }
    void press(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(grid.viewport(), Qt::LeftButton, modifiers, at);
    }
    void move(QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        QMouseEvent event(QEvent::MouseMove, QPointF(to), grid.viewport()->mapToGlobal(QPointF(to)),
                          Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(grid.viewport(), &event);
    }
    void release(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, modifiers, at);
    }
    QWidget* band() const { return grid.viewport()->findChild<QWidget*>("SelectionBand"); }
    bool bandShows() const { return band() && band()->isVisible(); }
};

TEST(RecyclingGridBand, ADragFromBesideTheItemsHighlightsWhatItMeetsAndSelectsItOnRelease) {
    BandGrid g;
    g.grid.selectItemsByUser({7});

    // Pressed in the margin and dragged to the second row's second cell: the four cells the
    // rectangle meets are highlighted while the button is down, selected when it comes up.
    const QPoint margin(5, 5);
    g.press(margin);
    EXPECT_TRUE(g.grid.selectedItems().empty()) << "a press beside the items clears the selection";
    g.move(g.centre(5));
    EXPECT_EQ(g.items.highlighted(Highlight::forSelection), (std::set<int>{0, 1, 4, 5}));
    EXPECT_TRUE(g.grid.selectedItems().empty()) << "nothing is selected before the release";
    ASSERT_TRUE(g.bandShows());
    EXPECT_EQ(g.band()->geometry(), QRect(margin, g.centre(5)));
    // Back over fewer cells, the others lose their highlight.
    g.move(g.centre(4));
    EXPECT_EQ(g.items.highlighted(Highlight::forSelection), (std::set<int>{0, 4}));
    g.move(g.centre(5));
    const std::size_t told = g.items.added.size();
    g.release(g.centre(5));
    EXPECT_EQ(g.grid.selectedItems(), (std::set<int>{0, 1, 4, 5}));
    ASSERT_EQ(g.items.added.size(), told + 1) << "the source hears of the drag's selection once";
    EXPECT_EQ(g.items.added.back(), (std::set<int>{0, 1, 4, 5}));
    EXPECT_TRUE(g.items.highlighted(Highlight::forSelection).empty());
    EXPECT_FALSE(g.bandShows());

    // Shift adds the third row's first two cells to what is selected; those already selected
    // show no highlight of their own.
    const QPoint thirdRowMargin(5, g.centre(8).y());
    g.press(thirdRowMargin, Qt::ShiftModifier);
    EXPECT_EQ(g.grid.selectedItems(), (std::set<int>{0, 1, 4, 5})) << "Shift keeps the selection";
    g.move(g.centre(9), Qt::ShiftModifier);
    EXPECT_EQ(g.items.highlighted(Highlight::forSelection), (std::set<int>{8, 9}));
    g.release(g.centre(9), Qt::ShiftModifier);
    EXPECT_EQ(g.grid.selectedItems(), (std::set<int>{0, 1, 4, 5, 8, 9}));

    // Ctrl turns over what the rectangle meets: the selected cells are shown for deselection,
    // the others for selection.
    g.press(QPoint(5, g.centre(4).y()), Qt::ControlModifier);
    g.move(g.centre(10), Qt::ControlModifier);
    EXPECT_EQ(g.items.highlighted(Highlight::forDeselection), (std::set<int>{4, 5, 8, 9}));
    EXPECT_EQ(g.items.highlighted(Highlight::forSelection), (std::set<int>{6, 10}));
    g.release(g.centre(10), Qt::ControlModifier);
    EXPECT_EQ(g.grid.selectedItems(), (std::set<int>{0, 1, 6, 10}));

    // A press beside the items that does not go past the drag distance only clears; with Shift
    // or Ctrl it keeps the selection.
    g.press(margin, Qt::ControlModifier);
    g.release(margin, Qt::ControlModifier);
    EXPECT_EQ(g.grid.selectedItems(), (std::set<int>{0, 1, 6, 10}));
    g.press(margin);
    g.move(margin + QPoint(1, 1));
    EXPECT_FALSE(g.bandShows());
    g.release(margin + QPoint(1, 1));
    EXPECT_TRUE(g.grid.selectedItems().empty());

    // A grid hidden during a drag ends it without selecting.
    g.press(margin);
    g.move(g.centre(5));
    g.grid.hide();
    EXPECT_FALSE(g.bandShows());
    EXPECT_TRUE(g.items.highlighted(Highlight::forSelection).empty());
    g.grid.show();
    g.release(g.centre(5));
    EXPECT_TRUE(g.grid.selectedItems().empty());

    // Items that leave the grid during a drag are not selected by it.
    g.press(margin);
    g.move(g.centre(9));
    g.items.count = 5;
    g.grid.reloadData();
    EXPECT_EQ(g.items.highlighted(Highlight::forSelection), (std::set<int>{0, 1, 4}));
    g.release(g.centre(9));
    EXPECT_EQ(g.grid.selectedItems(), (std::set<int>{0, 1, 4}));
}

TEST(RecyclingGridBand, WithoutDragSelectionAPressBesideTheItemsOnlyClears) {
    BandGrid g;
    g.grid.setDragSelects(false);
    g.grid.selectItemsByUser({2, 3});
    g.press(QPoint(5, 5), Qt::ShiftModifier);
    g.move(g.centre(5), Qt::ShiftModifier);
    g.release(g.centre(5), Qt::ShiftModifier);
    EXPECT_TRUE(g.grid.selectedItems().empty());
    EXPECT_FALSE(g.bandShows());
    EXPECT_TRUE(g.items.highlighted(Highlight::forSelection).empty());
}

TEST(RecyclingGridBand, AtAnEdgeTheGridScrollsAndTheRectangleFollowsThePointer) {
    AnimationClock::setManual(true);
    BandGrid g(400, 300);
    const auto run = [](double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            AnimationClock::advance(0.05);
        }
    };
    g.press(QPoint(5, 5));
    // In the band along the bottom edge: the grid scrolls down while the pointer stays there.
    const QPoint low(60, 299);
    g.move(low);
    run(0.5);
    const int scrolled = g.grid.scrollOffset();
    EXPECT_GT(scrolled, 300);
    EXPECT_LT(scrolled, 800);
    // The rectangle runs from the press, now scrolled away, to the pointer.
    EXPECT_EQ(g.grid.selectionRect(), QRect(QPoint(5, 5), low + QPoint(0, scrolled)));
    const int under = g.grid.itemAtPoint(QPoint(60, 290));
    ASSERT_GE(under, 0);
    EXPECT_EQ(g.grid.highlightOfItem(under), Highlight::forSelection);
    // Further out is faster; back inside the view it stops.
    g.move(QPoint(60, 360));
    run(0.5);
    EXPECT_GT(g.grid.scrollOffset() - scrolled, scrolled);
    g.move(QPoint(60, 150));
    const int stopped = g.grid.scrollOffset();
    run(0.5);
    EXPECT_EQ(g.grid.scrollOffset(), stopped);
    // Past the top edge it scrolls back up, as far as the top.
    g.move(QPoint(60, -40));
    run(3);
    EXPECT_EQ(g.grid.scrollOffset(), 0);
    g.move(QPoint(60, 150));
    g.release(QPoint(60, 150));
    // The first column, from the first row to the one under the pointer.
    std::set<int> column;
    for (int item = 0; item <= g.grid.itemAtPoint(QPoint(60, 150)); item += 4) {
        column.insert(item);
    }
    EXPECT_EQ(g.grid.selectedItems(), column);
    // A released drag scrolls no more.
    const int released = g.grid.scrollOffset();
    run(0.5);
    EXPECT_EQ(g.grid.scrollOffset(), released);
    AnimationClock::setManual(false);
}

TEST(RecyclingGridBand, HomeAndEndGoToTheFirstAndTheLastItemAndShiftTakesTheWay) {
    BandGrid g(40, 300);
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&g.grid, k, modifiers);
    };
    key(Qt::Key_End);
    EXPECT_EQ(g.grid.selectedItems(), std::set<int>{39});
    EXPECT_EQ(g.grid.scrollOffset(), g.grid.verticalScrollBar()->maximum());
    EXPECT_GT(g.grid.scrollOffset(), 0);
    EXPECT_EQ(g.items.added.back(), std::set<int>{39}) << "the source hears of it";
    key(Qt::Key_Home);
    EXPECT_EQ(g.grid.selectedItems(), std::set<int>{0});
    EXPECT_EQ(g.grid.scrollOffset(), 0);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_End, Qt::ShiftModifier);
    std::set<int> rest;
    for (int item = 2; item < 40; ++item) {
        rest.insert(item);
    }
    EXPECT_EQ(g.grid.selectedItems(), rest);
}

} // namespace
