/*
 * Drives a DesktopApplication and its AppController inside the test process, with the runtime's
 * services supplied by the fixture, and checks the menu bar, opened files, upload notices,
 * settings window and update item. The fixture stops after prepareLaunch, so a test starts with a
 * menu bar but no main window and a controller that has not started. Tests that need a window call
 * finishLaunch, and those that need an account call accept and storePair before start. Controller
 * work advances when a test runs the loop, while window activation and exposure need Qt's own
 * events.
 */
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/RuntimeTesting.h"
#include "KorvaneApp/Entry/DesktopApplication.h"
#include "KorvaneApp/Entry/MainMenu.h"
#include "KorvaneApp/Entry/ThisComputerSurfaces.h"
#include "KorvaneApp/Settings/SettingsWindowController.h"
#include "KorvaneApp/Settings/UpdateController.h"
#include "KorvaneApp/Shell/MainSplitter.h"
#include "KorvaneApp/Shell/MainWindowController.h"
#include "KorvaneApp/Shell/RootView.h"
#include "KorvaneApp/Shell/SidebarView.h"
#include "KorvaneApp/Uploads/ScriptedUploadsSource.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "UI/Appearance.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <filesystem>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
// The two conditions stay nested because a preprocessor without __has_feature could not parse the
// call if it stood in the same #if as the defined() test.
#define KORVANE_LEAK_CHECK 1
#endif
#endif
#ifndef KORVANE_LEAK_CHECK
// With this default the macro has a value in every build, so LeakCheckPause can test it with a
// plain #if.
#define KORVANE_LEAK_CHECK 0
#endif

using namespace korvane;
using namespace korvane::runtimetest;

namespace {

// Every command action of the bar by its menu and title.
std::map<std::pair<QString, QString>, CommandAction*> commandActions(QMenuBar* bar) {
    // Keyed by both titles, as in {"File", "New Chat"}, so equal titles in different menus stay
    // apart; within one menu a later duplicate would replace the earlier one. Submenus are not
    // entered. The pointers are borrowed from the menus and last no longer than the actions do.
    std::map<std::pair<QString, QString>, CommandAction*> out;
    for (QAction* top : bar->actions()) {
        if (QMenu* menu = top->menu()) {
            for (QAction* action : menu->actions()) {
                // Separators and plain actions fail the cast and are left out, so the map built
                // here holds no null.
                if (auto* command = dynamic_cast<CommandAction*>(action)) {
                    out[{menu->title(), command->text()}] = command;
                }
            }
        }
    }
    return out;
}

// Leaves what is allocated while it lives out of the sanitizer's leak check.
struct LeakCheckPause {
#if KORVANE_LEAK_CHECK
    // The sanitizer counts disable and enable calls per thread, so each pause must end on the
    // thread that began it; the destructor sees to that on early returns too.
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#endif
};

// The bus override is a member, so it is in force before SetUp builds the desktop, and being
// declared first it is undone only after the desktop and controller members are gone.
struct DesktopApplicationTest : RuntimeFixture {
    // The launcher entry and the tray send on the session bus: none is reached from here.
    korvane::testing::EnvironmentVariables noBus{{"DBUS_SESSION_BUS_ADDRESS", std::string("disabled:")}};
    std::shared_ptr<AppController> controller;
    std::unique_ptr<DesktopApplication> desktop;

