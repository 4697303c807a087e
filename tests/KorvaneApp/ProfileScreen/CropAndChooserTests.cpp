/*
 * Checks the picker's sizes and crop arithmetic as plain functions, then the crop editor and the
 * photo chooser as widgets. The editor's fixture prepares a model from a picture in memory; drags,
 * wheel, pinch and sliders then go to the widgets, and the result is read from the model's
 * position. The chooser's fixture puts a library model and a picker model behind the view, with a
 * clock that the tests advance and a gate that holds a chosen photo back. Widgets are read after a
 * render or after the loop has settled.
 */
#include "Concurrency/TurnSignal.h"
#include "KorvaneApp/ProfileScreen/CropEditorView.h"
#include "KorvaneApp/ProfileScreen/PickerChooserView.h"
#include "KorvaneApp/ProfileScreen/ProfilePickerRules.h"
#include "KorvaneApp/ProfileScreen/ProfileScreenTesting.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "UI/Label.h"

#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

// The sheet is 32 points narrower than its window, up to 760: 700 gives 668, while 1000 would give
// 968 and is capped. With no window width the cap itself is used.
TEST(ProfilePickerRules, SheetWidthAndGridHeight) {
    EXPECT_EQ(pickerSheetWidth(700.0), 668);
    EXPECT_EQ(pickerSheetWidth(1000.0), 760);
    EXPECT_EQ(pickerSheetWidth(std::nullopt), 760);
    // 712 points and 7 photos: 3 rows of 259.33 and 2 gaps make 802, capped at 320.
    EXPECT_EQ(chooserGridHeight(712, 7), 320);
    EXPECT_EQ(chooserGridHeight(712, 0), 0);
    // A width of 300 leaves (300 − 24) / 3 = 92 for a tile's side, and a row is 30 taller than
    // that: 122. The fourth photo starts a second row, which adds 122 and one gap of 12, 256 in
    // all.
    EXPECT_DOUBLE_EQ(chooserGridHeight(300, 1), 122);
    EXPECT_DOUBLE_EQ(chooserGridHeight(300, 4), 2 * 122 + 12);
    EXPECT_DOUBLE_EQ(chooserTileSide(712), (712 - 24) / 3.0);
}

// A position holds shares, not pixels: x and y place the crop within the free space, and the zoom
// divides the largest crop that fits. For the banner at zoom 2 the crop is 4000 / 2 = 2000 wide
// and 2000 / 3.2 = 625 high, so its top is (3000 − 625) × 0.5 = 1187.5. For the avatar at zoom 8,
// held to 5, the side is 3000 / 5 = 600.
TEST(ProfilePickerRules, TheCanvasShowsExactlyTheCropThatIsSaved) {
    struct Case {
        ProfileImageKind kind;
        CropPosition position;
        double left, top, width; // the crop in the full picture's pixels
    };
    const std::vector<Case> cases{
        {ProfileImageKind::avatar, {0.5, 0.5, 1}, 500, 0, 3000},
        {ProfileImageKind::banner, {0.5, 0.5, 2}, 1000, 1187.5, 2000},
        {ProfileImageKind::avatar, {1.4, 0.5, 0.5}, 1000, 0, 3000}, // x as 1, zoom as 1
        {ProfileImageKind::avatar, {0.5, 0.5, 8}, 1700, 1200, 600}, // zoom as 5
    };
    for (const Case& c : cases) {
        // A 4000 × 3000 picture previewed at 2000 × 1500, on a canvas of 320 × 320 or 640 × 200.
        const QRectF bounds =
            c.kind == ProfileImageKind::avatar ? QRectF(0, 0, 320, 320) : QRectF(0, 0, 640, 200);
        // This is where the whole picture lands on the canvas, so it can reach beyond the canvas,
        // with a negative left or top. In the first case a pixel takes 320 / 3000 points, the
        // picture is 426.67 wide and starts at −53.33, which puts pixel 500 on the canvas's left
        // edge.
        const QRectF drawn = cropPreviewRect(c.kind, {4000, 3000}, {2000, 1500}, c.position, bounds);
        const double perPixel = drawn.width() / 4000; // canvas points per full-picture pixel
        EXPECT_NEAR(drawn.left() + c.left * perPixel, 0, 1e-9) << c.left;
        EXPECT_NEAR(drawn.top() + c.top * perPixel, 0, 1e-9) << c.top;
        EXPECT_NEAR(c.width * perPixel, bounds.width(), 1e-9);
        EXPECT_NEAR(drawn.height() / 3000, perPixel, 1e-9);
    }
}

