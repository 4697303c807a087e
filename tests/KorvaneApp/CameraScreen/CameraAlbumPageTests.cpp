/*
 * Runs the camera's album page against an emulated camera that serves a folder on disk as its
 * cards. A test connects the session, builds the page, acts on its widgets and then compares the
 * page's state, the route, the requests the emulator received and the files on disk. Reads and
 * downloads finish on the test loop, so checks come after a wait for the state they need.
 * Confirmations and the folder chooser are answered by the fixture instead of a person. Most tests
 * have no root view, so the fixture passes the model's route to the page itself. Two parameterised
 * suites built on the same fixture feed the page bad downloads and thumbnails.
 */
#include "CameraPageSupport.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/CameraScreen/CameraAlbumTiles.h"
#include "KorvaneApp/CameraScreen/CameraAlbumView.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraTransferProgressView.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "UI/Label.h"
#include "testing/CameraEmulator/HostileDownloads.h"
#include "testing/FileContents.h"
#include "testing/HostilePictures.h"
#include "testing/MountedFileSystem.h"
#include "testing/qt/HostileCaseWatch.h"
#include "testing/qt/PaintCounter.h"

#include <QCheckBox>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::CameraEmulator;

// A card made once. card1/100EMU: IMG_0001.JPG, IMG_0003.JPG (whose thumbnail is no image),
// MVI_0001.CRM (a movie without previews) and MVI_0002.MP4; SD/101EMU: IMG_0100.JPG.
class CameraAlbumPageTest : public testing::CameraPageTest {
protected:
    // Runs once per suite, and again for a derived suite that inherits it, so the card is remade
    // there. It has to come before the first fixture object, whose camera member reads
    // card_->path().
    static void SetUpTestSuite() {
        card_ = std::make_unique<testing::TemporaryDirectory>();
        CameraEmulator::makeCard(card_->path(), 1);
        const fs::path root = card_->path();
        // The generated card is called "sd" and is renamed before "SD" is created below. In the
        // other order the two names would be the same folder on a file system that ignores case.
        fs::rename(root / "sd", root / "card1");
        // A rename does not create the parent of its target, so .previews/card1 must exist first.
        fs::create_directories(root / ".previews/card1");
        fs::rename(root / ".previews/sd/100EMU", root / ".previews/card1/100EMU");
        const fs::path folder = root / "card1/100EMU";
        const fs::path previews = root / ".previews/card1/100EMU";
        // The CRM file has the same bytes as the MP4. What sets it apart for the page is its name
        // and that no preview is made for it.
        fs::copy_file(folder / "MVI_0002.MP4", folder / "MVI_0001.CRM");
        fs::copy_file(folder / "IMG_0001.JPG", folder / "IMG_0003.JPG");
        testing::writeText(previews / "IMG_0003.JPG.thumbnail.jpg", "not an image");
        fs::create_directories(root / "SD/101EMU");
        fs::copy_file(folder / "IMG_0001.JPG", root / "SD/101EMU/IMG_0100.JPG");
    }
    static void TearDownTestSuite() { card_.reset(); }
    void TearDown() override {
        // Thumbnail loads resume on the test loop after their decode: they end while it is there.
        if (page) {
            settleUntil([&] {
                return std::ranges::none_of(page->items(), [](auto* item) { return item->loading(); }) &&
                       WorkerPool::shared().isIdle();
            });
        }
        CameraPageTest::TearDown();
    }