    // The order matters: the base fixture is set up before its dependencies are used, and the
    // controller exists before the desktop that takes it. The migration is replaced by one that
    // returns an empty report at once.
    void SetUp() override {
        RuntimeFixture::SetUp();
        controller = AppController::make({
            .runMigration = [](std::string) -> Async<MigrationReport> { co_return MigrationReport{}; },
            .runtime = dependencies(),
        });
        desktop = std::make_unique<DesktopApplication>(controller);
        desktop->prepareLaunch();
    }
    void TearDown() override {
        // Null when a test has already shut the controller down and released it, as the hooks test
        // does.
        if (controller) {
            // Shutdown runs to its end while the desktop and the base fixture still exist. Tests
            // that never called start pass through here as well, so shutdown must also work on a
            // controller that was not started.
            loop.run(controller->shutdown());
        }
        desktop.reset();
        RuntimeFixture::TearDown();
    }
    // Blocks until start-up has finished. What was stored beforehand decides the outcome: with no
    // stored pair the controller ends up signed out, as the Go menu test relies on.
    void start() { loop.run(controller->start()); }
};

// Works in two passes: a table pins chosen items in detail, then a sweep over every command found
// checks what must not appear. An item missing from the table is therefore covered only by the
// sweep.
TEST_F(DesktopApplicationTest, TheMainMenuNamesEachCommandItsKeysAndWhoAnswersIt) {
    QMenuBar* bar = desktop->menuBar();
    ASSERT_NE(bar, nullptr);
    QStringList menus;
    for (QAction* top : bar->actions()) {
        menus << top->text();
    }
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "View", "Go", "Upload", "Window", "Help"}));

    // A true toApp means the action must name the desktop as its target; false means it must have
    // no target at all. Empty keys stand for no shortcut, since an empty string gives an empty
    // QKeySequence.
    const struct {
        const char* menu;
        const char* title;
        const char* command;
        const char* keys;
        bool toApp;
    } cases[] = {
        {"File", "New Chat", "newChat:", "Ctrl+N", false},
        {"File", "Ask Tobrin About Selection", "askTobrin:", "Ctrl+J", false},
        {"File", "Search Chats\u2026", "searchChats:", "Ctrl+K", false},
        {"File", "Add Files\u2026", "addFiles:", "Ctrl+O", false},
        {"File", "Add Folder\u2026", "addFolder:", "Ctrl+Shift+O", false},
        {"File", "Close Window", "performClose:", "Ctrl+W", false},
        {"File", "Quit Korvane", "terminate:", "Ctrl+Q", false},
        {"Edit", "Redo", "redo:", "Ctrl+Shift+Z", false},
        {"Edit", "Find", "focusSearch:", "Ctrl+F", false},
        {"Edit", "Settings\u2026", "showSettings:", "Ctrl+,", true},
        {"View", "Show Sidebar", "toggleSidebar:", "F9", false},
        {"View", "Show Info", "toggleInspector:", "Ctrl+I", false},
        {"View", "Enter Full Screen", "toggleFullScreen:", "F11", false},
        {"Upload", "Start Upload", "startUpload:", "Ctrl+U", false},
        {"Upload", "Pause", "pauseOrResume:", "Ctrl+Alt+P", false},
        {"Upload", "Retry", "retryFailed:", "Ctrl+Alt+R", false},
        {"Upload", "Clear History\u2026", "clearHistory:", "", false},
        {"Window", "Minimize", "performMiniaturize:", "Ctrl+M", false},
        {"Window", "Maximize", "performZoom:", "", false},
        {"Help", "Korvane Help", "openHelp:", "F1", true},
        {"Help", "Show Logs in Files", "revealLogs:", "", true},
        {"Help", "Check for Updates\u2026", "checkForUpdates:", "", true},
        {"Help", "About Korvane", "orderFrontStandardAboutPanel:", "", false},
    };
    auto actions = commandActions(bar);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Looking up a missing title with operator[] inserts a null entry. The assertion that
        // follows leaves the test at once, so the sweep below, which dereferences each action,
        // never meets one.
        CommandAction* action = actions[{QString::fromUtf8(c.menu), QString::fromUtf8(c.title)}];
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->command(), QString::fromLatin1(c.command));
        // Portable text keeps names such as "Ctrl" the same under any language or platform, where
        // native text could differ.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(c.keys), QKeySequence::PortableText));
        EXPECT_EQ(action->target(), c.toApp ? desktop.get() : nullptr);
    }
    for (const auto& [key, action] : actions) {
        // "Hide" is matched as a prefix, the rest as whole titles. "Maximize" passes although its
        // command is performZoom:, because only the title is looked at.
        EXPECT_FALSE(key.second.startsWith("Hide") || key.second == "Services" || key.second == "Show All" ||
                     key.second == "Zoom" || key.second == "Bring All to Front")
            << key.second.toStdString();
        // The Super key belongs to the desktop, which keeps it for itself.
        EXPECT_FALSE(action->shortcut().toString(QKeySequence::PortableText).contains("Meta"))
            << key.second.toStdString();
    }
}

