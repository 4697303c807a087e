#include "Concurrency/MainActor.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/Catalog/LocalPreviews.h"
#include "KorvaneApp/Kit/BitmapImage.h"
#include "KorvaneApp/Kit/Brand.h"
#include "KorvaneApp/Kit/KitTesting.h"
#include "KorvaneApp/Kit/ScreenTesting.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosViewController.h"
#include "UI/Appearance.h"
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
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace korvane;

namespace {

// Answers ShowItems as a file manager would, and remembers what it was asked.
class FakeFileManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "ShowItems")
            return false;
        {
            std::lock_guard guard(lock);
            uris = message.arguments().value(0).toStringList();
            ++calls;
        }
        connection.send(message.createReply());
        return true;
    }
    std::mutex lock;
    QStringList uris;
    int calls = 0;
};

// The screen over a real catalog file, real JPEGs and their rendered previews, on the test's
// main actor and manual clock; the queue's add and the service's answer are recorded stand-ins.
struct LocalPhotosScreenTest : ::testing::Test {
    static inline std::string busFailure;
    static inline korvane::testing::SessionBus* bus = nullptr;
    static void SetUpTestSuite() { bus = korvane::testing::SessionBus::forProcess(busFailure); }

    TestLoop loop;
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};
    korvane::testing::TemporaryDirectory folder;
    std::string photos = folder / "photos";
    std::vector<std::vector<std::string>> enqueued;
    std::vector<UploadItem> uploads;
    std::map<std::string, std::string> uploadPaths;
    std::vector<std::string> reports;
    int uploadsShown = 0;
    std::shared_ptr<int> loading = std::make_shared<int>(0);
    std::shared_ptr<LocalCatalogService> service;
    std::unique_ptr<LocalPhotosViewController> screen;

    void SetUp() override {
        Brand::registerFonts(korvane::testing::brandFontsFolder());
        std::filesystem::create_directories(photos);
        LocalCatalogService::Dependencies d;
        d.databasePath = folder / "local-catalog.sqlite";
        d.previewDirectory = folder / "local-previews";
        d.metadataConcurrency = 2;
        d.readMetadata = [](const std::string& path, const std::string&) {
            LocalPhotoMetadata m;
            const std::string name = path.substr(path.rfind('/') + 1);
            m.capturedAt = "2025-03-0" + std::string(1, name[4] == '0' ? '5' : '6') + "T10:00:00.000Z";
            m.width = 400;
            m.height = 300;
            if (name.ends_with("3.jpg")) {
                m.cameraMake = "Canon";
                m.cameraModel = "Canon EOS R5";
            }
            return m;
        };
        d.renderPreview = renderLocalPreview;
        d.account = [] { return std::optional<std::string>("acct"); };
        d.existingUploads =
            [](std::vector<UploadIdentityQuery>) -> Async<std::map<std::string, std::int64_t>> {
            co_return std::map<std::string, std::int64_t>{};
        };
        d.enqueue = [this](std::vector<std::string> paths,
                           std::optional<std::vector<std::string>>) -> Async<void> {
            enqueued.push_back(std::move(paths));
            co_return;
        };
        d.uploadItems = [this] { return uploads; };
        d.localPath = [this](std::string id) -> Async<std::optional<std::string>> {
            auto found = uploadPaths.find(id);
            co_return found == uploadPaths.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        d.previewTemporaryDirectory = folder / "viewer";
        d.clock = &clock;
        d.processors = 2;
        service = LocalCatalogService::make(std::move(d));
        service->start();
        loop.runUntil([&] { return service->isLoaded(); }, std::chrono::seconds(5));
    }
    void TearDown() override {
        // Previews still rendering on the catalog's workers end before the loop they answer on.
        settleUntil([&] { return *loading == 0; });
        screen.reset();
        loop.runUntilIdle();
        loop.run(service->dispose());
    }

    void addPhotos(int count) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
            korvane::testing::makeHalvesJPEG(photos, name, 400, 300);
        }
    }
    void open(int width = 1280, int height = 820) {
        LocalPhotosShell shell;
        shell.report = [this](std::exception_ptr, std::string text) { reports.push_back(std::move(text)); };
        shell.showUploads = [this] { ++uploadsShown; };
        std::weak_ptr<LocalCatalogService> weak = service;
        LocalTileImages images;
        images.load = [weak, loading = loading](const LocalImageSummary& image,
                                                std::function<void(QImage)> done) {
            ++*loading;
            spawn(MainActor::executor(), [weak, loading, image, done = std::move(done)]() -> Async<void> {
                QImage picture;
                try {
                    if (auto catalog = weak.lock())
                        picture = imageOfBitmap(co_await catalog->previewImage(image.gridPreviewURL(),
                                                                               image.orientation, image.width,
                                                                               image.height))
                                      .copy();
                } catch (...) {
                }
                --*loading;
                done(std::move(picture));
            });
        };
        screen = std::make_unique<LocalPhotosViewController>(std::move(shell), service, std::move(images));
        screen->resize(width, height);
        screen->show();
        settle();
    }
    void settle() { korvane::testing::settleLoopAndQt(loop); }
    // Until the condition holds, letting workers answer.
    bool settleUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            settle();
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    void shoot(const std::string& name) {
        QDir out(QStringLiteral("/tmp/shots/localgrid50"));
        out.mkpath(".");
        for (auto [appearance, suffix] :
             {std::pair{AppearanceName::aqua, "light"}, std::pair{AppearanceName::darkAqua, "dark"}}) {
            Appearance::set(screen.get(), appearance);
            settle();
            const QImage image = screen->grab().toImage();
            ASSERT_TRUE(image.save(out.filePath(QString::fromStdString(name + "-" + suffix + ".png"))));
        }
        Appearance::set(screen.get(), std::nullopt);
    }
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
    auto add = spawn(loop, [this]() -> Async<void> { co_await service->addFolder(photos); });
    service->publishScanProgress({LocalScanPhase::extracting, std::nullopt, 4, 12, 1, std::nullopt});
    clock.advance(std::chrono::seconds(1));
    settle();
    if (service->scan().isActive())
        shoot("scanning");
    loop.run(add, std::chrono::seconds(20));
    // The grid shows as soon as the first photos are in; the pager reads the rest of the finished
    // add after it.
    ASSERT_TRUE(settleUntil([&] {
        return screen->shownContent() == LocalPhotosContent::grid && screen->pager().images().size() == 12u;
    })) << screen->pager().images().size()
        << " photos shown";

    // Photo 1 is already in the service: an upload result says so.
    const auto& listed = screen->pager().images();
    const std::int64_t revision = service->revision();
    uploads = {UploadItem{.id = "u1", .status = UploadItemStatus::success, .imageId = 42}};
    uploadPaths = {{"u1", listed[1].canonicalPath}};
    service->scheduleReconcile(uploads);
    ASSERT_TRUE(settleUntil([&] { return service->revision() != revision; }));
    ASSERT_TRUE(settleUntil([&] {
        return screen->pager().images().size() == 12 &&
               screen->pager().images()[1].remoteStatus == LocalRemoteStatus::present;
    }));
    screen->grid()->grid()->setSelectedItems({0, 2, 5});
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
        QMouseEvent press(QEvent::MouseButtonPress, centre, grid->grid()->viewport()->mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(grid->grid()->viewport(), &press);
    }
    ASSERT_EQ(grid->selectedImages().size(), 3u);
    std::unique_ptr<QMenu> menu(grid->makeContextMenu(4));
    ASSERT_TRUE(menu);
    EXPECT_EQ(grid->selectedImages().size(), 3u);
    EXPECT_EQ(grid->currentImage()->id, screen->pager().images()[4].id);
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Open", "Quick Look", "", "Add to Upload", "Show in Files"}));
    menu->actions()[3]->trigger();
    ASSERT_TRUE(settleUntil([&] { return !enqueued.empty() && !screen->commands().busy(); }));
    std::vector<std::string> expected;
    for (int item : {1, 4, 7})
        expected.push_back(screen->pager().images()[static_cast<std::size_t>(item)].canonicalPath);
    ASSERT_EQ(enqueued.size(), 1u);
    std::vector<std::string> got = enqueued.front();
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
    QThread thread;
    thread.start();
    fake.moveToThread(&thread);
    {
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "fm");
        ASSERT_TRUE(connection.registerVirtualObject("/org/freedesktop/FileManager1", &fake));
        ASSERT_TRUE(connection.registerService("org.freedesktop.FileManager1"));
        screen->grid()->grid()->setSelectedItems({0, 2});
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
    thread.quit();
    thread.wait();
}