    // A session connected to `camera`.
    void connectSession() {
        // The chooser reads `chosen` when it is asked, not when the model is made, and counts the
        // question. An empty optional plays the person who closes the dialog without picking a
        // folder.
        makeModel([this](CameraService::Dependencies& dependencies) {
            dependencies.chooseDirectory = [this]() -> Async<std::optional<std::string>> {
                ++chooserCalls;
                co_return chosen;
            };
        });
        // The address and port are read here, so a test that wants another emulator replaces
        // `camera` before this call. The connection gets 20 seconds; a failed one prints the
        // session's message through the assertion.
        const CameraState state =
            loop.run(model->service()->session().connect(
                         {.host = camera->address(), .port = camera->port(), .useTLS = false}),
                     std::chrono::seconds(20));
        ASSERT_EQ(state.phase, CameraPhase::connected) << state.message.value_or("");
        settle();
    }
    // Hands the page a confirmation callback that goes straight to answer(), so no sheet opens and
    // the question counts as confirmed. The page is returned unshown: makePage() shows it itself,
    // while other tests give it to a CameraRootView.
    CameraAlbumView* makeAlbum(CameraAlbumSearch search) {
        return new CameraAlbumView(
            errors, model, std::move(search),
            [this](QWidget*, CameraConfirmation question, std::function<Async<void>()> action) {
                return answer(std::move(question), std::move(action));
            });
    }
    // The page over a session connected to `camera`, shown.
    void makePage(CameraAlbumSearch search = {}) {
        connectSession();
        page = makeAlbum(std::move(search));
        show(page, 900, 640);
    }
    // Plays the confirmation sheet: it keeps the question, runs the action at once and turns an
    // exception into a line of sheetFailures and the result false. Both parameters are taken by
    // value, so they live in the coroutine frame and stay valid while the action is suspended.
    Async<bool> answer(CameraConfirmation question, std::function<Async<void>()> action) {
        questions.push_back(question);
        try {
            co_await action();
        } catch (...) {
            sheetFailures.push_back(testing::messageOf(std::current_exception()));
            co_return false;
        }
        co_return true;
    }
    // What the page would show after following the route its last navigation set.
    void followRoute() {
        // Without a root view nothing carries a new route to the page, so a click on a card or
        // filter changes the model alone until this is called.
        ASSERT_EQ(model->route().page, CameraRoute::Page::album);
        page->applySearch(model->route().search);
        settle();
    }
    // Also ends on a failed read, so that the assertion after it can report the failure instead of
    // the wait running out. While an earlier page is still in place the condition already holds; a
    // test that expects a second read needs a sign of its own, such as a higher request count.
    void waitForPage() {
        settleUntil([&] { return page->state().page.has_value() || page->state().failed; });
    }
    // Returns nullptr when no tile has that name. Tests that use the result directly first wait
    // for the page, and the deletion test takes nullptr as the sign that the file has left the
    // grid.
    CameraAlbumItem* item(const std::string& name) const {
        for (CameraAlbumItem* item : page->items()) {
            if (item->thumbnail()->name == name) {
                return item;
            }
        }
        return nullptr;
    }
    // The card requests that name `file`.
    std::size_t requestsFor(const std::string& file) const {
        // The slash put before the name makes this an exact match of the last path part.
        // requestsFor("100EMU") thus counts listings of the folder but not requests for files in
        // it: ".../card1/100EMU" matches and ".../card1/100EMU/IMG_0001.JPG" does not.
        const auto all = camera->requests();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const auto& request) {
            return request.path().find("/contents/") != std::string::npos &&
                   request.path().ends_with("/" + file);
        }));
    }
    // Looks for "/contents" without a closing slash, so the request for the list of cards counts
    // here too, which requestsFor() leaves out.
    std::size_t cardRequests() const {
        const auto all = camera->requests();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [](const auto& request) {
            return request.path().find("/contents") != std::string::npos;
        }));
    }
    // Every version the emulator lists the contents under answers `path` so.
    void overrideContents(const std::string& path, CameraEmulator::Override answer) {
        // The path is joined after "/contents/", so the list of cards itself, whose path has no
        // closing slash, cannot be overridden through this helper. Tests that need that call the
        // emulator directly.
        for (const char* version : {"ver100", "ver110"}) {
            camera->override(std::string("/ccapi/") + version + "/contents/" + path, answer);
        }
    }
    void deleteTheFolder(CameraAlbumSearch search, bool routes);
    // The page of card1 with its pictures shown (a file held by the camera then holds the card's
    // requests), IMG_0001.JPG and IMG_0003.JPG selected to be saved.
    void selectTwoToSave() {
        makePage({.storage = "card1"});
        waitForPage();
        // IMG_0003.JPG is awaited by its placeholder because its thumbnail cannot be decoded;
        // waiting for a picture there would not end.
        settleUntil([&] {
            return item("IMG_0001.JPG")->thumbnail()->hasPicture() &&
                   item("IMG_0003.JPG")->thumbnail()->placeholder();
        });
        for (const char* name : {"IMG_0001.JPG", "IMG_0003.JPG"}) {
            item(name)->check()->click();
        }
    }
    std::string cardFileBytes(const std::string& path) const {
        return testing::readText(card_->path() + "/" + path);
    }

    // One pointer for the base fixture and the suites derived from it. Each suite fills it in
    // SetUpTestSuite() and empties it in TearDownTestSuite().
    static inline std::unique_ptr<testing::TemporaryDirectory> card_;
    // Initialised for each fixture object, hence a fresh emulator per test over the shared card
    // folder.
    std::unique_ptr<CameraEmulator> camera = std::make_unique<CameraEmulator>(
        CameraEmulator::Options{.cardFolder = card_->path(), .authentication = false});
    testing::TemporaryDirectory saved;
    // Depends on `saved` being declared above it, since members are initialised in the order of
    // their declaration.
    std::optional<std::string> chosen = saved.path();
    int chooserCalls = 0;
    CameraAlbumView* page = nullptr;
    std::vector<CameraConfirmation> questions;
    std::vector<std::string> sheetFailures;
};

// Checks the default search and the change of card. The page key reads card, folder, page number,
// filter: "SD/101EMU/1/photos" is the first page of photos in folder 101EMU of the card SD.
TEST_F(CameraAlbumPageTest, CardsAreNamedAndTheFirstOneIsShown) {
    makePage();
    waitForPage();
    ASSERT_FALSE(page->state().failed);
    SegmentedPicker* cards = page->cards();
    EXPECT_FALSE(cards->isHidden());
    ASSERT_EQ(cards->segmentCount(), 2);
    EXPECT_EQ(cards->label(0), "SD");
    EXPECT_EQ(cards->label(1), "Card 1");
    EXPECT_EQ(cards->selectedSegment(), 0);
    EXPECT_EQ(page->state().pageKey, "SD/101EMU/1/photos");
    EXPECT_EQ(page->folder()->values(), std::vector<std::string>{"101EMU"});
    EXPECT_TRUE(page->message()->isHidden());
    EXPECT_TRUE(page->pager()->isHidden());

    // Choosing the card shown changes nothing; another card drops folder, page and filter.
    const CameraRoute before = model->route();
    // The whole route is compared, so pressing the segment already chosen may not even reset the
    // folder or filter.
    cards->activateSegment(0);
    EXPECT_EQ(model->route(), before);
    cards->activateSegment(1);
    EXPECT_EQ(model->route(), CameraRoute::album({.storage = "card1"}));
    followRoute();
    waitForPage();
    EXPECT_EQ(page->state().pageKey, "card1/100EMU/1/photos");
    EXPECT_EQ(cards->selectedSegment(), 1);
}

