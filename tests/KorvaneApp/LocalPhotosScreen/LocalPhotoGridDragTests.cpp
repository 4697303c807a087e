#include "Concurrency/GuiThread.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoGridView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/ScreenTesting.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Twelve photos of a folder, each with a picture of its own colour already at hand.
std::vector<LocalImageSummary> folderOfTwelve() {
    std::vector<LocalImageSummary> out;
    for (int i = 0; i < 12; ++i) {
        LocalImageSummary image;
        image.id = "photo-" + std::to_string(i);
        image.folderId = "trip";
        image.filename = "IMG_" + std::to_string(1000 + i) + ".jpg";
        image.canonicalPath = "/photos/" + image.filename;
        image.capturedAt = "2025-03-06T10:00:00.000Z";
        image.isRaw = i % 5 == 0;
        out.push_back(image);
    }
    return out;
}

struct LocalGridDragTest : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    std::unique_ptr<LocalPhotoGridView> view;
    int selectionChanges = 0;
    Lifetime lifetime;

    void SetUp() override {
        Brand::registerFonts(korvane::testing::brandFontsFolder());
        AccessibilitySettings::setReduceMotion(true);
        LocalTileImages images;
        images.cached = [](const LocalImageSummary& image) -> std::optional<QImage> {
            QImage picture(400, 300, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(int(std::hash<std::string>{}(image.id) % 360), 70, 235));
            return picture;
        };
        view = std::make_unique<LocalPhotoGridView>(std::move(images));
        view->onSelectionChange.subscribe(lifetime, [this] { ++selectionChanges; });
        // Four columns from a window this wide.
        view->resize(1280, 640);
        view->update(folderOfTwelve(), std::string("trip"), 12, false, false);
        view->show();
        settle();
    }
    void TearDown() override {
        view.reset();
        AccessibilitySettings::setReduceMotion(false);
    }
    void settle() { korvane::testing::settleLoopAndQt(loop); }
    RecyclingGrid* grid() const { return view->grid(); }
    QPoint centre(int item) const {
        return grid()->rectOfItem(item).translated(0, -grid()->scrollOffset()).center();
    }
    void move(QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        QMouseEvent event(QEvent::MouseMove, QPointF(to), grid()->viewport()->mapToGlobal(QPointF(to)),
                          Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(grid()->viewport(), &event);
        settle();
    }
    // Whether the tile's ring is drawn: the accent in the gap just beside the middle of its
    // photo's left edge, where the ring lies outside the tile.
    bool ringShows(int item) {
        QWidget* cell = grid()->cellOfItem(item);
        if (!cell) {
            return false;
        }
        const QRect around = cell->geometry().adjusted(-2, -2, 2, 2);
        const QImage picture = cell->parentWidget()->grab(around).toImage();
        const QColor at = picture.pixelColor(1, 2 + int(cell->width() * 0.75 / 2));
        const QColor accent = Brand::accent().resolve(cell);
        return std::abs(at.red() - accent.red()) + std::abs(at.green() - accent.green()) +
                   std::abs(at.blue() - accent.blue()) <
               40;
    }
};

TEST_F(LocalGridDragTest, ADragFromTheMarginRingsTheTilesBeforeSelectingThemAndShiftAddsMore) {
    // From the left margin, over the first two rows' first two tiles.
    const QPoint margin(10, centre(0).y());
    QTest::mousePress(grid()->viewport(), Qt::LeftButton, {}, margin);
    move(centre(5));
    for (const int item : {0, 1, 4, 5}) {
        EXPECT_TRUE(ringShows(item)) << item << " is ringed before it is selected";
    }
    EXPECT_FALSE(ringShows(2));
    EXPECT_TRUE(view->selectedImages().empty());
    // The grid's pictures mid-drag, the rectangle over the ringed tiles.
    korvane::testing::shootInBothAppearances(view.get(), QStringLiteral(KORVANE_TEST_BINARY_DIR "/shots"),
                                             "local-grid-drag", [&] { settle(); });
    QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, {}, centre(5));
    settle();
    std::vector<std::string> ids;
    for (const auto& image : view->selectedImages()) {
        ids.push_back(image.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"photo-0", "photo-1", "photo-4", "photo-5"}));
    EXPECT_GT(selectionChanges, 0);
    // The drag names the first photo it took as the one single-photo commands act on.
    ASSERT_TRUE(view->currentImage());
    EXPECT_EQ(view->currentImage()->id, "photo-0");

    // Shift keeps them and adds the third row's first tile.
    QTest::mousePress(grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(10, centre(8).y()));
    move(centre(8), Qt::ShiftModifier);
    EXPECT_TRUE(ringShows(8));
    QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(8));
    settle();
    EXPECT_EQ(view->selectedImages().size(), 5u);
    EXPECT_EQ(grid()->selectedItems(), (std::set<int>{0, 1, 4, 5, 8}));
}

} // namespace