// The wheel adds 0.1 for 120 units of its delta, so −240 takes 2 to 1.8. A pinch multiplies by one
// plus its value: 2 × 1.25 is 2.5. Results beyond the range stop at its ends, as 4 × 2 = 8 stops
// at 5.
TEST(ProfilePickerRules, WheelAndPinchZoomStayWithinOneToFive) {
    EXPECT_DOUBLE_EQ(wheelZoom(1, 120), 1.1);
    EXPECT_DOUBLE_EQ(wheelZoom(2, -240), 1.8);
    EXPECT_DOUBLE_EQ(wheelZoom(1, -120), 1);
    EXPECT_DOUBLE_EQ(wheelZoom(4.95, 120), 5);
    EXPECT_DOUBLE_EQ(pinchZoom(2, 0.25), 2.5);
    EXPECT_DOUBLE_EQ(pinchZoom(1.2, -0.5), 1);
    EXPECT_DOUBLE_EQ(pinchZoom(4, 1), 5);
}

// Editors are children of the window but owned by the tests, as locals. They go before the
// fixture's window does, and a deleted child leaves its parent, so no editor is deleted twice.
struct CropEditorViewTest : ProfileScreenTest {
    std::vector<std::string> saved;
    QWidget window;

    std::unique_ptr<CropEditorView> editorOf(ProfileImageKind kind, Bitmap picture, int width) {
        auto model = CropEditorModel::make(kind, ProfilePickerSource::ofImage(std::move(picture)),
                                           [this](std::string jpeg) -> Async<void> {
                                               saved.push_back(std::move(jpeg));
                                               co_return;
                                           });
        auto view = std::make_unique<CropEditorView>(model, &window);
        view->resize(width, 600);
        window.resize(width, 700);
        window.show();
        view->show();
        loop.run(model->prepare());
        view->render();
        settle();
        return view;
    }
};

TEST_F(CropEditorViewTest, TheCanvasIsACircleOfAtMost320OrABannerOfTheSurfacesWidth) {
    auto avatar = editorOf(ProfileImageKind::avatar, testPicture(400, 300), 712);
    EXPECT_EQ(avatar->canvas()->size(), QSize(320, 320));
    EXPECT_EQ(avatar->canvasSurface()->height(), 352);
    EXPECT_EQ(avatar->canvas()->accessibleName(), "avatar crop preview");
    // Outside the circle in the canvas's corner stays the surface's; the centre is the picture's.
    const QImage avatarShot = avatar->canvas()->grab().toImage();
    EXPECT_EQ(avatarShot.pixelColor(160, 160).red(), 240); // the light band in the middle
    auto banner = editorOf(ProfileImageKind::banner, testPicture(640, 300), 712);
    EXPECT_EQ(banner->canvas()->width(), banner->canvasSurface()->width() - 32);
    // 0.3125 is 1 / 3.2, the banner's shape. The height is rounded down: a canvas 680 wide would
    // come to 212.5 and be 212 high.
    EXPECT_EQ(banner->canvas()->height(), int(std::floor(banner->canvas()->width() * 0.3125)));
    EXPECT_EQ(banner->canvas()->accessibleName(), "banner crop preview");
}

