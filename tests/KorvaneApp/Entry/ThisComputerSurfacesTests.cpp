/*
 * Runs the desktop surfaces over a real AppController and checks how the upload island, tray icon,
 * launcher entry and incoming files react to preferences, sign-in and stop. A test calls make() to
 * build and start the surfaces, and where it needs a ready run it calls signInAndStart()
 * afterwards, so the state before sign-in can be checked first. Preference and upload changes are
 * followed by loop.runUntilIdle(), because the surfaces react on the fixture's loop. Upload state
 * enters through one shared ObservedUploadsSource that the prepare hook places in the fake
 * transfers. Without a session bus the tests are skipped.
 */
#include "Defaults/PreferenceStore.h"
#include "Desktop/SystemAutostartEntry.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/RuntimeTesting.h"
#include "KorvaneApp/Entry/ThisComputerSurfaces.h"
#include "KorvaneApp/Runtime/ThisComputerPreferences.h"
#include "KorvaneApp/Surfaces/LauncherEntryController.h"
#include "KorvaneApp/Surfaces/ObservedUploadsSource.h"
#include "KorvaneApp/Surfaces/TrayIconController.h"
#include "KorvaneApp/Surfaces/UploadIslandController.h"
#include "UI/AlertDriving.h"
#include "testing/SessionBus.h"
#include "testing/transfer/TransferStates.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

using namespace korvane;
using namespace korvane::runtimetest;
using korvane::testing::halfState;
using korvane::testing::hubItem;

namespace {

// Reports autostart as off and drops writes, so building the preferences leaves the login items of
// the machine running the tests alone.
struct NoAutostartEntry final : AutostartEntry {
    bool isEnabled() const override { return false; }
    void setEnabled(bool) override {}
};

// The surfaces over a real controller whose runs carry an observable upload model; the launcher
// entry sends on a session bus of the suite's own.
struct ThisComputerSurfacesTest : RuntimeFixture {
    // Handed to forProcess() for the reason of a failure, and printed as the skip message when bus
    // is null.
    static inline std::string busFailure;
    static inline korvane::testing::SessionBus* bus = nullptr;
    static void SetUpTestSuite() { bus = korvane::testing::SessionBus::forProcess(busFailure); }

    // Declaration order matters: preferences is built over *defaults, and surfaces over controller
    // and *preferences, so reverse destruction takes down each user before what it uses.
    std::unique_ptr<PreferenceStore> defaults;
    std::unique_ptr<ThisComputerPreferences> preferences;
    // Exists before SetUp(), so a test can set upload state ahead of any run, and can change it
    // later through the same object.
    std::shared_ptr<ObservedUploadsSource> uploads = std::make_shared<ObservedUploadsSource>();
    std::shared_ptr<AppController> controller;
    std::unique_ptr<ThisComputerSurfaces> surfaces;
    // Counts calls of the quit callback that make() passes to the surfaces.
    int quits = 0;