// Replaces the emulator before the session connects with one that has no card folder. There is no
// page to wait for in this state, so the test waits for the list of cards, which arrives empty.
TEST_F(CameraAlbumPageTest, WithoutCardsThePickerIsHiddenAndTheCardIsBeingRead) {
    camera = std::make_unique<CameraEmulator>(CameraEmulator::Options{.authentication = false});
    makePage();
    settleUntil([&] { return page->state().storages.has_value() || page->state().failed; });
    EXPECT_FALSE(page->state().failed);
    EXPECT_TRUE(page->cards()->isHidden());
    EXPECT_TRUE(page->notice()->isHidden());
    EXPECT_FALSE(page->message()->isHidden());
    EXPECT_EQ(page->message()->text(), "Reading the card\u2026");
}

TEST_F(CameraAlbumPageTest, AMovieReelIsAFolderOnlyOutsidePhotos) {
    // The card's listing names a single folder, the movie reel, so the photos filter is left with
    // no folder while the other filter still has one.
    overrideContents("card1", {.body = R"({"path":["/ccapi/ver110/contents/card1/CRM/100_0101"]})"});
    makePage({.storage = "card1"});
    settleUntil([&] { return page->state().directories.has_value() || page->state().failed; });
    EXPECT_EQ(page->message()->text(), "No folders on this card.");
    EXPECT_FALSE(page->message()->isHidden());
    EXPECT_FALSE(page->folder()->isEnabled());
    EXPECT_TRUE(page->deleteFolderButton()->isHidden());
    EXPECT_EQ(page->state().pageKey, std::nullopt);

    // Segment 1 is the movies filter, and segment 2, used further down, shows all files. The
    // folder must be there after followRoute() alone: the test does not wait for another listing,
    // so the folders already read have to be sorted anew for the filter.
    page->filter()->activateSegment(1);
    EXPECT_EQ(model->route().search,
              (CameraAlbumSearch{.storage = "card1", .filter = CameraAlbumFilter::movies}));
    followRoute();
    EXPECT_TRUE(page->folder()->isEnabled());
    EXPECT_EQ(page->folder()->values(), std::vector<std::string>{"CRM/100_0101"});
    EXPECT_EQ(page->state().folderTitle("CRM/100_0101"), "100_0101 (movies)");
    EXPECT_EQ(page->state().pageKey, "card1/CRM/100_0101/1/movies");
    EXPECT_FALSE(page->deleteFolderButton()->isHidden());
    // The reel's listing ends before the session does.
    waitForPage();
}

TEST_F(CameraAlbumPageTest, TilesShowThumbnailsAndMoviesWithoutPreviewsShowTheFilm) {
    makePage({.storage = "card1", .filter = CameraAlbumFilter::all});
    waitForPage();
    ASSERT_EQ(page->items().size(), 4u);
    EXPECT_EQ(page->items().front()->thumbnail()->name, "MVI_0002.MP4"); // newest first
    // The CRM tile is left out of this wait because it is expected to show its film symbol without
    // asking the camera. The request count of 0 below proves that, against at least 1 for the MP4,
    // which does have a preview.
    settleUntil([&] {
        return item("MVI_0002.MP4")->thumbnail()->hasPicture() &&
               item("IMG_0001.JPG")->thumbnail()->hasPicture() &&
               item("IMG_0003.JPG")->thumbnail()->placeholder().has_value();
    });
    CameraAlbumItem* crm = item("MVI_0001.CRM");
    EXPECT_EQ(crm->thumbnail()->placeholder(), "film");
    EXPECT_FALSE(crm->badge()->isHidden());
    EXPECT_EQ(crm->badgeText()->text(), "CRM");
    EXPECT_EQ(requestsFor("MVI_0001.CRM"), 0u);
    CameraAlbumItem* mp4 = item("MVI_0002.MP4");
    EXPECT_GE(requestsFor("MVI_0002.MP4"), 1u);
    EXPECT_FALSE(mp4->badge()->isHidden());
    EXPECT_EQ(mp4->badgeText()->text(), "MP4");
    EXPECT_TRUE(item("IMG_0001.JPG")->badge()->isHidden());
    EXPECT_EQ(item("IMG_0003.JPG")->thumbnail()->placeholder(), "photo.badge.exclamationmark");
    // The tile holds the card's picture (red and blue halves) after its load has ended: its
    // pixels are read here rather than through Qt, so that pixels already freed are caught under
    // AddressSanitizer.
    const QImage& shown = item("IMG_0001.JPG")->thumbnail()->picture();
    // An assertion, not an expectation, since the reads below rely on four bytes per pixel in this
    // layout.
    ASSERT_EQ(shown.format(), QImage::Format_ARGB32_Premultiplied);
    const auto rgb = [&](int x) { // little-endian: blue, green, red, alpha
        // Reads the middle row. In a picture 160 pixels wide, the left sample is column 40, which
        // starts at byte 160 of the row, and the right one is column 120. Both lie well away from
        // the border between red and blue, and the limits 200 and 60 leave room for the colour
        // loss of JPEG.
        const uchar* pixel = shown.constScanLine(shown.height() / 2) + 4 * x;
        return std::array<int, 3>{pixel[2], pixel[1], pixel[0]};
    };
    const auto left = rgb(shown.width() / 4);
    const auto right = rgb(shown.width() * 3 / 4);
    EXPECT_TRUE(left[0] > 200 && left[2] < 60) << left[0] << "," << left[1] << "," << left[2];
    EXPECT_TRUE(right[2] > 200 && right[0] < 60) << right[0] << "," << right[1] << "," << right[2];

    // Selecting restyles the tile and leaves the grid and its pictures alone.
    const int loads = page->gridLoads();
    const std::size_t requests = cardRequests();
    item("IMG_0001.JPG")->check()->click();
    item("MVI_0002.MP4")->check()->click();
    settle();
    EXPECT_EQ(page->gridLoads(), loads);
    EXPECT_EQ(cardRequests(), requests);
    EXPECT_TRUE(item("IMG_0001.JPG")->tile()->selected);
    EXPECT_TRUE(item("IMG_0001.JPG")->thumbnail()->hasPicture());
    EXPECT_FALSE(page->saveButton()->isHidden());
    EXPECT_EQ(page->saveButton()->title(), "Save 2");
    picture("camera-album-light.png", AppearanceName::light);
    picture("camera-album-dark.png", AppearanceName::dark);
    item("MVI_0002.MP4")->check()->click();
    EXPECT_EQ(page->saveButton()->title(), "Save 1");
    EXPECT_FALSE(item("MVI_0002.MP4")->check()->isChecked());

    // A click that starts and ends on a picture opens its file.
    QTest::mouseClick(crm->thumbnail(), Qt::LeftButton);
    // The clicked CRM must be the second item of the page, right behind MVI_0002.MP4, for this
    // comparison to hold.
    EXPECT_EQ(model->route(), CameraRoute::photo(page->state().page->items[1].contentId));
}

