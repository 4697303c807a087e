/*
 * Tests drive LocalPhotoDetail through its keys, clicks and navigation calls, and read the outcome
 * from zoom(), look(), the preview window and the callbacks recorded by the fixture. The catalog
 * must be filled before a detail is opened, because photo ids come from its records. start()
 * builds a detail and sets its work going, and open() also pumps the loop until the record and
 * image, or a failure, are in. Work then moves forward when a test runs the loop or advances the
 * manual clock, so state can be checked between the steps. The navigation fixture writes 205
 * records into the store and joins the detail to a pager, so stepping can cross a page boundary.
 */
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/LocalPhotosScreen/LocalDetailTesting.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetail.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailNavigation.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoPager.h"
#include "KorvaneApp/LocalPhotosScreen/LocalThumbnailLoader.h"
#include "KorvaneApp/Widgets/PreviewWindow.h"
#include "UI/Animation.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// An exception_ptr gives access to its exception by rethrowing it, hence the throw and catch. The
// pointer must not be null, and an exception not derived from std::exception passes through to the
// caller.
std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The detail of photos of a real catalog, with the preview window hosted by a test window.
struct LocalPhotoDetailTest : korvane::testing::LocalCatalogFixture {
    // Hosts the preview. SetUp sizes it but leaves it hidden, so a test that expects a preview to
    // appear must show it first.
    QWidget window;
    // Pairs of the context and the exception's text, in the order the detail reported them.
    std::vector<std::pair<std::string, std::string>> reports;
    int uploadsShown = 0;
    std::shared_ptr<LocalThumbnailLoader> loader;
    std::shared_ptr<LocalPhotoDetail> detail;
    // Counts onRender notifications from each detail the test starts. It is not reset between
    // them, so compare it with a value taken earlier.
    int renders = 0;
    // Declared last, so it is destroyed before the counter that the subscribed callback changes.
    Lifetime subscriptions;

    // The base must run first, since it makes the service that the loader is built on. The preview
    // window is shared by the whole process, so one left open by an earlier test is closed here.
    void SetUp() override {
        LocalCatalogFixture::SetUp();
        loader = std::make_shared<LocalThumbnailLoader>(service);
        window.resize(800, 600);
        closeLocalPreview();
    }
    // The shared preview window outlives this fixture, so its host is cleared before the test
    // window goes. The detail is released before the base disposes of the service it uses, and
    // reduce motion is put back because it is a global setting.
    void TearDown() override {
        closeLocalPreview();
        PreviewWindow::shared().host = nullptr;
        detail.reset();
        AccessibilitySettings::setReduceMotion(false);
        LocalCatalogFixture::TearDown();
    }
    // The detail of the photo, started: its record and image are on their way.
    std::shared_ptr<LocalPhotoDetail> start(const std::string& id) {
        LocalPhotoDetail::Dependencies d;
        d.shell.report = [this](std::exception_ptr error, const std::string& context) {
            reports.emplace_back(context, messageOf(error));
        };
        d.shell.showUploads = [this] { ++uploadsShown; };
        d.service = service;
        d.loader = loader;
        d.clock = &clock;
        // The click tests count on this value: at 399 ms nothing has opened, and 1 ms more opens
        // the preview.
        d.doubleClickInterval = 400ms;
        // Assigning here also lets go of a detail from an earlier start(), so a test can open
        // several photos in turn.
        detail = LocalPhotoDetail::make(std::move(d), id);
        // Subscribed before start(), so notifications from the first load are counted too.
        detail->onRender.subscribe(subscriptions, [this] { ++renders; });
        detail->host = [this] { return &window; };
        detail->start();
        return detail;
    }
    std::shared_ptr<LocalPhotoDetail> open(const std::string& id) {
        start(id);
        // The record and then its image (or its failure): no render is left running when the
        // test ends.
        loop.runUntil(
            [&] {
                // A missing record ends the wait through loadError(), and an unreadable picture
                // through previewFailed(). Running out of time is not reported here, so the
                // caller's own checks have to catch it.
                return detail->loadError() ||
                       (detail->detail() && (!detail->canvasImage().isNull() || detail->previewFailed()));
            },
            5s);
        return detail;
    }
    // The magnification is read without running the loop, so the new value must be in place as
    // soon as the key is handled, even when the zoom is animated.
    static double magnificationAfter(LocalPhotoDetail& detail, int key, Qt::KeyboardModifiers modifiers) {
        EXPECT_TRUE(detail.handleKeyEquivalent(key, modifiers));
        return detail.zoom().magnification;
    }
};