    void SetUp() override {
        // Returns before the base SetUp(). GoogleTest still calls TearDown() after a skip, which
        // is why that method tests bus as well; controller would be null there.
        if (!bus) {
            GTEST_SKIP() << busFailure;
        }
        RuntimeFixture::SetUp();
        defaults = std::make_unique<PreferenceStore>(PreferenceStore::standardSuite);
        preferences =
            std::make_unique<ThisComputerPreferences>(*defaults, std::make_shared<NoAutostartEntry>());
        // Has to be in place before controller->start(), since it supplies the uploads source for
        // the transfers of a run.
        prepare = [this](FakeTransfers& transfers, const SessionRuntime::TransfersInputs&) {
            transfers.source = uploads;
        };
        controller = AppController::make({
            .runMigration = [](std::string) -> Async<MigrationReport> { co_return MigrationReport{}; },
            .runtime = dependencies(),
        });
    }
    void TearDown() override {
        if (!bus) {
            return;
        }
        // Null when a test ended before make(). The surfaces stop first, while the controller
        // still runs; they are destroyed only after its shutdown, and the loop is then drained
        // before the base fixture goes.
        if (surfaces) {
            surfaces->stop();
        }
        loop.run(controller->shutdown());
        surfaces.reset();
        loop.runUntilIdle();
        RuntimeFixture::TearDown();
    }
    // Starts the surfaces without starting the controller. The fixture's clock is passed in, so
    // timed updates move only when a test advances it.
    void make(bool allowsUploadIsland = true) {
        surfaces = std::make_unique<ThisComputerSurfaces>(
            controller, *preferences, allowsUploadIsland, [this] { ++quits; }, clock);
        surfaces->start();
        loop.runUntilIdle();
    }
    // The accepted token and the stored pair must match, and both must be there before start(), so
    // that start-up ends signed in.
    void signInAndStart() {
        accept("token-7", 7, 4);
        storePair("token-7");
        loop.run(controller->start());
        loop.runUntilIdle();
    }
    // A batch half sent, with one file failed.
    static UploadQueueState halfSent() {
        auto sending = hubItem("a", "b1", UploadItemStatus::uploading, 100);
        sending.progress = 50;
        sending.transferredBytes = 50;
        auto state = halfState("b1", {sending, hubItem("f", "b1", UploadItemStatus::failed, 100)},
                               UploadPhase::running, true);
        // The totals cover only the file being sent: 100 bytes with 50 transferred. The failed
        // file's 100 bytes are left out, and nothing counts as completed because neither file has
        // finished.
        state.totalBytes = 100;
        state.transferredBytes = 50;
        state.completedBytes = 0;
        return state;
    }
};

TEST_F(ThisComputerSurfacesTest, TheIslandFollowsItsSwitchAndComesBackAsAFreshController) {
    preferences->setShowsUploadIsland(true);
    make();
    UploadIslandController* first = surfaces->uploadIsland();
    ASSERT_NE(first, nullptr);
    // Kept, so that a new controller cannot take the old one's place in memory.
    std::weak_ptr<UploadIslandController> firstKept = first->weak_from_this();

    preferences->setShowsUploadIsland(false);
    loop.runUntilIdle();
    EXPECT_EQ(surfaces->uploadIsland(), nullptr) << "switched off: the island is gone at once";

    preferences->setShowsUploadIsland(true);
    loop.runUntilIdle();
    ASSERT_NE(surfaces->uploadIsland(), nullptr);
    // The old controller may be gone by now, so first is compared as an address and must not be
    // dereferenced.
    EXPECT_NE(surfaces->uploadIsland(), first) << "switched on again: a fresh controller";

    // Starting and signing in changes nothing about the island's presence.
    signInAndStart();
    EXPECT_NE(surfaces->uploadIsland(), nullptr);

    // The preference is still on here, so it is stop() alone that removes the island.
    surfaces->stop();
    EXPECT_EQ(surfaces->uploadIsland(), nullptr);
}

// The constructor flag outranks the preference. The switch is on at start and then goes off and
// on, so both the first build and the later change are covered.
TEST_F(ThisComputerSurfacesTest, WithoutTheIslandAllowedTheSwitchMakesNone) {
    preferences->setShowsUploadIsland(true);
    make(false);
    EXPECT_EQ(surfaces->uploadIsland(), nullptr);
    preferences->setShowsUploadIsland(false);
    loop.runUntilIdle();
    preferences->setShowsUploadIsland(true);
    loop.runUntilIdle();
    EXPECT_EQ(surfaces->uploadIsland(), nullptr);
}

TEST_F(ThisComputerSurfacesTest, HidingTheTrayIconKeepsTheSameIconAndMenuAndItsQuitIsTheApplications) {
    preferences->setShowsTrayIcon(true);
    make();
    // The addresses taken here are compared after hiding and showing, which would fail if the icon
    // or its menu were rebuilt instead of hidden.
    TrayIconController& item = surfaces->trayIcon();
    QSystemTrayIcon* icon = &item.trayIcon();
    QMenu* menu = &item.menu().menu();
    EXPECT_TRUE(item.isVisible());
    EXPECT_EQ(icon->contextMenu(), menu);

    preferences->setShowsTrayIcon(false);
    loop.runUntilIdle();
    EXPECT_FALSE(item.isVisible());
    preferences->setShowsTrayIcon(true);
    loop.runUntilIdle();
    EXPECT_TRUE(item.isVisible());
    EXPECT_EQ(&surfaces->trayIcon(), &item);
    EXPECT_EQ(&item.trayIcon(), icon);
    EXPECT_EQ(&item.menu().menu(), menu);
    EXPECT_EQ(icon->contextMenu(), menu);

    // Quit in the tray's menu is the application's own quit.
    signInAndStart();
    // Rebuild before reading actions(), so that the search sees the entries for the signed-in
    // state.
    item.menu().rebuild();
    QAction* quit = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("Quit"))) {
            quit = action;
        }
    }
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    loop.runUntilIdle();
    EXPECT_EQ(quits, 1);
}