// An album left alone is painted once: no paint of its widgets asks for another.
TEST_F(CameraAlbumPageTest, AnIdleAlbumIsNotPaintedAgain) {
    makePage({.storage = "card1", .filter = CameraAlbumFilter::all});
    waitForPage();
    // Loads still under way would repaint their tiles for a good reason and be counted as unwanted
    // paints, so they must be over first.
    settleUntil([&] {
        return std::ranges::none_of(page->items(), [](auto* item) { return item->loading(); }) &&
               WorkerPool::shared().isIdle();
    });
    CameraAlbumItem* photo = item("IMG_0001.JPG");
    photo->setSelected(true);
    // A window that is not exposed gets no paint events; the counter would then stay at zero.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ground));
    testing::PaintCounter paints(page);
    page->update();
    // update() asks for one round of painting. A paint after that round means a widget asked for
    // another while painting. The check that follows keeps the test from passing because nothing
    // was painted at all.
    EXPECT_EQ(paints.paintsAfterTheFirstRound(), 0) << "of " << paints.count();
    EXPECT_GT(paints.count(), 0) << "the page was painted";

    // A selection change still reaches the screen: the border over the picture comes and goes
    // with the tile's own repaint.
    const auto onScreen = [&](CameraAlbumItem* tile) {
        testing::PaintCounter::runRounds(3);
        const QPoint top = tile->mapTo(&ground, QPoint(CameraAlbumItem::width / 2, 1));
        const QImage shot = ground.screen()->grabWindow(ground.winId()).toImage();
        // The grabbed image is in device pixels while the mapped point is in logical ones. At a
        // ratio of 2, the point (100, 1) is read at (200, 2).
        const qreal scale = shot.devicePixelRatio();
        return shot.pixelColor(qRound(scale * top.x()), qRound(scale * top.y()));
    };
    const QColor accent = Brand::accent().resolve(photo);
    // Adds up the differences of the three channels, which allows for slight changes of colour on
    // the way to the screen. (250, 100, 20) against (240, 110, 30) gives 30 and counts as near; a
    // sum of 40 or more does not.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               40;
    };
    EXPECT_TRUE(near(onScreen(photo), accent)) << onScreen(photo).name().toStdString();
    photo->setSelected(false);
    EXPECT_FALSE(near(onScreen(photo), accent)) << onScreen(photo).name().toStdString();
    photo->setSelected(true);
    EXPECT_TRUE(near(onScreen(photo), accent)) << onScreen(photo).name().toStdString();
}

TEST_F(CameraAlbumPageTest, SavingSelectedFilesShowsProgressAndEndsWithTheCount) {
    makePage({.storage = "card1", .filter = CameraAlbumFilter::all});
    waitForPage();
    settleUntil([&] { return item("IMG_0001.JPG")->thumbnail()->hasPicture(); });
    for (const char* name : {"IMG_0001.JPG", "IMG_0003.JPG", "MVI_0002.MP4"}) {
        item(name)->check()->click();
    }
    EXPECT_EQ(page->saveButton()->title(), "Save 3");
    // The first file's bytes wait until the test lets them go.
    overrideContents("card1/100EMU/IMG_0001.JPG", {.gate = "first-file"});

    EXPECT_TRUE(page->transfer()->isHidden());
    page->saveButton()->onPress();
    settleUntil([&] { return !page->transfer()->isHidden(); });
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_TRUE(page->transfer()->line()->text().starts_with("Saving 1 of 3"))
        << page->transfer()->line()->text();

    camera->server().openGate("first-file");
    settleUntil([&] { return !page->busyLabel()->isHidden(); });
    // The count covers the saved files whatever their kind: two pictures and one movie make "3
    // photos".
    EXPECT_EQ(page->busyLabel()->text(), "Saved 3 photos.");
    EXPECT_TRUE(page->state().selected.empty());
    EXPECT_TRUE(page->saveButton()->isHidden());
    for (const char* name : {"IMG_0001.JPG", "IMG_0003.JPG", "MVI_0002.MP4"}) {
        // Compares the full contents with the card, so a truncated or mixed-up file fails even
        // though the count was right.
        EXPECT_EQ(testing::readText(saved / name), cardFileBytes(std::string("card1/100EMU/") + name))
            << name;
    }
    settleUntil([&] { return page->transfer()->isHidden(); });
}

