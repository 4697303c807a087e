#include "UI/RecyclingGrid.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Four items in one row; odd ones can be dragged and carry their key as text.
struct DraggableItems final : RecyclingGrid::Model {
    std::vector<int> asked;

    int itemCount() const override { return 4; }
    QString keyOfItem(int item) const override { return QString::number(item); }
    RecyclingGrid::Layout layoutForWidth(int) const override { return {4, 100, 0, 0, 0, 0, 0, 0, {}}; }
    QWidget* makeCell() override {
        auto* cell = new QWidget();
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        return cell;
    }
    void configureCell(QWidget*, int) override {}
    QMimeData* dragData(int item) override {
        asked.push_back(item);
        if (item % 2 == 0) {
            return nullptr;
        }
        auto* data = new QMimeData;
        data->setText("item " + QString::number(item));
        return data;
    }
};

// Keeps what a drag would carry in place of running it.
class RecordingGrid final : public RecyclingGrid {
public:
    std::vector<QString> texts;
    std::vector<QPoint> hotSpots;

protected:
    void runDrag(QDrag* drag) override {
        texts.push_back(drag->mimeData()->text());
        hotSpots.push_back(drag->hotSpot());
        delete drag;
    }
};

void pressAndMove(RecyclingGrid& grid, QPoint from, QPoint by) {
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + by), grid.viewport()->mapToGlobal(QPointF(from + by)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, from + by);
}

TEST(RecyclingGridDrag, ADragPastTheThresholdCarriesTheItemsOwnData) {
    DraggableItems items;
    RecordingGrid grid;
    grid.resize(400, 200);
    grid.setModel(&items);
    grid.show();
    QApplication::processEvents();
    const int far = QApplication::startDragDistance() + 2;

    // A move shorter than the threshold is a click, not a drag.
    pressAndMove(grid, grid.rectOfItem(1).center(), QPoint(1, 0));
    EXPECT_TRUE(items.asked.empty());

    pressAndMove(grid, grid.rectOfItem(1).center(), QPoint(far, 0));
    ASSERT_EQ(grid.texts, (std::vector<QString>{"item 1"}));
    EXPECT_EQ(grid.hotSpots.front(), grid.rectOfItem(1).center() - grid.rectOfItem(1).topLeft())
        << "the picture is held where it was pressed";

    // An item without data starts no drag; a press outside the items asks nothing.
    pressAndMove(grid, grid.rectOfItem(2).center(), QPoint(0, far));
    pressAndMove(grid, QPoint(200, 150), QPoint(far, 0));
    EXPECT_EQ(items.asked, (std::vector<int>{1, 2}));
    EXPECT_EQ(grid.texts.size(), 1u);

    // One drag per press, however far the pointer goes on.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, grid.rectOfItem(3).center());
    for (int step = 1; step <= 3; ++step) {
        const QPointF at = grid.rectOfItem(3).center() + QPoint(far * step, 0);
        QMouseEvent move(QEvent::MouseMove, at, grid.viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &move);
    }
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, grid.rectOfItem(3).center());
    EXPECT_EQ(grid.texts, (std::vector<QString>{"item 1", "item 3"}));
}

} // namespace