TEST_F(DesktopApplicationTest, PicturesOfTheMenus) {
    const char* folder = std::getenv("KORVANE_MENU_SHOTS");
    // An empty value counts as unset, so the pictures are taken only when a real folder name is
    // given.
    if (!folder || !*folder) {
        GTEST_SKIP() << "set KORVANE_MENU_SHOTS to a folder to take the pictures";
    }
    std::filesystem::create_directories(folder);
    accept("token-7", 7, 4);
    storePair("token-7");
    desktop->finishLaunch();
    start();
    // The condition also pumps Qt events on each check, because the loop and Qt's queue both have
    // to move before the landing screen gives way to the split view.
    ASSERT_TRUE(loop.runUntil([&] {
        QApplication::processEvents();
        return !controller->landing() && desktop->mainWindow()->root().split();
    }));
    QMainWindow* window = desktop->mainWindow()->window();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The running application's palette, which the menus take their colours from.
    installApplicationPalette();
    // Each menu is taken once per appearance, giving names such as menu-file-light.png and
    // menu-file-dark.png; the seven menus make fourteen pictures.
    for (auto [appearance, suffix] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::setApplication(appearance);
        for (QAction* top : desktop->menuBar()->actions()) {
            QMenu* menu = top->menu();
            if (!menu) {
                continue;
            }
            menu->popup(window->mapToGlobal(QPoint(40, 40)));
            // Waits for the popup to be really on screen, so the grab shows it laid out and
            // painted.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            QApplication::processEvents();
            const std::string file =
                std::string(folder) + "/menu-" + top->text().toLower().toStdString() + "-" + suffix + ".png";
            EXPECT_TRUE(menu->grab().save(QString::fromStdString(file)));
            // Closed before the next one opens, so popups don't stack up over each other.
            menu->hide();
            QApplication::processEvents();
        }
    }
    // Appearance is shared by the whole process, so the forced look and the palette maker are
    // cleared before other tests run.
    Appearance::setApplication(std::nullopt);
    Appearance::setPaletteMaker(nullptr);
}

TEST_F(DesktopApplicationTest, GoItemsFollowTheSidebarAndWaitForReadyAndSignedIn) {
    QMenu* go = nullptr;
    for (QAction* top : desktop->menuBar()->actions()) {
        if (top->text() == "Go") {
            go = top->menu();
        }
    }
    ASSERT_NE(go, nullptr);
    std::vector<CommandAction*> items;
    for (QAction* action : go->actions()) {
        // A failed cast is kept as null on purpose: a separator or plain action then fails the
        // checks below instead of being passed over, and positions still match the menu.
        items.push_back(dynamic_cast<CommandAction*>(action));
    }
    const char* raw[] = {"tobrin", "library", "journeys",     "videos",
                         "spots",  "upload",  "local-photos", "camera"};
    // Must hold before the loop, which uses the item's index to read this array. The index also
    // gives the keys: "tobrin" at 0 is Ctrl+1 and "camera" at 7 is Ctrl+8.
    ASSERT_EQ(items.size(), std::size(raw)) << "no item for the profile";
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_NE(items[i], nullptr);
        EXPECT_EQ(items[i]->representedObject().toString(), raw[i]);
        EXPECT_FALSE(items[i]->icon().isNull()) << raw[i] << " has its sidebar picture";
        EXPECT_EQ(items[i]->shortcut(),
                  QKeySequence(QString("Ctrl+%1").arg(i + 1), QKeySequence::PortableText));
    }
    CommandAction* library = items[1];

    // Starting, then ready but signed out: the items are disabled and act on nothing.
    emit go->aboutToShow();
    EXPECT_FALSE(library->isEnabled());
    // A false result from fire means nothing acted on the command, which is how the test tells a
    // refused item from one that ran.
    EXPECT_FALSE(library->fire());
    start();
    EXPECT_FALSE(library->fire());
    EXPECT_EQ(controller->selection(), SidebarItem::tobrin);
    // The same controller is started a second time, now with a stored pair, so the change from
    // signed out to signed in is seen by the same menu items.
    loop.run(controller->shutdown());

    accept("token-7", 7, 4);
    storePair("token-7");
    start();
    ASSERT_EQ(controller->startup().runtime->auth()->status(), SignInService::Status::authenticated);
    // Sent by hand in place of opening the menu; the items bring their enabled state up to date on
    // this signal.
    emit go->aboutToShow();
    EXPECT_TRUE(library->isEnabled());
    EXPECT_TRUE(library->fire());
    EXPECT_EQ(controller->selection(), SidebarItem::library);

    // Only a screen's raw name moves the selection.
    for (QVariant other : {QVariant(2), QVariant(QString("Library")), QVariant()}) {
        library->setRepresentedObject(other);
        // Still true for these values: the result says the command was taken, not that the
        // selection moved.
        EXPECT_TRUE(library->fire());
        EXPECT_EQ(controller->selection(), SidebarItem::library);
    }
}