TEST_F(ThisComputerSurfacesTest, TheLauncherEntryFollowsTheUploadsOnceReadyAndStopClearsIt) {
    preferences->setShowsLauncherProgress(true);
    // Set before start-up, so an empty launcher entry below is due to the controller not being
    // ready and not to a lack of uploads.
    uploads->observed.set(halfSent());
    make();
    EXPECT_EQ(surfaces->launcherEntry().shown(), LauncherProgress::State{})
        << "nothing before start-up is ready";

    signInAndStart();
    // At most one update per window: the ready run's uploads come at the window's end.
    clock.advance(LauncherEntryController::interval);
    loop.runUntilIdle();
    EXPECT_TRUE(surfaces->launcherEntry().shown().progress.has_value())
        << "the ready run's uploads are shown";
    EXPECT_TRUE(surfaces->launcherEntry().shown().badge.has_value());

    surfaces->stop();
    EXPECT_EQ(surfaces->launcherEntry().shown(), LauncherProgress::State{})
        << "stopped: the plain entry, even with uploads still listed";
    uploads->observed.set(halfSent());
    loop.runUntilIdle();
    EXPECT_EQ(surfaces->launcherEntry().shown(), LauncherProgress::State{})
        << "and nothing follows after stop";
}

TEST_F(ThisComputerSurfacesTest, FilesFromTheFileManagerWaitForSignInAndAnUnusableChoiceIsAnswered) {
    make();
    const QUrl folderURL = QUrl::fromLocalFile(QString::fromStdString(folder.path()));
    // No value means there is no complaint to show: the folder is accepted and held, and the
    // selection moves only after sign-in.
    EXPECT_EQ(surfaces->services().receive(IncomingFiles::Destination::upload, {folderURL}), std::nullopt);
    EXPECT_EQ(controller->selection(), SidebarItem::tobrin) << "held while starting and signed out";

    signInAndStart();
    EXPECT_EQ(controller->selection(), SidebarItem::upload) << "delivered once signed in";

    // For the assistant, a folder and a PDF are nothing to ask about: a warning, nothing handed on.
    controller->setSelection(SidebarItem::library);
    const QUrl pdf = QUrl::fromLocalFile(QString::fromStdString(folder.path() + "/notes.pdf"));
    EXPECT_EQ(surfaces->services().receive(IncomingFiles::Destination::askTobrin, {folderURL, pdf}),
              std::optional<std::string>("Choose a photo to ask Tobrin about."));
    loop.runUntilIdle();
    QMessageBox* warning = nullptr;
    // The warning opens asynchronously. qWaitFor handles Qt events for up to 2000 ms of real time,
    // and the predicate also drains the fixture's loop, because the box may depend on either. The
    // assertion guards the pointer used below.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            loop.runUntilIdle();
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    warning = box;
                }
            }
            return warning != nullptr;
        },
        2000));
    EXPECT_EQ(warning->text(), QStringLiteral("Choose a photo to ask Tobrin about."));
    EXPECT_EQ(controller->selection(), SidebarItem::library);
    EXPECT_EQ(controller->tobrinHandoff(), std::nullopt);
    // Closes the box so that it does not stay open into the next test.
    warning->buttons().front()->click();
    loop.runUntilIdle();
}

} // namespace
