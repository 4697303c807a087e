/*
 * Checks how the camera screens' containers place what they are given: flowing lines, separated
 * cards, equal grids, rows, sections and notices. The pure calculations are tested first with
 * plain numbers, then the widgets built on them with blocks of known size. No event loop runs
 * here, so the tests call activate on a layout before reading geometry, the outer layout before
 * the inner one.
 */
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/SettingsSeparator.h"
#include "UI/Label.h"
#include "testing/qt/WidgetsOfType.h"

#include <QApplication>
#include <QGridLayout>
#include <QLayout>
#include <QPointer>

using namespace korvane;

namespace {

using CameraLayoutTest = GuiThreadFixture;

// A fixed size makes the expected positions exact. The block has no parent yet; the container it
// is put into takes it over.
QWidget* block(int width, int height) {
    auto* view = new QWidget();
    view->setFixedSize(width, height);
    return view;
}

// Lines break before an item that would pass the width, never before the first of a line; a
// wider item stands alone, cut to the width; hidden items take no place.
TEST_F(CameraLayoutTest, FlowBreaksLinesByWidth) {
    using Sizes = std::vector<std::optional<QSizeF>>;
    using Frames = std::vector<std::optional<QRectF>>;
    struct Case {
        const char* what;
        Sizes sizes;
        Frames frames;
        double height;
    };
    // Width 300 and gaps of 8. In the first case two items end at 120 + 8 + 120 = 248, and a third
    // would end at 376, so it moves down to y = 30 + 8 = 38, below the tallest of its line; the
    // height is 38 + 10 = 48. In the exact case 146 + 8 + 146 = 300 still fits. A hidden item
    // costs no gap either: the next one starts at 128.
    const Case cases[] = {
        {"three of 120 in 300",
         {QSizeF(120, 20), QSizeF(120, 30), QSizeF(120, 10)},
         {QRectF(0, 0, 120, 20), QRectF(128, 0, 120, 30), QRectF(0, 38, 120, 10)},
         48},
        {"a wider item alone and cut",
         {QSizeF(100, 20), QSizeF(400, 24), QSizeF(50, 20)},
         {QRectF(0, 0, 100, 20), QRectF(0, 28, 300, 24), QRectF(0, 60, 50, 20)},
         80},
        {"a wide first item stays on the first line", {QSizeF(400, 24)}, {QRectF(0, 0, 300, 24)}, 24},
        {"a hidden item takes no place",
         {QSizeF(120, 20), std::nullopt, QSizeF(120, 20)},
         {QRectF(0, 0, 120, 20), std::nullopt, QRectF(128, 0, 120, 20)},
         20},
        {"exactly the width fits",
         {QSizeF(146, 10), QSizeF(146, 10)},
         {QRectF(0, 0, 146, 10), QRectF(154, 0, 146, 10)},
         10},
        {"all hidden", {std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}, 0},
    };
    for (const auto& c : cases) {
        const CameraFlow flow = CameraFlow::layout(c.sizes, 300, 8, 8);
        EXPECT_EQ(flow.frames, c.frames) << c.what;
        EXPECT_EQ(flow.height, c.height) << c.what;
    }

    // The view places its items so and grows to the lines' height.
    CameraFlowView view;
    QWidget* third = block(120, 10);
    view.setItems({block(120, 20), block(120, 30), third});
    EXPECT_EQ(view.heightForWidth(300), 48);
    view.resize(300, 48);
    view.layout()->activate();
    EXPECT_EQ(third->geometry(), QRect(0, 38, 120, 10));
    EXPECT_EQ(view.contentHeight(), 48);
    // With every item hidden no line is left, so the height falls to 0 and not to an empty line's.
    for (QWidget* item : view.items()) {
        item->hide();
    }
    EXPECT_EQ(view.heightForWidth(300), 0);
}

// n rows give n − 1 separators; a new list replaces the old one whole.
TEST_F(CameraLayoutTest, ACardSeparatesItsRows) {
    CameraCardView empty({}, QMarginsF(4, 14, 4, 14));
    EXPECT_TRUE(empty.rows().empty());
    EXPECT_EQ(empty.separatorCount(), 0);

    // Watches a row that is about to be replaced: the pointer turns null when the widget is really
    // deleted.
    QPointer<QWidget> old = block(10, 10);
    CameraCardView card({old, block(10, 10), block(10, 10)}, QMarginsF(14, 4, 14, 4));
    EXPECT_EQ(card.rows().size(), 3u);
    EXPECT_EQ(card.separatorCount(), 2);
    const std::vector<QWidget*> second{new QWidget(), new QWidget()};
    card.setRows(second);
    // The same rows are given twice on purpose. They are then both the old and the new list, and
    // must neither be deleted nor gain a second set of separators.
    card.setRows(second);
    EXPECT_EQ(card.rows(), second);
    EXPECT_EQ(card.separatorCount(), 1);
    auto* layout = card.stack()->layout();
    EXPECT_FALSE(dynamic_cast<SettingsSeparator*>(layout->itemAt(0)->widget())) << "none before the first";
    EXPECT_FALSE(dynamic_cast<SettingsSeparator*>(layout->itemAt(layout->count() - 1)->widget()));
    // Widgets given up with deleteLater go when this event is delivered, and without a running
    // loop that has to be done by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old);
    card.resize(300, 200);
    card.layout()->activate();
    card.stack()->layout()->activate();
    // 300 − 14 − 14 = 272 wide and 200 − 4 − 4 = 192 high, starting at the left and top insets.
    EXPECT_EQ(card.stack()->geometry(), QRect(14, 4, 272, 192)) << "the stack sits inside the insets";
    for (QWidget* row : second) {
        EXPECT_EQ(row->width(), 272);
    }
}

// Cells go `columns` to a line, the last filled up with empty cells, all of one width.
TEST_F(CameraLayoutTest, AGridCutsItsViewsIntoEqualLines) {
    using Lines = std::vector<std::vector<std::optional<std::size_t>>>;
    EXPECT_EQ(cameraGridLines(7, 3), (Lines{{0, 1, 2}, {3, 4, 5}, {6, std::nullopt, std::nullopt}}));
    EXPECT_EQ(cameraGridLines(2, 2), (Lines{{0, 1}}));
    EXPECT_TRUE(cameraGridLines(0, 3).empty());

    std::vector<QWidget*> views;
    for (int i = 0; i < 7; ++i) {
        // The widths differ, from 10 to 60, so equal cells can't come from equal contents. The
        // fixed width is then lifted below, or the cells could not stretch; the height stays at
        // 20.
        views.push_back(block(i == 0 ? 40 : 10 * i, 20));
    }
    for (QWidget* view : views) {
        view->setMinimumSize(0, 20);
        view->setMaximumSize(QWIDGETSIZE_MAX, 20);
    }
    std::unique_ptr<QWidget> grid(makeCameraGrid(views, 3));
    auto* layout = dynamic_cast<QGridLayout*>(grid->layout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->rowCount(), 3);
    EXPECT_TRUE(layout->itemAtPosition(2, 0));
    EXPECT_FALSE(layout->itemAtPosition(2, 1));
    grid->resize(372, 200);
    layout->activate();
    for (QWidget* view : views) {
        // Three cells of 116 take 348 of the 372 and leave 24 for spacing. The seventh view, alone
        // in its line, has the same width and does not spread over the empty places.
        EXPECT_EQ(view->width(), 116);
    }
    std::unique_ptr<QWidget> none(makeCameraGrid({}, 3));
    EXPECT_FALSE(none->layout());
}

// A row's title stands alone or over its detail; a section without title holds only its views.
TEST_F(CameraLayoutTest, RowsAndSectionsHoldWhatTheyAreGiven) {
    std::unique_ptr<QWidget> plain(makeCameraRow("Beep", {block(30, 20)}));
    EXPECT_FALSE(plain->findChild<QWidget*>("titles"));
    // Without a detail the title is a direct child of the row; with one, both labels move into a
    // container of their own, named titles.
    EXPECT_EQ(korvane::testing::viewOf<Label>(plain.get(), "title")->parentWidget(), plain.get());
    std::unique_ptr<QWidget> detailed(makeCameraRow("Beep", {block(30, 20)}, "When focused"));
    auto* titles = detailed->findChild<QWidget*>("titles");
    ASSERT_TRUE(titles);
    EXPECT_EQ(titles->layout()->spacing(), 2);
    EXPECT_EQ(korvane::testing::viewOf<Label>(detailed.get(), "detail")->text(), "When focused");

    QWidget* only = block(10, 10);
    std::unique_ptr<QWidget> section(makeCameraSection(std::nullopt, {only}, 10));
    EXPECT_FALSE(korvane::testing::viewOf<Label>(section.get(), "title"));
    section->resize(400, 100);
    section->layout()->activate();
    // A single item means that no empty place is kept for the absent title.
    EXPECT_EQ(section->layout()->count(), 1);
}

// A long message wraps inside the notice with the icon at the top of its first line.
TEST_F(CameraLayoutTest, ANoticeWrapsItsMessage) {
    CameraNoticeView notice(std::string(30, 'x') + " " + std::string(400, 'y'));
    // Replaces the first message, so the accessible name has to follow the new text and not the
    // one given at construction.
    notice.setMessage(
        "The camera is still handling the last command. Try again in a moment, once it is done.");
    EXPECT_EQ(notice.accessibleName(), notice.label()->text().c_str());
    // The height depends on the width once the text wraps, so it is asked for at 240 before the
    // notice is sized.
    notice.resize(240, notice.heightForWidth(240));
    notice.layout()->activate();
    notice.label()->parentWidget()->layout()->activate();
    EXPECT_GT(notice.label()->displayedLines().size(), 1u);
    EXPECT_LE(notice.label()->geometry().right(), 240 - 12);
    EXPECT_EQ(notice.icon()->geometry().top(), notice.label()->geometry().top());
}

} // namespace