TEST_F(LocalPhotosScreenTest, ADroppedFolderIsAddedAndShown) {
    addPhotos(2);
    open();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(photos))});
    QDropEvent external(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the screen: outside a real drag the application routes no drop events.
    static_cast<QObject*>(screen.get())->event(&external);
    EXPECT_TRUE(external.isAccepted());
    EXPECT_TRUE(screen->commands().busy().has_value());
    ASSERT_TRUE(settleUntil([&] { return service->folders().size() == 1 && !screen->commands().busy(); }));
    EXPECT_TRUE(settleUntil([&] { return screen->shownContent() == LocalPhotosContent::grid; }));
}

} // namespace

namespace {

QWidget* openAlert() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "KorvaneAlert" && widget->isVisible())
            return widget;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == "KorvaneAlert" && widget->isVisible())
            return widget;
    return nullptr;
}

TEST_F(LocalPhotosScreenTest, TheForgetSheetsReturnPressesCancelAndEscapeCancels) {
    addPhotos(2);
    loop.run(service->addFolder(photos), std::chrono::seconds(20));
    open();
    ASSERT_TRUE(settleUntil([&] { return screen->shownContent() == LocalPhotosContent::grid; }));
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        screen->forget();
        QWidget* alert = nullptr;
        ASSERT_TRUE(settleUntil([&] { return (alert = openAlert()) != nullptr; }));
        auto* message = qobject_cast<QMessageBox*>(alert);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), "Forget folder?");
        EXPECT_EQ(
            message->informativeText(),
            "\u201cphotos\u201d will be removed from this library. Source photos remain on your device.");
        QTest::keyClick(alert, static_cast<Qt::Key>(key));
        ASSERT_TRUE(settleUntil([&] { return openAlert() == nullptr; })) << key;
        settle();
        EXPECT_EQ(service->folders().size(), 1u) << key;
    }
    screen->forget();
    QWidget* alert = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (alert = openAlert()) != nullptr; }));
    for (QAbstractButton* button : qobject_cast<QMessageBox*>(alert)->buttons())
        if (button->text() == "Forget folder")
            button->click();
    EXPECT_TRUE(settleUntil([&] { return service->folders().empty(); }));
}