// File ▸ Add Files… and Add Folder… work from every screen once signed in: a screen that adds
// no files itself leaves them to the desktop, whose chooser hands what is chosen to the uploads
// and shows them.
TEST_F(DesktopApplicationTest, AddFilesAndAddFolderWorkFromEveryScreenOnceSignedIn) {
    auto source = std::make_shared<ScriptedUploadsSource>();
    // Set before start, so the transfers made for the session use the scripted source whose calls
    // are read below. The lambda captures the local by reference and so must run while this test
    // body is alive.
    prepare = [&](FakeTransfers& transfers, const SessionRuntime::TransfersInputs&) {
        transfers.source = source;
    };
    // The last link of every chain, as the program makes it.
    CommandRouting::setApplicationResponder(desktop.get());
    // Clears the process-wide responder however the body ends. Locals go before TearDown runs, so
    // routing never keeps a pointer to a desktop that has been destroyed.
    struct Unset {
        ~Unset() { CommandRouting::setApplicationResponder(nullptr); }
    } unset;
    const auto actions = commandActions(desktop->menuBar());
    // With at(), a missing title throws and fails the test here, where operator[] would hand back
    // null. The name folder below hides the fixture's path of the same name for the rest of this
    // body.
    CommandAction* files = actions.at({"File", "Add Files…"});
    CommandAction* folder = actions.at({"File", "Add Folder…"});
    EXPECT_FALSE(files->fire()) << "nothing to add to before start-up";
    EXPECT_FALSE(folder->fire());

    accept("token-7", 7, 4);
    storePair("token-7");
    desktop->finishLaunch();
    start();
    for (SidebarItem shown : {SidebarItem::library, SidebarItem::tobrin, SidebarItem::spots}) {
        SCOPED_TRACE(std::string(rawValue(shown)));
        for (CommandAction* action : {folder, files}) {
            // Repeated for each action because firing moves the selection to the uploads; without
            // it the second action would no longer start from the screen under test.
            controller->setSelection(shown);
            loop.runUntilIdle();
            // Emptied after the loop has settled, so the exact comparison below proves that one
            // firing made one chooser call and no other.
            source->calls.clear();
            // The enabled state depends on the current screen and session, so it is worked out
            // again after the selection changed.
            action->revalidate();
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
            EXPECT_TRUE(action->fire());
            loop.runUntilIdle();
            EXPECT_EQ(source->calls,
                      std::vector<std::string>{action == folder ? "chooseFolders" : "chooseFiles"});
            EXPECT_EQ(controller->selection(), SidebarItem::upload) << "the uploads show what was chosen";
        }
    }
}

// Follows one file through both paths: opened before launch it is held, and start-up delivers it;
// opened once ready it moves the selection within the call, with no turn of the loop in between.
TEST_F(DesktopApplicationTest, FilesOpenedBeforeLaunchWaitForSignInThenReachTheUploads) {
    const QUrl photo = QUrl::fromLocalFile(QString::fromStdString(folder / "a.jpg"));
    desktop->openURLs({photo, QUrl("korvane-desktop://open")});
    accept("token-7", 7, 4);
    storePair("token-7");
    desktop->finishLaunch();
    ASSERT_NE(desktop->mainWindow(), nullptr);
    EXPECT_EQ(desktop->mainWindow()->window()->menuBar(), desktop->menuBar());
    EXPECT_EQ(controller->selection(), SidebarItem::tobrin) << "held until signed in";
    loop.run(controller->start());
    loop.runUntilIdle();
    EXPECT_EQ(controller->selection(), SidebarItem::upload) << "the held file went to the uploads";

    // A file while ready goes at once; a plain link only shows the window.
    controller->setSelection(SidebarItem::library);
    desktop->openURLs({QUrl("korvane-desktop://uploadz")});
    EXPECT_EQ(controller->selection(), SidebarItem::library);
    desktop->openURLs({photo});
    EXPECT_EQ(controller->selection(), SidebarItem::upload);
}