TEST_F(CropEditorViewTest, DraggingAndTheWheelMoveTheCropOnlyWhileTheEditorIsFree) {
    auto view = editorOf(ProfileImageKind::avatar, testPicture(400, 300), 712);
    auto* canvas = view->canvas();
    const auto model = view->model();
    // 320 points show the 300 pixels of the crop; the free width is 100 pixels.
    sendMouse(canvas, QEvent::MouseButtonPress, {100, 100});
    EXPECT_TRUE(canvas->dragging());
    sendMouse(canvas, QEvent::MouseMove, {150, 120});
    // The picture follows the pointer, so a drag to the right moves the crop to the left. 50
    // points are 50 × 300 / 320 = 46.875 pixels, which is 0.46875 of the free 100, and x goes from
    // 0.5 to 0.03125.
    EXPECT_DOUBLE_EQ(model->position().x, std::clamp(0.5 - 50 * (300.0 / 320) / 100, 0.0, 1.0));
    EXPECT_DOUBLE_EQ(model->position().y, 0); // downwards, with no free height: the top edge
    sendMouse(canvas, QEvent::MouseButtonRelease, {150, 120}, Qt::NoButton);
    EXPECT_FALSE(canvas->dragging());

    QWheelEvent up({160, 160}, canvas->mapToGlobal(QPointF(160, 160)), {}, {0, 240}, Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &up);
    EXPECT_DOUBLE_EQ(model->position().zoom, 1.2);
    view->render();
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, {160, 160},
                              {160, 160}, canvas->mapToGlobal(QPointF(160, 160)), 0.5, {});
    QApplication::sendEvent(canvas, &pinch);
    // The pinch builds on the wheel's result: 1.2 × 1.5 is 1.8, where adding 0.5 would have given
    // 1.7.
    EXPECT_DOUBLE_EQ(model->position().zoom, 1.8);

    model->setBusy(true);
    view->render();
    // A drag and the same wheel and pinch events as above are sent while the model is busy. The
    // whole position is compared, so a change of x, y or zoom would show.
    const CropPosition before = model->position();
    sendMouse(canvas, QEvent::MouseButtonPress, {100, 100});
    sendMouse(canvas, QEvent::MouseMove, {300, 300});
    sendMouse(canvas, QEvent::MouseButtonRelease, {300, 300}, Qt::NoButton);
    QApplication::sendEvent(canvas, &up);
    QApplication::sendEvent(canvas, &pinch);
    EXPECT_EQ(model->position(), before);
    EXPECT_FALSE(view->slider(CropAxis::zoom)->isEnabled());
    EXPECT_FALSE(view->rotateButton()->isEnabled());
    EXPECT_FALSE(view->resetButton()->isEnabled());
}

TEST_F(CropEditorViewTest, SlidersSendTheirValueAndShowTheModelsRounding) {
    auto view = editorOf(ProfileImageKind::avatar, testPicture(400, 300), 712);
    auto* zoom = view->slider(CropAxis::zoom);
    // The sliders count in thousandths: 2347 is sent as 2.347 and the model keeps 2.35. The render
    // then sets the slider to 2350, so that the handle agrees with the model.
    zoom->setValue(2347);
    EXPECT_DOUBLE_EQ(view->model()->position().zoom, 2.35);
    view->render();
    EXPECT_EQ(zoom->value(), 2350);
    view->slider(CropAxis::vertical)->setValue(1000);
    EXPECT_DOUBLE_EQ(view->model()->position().y, 1);
}