TEST_F(LocalPhotosScreenTest, ReturnAndSpaceAreTheGridsOwnAlsoWithNothingSelected) {
    addPhotos(3);
    loop.run(service->addFolder(photos), std::chrono::seconds(20));
    open();
    ASSERT_TRUE(settleUntil([&] { return screen->shownContent() == LocalPhotosContent::grid; }));
    auto* grid = screen->grid()->grid();
    const int before = grid->verticalScrollBar()->value();
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ShiftModifier);
        QApplication::sendEvent(grid, &press);
        EXPECT_TRUE(press.isAccepted()) << key;
    }
    EXPECT_EQ(grid->verticalScrollBar()->value(), before);
    EXPECT_TRUE(grid->selectedItems().empty());
    // The arrows move the selection; its new photo becomes the anchor.
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid->selectedItems(), (std::set<int>{0, 1}));
    EXPECT_EQ(screen->grid()->model().anchorId(), screen->pager().images()[1].id);
    // The menu key opens the menu of the photo the arrows reached.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), grid->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(grid, &menuKey);
    settle();
    QMenu* menu = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<QMenu*>(widget); shown && shown->isVisible())
            menu = shown;
    ASSERT_TRUE(menu);
    EXPECT_EQ(grid->selectedItems(), (std::set<int>{0, 1}));
    EXPECT_EQ(screen->grid()->currentImage()->id, screen->pager().images()[1].id);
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
    loop.run(service->addFolder(photos), std::chrono::seconds(20));
    ASSERT_TRUE(settleUntil([&] { return screen->shownContent() == LocalPhotosContent::grid; }));
    EXPECT_TRUE(screen->respondsTo("refresh:"));
    EXPECT_TRUE(screen->toolbarItems()[1]->isVisible());
    EXPECT_EQ(screen->chromeSubtitle(), "2 indexed photos in photos");
    ASSERT_TRUE(screen->validate({"refresh:", {}, nullptr}));
    screen->perform({"refresh:", {}, nullptr});
    EXPECT_EQ(screen->commands().busy(), "scan");
    EXPECT_FALSE(screen->validate({"refresh:", {}, nullptr})) << "busy";
    ASSERT_TRUE(settleUntil([&] { return !screen->commands().busy(); }));
    EXPECT_TRUE(screen->validate({"refresh:", {}, nullptr}));
}

} // namespace

TEST(LocalTileCuts, ACutIsMadeOncePerPictureAndSizeAndCoversTheRoundedArea) {
    QImage wide(300, 100, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::red);
    QImage other = wide.copy();
    LocalTileCuts cuts;
    const QImage first = cuts.cut(wide, QSize(120, 90), 10, 1);
    EXPECT_EQ(first.size(), QSize(120, 90));
    // Aspect fill: the centre is covered, the rounded-off corner is not.
    EXPECT_EQ(first.pixelColor(60, 45), QColor(Qt::red));
    EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(cuts.cut(QImage(wide), QSize(120, 90), 10, 1).cacheKey(), first.cacheKey());
    EXPECT_EQ(cuts.count(), 1u);
    EXPECT_NE(cuts.cut(wide, QSize(240, 180), 20, 2).cacheKey(), first.cacheKey());
    EXPECT_NE(cuts.cut(other, QSize(120, 90), 10, 1).cacheKey(), first.cacheKey());
    EXPECT_EQ(cuts.count(), 3u);
}