TEST_F(CameraAlbumPageTest, ACancelledFolderQuestionSavesNothingAndEmptiesTheSelection) {
    // The chooser now returns an empty optional. The emptied selection is what the test waits for,
    // since no busy text appears to mark the end.
    chosen.reset();
    makePage({.storage = "card1"});
    waitForPage();
    item("IMG_0001.JPG")->check()->click();
    page->saveSelected();
    settleUntil([&] { return page->state().selected.empty(); });
    EXPECT_TRUE(page->busyLabel()->isHidden());
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_TRUE(fs::is_empty(saved.path()));
}

TEST_F(CameraAlbumPageTest, FilesThatCouldNotBeDeletedStaySelected) {
    makePage({.storage = "card1"});
    waitForPage();
    settleUntil([&] { return item("IMG_0001.JPG")->thumbnail()->hasPicture(); });
    item("IMG_0001.JPG")->check()->click();
    item("IMG_0003.JPG")->check()->click();
    // The override answers requests for this one file with status 400, so of the two deletions one
    // succeeds and one fails.
    overrideContents("card1/100EMU/IMG_0003.JPG", {.status = 400, .body = R"({"message":"Protected"})"});

    page->deleteButton()->onPress();
    // The action reports its failure after both files were tried: IMG_0001.JPG is gone from the
    // card although the action as a whole threw, and the sentence counts the one file that is
    // left.
    settleUntil([&] { return !sheetFailures.empty(); });
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Delete selected photos?");
    EXPECT_EQ(questions[0].description, "Remove 2 photo(s) permanently from the camera card?");
    EXPECT_EQ(sheetFailures[0],
              "1 photo(s) could not be deleted. They may be protected. Unprotect them before retrying.");
    EXPECT_FALSE(camera->cardFile("card1/100EMU/IMG_0001.JPG"));
    EXPECT_TRUE(camera->cardFile("card1/100EMU/IMG_0003.JPG"));
    // The page is read again with the same key: the one left stays selected.
    settleUntil([&] { return page->state().page && !item("IMG_0001.JPG"); });
    ASSERT_EQ(page->state().selected.size(), 1u);
    EXPECT_TRUE(page->state().selected.begin()->ends_with("IMG_0003.JPG"));
    EXPECT_TRUE(item("IMG_0003.JPG")->check()->isChecked());
}

TEST_F(CameraAlbumPageTest, CancelStopsTheDownloadOfTheFileBeingReceived) {
    selectTwoToSave();
    // The camera sends the response head for the first file and then no body, which freezes the
    // transfer at 0 bytes with its size known. The bar therefore shows a fraction of 0 and "0% of
    // this file".
    camera->setDownload({.stallAfterHead = true, .only = "card1/100EMU/IMG_0001.JPG"});
    CameraTransferProgressView* transfer = page->transfer();

    // Cancel while nothing runs changes nothing.
    transfer->cancel()->onPress();
    settle();
    EXPECT_TRUE(transfer->isHidden());

    page->saveSelected();
    settleUntil([&] { return !transfer->isHidden() && !transfer->bar()->isHidden(); });
    const std::string line = transfer->line()->text();
    EXPECT_TRUE(line.starts_with("Saving 1 of 2 \u00b7 IMG_0001.JPG \u00b7 0 B of ")) << line;
    EXPECT_EQ(transfer->bar()->fraction, 0);
    EXPECT_EQ(transfer->bar()->accessibleName().toStdString(), "0% of this file");
    ground.resize(1280, 520); // the whole line beside the bar
    picture("camera-album-transfer-light.png", AppearanceName::light);
    picture("camera-album-transfer-dark.png", AppearanceName::dark);

    transfer->cancel()->onPress();
    settleUntil([&] { return transfer->isHidden(); });
    settleUntil([&] { return page->state().selected.empty(); });
    EXPECT_TRUE(page->busyLabel()->isHidden()); // nothing was saved
    // IMG_0003.JPG was selected too but not yet begun; cancelling ends the whole save, not just
    // the current file. The second check shows that no partial file stays behind under the final
    // name.
    EXPECT_FALSE(fs::exists(saved / "IMG_0003.JPG"));
    EXPECT_FALSE(fs::exists(saved / "IMG_0001.JPG"));
}

// Deletes the folder shown under `search`; the page reads the card's folders again, which are
// none then, straight away (`routes` false) or once it follows its new route.
void CameraAlbumPageTest::deleteTheFolder(CameraAlbumSearch search, bool routes) {
    makePage(std::move(search));
    waitForPage();
    model->setRoute(CameraRoute::home());
    page->deleteFolderButton()->onPress();
    settleUntil([&] { return !page->busyLabel()->isHidden(); });
    EXPECT_EQ(sheetFailures, std::vector<std::string>{});
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Delete folder 100EMU?");
    EXPECT_EQ(questions[0].confirm, "Delete folder");
    EXPECT_EQ(page->busyLabel()->text(), "Deleted folder 100EMU.");
    EXPECT_FALSE(camera->cardFile("card1/100EMU/IMG_0001.JPG"));
    if (routes) {
        EXPECT_EQ(model->route(), CameraRoute::album({.storage = "card1"}));
        followRoute();
    } else {
        EXPECT_EQ(model->route(), CameraRoute::home());
    }
    settleUntil([&] { return page->state().directories.has_value(); });
    EXPECT_EQ(page->message()->text(), "No folders on this card.");
}

