/*
 * Checks the progress and error notice, the loading skeleton and the folder drop of the local
 * photos screen at two levels. The first tests call plain functions and a small drop state object,
 * and compare the returned values without building a widget. The fixture tests then build the real
 * views and check that those rules reach visibility, fonts, colours, painted pixels and
 * accessibility traits. They share a test loop installed as the main executor, and the notice test
 * settles it after changing content and before reading the result. The reduced motion setting is
 * static, so the fixture resets it around each test.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosViews.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosViewsRules.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/ScreenTesting.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Each row pairs a computed look with the flags expected from it. An empty detail hides the detail
// line and also drops the comma from the accessible label. Passing true as the third argument
// keeps the spinner visible but stops it turning.
TEST(LocalNoticeLook, progressTurnsASpinnerBesideItsDetailAndAFailureShowsTheWarningAlone) {
    struct Case {
        LocalNoticeLook look;
        bool detailVisible, spinnerVisible, spinnerAnimates, iconVisible, semibold, progress;
        // Serves both as the expected accessible label and as the trace text that names the
        // failing row.
        std::string label;
    };
    const Case cases[] = {
        {localProgressNotice("Reading photo metadata", "4 of 12", false), true, true, true, false, true, true,
         "Reading photo metadata, 4 of 12"},
        {localProgressNotice("Discovering photos", "", false), false, true, true, false, true, true,
         "Discovering photos"},
        {localProgressNotice("Discovering photos", "Looking through folders\u2026", true), true, true, false,
         false, true, true, "Discovering photos, Looking through folders\u2026"},
        {localErrorNotice("The folder is gone"), false, false, false, true, false, false,
         "The folder is gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.look.detailVisible, c.detailVisible);
        EXPECT_EQ(c.look.spinnerVisible, c.spinnerVisible);
        EXPECT_EQ(c.look.spinnerAnimates, c.spinnerAnimates);
        EXPECT_EQ(c.look.iconVisible, c.iconVisible);
        EXPECT_EQ(c.look.titleSemibold, c.semibold);
        EXPECT_EQ(c.look.readsAsProgress, c.progress);
        EXPECT_EQ(c.look.accessibleLabel, c.label);
    }
    EXPECT_EQ(localErrorNotice("x").detail, "");
}

// The width left after two gaps is split over three columns: (300 - 24) / 3 = 92, and the height
// is 92 * 3 / 4 = 69. Columns therefore step by 92 + 12 = 104 and rows by 69 + 12 = 81, which puts
// the last tile at x 208, y 243.
TEST(LocalSkeletonTiles, threeColumnsAndFourRowsOfThreeByFourTilesWithGapsOfTwelve) {
    const auto tiles = localSkeletonTiles(300);
    // Fatal on purpose: the indexing below, up to tiles[11], would run past the end of a shorter
    // list.
    ASSERT_EQ(tiles.size(), 12u);
    EXPECT_EQ(tiles[0], (LocalSkeletonTile{0, 0, 92, 69}));
    EXPECT_EQ(tiles[1], (LocalSkeletonTile{104, 0, 92, 69}));
    EXPECT_EQ(tiles[2], (LocalSkeletonTile{208, 0, 92, 69}));
    EXPECT_EQ(tiles[3], (LocalSkeletonTile{0, 81, 92, 69}));
    EXPECT_EQ(tiles[11], (LocalSkeletonTile{208, 243, 92, 69}));
    // At 24 the two gaps take the whole width and leave nothing for a tile, so the result is an
    // empty list and not twelve tiles of zero width.
    EXPECT_TRUE(localSkeletonTiles(24).empty());
    EXPECT_TRUE(localSkeletonTiles(0).empty());
}

// Follows the call order of a drag: entered, updated, perhaps exited and entered again, then
// perform and concluded. The refused cases change one condition at a time, so each is shown to be
// enough to refuse the drag.
TEST(LocalFolderDrop, onlyAnOutsideDragOfFoldersWhileTheScreenTakesDropsIsHighlightedAndDropped) {
    struct Case {
        const char* name;
        bool fromInside, accepts;
        std::vector<std::string> folders;
    };
    const Case refused[] = {
        {"from a tile of the grid", true, true, {"/p/a"}},
        {"while a photo is open or an action runs", false, false, {"/p/a"}},
        {"files only", false, true, {}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        LocalFolderDrop drop;
        // An earlier drag that left without dropping: its folders are not this one's.
        ASSERT_EQ(drop.entered(false, true, {"/p/earlier"}), LocalDropOperation::copy);
        drop.exited();
        EXPECT_EQ(drop.entered(c.fromInside, c.accepts, c.folders), LocalDropOperation::none);
        EXPECT_FALSE(drop.overlayShown());
        // Would still be copy if the refused entry had left the earlier drag's folders in place.
        EXPECT_EQ(drop.updated(), LocalDropOperation::none);
        // The list passed here is not empty, so the empty result comes from the refusal at entry
        // and not from a lack of folders.
        EXPECT_TRUE(drop.perform({"/p/a"}).empty());
    }

    LocalFolderDrop drop;
    EXPECT_EQ(drop.entered(false, true, {"/p/a", "/p/b"}), LocalDropOperation::copy);
    EXPECT_TRUE(drop.overlayShown());
    EXPECT_EQ(drop.updated(), LocalDropOperation::copy);
    // Out and back in: the highlight follows, the drag's folders stay until it ends.
    drop.exited();
    EXPECT_FALSE(drop.overlayShown());
    EXPECT_EQ(drop.updated(), LocalDropOperation::copy);
    // The folders are read from the drag again when it drops.
    EXPECT_EQ(drop.perform({"/p/b"}), (std::vector<std::string>{"/p/b"}));
    EXPECT_FALSE(drop.overlayShown());
    // Ends the drag: the stored folders are cleared, and a later updated() gives none until
    // another drag enters.
    drop.concluded();
    EXPECT_TRUE(drop.dropping().empty());
    EXPECT_EQ(drop.updated(), LocalDropOperation::none);
}

// "b" is passed before "a" so that sorting the result would fail the test. The link points to a
// directory and is kept under its own path, not replaced by its target.
TEST(LocalDroppedFolders, keepsTheFoldersInTheirOrderAndLeavesOutFilesAndWhatIsGone) {
    korvane::testing::TemporaryDirectory folder;
    std::filesystem::create_directories(folder / "b");
    std::filesystem::create_directories(folder / "a");
    std::ofstream(folder / "photo.jpg") << "x";
    std::filesystem::create_directory_symlink(folder / "a", folder / "link");
    EXPECT_EQ(localDroppedFolders(
                  {folder / "b", folder / "photo.jpg", folder / "gone", folder / "a", folder / "link"}),
              (std::vector<std::string>{folder / "b", folder / "a", folder / "link"}));
    EXPECT_TRUE(localDroppedFolders({folder / "photo.jpg"}).empty());
}

struct LocalPhotosViewsTest : ::testing::Test {
    // Must stay declared before the executor, which is built from it. Members are destroyed in
    // reverse order, so the executor goes first.
    TestLoop loop;
    ScopedMainExecutor main{loop};

    void SetUp() override {
        Brand::registerFonts(korvane::testing::brandFontsFolder());
        AccessibilitySettings::setReduceMotion(false);
    }
    // Runs even when a fatal assertion ends a test early, so the notice test cannot leave reduced
    // motion switched on for later tests.
    void TearDown() override { AccessibilitySettings::setReduceMotion(false); }
    void settle() { korvane::testing::settleLoopAndQt(loop); }
};

// One view goes from error to progress, so whatever the first state set must be undone by the
// second: icon, weight, fill, text colour and role.
TEST_F(LocalPhotosViewsTest, TheNoticeSwitchesBetweenProgressAndFailureInPlace) {
    QWidget window;
    window.resize(640, 200);
    auto* notice = new LocalNoticeView(&window);
    notice->setGeometry(20, 20, 600, 70);
    window.show();
    Appearance::set(&window, AppearanceName::light);

    notice->showError("Unable to update local photos");
    settle();
    EXPECT_TRUE(notice->icon()->isVisible());
    EXPECT_FALSE(notice->spinner()->isVisible());
    EXPECT_FALSE(notice->detail()->isVisible());
    EXPECT_EQ(notice->title()->font().weight(), FontWeight::regular());
    EXPECT_EQ(notice->fillColor()->resolve(notice), Brand::danger().withAlpha(0.1).resolve(notice));
    EXPECT_EQ(notice->title()->textColor().resolve(notice), Brand::danger().resolve(notice));
    // Stops the test here if the traits are absent, since the next lines dereference them.
    ASSERT_TRUE(Accessibility::traits(notice));
    EXPECT_EQ(Accessibility::traits(notice)->role, QAccessible::StaticText);
    EXPECT_EQ(Accessibility::traits(notice)->label(), "Unable to update local photos");
    EXPECT_FALSE(Accessibility::traits(notice->title())->element) << "the notice is one element";

    notice->showProgress("Reading photo metadata", "4 of 12");
    settle();
    EXPECT_FALSE(notice->icon()->isVisible());
    EXPECT_TRUE(notice->spinner()->isVisible());
    EXPECT_TRUE(notice->spinner()->running());
    EXPECT_TRUE(notice->detail()->isVisible());
    EXPECT_EQ(notice->title()->font().weight(), FontWeight::semibold());
    EXPECT_EQ(notice->fillColor()->resolve(notice), Brand::accent().withAlpha(0.1).resolve(notice));
    EXPECT_EQ(notice->title()->textColor().resolve(notice), Brand::accentText().resolve(notice));
    EXPECT_TRUE(notice->detail()->font().tabularDigits());
    EXPECT_EQ(Accessibility::traits(notice)->role, QAccessible::ProgressBar);
    EXPECT_EQ(Accessibility::traits(notice)->label(), "Reading photo metadata, 4 of 12");

    // Hidden and shown again with the same progress, it turns again.
    notice->hide();
    EXPECT_FALSE(notice->spinner()->running());
    // Title and detail equal those shown before hiding, so skipping an unchanged update must not
    // leave the spinner stopped. No settle comes between, so the spinner has to react within these
    // calls.
    notice->showProgress("Reading photo metadata", "4 of 12");
    notice->show();
    EXPECT_TRUE(notice->spinner()->running());

    // Set while the notice is already showing, so the next showProgress has to pick up the new
    // value: the spinner stays visible but stands still.
    AccessibilitySettings::setReduceMotion(true);
    notice->showProgress("Reading photo metadata", "");
    EXPECT_TRUE(notice->spinner()->isVisible());
    EXPECT_FALSE(notice->spinner()->running());
    EXPECT_FALSE(notice->detail()->isVisible());
    Appearance::set(&window, std::nullopt);
}

TEST_F(LocalPhotosViewsTest, TheSkeletonDrawsTwelveTilesAndReadsAsLoading) {
    LocalSkeletonView skeleton;
    skeleton.resize(300, 400);
    Appearance::set(&skeleton, AppearanceName::light);
    // Drawn on nothing, so that what it leaves out stays clear.
    QImage picture(skeleton.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // Passing only DrawChildren leaves out the window background, which would otherwise fill the
    // gaps and hide the difference between tile and no tile.
    skeleton.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor fill = SystemColor::quaternaryFill().resolve(&skeleton);
    // A tile's middle, a gap between columns, a gap between rows, below the fourth row.
    // The fill is translucent: its alpha, to the rounding of premultiplied pixels.
    EXPECT_NEAR(picture.pixelColor(46, 34).alpha(), fill.alpha(), 1);
    EXPECT_NEAR(picture.pixelColor(250, 290).alpha(), fill.alpha(), 1);
    // x 98 falls between the columns at 92 and 104, y 75 between the rows at 69 and 81, and y 330
    // below the last row's end at 312.
    EXPECT_EQ(picture.pixelColor(98, 34).alpha(), 0);
    EXPECT_EQ(picture.pixelColor(46, 75).alpha(), 0);
    EXPECT_EQ(picture.pixelColor(46, 330).alpha(), 0);
    ASSERT_TRUE(Accessibility::traits(&skeleton));
    EXPECT_EQ(Accessibility::traits(&skeleton)->role, QAccessible::ProgressBar);
    EXPECT_EQ(Accessibility::traits(&skeleton)->label(), "Loading");
}

} // namespace
