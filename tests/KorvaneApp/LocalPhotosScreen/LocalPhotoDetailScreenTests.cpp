#include "KorvaneApp/LocalPhotosScreen/LocalDetailTesting.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetail.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailAndPreview.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailView.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosView.h"
#include "KorvaneApp/LocalPhotosScreen/LocalThumbnailLoader.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PreviewWindow.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// The local photos screen joined as the program joins it: the grid opens the detail, the detail's
// keys zoom and step, and Escape returns to the grid with the photo shown last selected.
struct LocalPhotoDetailScreenTest : korvane::testing::LocalCatalogFixture {
    QWidget window;
    std::unique_ptr<LocalPhotosView> screen;
    // The photos the screen asked the catalog to preview, in order.
    std::vector<std::string> previewRequests;

    void SetUp() override {
        LocalCatalogFixture::SetUp();
        Brand::registerFonts();
        Appearance::setSystem(AppearanceName::light);
        std::filesystem::create_directories(photos);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "IMG_" + std::to_string(4240 + i) + ".jpg";
            const std::string photo = korvane::testing::makeEncodedPhoto(photos, name, 1200, 800);
            korvane::testing::setExifTexts(
                photo, {{"Exif.Image.Make", "Canon"},
                        {"Exif.Image.Model", "Canon EOS R5"},
                        {"Exif.Photo.DateTimeOriginal", "2024:05:0" + std::to_string(1 + i) + " 10:20:30"}});
        }
        addFolder(0);
        LocalPhotosShell shell;
        auto loader = std::make_shared<LocalThumbnailLoader>(service);
        QPointer<QWidget> host(&window);
        auto hooks =
            makeLocalPhotosDetailAndPreview(shell, service, loader, clock, [host] { return host.data(); });
        hooks.presentPreview = [this, present = hooks.presentPreview](
                                   const LocalImageSummary& image, bool toggle, std::optional<QRect> frame) {
            previewRequests.push_back(image.id);
            present(image, toggle, frame);
        };
        screen = std::make_unique<LocalPhotosView>(shell, service, localTileImages(loader, service),
                                                   std::move(hooks), &window);
        screen->setGeometry(0, 0, 1320, 860);
        window.resize(1320, 860);
        window.show();
        loop.runUntil([&] { return screen->pager().images().size() == 3; }, 10s);
        settle();
    }
    void TearDown() override {
        closeLocalPreview();
        screen.reset();
        AccessibilitySettings::setReduceMotion(false);
        Appearance::setSystem(AppearanceName::light);
        LocalCatalogFixture::TearDown();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
            loop.runUntilIdle();
        }
    }
    static void press(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(to, &event);
    }
};

TEST_F(LocalPhotoDetailScreenTest, TheGridOpensTheDetailWhichZoomsStepsAndGoesBack) {
    const auto& listed = screen->pager().images();
    const QString folder = QStringLiteral(KORVANE_TEST_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    const auto shoot = [&](const QString& name) {
        for (auto [appearance, suffix] :
             {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
            Appearance::setSystem(appearance);
            settle();
            ASSERT_TRUE(screen->grab().toImage().save(folder + "/" + name + "-" + suffix + ".png"));
        }
        Appearance::setSystem(AppearanceName::light);
    };
    // The fades end when the test says.
    AnimationClock::setManual(true);
    screen->grid()->select(listed[0].id);
    press(screen->grid()->grid(), Qt::Key_Return);
    settle();
    auto* detail = dynamic_cast<LocalPhotoDetailView*>(screen->detail());
    ASSERT_TRUE(detail);
    loop.runUntil([&] { return detail->rules().detail() && !detail->rules().canvasImage().isNull(); }, 10s);
    AnimationClock::advance(1);
    settle();
    AnimationClock::setManual(false);
    EXPECT_FALSE(screen->list()->isVisible()) << "the list is hidden once the detail has faded in";
    shoot("local-photos-detail");
    EXPECT_FALSE(detail->rules().look().previousEnabled);
    EXPECT_TRUE(detail->rules().look().nextEnabled);

    press(detail, Qt::Key_Right);
    loop.runUntil([&] { return detail->rules().imageId() == listed[1].id && detail->rules().detail(); }, 10s);
    loop.runUntil([&] { return !detail->rules().canvasImage().isNull(); }, 10s);
    EXPECT_TRUE(detail->rules().look().previousEnabled);

    // Immediate zoom, so the picture shows the end of it.
    AccessibilitySettings::setReduceMotion(true);
    press(detail, Qt::Key_Equal, Qt::ControlModifier);
    press(detail, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(detail->rules().zoom().magnification, 2.25);
    settle();
    shoot("local-photos-detail-2.25x");

    press(detail, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(screen->detail());
    ASSERT_EQ(screen->grid()->selectedImages().size(), 1u);
    EXPECT_EQ(screen->grid()->selectedImages()[0].id, listed[1].id);
}

// With the preview window up, the selection moving to another photo previews it; a report of the
// photo already shown or asked for, or any while a detail is open, asks the catalog for nothing.
TEST_F(LocalPhotoDetailScreenTest, ThePreviewFollowsTheSelectionWithoutAskingAgainForWhatItShows) {
    const auto listed = screen->pager().images();
    PreviewWindow& preview = PreviewWindow::shared();
    screen->grid()->select(listed[0].id);
    press(screen->grid()->grid(), Qt::Key_Space);
    loop.runUntil([&] { return preview.isVisible() && preview.shownId == listed[0].id; }, 10s);
    ASSERT_TRUE(preview.isVisible());
    ASSERT_EQ(previewRequests, std::vector<std::string>{listed[0].id});

    // The grid reports its selection again (a reload, a click on the selected tile).
    previewRequests.clear();
    screen->grid()->select(listed[0].id);
    screen->grid()->select(listed[0].id);
    settle();
    EXPECT_TRUE(previewRequests.empty());

    // Another photo is previewed once, also when reported again before its preview is shown.
    screen->grid()->select(listed[1].id);
    screen->grid()->select(listed[1].id);
    EXPECT_EQ(previewRequests, std::vector<std::string>{listed[1].id});
    loop.runUntil([&] { return preview.shownId == listed[1].id; }, 10s);
    EXPECT_EQ(preview.shownId, listed[1].id);
    EXPECT_TRUE(preview.isVisible());

    // A detail open over the grid: the grid's selection moving under it previews nothing.
    press(screen->grid()->grid(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(screen->detail());
    previewRequests.clear();
    screen->grid()->select(listed[2].id);
    settle();
    EXPECT_TRUE(previewRequests.empty());
    EXPECT_EQ(preview.shownId, listed[1].id);
}

} // namespace
