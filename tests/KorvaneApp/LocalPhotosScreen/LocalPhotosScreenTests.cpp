/*
 * Drives the real local photos screen over a catalog file, JPEGs and rendered previews in a
 * temporary folder, and checks what shows and what reaches the upload queue. Screen, catalog and
 * test meet on one TestLoop, and catalog workers answer on it later, so tests poll with
 * settleUntil instead of expecting results at once. The upload queue and the service's answers are
 * lambdas that record into fixture members. ManualClock moves the screen's and catalog's timed
 * steps, AnimationClock the fades. Teardown drains preview loads, then drops the screen, then
 * disposes of the catalog. The last tests check tile texts and picture cuts without the screen.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/Catalog/LocalPreviews.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosView.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosViews.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/ScreenTesting.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/WidgetFade.h"
#include "testing/MediaFixtures.h"
#include "testing/SessionBus.h"
#include "testing/TemporaryDirectory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace korvane;

namespace {

// Answers ShowItems as a file manager would, and remembers what it was asked.
class FakeFileManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Runs on the thread the object was moved to. Returning false marks the message as not
    // handled, and Qt then answers the caller with a D-Bus error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "ShowItems") {
            return false;
        }
        {
            // The block releases the lock before the reply is sent. The record is complete by
            // then, so a caller that has received its reply finds both fields filled in.
            std::lock_guard guard(lock);
            uris = message.arguments().value(0).toStringList();
            ++calls;
        }
        connection.send(message.createReply());
        return true;
    }
    // Guards uris and calls, which are written on the fake's thread and read on the test's.
    std::mutex lock;
    QStringList uris;
    int calls = 0;
};

// The screen over a real catalog file, real JPEGs and their rendered previews, on the test's
// GUI thread and manual clock; the queue's add and the service's answer are recorded stand-ins.
struct LocalPhotosScreenTest : ::testing::Test {
    static inline std::string busFailure;
    static inline korvane::testing::SessionBus* bus = nullptr;
    // The bus is set up once for the suite. A failure is only kept as text here, so tests that
    // need no bus still run; the one that does asserts the pointer and prints the text.
    static void SetUpTestSuite() { bus = korvane::testing::SessionBus::forProcess(busFailure); }

    TestLoop loop;
    ScopedMainExecutor main{loop};
    // Built from the loop's settler, so it has to follow the loop. The catalog receives its
    // address, so it must also outlive the service declared further down.
    ManualClock clock{loop.settler()};
    korvane::testing::TemporaryDirectory folder;
    std::string photos = folder / "photos";
    std::vector<std::vector<std::string>> enqueued;
    std::vector<UploadItem> uploads;
    std::map<std::string, std::string> uploadPaths;
    std::vector<std::string> reports;
    int uploadsShown = 0;
    // The service's answers of what it already holds, asked by presence refreshes.
    int duplicateChecks = 0;
    // Counts the previews being loaded. Each loading coroutine shares ownership, so it can still
    // count down if it ends after the fixture.
    std::shared_ptr<int> loading = std::make_shared<int>(0);
    std::shared_ptr<LocalCatalogService> service;
    std::unique_ptr<LocalPhotosView> screen;

    void SetUp() override {
        // Text is measured and drawn with the brand's fonts, so they are registered before any
        // widget exists.
        Brand::registerFonts(korvane::testing::brandFontsFolder());
        std::filesystem::create_directories(photos);
        LocalCatalogService::Dependencies d;
        d.databasePath = folder / "local-catalog.sqlite";
        d.previewDirectory = folder / "local-previews";
        d.metadataConcurrency = 2;
        // Metadata comes from the file name and not from the file, so even a file that is no
        // picture gets listed. It captures nothing, so calls from several workers share no state.
        d.readMetadata = [](const std::string& path, const std::string&) {
            LocalPhotoMetadata m;
            const std::string name = path.substr(path.rfind('/') + 1);
            // The character at index 4 picks the day: "IMG_0007.jpg" has '0' there and is dated 5
            // March, any other character gives 6 March. File names therefore need at least five
            // characters.
            m.capturedAt = "2025-03-0" + std::string(1, name[4] == '0' ? '5' : '6') + "T10:00:00.000Z";
            m.width = 400;
            m.height = 300;
            // Names ending in 3.jpg get a camera, such as IMG_0003 and IMG_0013, so a grid mixes
            // captions with a camera and captions without one.
            if (name.ends_with("3.jpg")) {
                m.cameraMake = "Canon";
                m.cameraModel = "Canon EOS R5";
            }
            return m;
        };
        d.renderPreview = renderLocalPreview;
        d.account = [] { return std::optional<std::string>("acct"); };
        d.existingUploads =
            [this](std::vector<UploadIdentityQuery>) -> Async<std::map<std::string, std::int64_t>> {
            // The count is how a test sees that a presence check took place. The empty answer
            // means the service holds none of the photos, so an "already present" badge can come
            // only from an upload item.
            ++duplicateChecks;
            co_return std::map<std::string, std::int64_t>{};
        };
        d.enqueue = [this](std::vector<std::string> paths,
                           std::optional<std::vector<std::string>>) -> Async<void> {
            enqueued.push_back(std::move(paths));
            co_return;
        };
        d.uploadItems = [this] { return uploads; };
        d.localPath = [this](std::string id) -> Async<std::optional<std::string>> {
            // An unknown upload id gives no path. Tests fill uploadPaths to tie an upload item to
            // a photo on disk.
            auto found = uploadPaths.find(id);
            co_return found == uploadPaths.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        d.previewTemporaryDirectory = folder / "viewer";
        d.clock = &clock;
        d.processors = 2;
        service = LocalCatalogService::make(std::move(d));
        service->start();
        // The catalog opens asynchronously. Waiting here lets each test start with a loaded
        // catalog, since the screen would otherwise have nothing to list.
        loop.runUntil([&] { return service->isLoaded(); }, std::chrono::seconds(5));
    }
    void TearDown() override {
        // Previews still rendering on the catalog's workers end before the loop they answer on.
        settleUntil([&] { return *loading == 0; });
        // The screen goes before the service it observes. The idle run between the two lets work
        // that the screen's end has cancelled finish before the catalog is disposed of.
        screen.reset();
        loop.runUntilIdle();
        loop.run(service->dispose());
    }

    // Writes files only; the catalog learns of them when a folder is added or scanned. Numbering
    // starts at 0 on each call, so a second call for the same folder overwrites files, while two
    // folders may hold equal names.
    void addPhotos(int count, const std::string& where = {}) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
            korvane::testing::makeHalvesJPEG(where.empty() ? photos : where, name, 400, 300);
        }
    }
    // Shows the screen over whatever the catalog holds at that moment, so a test may add folders
    // before or after. Previews go through the real renderer, but with a counter around them that
    // tests can wait on.
    void open(int width = 1280, int height = 820, LocalPhotosDetailAndPreview hooks = {}) {
        LocalPhotosShell shell;
        shell.report = [this](std::exception_ptr, std::string text) { reports.push_back(std::move(text)); };
        shell.showUploads = [this] { ++uploadsShown; };
        // The image loader is kept by the screen. A weak pointer stops it from extending the
        // catalog's life past teardown.
        std::weak_ptr<LocalCatalogService> weak = service;
        LocalTileImages images;
        images.load = [weak, loading = loading](const LocalImageSummary& image,
                                                std::function<void(QImage)> done) {
            // Counted before the coroutine is spawned, so a load is visible to waiting tests from
            // the moment it was asked for.
            ++*loading;
            // The image and the callback are captured by value, because the coroutine goes on
            // after the references passed to this function have ended.
            spawn(GuiThread::executor(), [weak, loading, image, done = std::move(done)]() -> Async<void> {
                QImage picture;
                try {
                    // If the catalog is gone or the preview fails, the picture stays null. The
                    // callback is still called with it, which is how a tile learns that its load
                    // has failed. The copy gives the image pixels of its own, independent of the
                    // bitmap it was made from.
                    if (auto catalog = weak.lock()) {
                        picture = imageOfBitmap(co_await catalog->previewImage(image.gridPreviewURL(),
                                                                               image.orientation, image.width,
                                                                               image.height))
                                      .copy();
                    }
                } catch (...) {
                }
                --*loading;
                done(std::move(picture));
            });
        };
        screen =
            std::make_unique<LocalPhotosView>(std::move(shell), service, std::move(images), std::move(hooks));
        screen->resize(width, height);
        screen->show();
        settle();
    }
    void settle() { korvane::testing::settleLoopAndQt(loop); }
    // Until the condition holds, letting workers answer.
    bool settleUntil(const std::function<bool()>& done) {
        // Waits in real time, not on the manual clock: up to 2000 rounds with a sleep of 2 ms, so
        // at least four seconds when the condition never holds. The condition runs several times
        // per round and must bear being repeated.
        for (int i = 0; i < 2000 && !done(); ++i) {
            settle();
            if (!done()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return done();
    }
    // Saves a picture in the light and the dark appearance. The appearance is set on the whole
    // screen even when a single widget is grabbed. A failed save ends this helper but not the test
    // that called it.
    void shoot(const std::string& name, QWidget* widget = nullptr) {
        QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR "/screenshots"));
        out.mkpath(".");
        for (auto [appearance, suffix] :
             {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
            Appearance::set(screen.get(), appearance);
            settle();
            const QImage image = (widget ? widget : screen.get())->grab().toImage();
            ASSERT_TRUE(image.save(
                out.filePath(QString::fromStdString("local-photos-" + name + "-" + suffix + ".png"))));
        }
        // Removes the override, so that checks after a screenshot do not see the dark appearance
        // left over from the last pass.
        Appearance::set(screen.get(), std::nullopt);
    }
    // A drag from outside the application over the screen, as the window hands it on.
    static QDragEnterEvent dragEnter(const QMimeData& data, QPoint at = {300, 300}) {
        // The event keeps a pointer to the mime data, so the caller's data must live as long as
        // the event.
        return QDragEnterEvent(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    }
    // event() is protected in QWidget but public in QObject. The cast makes it callable, and as a
    // virtual function it still reaches the screen's own handling.
    void deliver(QEvent& event) { static_cast<QObject*>(screen.get())->event(&event); }
    QAbstractButton* stateButton() {
        auto buttons = screen->findChild<QWidget*>("LocalStateView")->findChildren<QAbstractButton*>();
        return buttons.isEmpty() ? nullptr : buttons.front();
    }
};

TEST_F(LocalPhotosScreenTest, EmptyScanningAndAGridWithSelectionAndBadges) {
    open();
    EXPECT_EQ(screen->shownContent(), LocalPhotosContent::state);
    shoot("empty");

    addPhotos(12);
    // Spawned and not run to its end, so the test can look at the screen while the folder is being
    // added.
    auto add = spawn(loop, [this]() -> Async<void> { co_await service->addFolder(photos); });
    service->publishScanProgress({LocalScanPhase::extracting, std::nullopt, 4, 12, 1, std::nullopt});
    clock.advance(std::chrono::seconds(1));
    settle();
    // The workers run at their own pace and may be done already. The picture is taken only if the
    // scan is still active, which keeps the test independent of their speed.
    if (service->scan().isActive()) {
        shoot("scanning");
    }
    loop.run(add, std::chrono::seconds(20));
    // The grid shows as soon as the first photos are in; the pager reads the rest of the finished
    // add after it.
    ASSERT_TRUE(settleUntil([&] {
        return screen->shownContent() == LocalPhotosContent::grid && screen->pager().images().size() == 12u;
    })) << screen->pager().images().size()
        << " photos shown";

    // Photo 1 is already in the service: an upload result says so.
    const auto& listed = screen->pager().images();
    // Taken before the reconcile is asked for. The wait below needs an older value to compare
    // with, and the pager reads the changed row again only after the revision has moved.
    const std::int64_t revision = service->revision();
    uploads = {UploadItem{.id = "u1", .status = UploadItemStatus::success, .imageId = 42}};
    // The upload item carries no path itself. Its id leads through localPath to the photo's
    // canonical path, and that match marks the photo as present.
    uploadPaths = {{"u1", listed[1].canonicalPath}};
    service->scheduleReconcile(uploads);
    ASSERT_TRUE(settleUntil([&] { return service->revision() != revision; }));
    ASSERT_TRUE(settleUntil([&] {
        return screen->pager().images().size() == 12 &&
               screen->pager().images()[1].remoteStatus == LocalRemoteStatus::present;
    }));
    screen->grid()->grid()->setSelectedItems({0, 2, 5});
    // The condition never holds, so this is a plain wait through all the rounds. It gives previews
    // and fades time to finish before the picture is taken.
    settleUntil([&] { return false; });
    shoot("grid-selection-badges");
    EXPECT_NE(LocalPhotosText::tileAccessibilityLabel(screen->pager().images()[1],
                                                      std::chrono::system_clock::now(),
                                                      Text::Locale::named("en_US"), Text::TimeZone::utc())
                  .find("Already in Korvane"),
              std::string::npos);
}

TEST_F(LocalPhotosScreenTest, AddToUploadQueuesExactlyTheSelectedPhotosAndShowsUploads) {
    addPhotos(30);
    loop.run(service->addFolder(photos), std::chrono::seconds(20));
    open();
    ASSERT_TRUE(settleUntil([&] { return screen->shownContent() == LocalPhotosContent::grid; }));
    auto* grid = screen->grid();
    // Three photos picked with Ctrl-clicks, then the context menu on one of them.
    grid->grid()->setFocus();
    for (int item : {1, 4, 7}) {
        const QPoint centre = grid->grid()->rectOfItem(item).center();
        // With Ctrl held each press adds its tile to the selection, so three presses give three
        // photos. The tile's rectangle can be used as it stands because the grid has not been
        // scrolled.
        QMouseEvent press(QEvent::MouseButtonPress, centre, grid->grid()->viewport()->mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(grid->grid()->viewport(), &press);
    }
    ASSERT_EQ(grid->selectedImages().size(), 3u);
    // The menu belongs to the caller, hence the unique_ptr. Tile 4 is part of the selection, so
    // all three photos stay selected and only the current image changes.
    std::unique_ptr<QMenu> menu(grid->makeContextMenu(4));
    ASSERT_TRUE(menu);
    EXPECT_EQ(grid->selectedImages().size(), 3u);
    EXPECT_EQ(grid->currentImage()->id, screen->pager().images()[4].id);
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"Open", "Preview", "", "Add to Upload", "Show in Files"}));
    // The separator counts as an action with an empty text, so "Add to Upload" has index 3 and
    // "Show in Files" index 4.
    menu->actions()[3]->trigger();
    // The paths are recorded while the command is still running. Waiting for busy to clear as well
    // ensures that the uploads have been shown before uploadsShown is read.
    ASSERT_TRUE(settleUntil([&] { return !enqueued.empty() && !screen->commands().busy(); }));
    std::vector<std::string> expected;
    for (int item : {1, 4, 7}) {
        expected.push_back(screen->pager().images()[static_cast<std::size_t>(item)].canonicalPath);
    }
    ASSERT_EQ(enqueued.size(), 1u);
    std::vector<std::string> got = enqueued.front();
    // Both lists are sorted because the check is about which photos were queued, not about their
    // order.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(uploadsShown, 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(LocalPhotosScreenTest, ShowInFilesAsksTheFileManagerOnTheSessionBus) {
    ASSERT_NE(bus, nullptr) << busFailure;
    addPhotos(3);
    loop.run(service->addFolder(photos), std::chrono::seconds(20));
    open();
    ASSERT_TRUE(settleUntil([&] { return screen->shownContent() == LocalPhotosContent::grid; }));
    FakeFileManager fake;
    // The checks come straight after the menu action, with no turn of the loop in between. The
    // fake therefore has to answer from a thread of its own.
    QThread thread;
    thread.start();
    fake.moveToThread(&thread);
    {
        // A second, named connection to the same bus plays the file manager's side. The inner
        // block ends the connection object before the name is disconnected.
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "fm");
        ASSERT_TRUE(connection.registerVirtualObject("/org/freedesktop/FileManager1", &fake));
        ASSERT_TRUE(connection.registerService("org.freedesktop.FileManager1"));
        screen->grid()->grid()->setSelectedItems({0, 2});
        // Photo 0 is made the selected one, then the menu opens on photo 2 outside that selection.
        // The request must name photo 2 alone, as a fully encoded file URL.
        screen->grid()->select(screen->pager().images()[0].id);
        std::unique_ptr<QMenu> menu(screen->grid()->makeContextMenu(2));
        ASSERT_TRUE(menu);
        menu->actions()[4]->trigger();
        std::lock_guard guard(fake.lock);
        EXPECT_EQ(fake.calls, 1);
        EXPECT_EQ(
            fake.uris,
            QStringList{QUrl::fromLocalFile(QString::fromStdString(screen->pager().images()[2].canonicalPath))
                            .toString(QUrl::FullyEncoded)});
        connection.unregisterService("org.freedesktop.FileManager1");
        connection.unregisterObject("/org/freedesktop/FileManager1");
    }
    QDBusConnection::disconnectFromBus("fm");
    // The thread must have ended before its QThread object is destroyed at the end of the test.
    thread.quit();
    thread.wait();
}

// Outside a real drag the application routes no drag events: they go straight to the screen.
TEST_F(LocalPhotosScreenTest, AFolderDraggedInIsHighlightedAndOnlyTheFoldersOfTheDragAreAdded) {
    addPhotos(2);
    // Placed next to the photos folder and not inside it. If dropping it counted as adding its
    // parent folder, the photo count at the end would show that.
    korvane::testing::makeHalvesJPEG(folder.path(), "loose.jpg", 40, 30);
    open();
    auto* overlay = screen->dropOverlay();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder / "loose.jpg"))});
    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder / "loose.jpg")),
                   QUrl::fromLocalFile(QString::fromStdString(photos))});

    // Files only: taken, so that the window does not upload them, but refused without a highlight.
    auto refused = dragEnter(files);
    deliver(refused);
    EXPECT_TRUE(refused.isAccepted());
    EXPECT_EQ(refused.dropAction(), Qt::IgnoreAction);
    EXPECT_FALSE(overlay->isVisible());
    QDragMoveEvent refusedMove(QPoint(310, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    deliver(refusedMove);
    EXPECT_FALSE(refusedMove.isAccepted());
    QDropEvent refusedDrop(QPointF(310, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    deliver(refusedDrop);
    EXPECT_FALSE(refusedDrop.isAccepted());

    auto enter = dragEnter(mixed);
    deliver(enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    ASSERT_TRUE(overlay->isVisible());
    // The highlight keeps 12 points of distance from each edge of the screen. The same formula is
    // checked again after the resize, since a rectangle computed once would no longer fit.
    EXPECT_EQ(overlay->geometry(), screen->rect().adjusted(12, 12, -12, -12));
    EXPECT_EQ(overlay->accessibleName(), "Add to Local Photos");
    shoot("drop-overlay");
    // It keeps its insets as the window is resized under the drag.
    screen->resize(1100, 760);
    settle();
    EXPECT_EQ(overlay->geometry(), screen->rect().adjusted(12, 12, -12, -12));
    QDragLeaveEvent leave;
    deliver(leave);
    EXPECT_FALSE(overlay->isVisible());

    auto again = dragEnter(mixed);
    deliver(again);
    EXPECT_TRUE(overlay->isVisible());
    QDragMoveEvent move(QPoint(320, 300), Qt::CopyAction, &mixed, Qt::LeftButton, Qt::NoModifier);
    deliver(move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(320, 300), Qt::CopyAction, &mixed, Qt::LeftButton, Qt::NoModifier);
    deliver(drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(overlay->isVisible());
    // The command is already busy when the drop has been handled, before the loop runs. The folder
    // itself appears in the catalog later.
    EXPECT_TRUE(screen->commands().busy().has_value());
    ASSERT_TRUE(settleUntil([&] { return service->folders().size() == 1 && !screen->commands().busy(); }));
    EXPECT_EQ(service->folders().front().name, "photos");
    EXPECT_TRUE(settleUntil([&] { return screen->shownContent() == LocalPhotosContent::grid; }));
    EXPECT_EQ(screen->pager().images().size(), 2u) << "the loose photo beside the folder is not added";
}

// The list and a photo's detail fade into each other over 0.18 s (at once under reduce motion);
// while the detail shows no folder can be dropped, and going back asks the service once more
// what it already holds of the folder, as each appearance of the screen does.
TEST_F(LocalPhotosScreenTest, ADetailFadesInAndOutRefusesDropsAndGoingBackChecksThePresenceAgain) {
    const std::string other = folder / "other";
    std::filesystem::create_directories(other);
    addPhotos(3);
    addPhotos(2, other);
    loop.run(service->addFolder(photos), std::chrono::seconds(20));
    loop.run(service->addFolder(other), std::chrono::seconds(20));
    // The folder shown is not the one a scan has just covered.
    for (const auto& added : service->folders()) {
        if (added.name == "photos") {
            loop.run(service->selectFolder(added.id), std::chrono::seconds(20));
        }
    }
    ASSERT_EQ(service->selectedFolder()->name, "photos");
    // Keeps the context the screen hands to the detail, so that the test can close the detail as
    // the detail itself would.
    std::optional<LocalPhotoDetailContext> context;
    // A QPointer turns null when its widget is deleted. That lets the test see the end of the
    // detail without holding a pointer that has gone stale.
    QPointer<QWidget> detail;
    LocalPhotosDetailAndPreview hooks;
    hooks.makeDetail = [&](LocalPhotoDetailContext made) -> QWidget* {
        context = std::move(made);
        detail = new QWidget;
        detail->setAutoFillBackground(true);
        detail->setFocusPolicy(Qt::StrongFocus);
        return detail;
    };
    AccessibilitySettings::setReduceMotion(false);
    // Fades now move only when the test advances the clock. Both this and the motion setting are
    // global, so they are put back at the end for the tests that follow.
    AnimationClock::setManual(true);
    open(1280, 820, std::move(hooks));
    // Three photos tell the shown folder from the other one, which has two. The scan must be over
    // as well, so that the count taken next is not raised by work still under way.
    ASSERT_TRUE(settleUntil([&] {
        return screen->shownContent() == LocalPhotosContent::grid && screen->pager().images().size() == 3u &&
               !service->scan().isActive();
    }));
    const int checksOnAppearing = duplicateChecks;
    EXPECT_GE(checksOnAppearing, 1) << "the appearance asks once";
    settle();
    EXPECT_EQ(duplicateChecks, checksOnAppearing) << "and only once";

    const auto listed = screen->pager().images();
    screen->grid()->select(listed[0].id);
    // Return on the grid opens the current photo. The detail exists as soon as the key has been
    // handled, so no settling is needed before the checks.
    QTest::keyClick(screen->grid()->grid(), Qt::Key_Return);
    ASSERT_TRUE(detail);
    EXPECT_EQ(screen->detail(), detail.data());
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->geometry(), screen->rect());
    EXPECT_TRUE(screen->list()->isVisible()) << "the list stays beneath while the detail fades in";
    ASSERT_TRUE(fadeOverlay(detail));
    EXPECT_FALSE(screen->toolbarItems()[0]->isVisible());
    // Half the duration leaves the fade running. The full duration added after it makes 1.5 in
    // all, clearly past the end, and only then is the list hidden.
    AnimationClock::advance(LocalPhotosView::crossfadeDuration / 2);
    EXPECT_TRUE(fadeOverlay(detail));
    AnimationClock::advance(LocalPhotosView::crossfadeDuration);
    EXPECT_FALSE(fadeOverlay(detail));
    EXPECT_FALSE(screen->list()->isVisible());

    QMimeData folders;
    folders.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
    // The dragged folder would be welcome over the list, so the refusal can only come from the
    // open detail. The command state is checked too, because a drop must not start an add unseen.
    auto enter = dragEnter(folders);
    deliver(enter);
    EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
    EXPECT_FALSE(screen->dropOverlay()->isVisible());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &folders, Qt::LeftButton, Qt::NoModifier);
    deliver(drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_FALSE(screen->commands().busy());

    // Back with another photo shown last: the list is live at once under the fading detail.
    context->close(listed[1].id);
    // From here the screen counts the detail as closed although its picture is still fading. The
    // widget is hidden at once and the overlay carries the fade, so keys and clicks already reach
    // the list.
    EXPECT_FALSE(screen->detail());
    EXPECT_TRUE(screen->list()->isVisible());
    EXPECT_TRUE(screen->toolbarItems()[0]->isVisible());
    ASSERT_TRUE(detail);
    EXPECT_FALSE(detail->isVisible());
    EXPECT_TRUE(fadeOverlay(detail));
    EXPECT_EQ(screen->grid()->selectedImages().size(), 1u);
    // The photo named on closing becomes the selection, not the one that was opened. Someone who
    // moved on inside the detail comes back to the last photo seen.
    EXPECT_EQ(screen->grid()->currentImage()->id, listed[1].id);
    AnimationClock::advance(LocalPhotosView::crossfadeDuration * 1.5);
    // Deletion was put off with deleteLater. Those events are not certain to be handled by
    // ordinary event processing here, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(detail) << "the detail goes once its fade has ended";
    EXPECT_TRUE(settleUntil([&] { return duplicateChecks > checksOnAppearing; }))
        << "the presence of the folder is checked again";

    AccessibilitySettings::setReduceMotion(true);
    // Opens the detail a second time, now under reduce motion. There must be no overlay at any
    // point, and the list is hidden without the clock being advanced.
    QTest::keyClick(screen->grid()->grid(), Qt::Key_Return);
    ASSERT_TRUE(detail);
    EXPECT_FALSE(fadeOverlay(detail));
    EXPECT_FALSE(screen->list()->isVisible());
    context->close(listed[1].id);
    EXPECT_TRUE(screen->list()->isVisible());
    EXPECT_FALSE(fadeOverlay(detail));
    AnimationClock::setManual(false);
    AccessibilitySettings::setReduceMotion(false);
}

// Each tile names its file in a tooltip over its name line, shows the photo symbol when its
// preview cannot be had, and rings its photo from outside when selected; the footer turns a
// spinner while the next page loads.
TEST_F(LocalPhotosScreenTest, TilesTooltipsFailedPreviewsRingsAndTheLoadingFooter) {
    addPhotos(3);
    {
        std::ofstream broken(photos + "/IMG_0009.jpg", std::ios::binary);
        broken << "not a picture";
    }
    loop.run(service->addFolder(photos), std::chrono::seconds(20));
    // The previews' fade-in ends when the test says.
    AnimationClock::setManual(true);
    open(1280, 820);
    ASSERT_TRUE(settleUntil([&] { return screen->pager().images().size() == 4u; }));
    auto* grid = screen->grid()->grid();
    const auto& listed = screen->pager().images();
    // The item is found by its name, since the order in which the catalog lists the photos is not
    // part of this check.
    int brokenItem = -1;
    for (int i = 0; i < 4; ++i) {
        if (listed[static_cast<std::size_t>(i)].filename == "IMG_0009.jpg") {
            brokenItem = i;
        }
    }
    ASSERT_GE(brokenItem, 0);
    ASSERT_TRUE(settleUntil([&] { return *loading == 0; }));
    settle();
    // Item rectangles are in content coordinates. Subtracting the scroll offset turns them into
    // viewport coordinates, in which the grabbed image is read.
    const QRect tile = grid->rectOfItem(brokenItem).translated(0, -grid->scrollOffset());
    // The photo takes the upper part of the tile at 4:3, so a tile 280 wide has a photo 210 high.
    // The name line begins below it.
    const int photoHeight = static_cast<int>(std::round(tile.width() * 0.75));
    const int loadedItem = brokenItem == 0 ? 1 : 0;
    const QRect loaded = grid->rectOfItem(loadedItem).translated(0, -grid->scrollOffset());

    // A preview that arrived fades in at an even pace and shows whole after 0.15 s.
    const QPoint inPicture(loaded.left() + loaded.width() / 4, loaded.top() + photoHeight / 2);
    const auto shownInPicture = [&] { return grid->viewport()->grab().toImage().pixelColor(inPicture); };
    // Taken before the clock moves, so it shows the start of the fade: the preview has arrived but
    // is not visible yet.
    const QColor notYet = shownInPicture();
    // Half of the 0.15 s. The next step brings the total to 0.151 s, and a whole further second
    // then gives a reference that is certainly at rest.
    AnimationClock::advance(0.075);
    const QColor halfway = shownInPicture();
    // Just past the end: the time the clock counts in holds no exact 0.15.
    AnimationClock::advance(0.076);
    const QColor justAfter = shownInPicture();
    AnimationClock::advance(1);
    settle();
    const QColor whole = shownInPicture();
    EXPECT_EQ(justAfter, whole) << "still fading after 0.15 s";
    // Guards the next check. If the picture and its ground had nearly the same colour, the halfway
    // test with its tolerance of 6 would pass whatever the fade did.
    ASSERT_GT(std::abs(whole.red() - notYet.red()) + std::abs(whole.green() - notYet.green()) +
                  std::abs(whole.blue() - notYet.blue()),
              90)
        << "the picture does not stand out from what lies under it";
    // At an even pace each channel is the mean of its two ends: from 200 to 100 it must be near
    // 150 halfway. The tolerance absorbs rounding.
    for (const auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
        EXPECT_NEAR((halfway.*channel)(), ((notYet.*channel)() + (whole.*channel)()) / 2.0, 6)
            << "half the time is half the way";
    }

    // The tooltip: over the name line, not over the photo.
    const auto hover = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
    };
    // The middle of the photo shows no tooltip, and a point 16 below the photo's lower edge, on
    // the name line, shows one. The order matters, for a tooltip left open would spoil the first
    // check.
    hover(tile.topLeft() + QPoint(20, photoHeight / 2));
    EXPECT_FALSE(QToolTip::isVisible());
    hover(tile.topLeft() + QPoint(20, photoHeight + 16));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "IMG_0009.jpg");
    QToolTip::hideText();

    // The failed preview's symbol is drawn in the middle of the grey photo area.
    Appearance::set(screen.get(), AppearanceName::light);
    settle();
    const QImage shown = grid->viewport()->grab().toImage();
    // A point close to the left edge of the photo area gives the plain ground colour, away from
    // the symbol in the middle.
    const QColor grey = shown.pixelColor(tile.left() + 6, tile.top() + photoHeight / 2);
    // Counts how many of the 31 x 31 points around the centre differ from the ground. More than 20
    // is enough to prove that something is drawn, without tying the test to the symbol's shape.
    int marked = 0;
    for (int x = -15; x <= 15; ++x) {
        for (int y = -15; y <= 15; ++y) {
            marked += shown.pixelColor(tile.left() + tile.width() / 2 + x,
                                       tile.top() + photoHeight / 2 + y) != grey;
        }
    }
    EXPECT_GT(marked, 20) << "no symbol on the failed preview";

    // The ring lies outside the photo: on the gap beside it, not over the picture's edge.
    const QColor accent = Brand::accent().resolve(AppearanceName::light);
    // One point outside the photo's left edge, where the ring should appear. It is read before the
    // selection too, so that the accent colour cannot have been there already.
    const QPoint besideLeft(loaded.left() - 1, loaded.top() + photoHeight / 2);
    const QPoint above(loaded.left() + loaded.width() / 2, loaded.top() - 1);
    EXPECT_NE(shown.pixelColor(besideLeft), accent);
    grid->setSelectedItems({loadedItem, brokenItem});
    settle();
    const QImage ringed = grid->viewport()->grab().toImage();
    EXPECT_EQ(ringed.pixelColor(besideLeft), accent);
    EXPECT_EQ(ringed.pixelColor(above), accent);
    // Four points inside the edge the picture must look as it did before the selection.
    EXPECT_EQ(ringed.pixelColor(loaded.left() + 4, loaded.top() + photoHeight / 2),
              shown.pixelColor(loaded.left() + 4, loaded.top() + photoHeight / 2))
        << "the ring covers no more than the photo's outermost point";
    shoot("tiles-failed-and-selected");

    // The footer, as a next page loads.
    screen->grid()->update(listed, listed[0].folderId, 500, true, true);
    // The update above goes straight to the grid view and past the pager, so the footer's state
    // can be set without a real page load.
    settle();
    auto* footer = screen->grid()->findChild<QWidget*>("LocalGridFooter");
    ASSERT_TRUE(footer);
    SpinnerView* spinner = nullptr;
    // The spinner is told by its C++ type among all widgets of the footer.
    for (QWidget* part : footer->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<SpinnerView*>(part)) {
            spinner = found;
        }
    }
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->running());
    EXPECT_EQ(footer->accessibleName(), "Loading more local photos…");
    shoot("footer-loading-more");
    // The same list comes again with only the loading flag off. The spinner must stop as well as
    // hide, or it would go on animating unseen.
    screen->grid()->update(listed, listed[0].folderId, 500, true, false);
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_FALSE(spinner->running());
    EXPECT_EQ(footer->accessibleName(), "Scroll to load more");
    // Under reduce motion the spinner still shows that a page is loading, but it stands still.
    AccessibilitySettings::setReduceMotion(true);
    screen->grid()->update(listed, listed[0].folderId, 500, true, true);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_FALSE(spinner->running());
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(false);
    Appearance::set(screen.get(), std::nullopt);
}

// A failed action shows its message in the error notice; a scan, its progress in the other.
TEST_F(LocalPhotosScreenTest, TheNoticesShowAScansProgressAndAFailedAction) {
    open();
    auto* scanning = screen->scanNotice();
    auto* failed = screen->errorNotice();
    EXPECT_FALSE(scanning->isVisible());
    EXPECT_FALSE(failed->isVisible());
    // This folder was never created, so the add fails. That is the simplest way to a failed action
    // through the screen's own path.
    screen->addDroppedFolders({folder / "gone"});
    ASSERT_TRUE(settleUntil([&] { return !screen->commands().busy(); }));
    ASSERT_TRUE(failed->isVisible());
    EXPECT_EQ(failed->look().tone, LocalNoticeTone::error);
    EXPECT_FALSE(failed->look().title.empty());
    EXPECT_EQ(reports.size(), 1u);

    // The scan's progress as the catalog publishes it; no worker runs a scan to move it on.
    service->publishScanProgress({LocalScanPhase::extracting, std::nullopt, 4, 12, 1, std::nullopt});
    settle();
    // Both notices show at this point: the error stays while a scan reports its progress.
    ASSERT_TRUE(scanning->isVisible());
    EXPECT_EQ(scanning->look().title, "Reading photo metadata");
    EXPECT_EQ(scanning->look().detail, "4 of 12 \u00b7 1 metadata errors");
    EXPECT_TRUE(scanning->look().readsAsProgress);
    shoot("notices-scanning-and-error");
    service->publishScanProgress({LocalScanPhase::complete, std::nullopt, 12, 12, 1, std::nullopt});
    settle();
    EXPECT_FALSE(scanning->isVisible());

    // The presence check each appearance makes: one that ends within its grace never shows a
    // notice, so what lies below stays where it was laid out; a longer one shows it after all.
    const QPoint content = screen->grid()->mapTo(screen.get(), QPoint(0, 0));
    service->publishScanProgress({LocalScanPhase::checkingKorvane, std::nullopt, 0, 0, 0, std::nullopt});
    settle();
    EXPECT_FALSE(scanning->isVisible());
    // Half the grace period has passed and the check is still running, so the notice must be held
    // back.
    clock.advance(LocalPhotosView::quietCheckGrace / 2);
    settle();
    EXPECT_FALSE(scanning->isVisible());
    service->publishScanProgress(LocalScanState::idle());
    settle();
    // This passes the moment at which the notice would have come up. It stays hidden only if the
    // end of the check also called off the pending notice.
    clock.advance(LocalPhotosView::quietCheckGrace);
    settle();
    EXPECT_FALSE(scanning->isVisible()) << "a check that ended leaves no notice behind";
    EXPECT_EQ(screen->grid()->mapTo(screen.get(), QPoint(0, 0)), content);
    service->publishScanProgress({LocalScanPhase::checkingKorvane, std::nullopt, 0, 0, 0, std::nullopt});
    settle();
    EXPECT_FALSE(scanning->isVisible());
    // The second check gets the full period, counted from its own start and not from the earlier
    // one.
    clock.advance(LocalPhotosView::quietCheckGrace);
    settle();
    ASSERT_TRUE(scanning->isVisible());
    EXPECT_EQ(scanning->look().title, "Checking what is already in Korvane");
    service->publishScanProgress(LocalScanState::idle());
    settle();
    EXPECT_FALSE(scanning->isVisible());
}

// While the first page loads the screen shows the skeleton in the grid's place.
TEST_F(LocalPhotosScreenTest, TheSkeletonStandsInForTheFirstPage) {
    // The second folder is added before the main one. Each add selects its folder, so its id can
    // be read right after its add, and the photos folder is the selected one when the screen
    // opens.
    const std::string other = folder / "other";
    std::filesystem::create_directories(other);
    addPhotos(2);
    addPhotos(1, other);
    loop.run(service->addFolder(other), std::chrono::seconds(20));
    const std::string otherId = *service->selectedFolderId();
    loop.run(service->addFolder(photos), std::chrono::seconds(20));
    open();
    ASSERT_TRUE(settleUntil([&] { return screen->shownContent() == LocalPhotosContent::grid; }));
    // Held on the skeleton, as it is while the pager has not yet listed the folder shown.
    spawn(loop, [pager = &screen->pager(), otherId]() -> Async<void> { co_await pager->load(otherId); });
    // The pager now lists another folder than the selected one. The screen must not show those
    // photos under the wrong name, so it shows the skeleton.
    ASSERT_TRUE(settleUntil([&] { return screen->shownContent() == LocalPhotosContent::skeleton; }));
    auto* skeleton = screen->skeleton();
    EXPECT_TRUE(skeleton->isVisible());
    const QPoint topLeft = skeleton->mapTo(screen.get(), QPoint(0, 0));
    const QPoint content = screen->grid()->mapTo(screen.get(), QPoint(0, 0));
    // The skeleton is inset 32 points on each side, which is why its width is 64 less than the
    // grid's, and starts 4 points down, so that the tiles do not jump when they replace it.
    EXPECT_EQ(topLeft - content, QPoint(32, 4));
    EXPECT_EQ(skeleton->width(), screen->grid()->width() - 64);
    shoot("skeleton");
}

} // namespace

namespace {

// Looks among the top-level windows first and then among all widgets, because an alert can also
// sit inside another window. A hidden alert does not count, so a null result means that it has
// been dismissed.
QWidget* openAlert() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "KorvaneAlert" && widget->isVisible()) {
            return widget;
        }
    }
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == "KorvaneAlert" && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

TEST_F(LocalPhotosScreenTest, TheForgetSheetsReturnPressesCancelAndEscapeCancels) {
    addPhotos(2);
    loop.run(service->addFolder(photos), std::chrono::seconds(20));
    open();
    ASSERT_TRUE(settleUntil([&] { return screen->shownContent() == LocalPhotosContent::grid; }));
    // Return has to cancel just as Escape does, so that a hasty key press does not remove a
    // folder.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        screen->forget();
        QWidget* alert = nullptr;
        // The condition also stores the alert it finds. The alert opens from a coroutine, so it
        // may not be there yet when forget() returns.
        ASSERT_TRUE(settleUntil([&] { return (alert = openAlert()) != nullptr; }));
        auto* message = qobject_cast<QMessageBox*>(alert);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), "Forget folder?");
        EXPECT_EQ(
            message->informativeText(),
            "\u201cphotos\u201d will be removed from this library. Source photos remain on your device.");
        QTest::keyClick(alert, static_cast<Qt::Key>(key));
        ASSERT_TRUE(settleUntil([&] { return openAlert() == nullptr; })) << key;
        // If a key had confirmed by mistake, the forgetting would run after the alert has closed.
        // Settling gives it time to show up in the folder count.
        settle();
        EXPECT_EQ(service->folders().size(), 1u) << key;
    }
    screen->forget();
    QWidget* alert = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (alert = openAlert()) != nullptr; }));
    // The button is picked by its text and not by its position, since QMessageBox arranges its
    // buttons according to the platform.
    for (QAbstractButton* button : qobject_cast<QMessageBox*>(alert)->buttons()) {
        if (button->text() == "Forget folder") {
            button->click();
        }
    }
    EXPECT_TRUE(settleUntil([&] { return service->folders().empty(); }));
}

TEST_F(LocalPhotosScreenTest, ReturnAndSpaceAreTheGridsOwnAlsoWithNothingSelected) {
    addPhotos(3);
    loop.run(service->addFolder(photos), std::chrono::seconds(20));
    open();
    ASSERT_TRUE(settleUntil([&] { return screen->shownContent() == LocalPhotosContent::grid; }));
    auto* grid = screen->grid()->grid();
    // Space and Shift+Space page through a scroll area by default. The unchanged position shows
    // that the grid keeps these keys for itself.
    const int before = grid->verticalScrollBar()->value();
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ShiftModifier);
        QApplication::sendEvent(grid, &press);
        // An event that is not accepted would travel on to the parent widgets and could trigger
        // something there. The grid takes the key even when there is no photo to open.
        EXPECT_TRUE(press.isAccepted()) << key;
    }
    EXPECT_EQ(grid->verticalScrollBar()->value(), before);
    EXPECT_TRUE(grid->selectedItems().empty());
    // The arrows move the selection; its new photo becomes the anchor.
    QTest::keyClick(grid, Qt::Key_Right);
    // The first Right selects photo 0 and this one extends the selection to photo 1. The newly
    // added photo becomes the anchor.
    QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid->selectedItems(), (std::set<int>{0, 1}));
    EXPECT_EQ(screen->grid()->model().anchorId(), screen->pager().images()[1].id);
    // The menu key opens the menu of the photo the arrows reached.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), grid->mapToGlobal(QPoint(5, 5)));
    // The position in a keyboard event is only nominal: (5, 5) says nothing about the photo meant.
    // The menu must use the photo last reached and keep the selection.
    QApplication::sendEvent(grid, &menuKey);
    settle();
    QMenu* menu = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* shown = qobject_cast<QMenu*>(widget); shown && shown->isVisible()) {
            menu = shown;
        }
    }
    ASSERT_TRUE(menu);
    EXPECT_EQ(grid->selectedItems(), (std::set<int>{0, 1}));
    EXPECT_EQ(screen->grid()->currentImage()->id, screen->pager().images()[1].id);
    // Closed by hand, because an open popup would take the input of whatever comes next.
    menu->close();
}

} // namespace

namespace {

TEST_F(LocalPhotosScreenTest, TheWindowsRefreshRescansTheShownFolderUnlessBlocked) {
    open();
    EXPECT_FALSE(screen->validate({"refresh:", {}, nullptr})) << "no folder";
    // Add All to Upload shows only with a folder.
    EXPECT_FALSE(screen->toolbarItems()[1]->isVisible());
    EXPECT_TRUE(screen->toolbarItems()[0]->isVisible());
    addPhotos(2);
    // The folder is added while the screen is already open, so the toolbar, subtitle and refresh
    // command have to follow the catalog's change by themselves.
    loop.run(service->addFolder(photos), std::chrono::seconds(20));
    ASSERT_TRUE(settleUntil([&] { return screen->shownContent() == LocalPhotosContent::grid; }));
    EXPECT_TRUE(screen->respondsTo("refresh:"));
    EXPECT_TRUE(screen->toolbarItems()[1]->isVisible());
    EXPECT_EQ(screen->chromeSubtitle(), "2 indexed photos in photos");
    ASSERT_TRUE(screen->validate({"refresh:", {}, nullptr}));
    screen->perform({"refresh:", {}, nullptr});
    // Busy is set before perform() returns, so a second refresh is refused at once and two scans
    // of one folder cannot overlap.
    EXPECT_EQ(screen->commands().busy(), "scan");
    EXPECT_FALSE(screen->validate({"refresh:", {}, nullptr})) << "busy";
    ASSERT_TRUE(settleUntil([&] { return !screen->commands().busy(); }));
    EXPECT_TRUE(screen->validate({"refresh:", {}, nullptr}));
}

} // namespace

// A tile's name line is semibold 13 points and its caption regular 12; a text longer than the tile
// keeps its beginning and loses its tail, within the tile's 2-point insets.
TEST(LocalTileTexts, TheNameIsSemiboldThirteenTheCaptionTwelveAndBothLoseTheirTail) {
    // There is no fixture here to register the fonts, and the check for a named face depends on
    // them.
    Brand::registerFonts(korvane::testing::brandFontsFolder());
    const Font& name = LocalTileTexts::nameFont();
    const Font& caption = LocalTileTexts::captionFont();
    EXPECT_EQ(name.pointSize(), 13);
    EXPECT_EQ(name.weight(), FontWeight::semibold());
    EXPECT_EQ(caption.pointSize(), 12);
    EXPECT_EQ(caption.weight(), FontWeight::regular());
    EXPECT_EQ(name.face(), Font::Face::named) << "the brand's own face, not the system's";
    EXPECT_EQ(caption.face(), Font::Face::named);

    // Pairs each text with its font and with a width too narrow for it. The fonts are held by
    // pointer to the objects returned above.
    struct Row {
        std::string text;
        const Font* font;
        int tileWidth;
    };
    for (const Row& row : {Row{"IMG_20240501_102030_by_the_sea_at_dusk.jpg", &name, 150},
                           Row{"Canon EOS R5 Mark II with a long lens name", &caption, 120}}) {
        const QString shown = LocalTileTexts::fitted(row.text, *row.font, row.tileWidth);
        ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        // A bare ellipsis would pass the other checks, so at least seven characters of the text
        // must remain in front of it.
        EXPECT_GE(shown.size(), 8) << shown.toStdString();
        // Without the ellipsis the rest must be an exact beginning of the text, which rules out a
        // cut in the middle.
        EXPECT_TRUE(QString::fromStdString(row.text).startsWith(shown.chopped(1))) << shown.toStdString();
        // The insets are 2 points on each side, so a tile of 150 leaves 146 for the text, ellipsis
        // included.
        EXPECT_LE(QFontMetricsF(row.font->qfont()).horizontalAdvance(shown), row.tileWidth - 4);
    }
    EXPECT_EQ(LocalTileTexts::fitted("IMG_0001.jpg", name, 150), "IMG_0001.jpg");
}

TEST(LocalTileCuts, ACutIsMadeOncePerPictureAndSizeAndCoversTheRoundedArea) {
    QImage wide(300, 100, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::red);
    // A deep copy with the same pixels but a cache key of its own. To the cuts it is another
    // picture.
    QImage other = wide.copy();
    LocalTileCuts cuts;
    // Filling 120 x 90 from 300 x 100 needs the larger scale, 0.9. That gives 270 x 90, of which
    // the width is cropped to 120.
    const QImage first = cuts.cut(wide, QSize(120, 90), 10, 1);
    EXPECT_EQ(first.size(), QSize(120, 90));
    // Aspect fill: the centre is covered, the rounded-off corner is not.
    EXPECT_EQ(first.pixelColor(60, 45), QColor(Qt::red));
    EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0);
    // Copying a QImage shares its data and its cache key, so this counts as the same picture. The
    // equal key of the result shows that the stored cut was returned.
    EXPECT_EQ(cuts.cut(QImage(wide), QSize(120, 90), 10, 1).cacheKey(), first.cacheKey());
    EXPECT_EQ(cuts.count(), 1u);
    // Twice the size at scale 2 is an entry of its own, as a sharper screen needs. With the other
    // picture's cut, three are kept in the end.
    EXPECT_NE(cuts.cut(wide, QSize(240, 180), 20, 2).cacheKey(), first.cacheKey());
    EXPECT_NE(cuts.cut(other, QSize(120, 90), 10, 1).cacheKey(), first.cacheKey());
    EXPECT_EQ(cuts.count(), 3u);
}