TEST_F(CropEditorViewTest, PreparingAndErrorsAreAnnouncedOnce) {
    auto model =
        CropEditorModel::make(ProfileImageKind::avatar, ProfilePickerSource::ofFile("/nonexistent/x.jpg"),
                              [](std::string) -> Async<void> { co_return; });
    CropEditorView view(model, &window);
    view.render();
    EXPECT_TRUE(view.preparingLabel()->isVisibleTo(&view));
    loop.run(model->prepare());
    view.render();
    // The second render finds the same error and must not announce it again.
    view.render();
    const std::vector<Announcement> expected{{"Preparing image…", 50},
                                             {"Error: Choose a JPEG, PNG, or WebP image", 90}};
    EXPECT_EQ(Announcements::recorded(), expected);
    EXPECT_EQ(view.errorLabel()->text(), "Error: Choose a JPEG, PNG, or WebP image");
    EXPECT_FALSE(view.preparingLabel()->isVisibleTo(&view));
}

TEST_F(CropEditorViewTest, ScreenshotsOfTheAvatarAndBannerEditors) {
    auto avatar = editorOf(ProfileImageKind::avatar, testPicture(1200, 800), 712);
    avatar->model()->setValue(1.4, CropAxis::zoom);
    avatar->render();
    window.setAutoFillBackground(true);
    shoot(&window, "crop-editor-avatar");
    auto banner = editorOf(ProfileImageKind::banner, testPicture(1600, 900), 712);
    avatar->hide();
    banner->move(0, 0);
    shoot(&window, "crop-editor-banner");
}

struct ChooserTest : ProfileScreenTest {
    std::map<std::int64_t, int> prepared;
    std::shared_ptr<TurnSignal> photoReady = std::make_shared<TurnSignal>();
    std::shared_ptr<ProfileImagePickerModel> picker;
    QWidget window;