// The notice is held back only when both conditions are met: the main window is active and the
// uploads are selected. Each later step changes just one of them. The controller is never started,
// as selection alone is enough here.
TEST_F(DesktopApplicationTest, NoUploadNotificationWhileTheUploadsAreOnScreenInTheActiveMainWindow) {
    EXPECT_TRUE(desktop->shouldPostUploadNotification()) << "no main window yet";
    desktop->finishLaunch();
    QMainWindow* window = desktop->mainWindow()->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    controller->setSelection(SidebarItem::upload);
    EXPECT_FALSE(desktop->shouldPostUploadNotification());
    controller->setSelection(SidebarItem::library);
    EXPECT_TRUE(desktop->shouldPostUploadNotification());

    // Back to the uploads, so that the other window being active is the only reason left for the
    // answer to change.
    controller->setSelection(SidebarItem::upload);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(desktop->shouldPostUploadNotification()) << "another window is active";
}

// The hooks differ in what they need: upload does nothing until the controller is ready, while
// refuse and askTobrin take effect even before start-up.
TEST_F(DesktopApplicationTest, IncomingFilesHooksGoToTheUploadsOrTheAssistantAndRefuseWithANotice) {
    IncomingFiles::Hooks hooks = ThisComputerSurfaces::incomingHooks(controller);
    EXPECT_FALSE(hooks.isReady());
    hooks.upload({QUrl::fromLocalFile("/a.jpg")});
    EXPECT_EQ(controller->selection(), SidebarItem::tobrin) << "not ready: nothing happens";

    hooks.refuse("You can add up to 5,000 items at once.");
    EXPECT_EQ(controller->selection(), SidebarItem::upload);
    ASSERT_EQ(controller->errors().notices().size(), 1u);
    EXPECT_EQ(controller->errors().notices()[0].message, "You can add up to 5,000 items at once.");
    EXPECT_EQ(controller->errors().notices()[0].scope, ErrorCenterScope::uploads);

    hooks.askTobrin({QUrl::fromLocalFile("/b.jpg"), QUrl::fromLocalFile("/c d.png")});
    EXPECT_EQ(controller->selection(), SidebarItem::tobrin);
    // Files are handed over as encoded URLs, so the space in "/c d.png" arrives as %20.
    EXPECT_EQ(controller->tobrinHandoff(), TobrinHandoff::files({"file:///b.jpg", "file:///c%20d.png"}));

    accept("token-7", 7, 4);
    storePair("token-7");
    start();
    EXPECT_TRUE(hooks.isReady());
    hooks.upload({QUrl::fromLocalFile("/a.jpg")});
    EXPECT_EQ(controller->selection(), SidebarItem::upload);

    // Once the controller is gone the hooks do nothing.
    loop.run(controller->shutdown());
    // Both owners in the test let go, and the expired weak pointer then proves the hooks hold no
    // strong reference. Shutdown had to come first, since TearDown skips it once the controller is
    // null.
    desktop.reset();
    std::weak_ptr<AppController> weak = controller;
    controller.reset();
    ASSERT_TRUE(weak.expired());
    EXPECT_FALSE(hooks.isReady());
    // Nothing is left to compare; these two calls pass by returning without touching the released
    // controller.
    hooks.upload({QUrl::fromLocalFile("/a.jpg")});
    hooks.refuse("gone");
}

// The settings windows on screen (each is a top-level window of its own).
std::vector<QWidget*> shownSettingsWindows() {
    // A window that was closed but still exists is not counted, so the result tells what the user
    // sees, not what has been created.
    std::vector<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"KorvaneSettings" && widget->isVisible()) {
            shown.push_back(widget);
        }
    }
    return shown;
}