TEST_F(CameraAlbumPageTest, DeletingTheFolderOfTheCardsSearchReadsItsFoldersAgain) {
    // The search names no folder, so the page had chosen 100EMU by itself. The search stays valid
    // after the deletion, and the page has to read the folders again without a change of route.
    deleteTheFolder({.storage = "card1"}, false);
}

TEST_F(CameraAlbumPageTest, DeletingTheFolderOfTheSearchLeavesItForTheCard) {
    // Here the search names the folder that is being deleted. The page must move to a route
    // without it, and the new read begins once that route is applied.
    deleteTheFolder({.storage = "card1", .directory = "100EMU"}, true);
}

TEST_F(CameraAlbumPageTest, AnAddedFileReadsThePageAgainAndKeepsTheSelection) {
    makePage({.storage = "card1"});
    waitForPage();
    item("IMG_0001.JPG")->check()->click();
    // Taken before the event is pushed, so that the wait below can tell a new listing from the
    // first one. The event names a file that is already on the card: it sets off the second read
    // without changing the result, and the selection has to survive it.
    const std::size_t listings = requestsFor("100EMU");
    camera->pushEvent(R"({"addedcontents":["/ccapi/ver110/contents/card1/100EMU/IMG_0001.JPG"]})");
    settleUntil([&] { return requestsFor("100EMU") > listings && page->state().page.has_value(); });
    EXPECT_EQ(page->state().selected.size(), 1u);
    EXPECT_FALSE(page->saveButton()->isHidden());
}

TEST_F(CameraAlbumPageTest, TheScreenKeepsOneAlbumPageForEverySearch) {
    connectSession();
    int made = 0;
    CameraRootPages pages;
    // Counts how often the root view asks for an album page. It must stay at 1 while the search
    // changes, because a new page would lose its selection and its loaded pictures.
    pages.album = [&](const CameraAlbumSearch& search) {
        ++made;
        return makeAlbum(search);
    };
    pages.photo = [](const std::string& id) { return makeCameraStandInPage(id); };
    model->setRoute(CameraRoute::album({.storage = "card1"}));
    auto* root = new CameraRootView(model, std::move(pages));
    show(root, 900, 640);
    page = dynamic_cast<CameraAlbumView*>(root->child());
    ASSERT_NE(page, nullptr);
    waitForPage();

    // The root view is present in this test, so it passes the new search to the page and
    // followRoute() is not needed.
    page->filter()->activateSegment(2);
    settle();
    EXPECT_EQ(root->child(), page);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(page->search().filter, CameraAlbumFilter::all);
    waitForPage();
    EXPECT_EQ(page->state().pageKey, "card1/100EMU/1/all");
    ASSERT_EQ(page->items().size(), 4u);

    // Opening a file leaves the album for the photo page (once the pictures are in, which would
    // otherwise go on after the page).
    settleUntil(
        [&] { return std::ranges::none_of(page->items(), [](auto* item) { return item->loading(); }); });
    QTest::mouseClick(page->items().front()->thumbnail(), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->route().page, CameraRoute::Page::photo);
    EXPECT_NE(root->child(), page);
    // The album is no longer the root's child, and TearDown() would otherwise go through the tiles
    // of a page that has been given up.
    page = nullptr;
}

// A camera that stops answering while the album reads its cards: past the card read's idle limit
// the album says it cannot read the card and offers to try again, which reads at once (the read
// given up holds nothing up).
TEST_F(CameraAlbumPageTest, ACameraThatStopsAnsweringIsSaidAfterTheIdleLimitWithTryAgain) {
    // Set before the page exists, because the page asks for the list of cards as soon as it
    // starts. Both versions are silenced, so it does not matter which one the session uses.
    for (const char* version : {"ver100", "ver110"}) {
        camera->override(std::string("/ccapi/") + version + "/contents",
                         {.kind = CameraEmulator::Override::Kind::silence});
    }
    makePage();
    // The test clock may not move until the request has reached the camera; time that passes
    // before the read began would not count towards its limit.
    settleUntil([&] {
        return std::ranges::any_of(camera->requests(),
                                   [](const auto& request) { return request.path().ends_with("/contents"); });
    });
    EXPECT_EQ(page->message()->text(), "Reading the card\u2026");
    EXPECT_TRUE(page->notice()->isHidden());

    // Real pauses of a busy camera are far shorter: nothing is said before the limit.
    const auto limit = CameraService::Timing{}.cardReadIdle;
    // Goes to one second before the limit and then over the last second, so the test pins the
    // limit from both sides. The value is taken from the service's default timing and follows it
    // when that changes.
    clock->advance(limit - std::chrono::seconds(1));
    settle();
    EXPECT_FALSE(page->state().failed);
    clock->advance(std::chrono::seconds(1));
    settleUntil([&] { return page->state().failed; });
    EXPECT_FALSE(page->notice()->isHidden());
    CameraNoticeView* notice = testing::viewOf<CameraNoticeView>(page->notice());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->label()->text(), "Unable to read the camera card.");
    EXPECT_TRUE(page->message()->isHidden());
    // The failure is told inside the page; no general notice may appear beside it.
    EXPECT_TRUE(errors.notices().empty());
    ground.resize(900, 640);
    picture("camera-album-stopped-answering-light.png", AppearanceName::light);
    picture("camera-album-stopped-answering-dark.png", AppearanceName::dark);

    for (const char* version : {"ver100", "ver110"}) {
        camera->clearOverride(std::string("/ccapi/") + version + "/contents");
    }
    CameraButton* tryAgain = testing::viewOf<CameraButton>(page->notice());
    ASSERT_NE(tryAgain, nullptr);
    EXPECT_EQ(tryAgain->title(), "Try again");
    QTest::mouseClick(tryAgain, Qt::LeftButton);
    // This wait also accepts a failed state. The failure from before the click must therefore be
    // cleared by the click itself, or the next expectation reports it.
    waitForPage();
    EXPECT_FALSE(page->state().failed);
    EXPECT_TRUE(page->notice()->isHidden());
    EXPECT_EQ(page->state().pageKey, "SD/101EMU/1/photos");
}