    void SetUp() override {
        ProfileScreenTest::SetUp();
        auto library = ProfileLibraryModel::make(
            QueryPolicy{30s, 1, 1s}, 300ms,
            [this](std::int64_t page, std::optional<std::string> search) {
                return service->library(page, 30, std::move(search));
            },
            clock);
        picker = ProfileImagePickerModel::make(
            ProfileImageKind::avatar, "7", library,
            [this](std::int64_t id) -> Async<Bitmap> {
                ++prepared[id];
                // The copy keeps the signal alive for as long as the coroutine is suspended on it.
                auto gate = photoReady;
                co_await gate->wait();
                co_return testPicture(40, 30);
            },
            [](std::string) -> Async<void> { co_return; });
        window.resize(712, 700);
        window.setLayout(new QVBoxLayout);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override {
        // A photo may still be waiting at the gate; opening it first lets that load finish instead
        // of staying suspended during the base's teardown.
        photoReady->open();
        ProfileScreenTest::TearDown();
    }
    // The window owns the returned view. The library's first page is fetched here, so a test must
    // fill libraryItems before the call.
    PickerChooserView* chooser() {
        auto* view = new PickerChooserView(picker, &window);
        window.layout()->addWidget(view);
        window.show();
        loop.run(picker->library()->query()->refetch());
        settle();
        return view;
    }
};

TEST_F(ChooserTest, SevenPhotosAt712PointsFillTheCappedGrid) {
    for (int id = 1; id <= 7; ++id) {
        libraryItems.push_back(libraryPhoto(id));
    }
    libraryHasNext = true;
    auto* view = chooser();
    ASSERT_EQ(view->width(), 712);
    EXPECT_EQ(view->grid()->height(), 320);
    EXPECT_EQ(view->grid()->itemCount(), 7);
    EXPECT_TRUE(view->grid()->isVisibleTo(&window));
    EXPECT_FALSE(view->loadingLabel()->isVisibleTo(&window));
    EXPECT_FALSE(view->emptyLabel()->isVisibleTo(&window));
    EXPECT_TRUE(view->loadMoreButton()->isVisibleTo(&window));
    ASSERT_TRUE(view->tileAt(0));
    EXPECT_EQ(view->tileAt(0)->accessibilityText(), "Choose IMG_1001.jpg");
    EXPECT_EQ(view->tileAt(0)->width(), int(std::lround(chooserTileSide(view->grid()->viewport()->width()))));
    shoot(&window, "picker-chooser");

    // Load more pages: disabled while the page loads, gone after the last one.
    view->loadMoreButton()->click();
    view->render();
    EXPECT_TRUE(view->loadMoreButton()->isVisibleTo(&window));
    EXPECT_FALSE(view->loadMoreButton()->isEnabled());
    // The flag is cleared while the second page is still loading, so that page is answered as the
    // last one.
    libraryHasNext = false;
    settle();
    // The same seven rows are served again as the second page and are appended, not merged by id:
    // 7 + 7 = 14.
    EXPECT_EQ(view->grid()->itemCount(), 14);
    EXPECT_FALSE(view->loadMoreButton()->isVisibleTo(&window));
    EXPECT_EQ(view->grid()->height(), 320);
}

TEST_F(ChooserTest, AnEmptyLibraryHidesTheGridAndSaysSo) {
    auto* view = chooser();
    EXPECT_FALSE(view->grid()->isVisibleTo(&window));
    EXPECT_EQ(view->grid()->height(), 0);
    EXPECT_EQ(view->emptyLabel()->text(), "Your library is empty. Upload an image from your computer.");
    EXPECT_FALSE(view->loadMoreButton()->isVisibleTo(&window));
}

TEST_F(ChooserTest, AChosenTileIsPreparedAndTheOthersWaitDimmed) {
    for (int id = 1; id <= 4; ++id) {
        libraryItems.push_back(libraryPhoto(id));
    }
    auto* view = chooser();
    auto* first = view->tileAt(0);
    auto* second = view->tileAt(1);
    ASSERT_TRUE(first && second);
    // Down inside and up outside chooses nothing.
    sendMouse(first, QEvent::MouseButtonPress, {10, 10});
    sendMouse(first, QEvent::MouseButtonRelease, {-20, 10}, Qt::NoButton);
    settle();
    EXPECT_TRUE(prepared.empty());
    // Other keys do nothing; Space chooses.
    QTest::keyClick(first, Qt::Key_A);
    QTest::keyClick(first, Qt::Key_Space);
    settle();
    EXPECT_EQ(prepared, (std::map<std::int64_t, int>{{1, 1}}));
    EXPECT_TRUE(view->preparingLabel()->isVisibleTo(&window));
    EXPECT_TRUE(first->graphicsEffect());
    // The first photo is still held at the gate, so neither a click nor Return on the second tile
    // may start another. The map is keyed by photo id, so a second photo would make its size 2.
    sendMouse(second, QEvent::MouseButtonPress, {10, 10});
    sendMouse(second, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
    QTest::keyClick(second, Qt::Key_Return);
    settle();
    EXPECT_EQ(prepared.size(), 1u);
    EXPECT_TRUE(view->uploadButton()->isEnabled());
    EXPECT_TRUE(view->searchField()->isEnabled());
    photoReady->open();
    settleUntil([&] { return !picker->preparing(); });
    EXPECT_TRUE(picker->source());
}

TEST_F(ChooserTest, TheSearchFieldSendsEveryEditAndARefusedChoiceIsShownAndAnnounced) {
    auto* view = chooser();
    QTest::keyClicks(view->searchField(), "ab");
    // The test's clock does not move between the two keys, so one advance of 300 ms after the last
    // edit is enough to apply the whole text.
    clock.advance(300ms);
    settle();
    EXPECT_EQ(picker->library()->applied(), "ab");
    EXPECT_EQ(searches.back(), "ab");
    picker->chooseFile("/photos/a.gif", "com.compuserve.gif", 10);
    settle();
    EXPECT_EQ(view->errorLabel()->text(), "Choose a JPEG, PNG, or WebP image");
    EXPECT_TRUE(view->errorLabel()->isVisibleTo(&window));
    view->render();
    EXPECT_EQ(Announcements::recorded(),
              (std::vector<Announcement>{{"Choose a JPEG, PNG, or WebP image", 90}}));
}

} // namespace
