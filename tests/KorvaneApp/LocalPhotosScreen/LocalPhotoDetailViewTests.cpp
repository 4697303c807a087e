/*
 * Opens photo files from a temporary catalog in the detail view and checks the result on two
 * sides: the widgets' texts and sizes, and the state of the LocalPhotoDetail object behind them.
 * Keys, mouse events, pinches and accessibility presses go in at the widgets and are read back
 * mostly through rules. Loading is asynchronous, so the tests run the loop until a condition holds
 * before they check it. The preview window and the appearance setting are shared by the whole
 * process, so the fixture resets both around its tests.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalDetailTesting.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetail.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailAndPreview.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailView.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"
#include "KorvaneApp/LocalPhotosScreen/LocalThumbnailLoader.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/PreviewWindow.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "Text/Locale.h"
#include "UI/Appearance.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// Matches a whole text, not a part of one: "Canon EOS R5" is found only if the inspector lists
// exactly that string as an entry of its own.
bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The view in a main window of the program's size over a real photo with camera EXIF.
struct LocalPhotoDetailViewTest : korvane::testing::LocalCatalogFixture {
    QWidget window;
    std::shared_ptr<LocalThumbnailLoader> loader;
    std::shared_ptr<LocalPhotoDetail> rules;
    // A child of window, yet deleted by hand in open and TearDown. Deleting a Qt child takes it
    // off its parent's list, so window does not delete it a second time.
    LocalPhotoDetailView* view = nullptr;
    // Collects the context string of each reported failure; the exception itself is dropped. An
    // empty list therefore means that nothing was reported so far.
    std::vector<std::string> reports;

    void SetUp() override {
        LocalCatalogFixture::SetUp();
        Brand::registerFonts();
        Appearance::setSystem(AppearanceName::light);
        loader = std::make_shared<LocalThumbnailLoader>(service);
        std::filesystem::create_directories(photos);
        const std::string photo = korvane::testing::makeEncodedPhoto(photos, "IMG_4242.jpg", 1200, 800);
        // EXIF keeps these values as fractions: 28/10 is f/2.8, 1/250 is the exposure in seconds
        // and 50/1 is 50 mm. Model is the text the first test looks for in the inspector and in
        // the EXIF table.
        korvane::testing::setExifTexts(photo, {{"Exif.Image.Make", "Canon"},
                                               {"Exif.Image.Model", "Canon EOS R5"},
                                               {"Exif.Photo.LensModel", "RF24-70mm F2.8 L IS USM"},
                                               {"Exif.Photo.FNumber", "28/10"},
                                               {"Exif.Photo.ExposureTime", "1/250"},
                                               {"Exif.Photo.ISOSpeedRatings", "400"},
                                               {"Exif.Photo.FocalLength", "50/1"},
                                               {"Exif.Photo.DateTimeOriginal", "2024:05:01 10:20:30"}});
        korvane::testing::makeHalvesJPEG(photos, "IMG_4243.jpg", 300, 200);
        // Both files are on disk before the folder is added, because open later looks them up in
        // the catalog by filename.
        addFolder(0);
        window.resize(1320, 860);
        closeLocalPreview();
    }
    // The order matters: the preview closes while the detail still exists, the view goes before
    // the rules it was built on, and the base fixture, which owns the service and the clock they
    // use, comes last.
    void TearDown() override {
        closeLocalPreview();
        delete view;
        rules.reset();
        Appearance::setSystem(AppearanceName::light);
        LocalCatalogFixture::TearDown();
    }
    // Replaces the view and its rules, so a test may call it more than once; on the first call
    // view is null and the delete does nothing. The rules hold a plain pointer to the fixture's
    // clock and must not outlive it. The wait covers both the detail and the canvas image, since
    // the tests read facts as well as zoom geometry.
    void open(const std::string& filename) {
        delete view;
        LocalPhotoDetail::Dependencies d;
        d.shell.report = [this](std::exception_ptr, const std::string& context) {
            reports.push_back(context);
        };
        d.service = service;
        d.loader = loader;
        d.clock = &clock;
        rules = LocalPhotoDetail::make(std::move(d), image(filename).id);
        view = new LocalPhotoDetailView(rules, &window);
        view->setGeometry(0, 0, 1320, 860);
        rules->start();
        window.show();
        loop.runUntil([&] { return rules->detail() && !rules->canvasImage().isNull(); }, 10s);
        settle();
    }
    void settle() {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        loop.runUntilIdle();
    }
    // sendEvent delivers the key to the view before it returns and regardless of focus, so a test
    // can check the effect on its next line.
    void press(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(view, &event);
    }
    // Saves one picture per appearance, for example detail-2.25x-light.png and
    // detail-2.25x-dark.png. The settle after each switch lets the widgets restyle before they are
    // grabbed.
    void shoot(QWidget* widget, const std::string& name) {
        const QString folder = QStringLiteral(KORVANE_TEST_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        for (auto [appearance, suffix] :
             {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
            Appearance::setSystem(appearance);
            settle();
            const QImage image = widget->grab().toImage();
            // A failed ASSERT leaves this helper but not the calling test, and skips the return to
            // light below; TearDown sets light again in that case.
            ASSERT_TRUE(image.save(folder + "/" + QString::fromStdString(name) + "-" + suffix + ".png"));
        }
        Appearance::setSystem(AppearanceName::light);
        settle();
    }
};

TEST_F(LocalPhotoDetailViewTest, ShowsThePhotoItsFactsAndItsExifAndZoomsWithTheKeys) {
    open("IMG_4242.jpg");
    ASSERT_TRUE(rules->detail());
    const auto texts = view->inspectorTexts();
    EXPECT_TRUE(contains(texts, "JPG FILE"));
    EXPECT_TRUE(contains(texts, "IMG_4242.jpg"));
    EXPECT_TRUE(contains(texts, "photos / IMG_4242.jpg"));
    EXPECT_TRUE(contains(texts, "Canon EOS R5"));
    EXPECT_TRUE(contains(texts, "EXIF metadata"));
    // The expected number comes from the loaded detail and is formatted for the current locale, so
    // the check holds however many tags the file ends up with.
    EXPECT_TRUE(
        contains(texts, LocalPhotosText::count(static_cast<std::int64_t>(rules->detail()->exif.size()),
                                               Text::Locale::current()) +
                            " tags"));
    EXPECT_TRUE(contains(texts, "All non-binary metadata stored in the local catalog."));
    EXPECT_FALSE(contains(texts, "This photo is already safely stored in Korvane."));
    ASSERT_TRUE(view->exifTable());
    EXPECT_TRUE(view->exifTable()->text().contains(QStringLiteral("Canon EOS R5")));
    EXPECT_EQ(view->addButton()->title(), "Add to Upload");
    EXPECT_TRUE(view->addButton()->isEnabled());
    EXPECT_EQ(view->previewButton()->title(), "Preview");

    // Two Ctrl+= through the view: the canvas is 2.25 times the visible panel.
    press(Qt::Key_Equal, Qt::ControlModifier);
    press(Qt::Key_Equal, Qt::ControlModifier);
    // 1.5 times 1.5 is 2.25, which a double holds exactly, so the comparison needs no tolerance.
    EXPECT_EQ(rules->zoom().magnification, 2.25);
    QApplication::processEvents();
    // The magnification is already 2.25; asking for it again with reduced motion puts the canvas
    // at its final size without waiting for an animation. The setting is global, so it is switched
    // back at once.
    AccessibilitySettings::setReduceMotion(true);
    rules->zoomTo(2.25);
    AccessibilitySettings::setReduceMotion(false);
    const QSize visible = view->zoomArea()->viewport()->size();
    EXPECT_EQ(view->canvas()->width(), qRound(visible.width() * 2.25));
    EXPECT_EQ(view->canvas()->height(), qRound(visible.height() * 2.25));
    shoot(view, "detail-2.25x");

    // A double click on the canvas above 1.01 returns to 1.
    const QPointF at(100, 100);
    QMouseEvent click(QEvent::MouseButtonDblClick, at, view->canvas()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->canvas(), &click);
    EXPECT_EQ(rules->zoom().magnification, 1);
}

TEST_F(LocalPhotoDetailViewTest, APhotoWithoutCameraSaysSoAndSpaceOpensThePreviewWindow) {
    open("IMG_4243.jpg");
    const auto texts = view->inspectorTexts();
    EXPECT_TRUE(contains(texts, "Unknown camera"));
    EXPECT_TRUE(contains(texts, "HALVES") || contains(texts, "JPG FILE"));

    press(Qt::Key_Space, Qt::NoModifier);
    // Waits for the window to show and for the pending request to clear, so the checks below do
    // not run while the item is still being prepared.
    loop.runUntil([&] { return PreviewWindow::shared().isVisible() && !rules->previewPendingFor(); }, 10s);
    ASSERT_TRUE(PreviewWindow::shared().isVisible());
    EXPECT_EQ(PreviewWindow::shared().item()->title, "IMG_4243.jpg");
    EXPECT_TRUE(reports.empty());
    settle();
    shoot(PreviewWindow::shared().widget(), "preview-window");
    // The arrow keys reaching the preview window step the detail.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // The return value says that the window took the key. The Space that follows goes to the
    // detail view, not to the preview, and closes the window it opened before.
    EXPECT_TRUE(PreviewWindow::shared().handleKey(right));
    press(Qt::Key_Space, Qt::NoModifier);
    EXPECT_FALSE(PreviewWindow::shared().isVisible());
}

// The touchpad's pinch magnifies within 1 to 8 at once, around the fingers; to assistive
// technology the image is a button whose press opens the preview.
TEST_F(LocalPhotoDetailViewTest, APinchMagnifiesWithinItsBoundsAndAnAccessibilityPressOpensThePreview) {
    open("IMG_4243.jpg");
    const auto pinch = [&](double value) {
        const QPointF at(200, 150);
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at,
                                  view->zoomArea()->viewport()->mapToGlobal(at), at, value, QPointF(), 0);
        QApplication::sendEvent(view->zoomArea()->viewport(), &event);
    };
    // The value is a relative change: 1 x (1 + 0.5) = 1.5. Next, 1.5 x (1 + 9) = 15 is cut to 8,
    // and 8 x (1 - 0.99) = 0.08 is raised to 1.
    pinch(0.5);
    EXPECT_EQ(rules->zoom().magnification, 1.5);
    EXPECT_FALSE(rules->zoom().animated);
    ASSERT_TRUE(rules->zoom().centre);
    EXPECT_EQ(*rules->zoom().centre, QPointF(200, 150)) << "at 1 the canvas is the viewport";
    pinch(9);
    EXPECT_EQ(rules->zoom().magnification, 8);
    pinch(-0.99);
    EXPECT_EQ(rules->zoom().magnification, 1);

    QAccessibleInterface* image = QAccessible::queryAccessibleInterface(view->zoomArea());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->role(), QAccessible::Button);
    ASSERT_TRUE(image->actionInterface());
    EXPECT_TRUE(image->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    image->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    loop.runUntil([&] { return PreviewWindow::shared().isVisible() && !rules->previewPendingFor(); }, 10s);
    EXPECT_TRUE(PreviewWindow::shared().isVisible());
    closeLocalPreview();
    // The preview was closed just before, so the wait that follows can only be met by this second
    // press, made directly on the rules.
    EXPECT_TRUE(rules->accessibilityPress());
    loop.runUntil([&] { return PreviewWindow::shared().isVisible() && !rules->previewPendingFor(); }, 10s);
    closeLocalPreview();
}

} // namespace

namespace {

// What the screen is handed: the detail it shows for a photo and the grid's preview.
TEST_F(LocalPhotoDetailViewTest, TheScreensHooksOpenTheDetailAndToggleTheGridsPreview) {
    LocalPhotosShell shell;
    shell.report = [this](std::exception_ptr, std::string context) { reports.push_back(context); };
    // Turns null if the window is destroyed, so the lambda below, which holds a copy, hands out
    // null instead of a dangling pointer.
    QPointer<QWidget> host(&window);
    auto hooks =
        makeLocalPhotosDetailAndPreview(shell, service, loader, clock, [host] { return host.data(); });
    const LocalImageSummary photo = image("IMG_4242.jpg");

    // Hidden window: the preview is refused and reported.
    hooks.presentPreview(photo, true, QRect(1, 2, 3, 4));
    loop.runUntil([&] { return !reports.empty(); }, 10s);
    EXPECT_EQ(reports, std::vector<std::string>{"Unable to preview the photo"});
    EXPECT_FALSE(hooks.previewIsVisible());

    // This test does not call open, so the window has been hidden until now. The same call that
    // was refused above succeeds once it is shown.
    window.show();
    hooks.presentPreview(photo, true, QRect(1, 2, 3, 4));
    loop.runUntil([&] { return hooks.previewIsVisible(); }, 10s);
    EXPECT_EQ(PreviewWindow::shared().shownId, photo.id);
    EXPECT_EQ(PreviewWindow::shared().openingFrame(), QRect(1, 2, 3, 4));
    hooks.presentPreview(photo, true, std::nullopt);
    EXPECT_FALSE(hooks.previewIsVisible()) << "Space again closes it";

    // Declared before detailView, and so destroyed after it, because the close callback refers to
    // this vector.
    std::vector<std::string> closed;
    LocalPhotoDetailContext context;
    context.image = photo;
    context.close = [&](const std::string& id) { closed.push_back(id); };
    // Only positive offsets have a neighbour, which is why next is enabled and previous is not.
    context.hasNeighbor = [](const std::string&, int offset) { return offset > 0; };
    std::unique_ptr<QWidget> detailView(hooks.makeDetail(context));
    auto* shown = dynamic_cast<LocalPhotoDetailView*>(detailView.get());
    ASSERT_TRUE(shown);
    loop.runUntil([&] { return shown->rules().detail().has_value(); }, 10s);
    EXPECT_EQ(shown->rules().detail()->image.id, photo.id);
    EXPECT_TRUE(shown->rules().look().nextEnabled);
    EXPECT_FALSE(shown->rules().look().previousEnabled);
    EXPECT_TRUE(shown->rules().handleKey(Qt::Key_Escape));
    EXPECT_EQ(closed, std::vector<std::string>{photo.id});
}

} // namespace