// A card put into the camera while the album shows none: View > Refresh (Ctrl+R) is there for the
// album wherever the keyboard is on the screen, and reads the cards again; the page stays.
TEST_F(CameraAlbumPageTest, RefreshReadsTheCardsAgainWhereverTheKeyboardIs) {
    for (const char* version : {"ver100", "ver110"}) {
        // An empty list is an answer, unlike silence: the page then has its cards, none of them,
        // and does not count as failed.
        camera->override(std::string("/ccapi/") + version + "/contents", {.body = R"({"path":[]})"});
    }
    connectSession();
    CameraRootPages pages;
    pages.album = [&](const CameraAlbumSearch& search) { return makeAlbum(search); };
    CameraRootView* root = showRoot(std::move(pages), CameraRoute::album({}), 900, 640);
    page = dynamic_cast<CameraAlbumView*>(root->child());
    ASSERT_NE(page, nullptr);
    settleUntil([&] { return page->state().storages.has_value(); });
    EXPECT_TRUE(page->cards()->isHidden());
    EXPECT_EQ(page->message()->text(), "Reading the card\u2026");

    for (const char* version : {"ver100", "ver110"}) {
        camera->clearOverride(std::string("/ccapi/") + version + "/contents");
    }
    // The key is pressed in the root's header, outside the album, which shows that the shortcut
    // does not depend on the focus being in the page.
    EXPECT_TRUE(pressRefresh(root->header()));
    waitForPage();
    EXPECT_EQ(root->child(), page);
    EXPECT_FALSE(page->state().failed);
    EXPECT_EQ(page->cards()->segmentCount(), 2);
    EXPECT_EQ(page->state().pageKey, "SD/101EMU/1/photos");
    settleUntil(
        [&] { return std::ranges::none_of(page->items(), [](auto* item) { return item->loading(); }); });
    ground.resize(900, 640);
    picture("camera-album-refreshed-light.png", AppearanceName::light);
    picture("camera-album-refreshed-dark.png", AppearanceName::dark);
}

// A hostile camera sending the first of two files: a body that runs on past the size the card gave
// stops at that size and fails with the sentence that says so, its partial file removed, and the
// second file is saved; the ordinary file is saved as it is. Without the limit the camera would
// write gigabytes a second: where the test may mount, the folder is a small file system of its own,
// which such a fault would fill at once instead. The window stays responsive and the memory bounded.
class HostileCameraDownloads : public CameraAlbumPageTest,
                               public ::testing::WithParamInterface<testing::HostileDownload> {
protected:
    void TearDown() override {
        // The page and its session end first, since a file still open on the mounted file system
        // would keep it from being unmounted.
        CameraAlbumPageTest::TearDown();
        disk.unmount();
    }
    // Mounted over the folder of the base fixture, which exists by then because base members are
    // made first. On destruction the order is reversed, so the mount goes before the folder it
    // covers. Its 64 MB bound how much a download can write.
    testing::MountedFileSystem disk{saved.path(), "tmpfs", "tmpfs", 0, "size=64m,mode=0700"};
};

TEST_P(HostileCameraDownloads, AreHeldToTheFilesSizeWithTheWindowResponsiveAndTheMemoryBounded) {
    const testing::HostileDownload& row = GetParam();
    // The thumbnails are loaded before the download behaviour is changed, so the row affects the
    // save and not the tiles.
    selectTwoToSave();
    CameraEmulator::Download download = row.download;
    download.only = "card1/100EMU/IMG_0001.JPG";
    camera->setDownload(download);
    {
        // The watch lives in a block of its own that covers the save from its start to its end
        // message. Comparing files and reading the log happen after it and do not weigh on its
        // figures.
        testing::HostileCaseWatch watch;
        page->saveSelected();
        ASSERT_TRUE(loop.runUntil(
            [&] {
                // Qt's events are handled inside the condition, so the page can go on working
                // while the loop waits. A save that has not ended after 30 seconds fails the test.
                QApplication::processEvents();
                return page->transfer()->isHidden() && !page->busyLabel()->isHidden();
            },
            std::chrono::seconds(30)));
        watch.expectBounded(row.name);
    }
    EXPECT_EQ(page->busyLabel()->text(), row.sentence.empty() ? "Saved 2 photos." : "Saved 1 photo.");
    // An empty sentence in the row stands for the ordinary file, which is saved as well. Both maps
    // hold the entire folder, name and contents, so a partial file left under whatever name shows
    // up as an additional entry.
    std::map<std::string, std::string> expected{{"IMG_0003.JPG", cardFileBytes("card1/100EMU/IMG_0003.JPG")}};
    if (row.sentence.empty()) {
        expected["IMG_0001.JPG"] = cardFileBytes("card1/100EMU/IMG_0001.JPG");
    }
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(saved.path())) {
        found[entry.path().filename().string()] = testing::readText(entry.path().string());
    }
    EXPECT_EQ(found, expected);
    std::vector<std::string> failures;
    for (const std::string& line : log->lines()) {
        if (line.find("camera.download_failed") != std::string::npos) {
            failures.push_back(line);
        }
    }
    if (row.sentence.empty()) {
        EXPECT_EQ(failures, std::vector<std::string>());
    } else {
        // The camera must see the client leave the stream: ending the save on the page is not
        // enough if the connection kept receiving. Exactly one log line may report it, with the
        // reason and the file's name.
        EXPECT_TRUE(camera->waitForStreamsLeft(1));
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find(row.sentence), std::string::npos) << failures[0];
        EXPECT_NE(failures[0].find("IMG_0001.JPG"), std::string::npos) << failures[0];
    }
}