TEST_F(LocalPhotoDetailTest, CtrlKeysZoomInStepsOfOneAndAHalfBetweenOneAndEight) {
    addFolder(1);
    open(image("IMG_1000.jpg").id);
    std::vector<double> steps;
    for (int i = 0; i < 7; ++i) {
        steps.push_back(magnificationAfter(*detail, Qt::Key_Equal, Qt::ControlModifier));
    }
    // Five steps give 1.5 to the fifth power, 7.59375. The sixth would give 11.390625 and is held
    // at 8, where the seventh stays. These values are exact in binary, so comparing doubles with
    // == is sound.
    EXPECT_EQ(steps, (std::vector<double>{1.5, 2.25, 3.375, 5.0625, 7.59375, 8, 8}));

    detail->zoomTo(1);
    // At the lower limit the key is still consumed, though the magnification stays at 1.
    EXPECT_EQ(magnificationAfter(*detail, Qt::Key_Minus, Qt::ControlModifier), 1);
    // Ctrl+Shift+= is Ctrl++.
    EXPECT_EQ(magnificationAfter(*detail, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier), 1.5);
    EXPECT_EQ(magnificationAfter(*detail, Qt::Key_Minus, Qt::ControlModifier), 1);

    // Further modifiers, the keypad included, pass the key on; so does a key without Ctrl.
    for (auto modifiers : {Qt::ControlModifier | Qt::AltModifier, Qt::ControlModifier | Qt::KeypadModifier,
                           Qt::ControlModifier | Qt::MetaModifier, Qt::KeyboardModifiers(Qt::NoModifier),
                           Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        EXPECT_FALSE(detail->handleKeyEquivalent(Qt::Key_Equal, modifiers));
    }
    EXPECT_FALSE(detail->handleKeyEquivalent(Qt::Key_A, Qt::ControlModifier));
    // The refused keys must also leave the zoom alone, not merely return false.
    EXPECT_EQ(detail->zoom().magnification, 1);

    // Ctrl+0 returns to 1 centred on the canvas.
    detail->canvasDoubleClicked(QPointF(30, 40));
    ASSERT_EQ(detail->zoom().magnification, 2.5);
    EXPECT_EQ(detail->zoom().centre, QPointF(30, 40));
    EXPECT_EQ(magnificationAfter(*detail, Qt::Key_0, Qt::ControlModifier), 1);
    // Having no centre stands for the middle of the canvas, so the point of the earlier double
    // click must not linger after the reset.
    EXPECT_FALSE(detail->zoom().centre);
}

TEST_F(LocalPhotoDetailTest, ADoubleClickZoomsInUpToTheThresholdAndOutAboveIt) {
    addFolder(1);
    open(image("IMG_1000.jpg").id);
    const struct {
        double before;
        double after;
        bool centred;
    } cases[] = {{1, 2.5, true}, {1.005, 2.5, true}, {1.01, 2.5, true}, {1.02, 1, false}, {2.5, 1, false}};
    for (const auto& c : cases) {
        detail->zoomTo(c.before);
        detail->canvasDoubleClicked(QPointF(12, 34));
        EXPECT_EQ(detail->zoom().magnification, c.after) << c.before;
        EXPECT_EQ(detail->zoom().centre.has_value(), c.centred) << c.before;
        if (c.centred) {
            EXPECT_EQ(*detail->zoom().centre, QPointF(12, 34));
        }
    }
    // This reads the zoom left by the last case, 2.5 back to 1, made while reduce motion was off.
    EXPECT_TRUE(detail->zoom().animated);
    AccessibilitySettings::setReduceMotion(true);
    detail->zoomTo(3);
    EXPECT_FALSE(detail->zoom().animated) << "immediate under reduce motion";
    // Another photo starts at 1.
    detail->show(detail->imageId());
    EXPECT_EQ(detail->zoom().magnification, 1);
}

TEST_F(LocalPhotoDetailTest, ASingleClickOpensThePreviewOnlyAfterTheDoubleClickInterval) {
    addFolder(1);
    const std::string id = image("IMG_1000.jpg").id;
    open(id);
    window.show();
    ASSERT_TRUE(detail->detail());
    ASSERT_TRUE(detail->look().enabledForPreview);

    detail->canvasClicked();
    // Lets the click's wait begin before the clock moves, so that the 399 ms count towards it.
    loop.runUntilIdle();
    clock.advance(399ms);
    loop.runUntilIdle();
    EXPECT_FALSE(detail->previewPendingFor());
    EXPECT_FALSE(PreviewWindow::shared().isVisible());
    clock.advance(1ms);
    loop.runUntil([&] { return PreviewWindow::shared().isVisible(); }, 5s);
    EXPECT_EQ(PreviewWindow::shared().shownId, id);
    EXPECT_EQ(PreviewWindow::shared().item()->title, "IMG_1000.jpg");
    // The window can be visible before the request is marked finished, so the end of the request
    // is awaited separately.
    loop.runUntil([&] { return !detail->previewPendingFor(); }, 5s);
    EXPECT_TRUE(reports.empty());

    // A click followed by a second one within the interval zooms and opens nothing.
    closeLocalPreview();
    detail->canvasClicked();
    loop.runUntilIdle();
    clock.advance(200ms);
    detail->canvasDoubleClicked(QPointF(5, 5));
    // Goes well past the 400 ms of the first click. Had the double click not cancelled that wait,
    // the preview would open here.
    clock.advance(1s);
    loop.runUntilIdle();
    EXPECT_FALSE(detail->previewPendingFor());
    EXPECT_FALSE(PreviewWindow::shared().isVisible());
    EXPECT_EQ(detail->zoom().magnification, 2.5);

    // Space toggles: open, then close for the same photo.
    EXPECT_TRUE(detail->handleKey(Qt::Key_Space));
    // Waiting for the request to finish matters, because a press while a preview is still being
    // prepared is ignored and the second Space would not close it.
    loop.runUntil([&] { return PreviewWindow::shared().isVisible() && !detail->previewPendingFor(); }, 5s);
    EXPECT_TRUE(detail->handleKey(Qt::Key_Space));
    // Closing takes effect within the key press, so no loop run is needed before this check.
    EXPECT_FALSE(PreviewWindow::shared().isVisible());
    EXPECT_EQ(PreviewWindow::shared().itemCount(), 0);
}

TEST_F(LocalPhotoDetailTest, PreviewingWithTheWindowHiddenReportsTheDesktopWindowUnavailable) {
    addFolder(1);
    open(image("IMG_1000.jpg").id);
    ASSERT_FALSE(window.isVisible());
    detail->showPreviewWindow(false);
    // The title and the disabled state change within the call, before the loop runs, which is what
    // keeps a second press from starting another request.
    EXPECT_EQ(detail->look().previewTitle, "Preparing preview\u2026");
    EXPECT_FALSE(detail->look().previewEnabled);
    // A second press while it prepares starts nothing.
    detail->showPreviewWindow(false);
    loop.runUntil([&] { return !detail->previewPendingFor(); }, 5s);
    // Two calls but one report, which shows that the second call started no work of its own.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "Unable to preview the photo");
    EXPECT_EQ(reports[0].second, "The desktop window is unavailable");
    EXPECT_EQ(PreviewWindow::shared().itemCount(), 0);
    // The failure ends the request as a success would, so the button is offered again.
    EXPECT_EQ(detail->look().previewTitle, "Preview");
}

TEST_F(LocalPhotoDetailTest, KeysStepBackAndEscapeIsConsumedWithoutABackHandler) {
    addFolder(1);
    open(image("IMG_1000.jpg").id);
    // Nothing has subscribed to onBack yet, and the key must still count as handled.
    EXPECT_TRUE(detail->handleKey(Qt::Key_Escape));
    std::vector<std::string> back;
    detail->onBack.subscribe(subscriptions, [&](const std::string& id) { back.push_back(id); });
    EXPECT_TRUE(detail->handleKey(Qt::Key_Escape));
    EXPECT_EQ(back, std::vector<std::string>{detail->imageId()});
    EXPECT_TRUE(detail->handleKey(Qt::Key_Left)) << "also without a neighbour";
    EXPECT_FALSE(detail->handleKey(Qt::Key_A));
    // Space is declined here so that the preview window can deal with it itself, while the arrows
    // are taken by the detail.
    EXPECT_FALSE(detail->handlePreviewWindowKey(Qt::Key_Space));
    EXPECT_TRUE(detail->handlePreviewWindowKey(Qt::Key_Right));
}

TEST_F(LocalPhotoDetailTest, AddToUploadQueuesThePhotoAndShowsTheUploads) {
    addFolder(2);
    open(image("IMG_1000.jpg").id);
    auto look = detail->look();
    EXPECT_EQ(look.addTitle, "Add to Upload");
    EXPECT_TRUE(look.addEnabled);
    EXPECT_EQ(look.addSymbol, "arrow.up");
    detail->queueForUpload();
    // Read before the loop runs: the button is already disabled, so the same photo cannot be added
    // twice while the first request is under way.
    EXPECT_EQ(detail->look().addTitle, "Adding\u2026");
    EXPECT_FALSE(detail->look().addEnabled);
    loop.runUntil([&] { return !detail->queueingFor(); }, 5s);
    ASSERT_EQ(enqueued.size(), 1u);
    EXPECT_EQ(enqueued[0], std::vector<std::string>{photos + "/IMG_1000.jpg"});
    EXPECT_EQ(uploadsShown, 1);

    // A photo whose file went away: the catalog's refusal is reported in the photo's words.
    open(image("IMG_1001.jpg").id);
    // The new detail's check of the folder ends in a reload; were it to land after the file went,
    // the detail would rightly say the file is unavailable instead of offering the add.
    ASSERT_TRUE(loop.runUntil([&] { return !detail->isRefreshing(); }, 5s));
    std::filesystem::remove(photos + "/IMG_1001.jpg");
    detail->queueForUpload();
    loop.runUntil([&] { return !detail->queueingFor(); }, 5s);
    // The single report belongs to the second photo, so adding the first one reported nothing. The
    // uploads are not shown again after a refusal, and the count stays at 1.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "Couldn\u2019t add this photo to Upload");
    EXPECT_EQ(uploadsShown, 1);
    EXPECT_EQ(detail->look().addTitle, "Add to Upload");
}

// The detail goes while its image renders on a worker, behind a catalog read: none of its code
// runs once the render is back (a render of the gone detail would be a use after free under
// AddressSanitizer), nothing of it is kept by its work, and the render's slot comes back.
TEST_F(LocalPhotoDetailTest, ClosedWhileItsImageRendersNothingOfItRunsAfterAndTheRenderEnds) {
    addFolder(1);
    const LocalImageSummary photo = image("IMG_1000.jpg");
    std::promise<void> gate;
    bool released = false;
    auto release = [&] {
        // Both the test body and the guard below call this. A promise throws if it is set a second
        // time, so the flag lets the first call through and makes later ones do nothing.
        if (!released) {
            released = true;
            gate.set_value();
        }
    };
    // A failed assertion below still lets the render end, so that the take-down does not wait.
    struct AtEnd {
        // Runs on each way out of the test, including the early return of a failed ASSERT. It is
        // declared after the promise and the flag, so both still exist when it runs.
        std::function<void()> run;
        ~AtEnd() { run(); }
    } releaseAtEnd{release};
    // The gate must be in place before start(), or the render could finish before the test has
    // closed the detail.
    previewRenders.gate = gate.get_future().share();
    const int begun = previewRenders.begun;
    start(photo.id);
    // The render begins on a worker thread in real time, which the manual clock does not govern,
    // so the test polls with short sleeps. 2000 rounds of 500 microseconds allow at least one
    // second.
    for (int i = 0; i < 2000 && previewRenders.begun == begun; ++i) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_EQ(previewRenders.begun, begun + 1) << "the detail-size image is rendering";
    ASSERT_TRUE(detail->detail()) << "its record came first";
    ASSERT_TRUE(detail->canvasImage().isNull());
    const int rendersBefore = renders;
    // The fixture holds the one strong reference known to the test. If the weak one has not
    // expired after the reset, the pending load is keeping the detail alive.
    std::weak_ptr<LocalPhotoDetail> gone = detail;
    detail.reset();
    EXPECT_TRUE(gone.expired()) << "its work holds none of it";

    release();
    // Compares with the number begun before this render, which relies on the earlier renders
    // having ended already. The count moves past it once this one finishes.
    for (int i = 0; i < 2000 && previewRenders.ended == begun; ++i) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    loop.runUntilIdle();
    EXPECT_EQ(previewRenders.ended, begun + 1) << "the worker's render ends its own way";
    EXPECT_EQ(renders, rendersBefore);
    // The render gave its slot back: the photo opened again shows its image.
    open(photo.id);
    EXPECT_FALSE(detail->canvasImage().isNull());
}

TEST_F(LocalPhotoDetailTest, TheImageLoadsDetailSizeWithTheGridThumbnailStandingIn) {
    addFolder(1);
    const LocalImageSummary photo = image("IMG_1000.jpg");
    // Puts the grid thumbnail in the cache first, so that there is something to stand in while the
    // larger image renders.
    const auto grid = loop.run(loader->thumbnail(photo, false));
    ASSERT_TRUE(grid);
    open(photo.id);
    loop.runUntil([&] { return !detail->canvasImage().isNull() && loader->cachedCount() == 2; }, 5s);
    EXPECT_EQ(loader->cachedCount(), 2u);
    EXPECT_FALSE(detail->look().spinner);
    EXPECT_FALSE(detail->look().failure);
    EXPECT_EQ(detail->look().zoomLabel, "Preview photo, IMG_1000.jpg");
    EXPECT_EQ(detail->look().state, LocalPhotoDetail::Look::State::shown);
}

TEST_F(LocalPhotoDetailTest, AnUnreadablePreviewShowsTheFailureAndAVanishedPhotoTheErrorState) {
    // The file holds text under a .jpg name. The catalog still lists it, so its record loads and
    // just the picture fails.
    addFolder(0, {"broken.jpg"});
    open(image("broken.jpg").id);
    loop.runUntil([&] { return detail->previewFailed(); }, 5s);
    auto look = detail->look();
    EXPECT_TRUE(look.failure);
    EXPECT_EQ(look.failureReason, "The image could not be read.");
    EXPECT_FALSE(look.spinner);

    open("no-such-photo");
    loop.runUntil([&] { return detail->loadError().has_value(); }, 5s);
    // Without a record the whole detail is in the failed state and the add is disabled, unlike the
    // case above, where the failure concerns the image.
    EXPECT_EQ(detail->look().state, LocalPhotoDetail::Look::State::failed);
    EXPECT_FALSE(detail->look().spinner);
    EXPECT_FALSE(detail->look().addEnabled);
}

// The neighbours come from a pager over the catalog of 205 photos: 200 listed, 5 to load.
TEST_F(LocalPhotoDetailTest, TwoPhotosOfOneFolderRefreshItsDuplicateStatusOnce) {
    // Photos with a capture time: only those are asked about.
    std::filesystem::create_directories(photos);
    // These files are written before addFolder(0), which makes none itself and just scans what is
    // there.
    for (const std::string name : {"IMG_1000.jpg", "IMG_1001.jpg"}) {
        korvane::testing::makeHalvesJPEG(photos, name, 96, 64);
        korvane::testing::setExifTexts(photos + "/" + name,
                                       {{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"}});
    }
    addFolder(0);
    // The scan may ask for duplicates itself, so the count is taken afterwards and later checks
    // are measured from it.
    const int afterScan = duplicateChecks;
    const auto listed = images();
    ASSERT_EQ(listed.size(), 2u);
    open(listed[0].id);
    loop.runUntil([&] { return duplicateChecks > afterScan; }, 5s);
    EXPECT_EQ(duplicateChecks, afterScan + 1);
    detail->show(listed[1].id);
    loop.runUntil([&] { return detail->detail() && detail->detail()->image.id == listed[1].id; }, 5s);
    loop.runUntil([&] { return !detail->canvasImage().isNull() || detail->previewFailed(); }, 5s);
    // Gives a second check the chance to run, so that the unchanged count below means something.
    loop.runUntilIdle();
    EXPECT_EQ(duplicateChecks, afterScan + 1);
}

// The records go straight into the store without a scan, and no image files are made for them. The
// tests rely on the list running from id-0 to id-204.
struct LocalPhotoDetailNavigationTest : LocalPhotoDetailTest {
    std::shared_ptr<LocalPhotoPager> pager;

    void SetUp() override {
        LocalPhotoDetailTest::SetUp();
        std::filesystem::create_directories(photos);
        auto store = loop.run(service->store());
        folderId = loop.run(store->addFolder(photos));
        for (int i = 0; i < 205; ++i) {
            const std::string name = "IMG_" + std::to_string(1000 + i) + ".jpg";
            DiscoveredFile file{photos + "/" + name, name, name, "jpg", 1000 + i, 1.7e12 - i * 1000.0};
            loop.run(store->upsertImage("id-" + std::to_string(i), file, LocalPhotoMetadata{}, std::nullopt,
                                        folderId, "g1"));
        }
        pager = std::make_shared<LocalPhotoPager>(service);
        loop.run(pager->load(folderId));
        // The first page must stop short of the total, leaving id-200 to id-204 unloaded for the
        // test that steps past the end.
        ASSERT_EQ(pager->images().size(), 200u);
        ASSERT_EQ(pager->totalCount(), 205);
    }
    // Call this after open(), since each start() makes a new detail without these hooks. They hold
    // the pager weakly, so a detail does not keep it alive.
    void wire() {
        std::weak_ptr<LocalPhotoPager> weak = pager;
        detail->neighbor = [weak](std::string id, int offset) -> Async<std::optional<LocalImageSummary>> {
            // The locked pointer lives in the coroutine, so the pager stays alive while the next
            // page loads.
            auto pager = weak.lock();
            if (!pager) {
                co_return std::nullopt;
            }
            co_return co_await pagerNeighbor(*pager, std::move(id), offset);
        };
        detail->hasNeighbor = [weak](const std::string& id, int offset) {
            auto pager = weak.lock();
            return pager && pagerHasNeighbor(*pager, id, offset);
        };
    }
};

TEST_F(LocalPhotoDetailNavigationTest, SteppingPastTheLastListedPhotoLoadsTheNextPage) {
    open("id-199");
    wire();
    // The id is the last of the 200 listed, so the answer has to come from the total of 205 rather
    // than from the list alone.
    EXPECT_TRUE(pagerHasNeighbor(*pager, "id-199", +1)) << "more can still be loaded";
    EXPECT_TRUE(pagerHasNeighbor(*pager, "id-199", -1));
    EXPECT_TRUE(detail->handleKey(Qt::Key_Right));
    loop.runUntil([&] { return detail->imageId() == "id-200"; }, 5s);
    EXPECT_EQ(detail->imageId(), "id-200");
    EXPECT_EQ(pager->images().size(), 205u);

    // The true end and the start have no neighbours; the keys then change nothing.
    detail->show("id-204");
    loop.runUntil([&] { return detail->detail().has_value(); }, 5s);
    EXPECT_FALSE(detail->look().nextEnabled);
    EXPECT_TRUE(detail->look().previousEnabled);
    detail->navigate(+1);
    loop.runUntilIdle();
    EXPECT_EQ(detail->imageId(), "id-204");
    detail->show("id-0");
    loop.runUntil([&] { return detail->detail().has_value(); }, 5s);
    EXPECT_FALSE(detail->look().previousEnabled);
    detail->navigate(-1);
    loop.runUntilIdle();
    EXPECT_EQ(detail->imageId(), "id-0");
    EXPECT_FALSE(pagerHasNeighbor(*pager, "not-listed", +1));
}

TEST_F(LocalPhotoDetailNavigationTest, ALateAnswerForThePreviousPhotoIsDropped) {
    open("id-10");
    wire();
    // The first step's answer comes late; the user meanwhile stepped on from a faster one.
    auto plain = detail->neighbor;
    int asked = 0;
    bool lateAnswered = false;
    detail->neighbor = [&, plain](std::string id, int offset) -> Async<std::optional<LocalImageSummary>> {
        // The counter makes the first request the slow one and lets later requests answer at once.
        const bool late = ++asked == 1;
        if (late) {
            co_await clock.sleep(1s);
        }
        auto answer = co_await plain(std::move(id), offset);
        // Stays true once set, so a fast answer that follows cannot clear it. It is set after the
        // real answer is in, not when the sleep ends.
        lateAnswered = lateAnswered || late;
        co_return answer;
    };
    detail->navigate(+1);
    // Makes sure the first request is asleep before the second is sent. Otherwise the second could
    // be counted as the first and be the one delayed.
    loop.runUntil([&] { return clock.sleeperCount() > 0; }, 5s);
    // The detail still shows id-10 because the first step has not answered, so stepping back leads
    // to id-9.
    detail->navigate(-1);
    loop.runUntil([&] { return detail->imageId() == "id-9"; }, 5s);
    clock.advance(1s);
    loop.runUntil([&] { return lateAnswered; }, 5s);
    // The delayed request was a step forward from id-10, so its answer is id-11. Running the loop
    // dry gives the detail time to receive it before the check that it still shows id-9.
    loop.runUntilIdle();
    ASSERT_TRUE(lateAnswered);
    EXPECT_EQ(detail->imageId(), "id-9") << "the answer for id-10 came after the user moved on";
    loop.runUntil([&] { return detail->detail().has_value(); }, 5s);
    ASSERT_TRUE(detail->detail());
    EXPECT_EQ(detail->detail()->image.id, "id-9");
}
} // namespace

namespace {

TEST_F(LocalPhotoDetailTest, AnOpenPreviewFollowsTheNextPhotoOnceItsRecordLoaded) {
    addFolder(2);
    const std::string first = image("IMG_1000.jpg").id, second = image("IMG_1001.jpg").id;
    open(first);
    // The stub ignores its arguments and fills in just the id. The title checked at the end
    // therefore has to come from the record the detail loads itself.
    detail->neighbor = [second](std::string, int) -> Async<std::optional<LocalImageSummary>> {
        LocalImageSummary next;
        next.id = second;
        co_return next;
    };
    window.show();
    detail->showPreviewWindow(false);
    loop.runUntil([&] { return PreviewWindow::shared().isVisible() && !detail->previewPendingFor(); }, 5s);
    ASSERT_EQ(PreviewWindow::shared().shownId, first);

    // The arrow key pressed in the preview window steps the detail, and the preview follows.
    EXPECT_TRUE(detail->handlePreviewWindowKey(Qt::Key_Right));
    // Both conditions are needed: the window shows the second photo, and the request that brought
    // it there has finished before the test ends.
    loop.runUntil([&] { return PreviewWindow::shared().shownId == second && !detail->previewPendingFor(); },
                  5s);
    EXPECT_EQ(detail->imageId(), second);
    EXPECT_EQ(PreviewWindow::shared().shownId, second);
    EXPECT_EQ(PreviewWindow::shared().item()->title, "IMG_1001.jpg");
}
} // namespace