// One window pointer is carried through every step, so each comparison proves reuse and not just
// that some settings window is open. This needs closing to hide the window and not delete it.
TEST_F(DesktopApplicationTest, CtrlCommaOpensTheOneSettingsWindowAndTheUploadSettingsShowTheUploadsTab) {
    accept("token-7", 7, 4);
    storePair("token-7");
    desktop->finishLaunch();
    start();
    // The main screens come once the account's first screen is chosen.
    ASSERT_TRUE(loop.runUntil([&] {
        QApplication::processEvents();
        return !controller->landing() && desktop->mainWindow()->root().split();
    }));
    QMainWindow* window = desktop->mainWindow()->window();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The account menu holds a "Settings…" item with the same keys as the menu bar's: with it
    // open, the keys must still act, once, and never be taken as ambiguous.
    SidebarView* sidebar = desktop->mainWindow()->root().split()->sidebar();
    sidebar->showAccountMenu();
    // Guarded because the menu may be deleted when it closes; the pointer then turns null and the
    // later hide is skipped.
    QPointer<QMenu> account = sidebar->accountMenu();
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(account));
    {
        // The settings window lives as long as the process in the application; here the leak
        // checker reports it at exit although the desktop that owns it is released, a teardown
        // question still open, so what it makes is left out of the check.
        [[maybe_unused]] LeakCheckPause pause;
        // Sent to the popup, not the main window, because an open popup is what receives the
        // keyboard.
        QTest::keyClick(account, Qt::Key_Comma, Qt::ControlModifier);
        loop.runUntilIdle();
    }
    std::vector<QWidget*> shown = shownSettingsWindows();
    // Exactly one also shows that the keys acted once, and it must hold before the first element
    // is read.
    ASSERT_EQ(shown.size(), 1u) << "Ctrl+, opens the settings";
    QWidget* settings = shown[0];
    if (account) {
        account->hide();
    }
    // Lets Qt handle pending events and deferred deletions from the closed menu before the next
    // key press.
    QTest::qWait(1);
    loop.runUntilIdle();

    settings->close();
    // The settings window had the focus, and window shortcuts answer only in the active window, so
    // the main window has to be active again before the keys are sent.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << QApplication::activeWindow();
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    loop.runUntilIdle();
    EXPECT_EQ(shownSettingsWindows(), std::vector<QWidget*>{settings}) << "the same window again";

    // The uploads' "Upload Settings…" shows the uploads tab of that window.
    desktop->perform(Command{QStringLiteral("showUploadSettings:"), {}});
    loop.runUntilIdle();
    EXPECT_EQ(shownSettingsWindows(), std::vector<QWidget*>{settings});
    auto* uploadsTab = settings->findChild<QAbstractButton*>(QStringLiteral("Uploads"));
    ASSERT_NE(uploadsTab, nullptr);
    EXPECT_TRUE(uploadsTab->isChecked());
    EXPECT_FALSE(settings->findChild<QAbstractButton*>(QStringLiteral("General"))->isChecked());

    // The assistant's "Turn on AI features" shows the assistant's tab.
    EXPECT_TRUE(desktop->respondsTo(QStringLiteral("showAISettings:")));
    desktop->perform(Command{QStringLiteral("showAISettings:"), {}});
    loop.runUntilIdle();
    EXPECT_EQ(shownSettingsWindows(), std::vector<QWidget*>{settings});
    auto* assistantTab = settings->findChild<QAbstractButton*>(QStringLiteral("Tobrin & AI"));
    ASSERT_NE(assistantTab, nullptr);
    EXPECT_TRUE(assistantTab->isChecked());
    // The tab chosen in the previous step has to be released, so only one tab is checked at a
    // time.
    EXPECT_FALSE(uploadsTab->isChecked());
}

TEST_F(DesktopApplicationTest, CheckForUpdatesIsEnabledOnlyWhenTheBuildCanCheck) {
    desktop->finishLaunch();
    // The map is a temporary, but the action belongs to the menu and outlives it. A missing title
    // gives null, which the assertion catches.
    CommandAction* check = commandActions(
        desktop->menuBar())[{QStringLiteral("Help"), QStringLiteral("Check for Updates\u2026")}];
    ASSERT_NE(check, nullptr);
    check->revalidate();
    // A build no packaging configured carries a placeholder key: updates stay off.
    EXPECT_FALSE(UpdateController::shared()->canCheck());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_EQ(UpdateController::shared()->status().kind, UpdateController::Status::Kind::disabled);

    // With a key in the build's information the item is enabled.
    UpdateController::shared()->configure(InformationDictionary{
        {std::string(UpdateController::publicKeyKey), "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="}});
    // Asserted first, so a refused key is reported as such and not as a menu item that failed to
    // enable.
    ASSERT_TRUE(UpdateController::shared()->canCheck());
    // The controller's answer has changed since the last look, so the item is asked to work out
    // its state again before it is read.
    check->revalidate();
    EXPECT_TRUE(check->isEnabled());
}

} // namespace