INSTANTIATE_TEST_SUITE_P(CameraScreen, HostileCameraDownloads,
                         ::testing::ValuesIn(testing::hostileCameraDownloads()),
                         [](const ::testing::TestParamInfo<testing::HostileDownload>& info) {
                             // The row's name becomes part of the test's name, for which
                             // GoogleTest wants unique names of letters, digits and underscores.
                             return info.param.name;
                         });

// A hostile camera whose thumbnails are each picture of the table, a card of a dozen photos at
// once: a bomb gives the tile its placeholder for a picture the camera did not send, without being
// decoded; the camera's own thumbnail is shown. The window stays responsive and the memory bounded.
class HostileCameraThumbnails : public CameraAlbumPageTest,
                                public ::testing::WithParamInterface<testing::HostilePicture> {
protected:
    static constexpr int photos = 12;
    static void SetUpTestSuite() {
        // This static function hides the one of the base, so it has to be called by hand. The base
        // card is needed even though the tests use the dozen: the fixture's camera member is built
        // from card_->path() before a test replaces it.
        CameraAlbumPageTest::SetUpTestSuite();
        dozen_ = std::make_unique<testing::TemporaryDirectory>();
        CameraEmulator::makeCard(dozen_->path(), photos);
    }
    static void TearDownTestSuite() {
        dozen_.reset();
        CameraAlbumPageTest::TearDownTestSuite();
    }
    static inline std::unique_ptr<testing::TemporaryDirectory> dozen_;
};

TEST_P(HostileCameraThumbnails, AreRefusedOrShownWithTheWindowResponsiveAndTheMemoryBounded) {
    const testing::HostilePicture& row = GetParam();
    const testing::PictureBomb picture = row.picture();
    SCOPED_TRACE(picture.name);
    // Writes the row's bytes over the thumbnails of all twelve photos; index 7 gives
    // IMG_0007.JPG.thumbnail.jpg. The folder is shared by the rows, so the files of the row before
    // are overwritten, and this is done before the emulator is made.
    for (int index = 1; index <= photos; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", index);
        testing::writeText(dozen_->path() + "/.previews/sd/100EMU/" + name + ".thumbnail.jpg", picture.bytes);
    }
    camera = std::make_unique<CameraEmulator>(
        CameraEmulator::Options{.cardFolder = dozen_->path(), .authentication = false});
    std::vector<CameraAlbumItem*> shown;
    {
        testing::HostileCaseWatch watch;
        makePage({.storage = "sd"});
        waitForPage();
        ASSERT_FALSE(page->state().failed);
        ASSERT_TRUE(loop.runUntil(
            [&] {
                QApplication::processEvents();
                // The list is built anew at each look because tiles can appear or be replaced
                // while the page loads. After the wait it holds the tiles of the last look.
                // Requiring all twelve keeps the test from passing on an empty grid, where no tile
                // is loading either.
                shown.clear();
                for (CameraAlbumItem* item : page->items()) {
                    if (item->thumbnail()->name.starts_with("IMG_")) {
                        shown.push_back(item);
                    }
                }
                return shown.size() == std::size_t(photos) &&
                       std::ranges::none_of(shown, [](CameraAlbumItem* item) { return item->loading(); });
            },
            std::chrono::seconds(120)));
        // Paints the page once while the watch is still running, so the cost of drawing the
        // thumbnails is measured too.
        page->grab();
        watch.expectBounded(row.name);
    }
    for (CameraAlbumItem* item : shown) {
        SCOPED_TRACE(item->thumbnail()->name);
        // The row says whether its picture is to be shown. A refused one must give the same symbol
        // as a thumbnail that is no image.
        EXPECT_EQ(item->thumbnail()->hasPicture(), row.shown);
        if (!row.shown) {
            EXPECT_EQ(item->thumbnail()->placeholder(),
                      std::optional<std::string>("photo.badge.exclamationmark"));
        }
    }
    EXPECT_EQ(row.sentence, ""); // the tile says so by its symbol, without words
}

INSTANTIATE_TEST_SUITE_P(CameraScreen, HostileCameraThumbnails,
                         ::testing::ValuesIn(testing::hostileCameraThumbnails()),
                         [](const ::testing::TestParamInfo<testing::HostilePicture>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace korvane
