/*
 * Drives a desktop application's shell window in one process: it starts the application, signs in
 * and out, drags, clicks and types on real widgets, then reads back phases, rows, toolbar and
 * alerts. The tests share the ShellTest fixture, which builds an AppController over scripted
 * uploads and a scripted server. A test calls makeWindow and signIn in whichever order it needs,
 * and settle after an act, so that work posted to the loop reaches the widgets before it looks.
 * Appearance, reduce motion, the link openers and the animation clock are process-wide, so a test
 * that changes them puts them back. The picture tests also write PNG files below the current
 * directory.
 */
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/App/AccountActions.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/RuntimeTesting.h"
#include "KorvaneApp/CameraScreen/CameraRootView.h"
#include "KorvaneApp/Entry/AboutBox.h"
#include "KorvaneApp/Entry/MainMenu.h"
#include "KorvaneApp/JourneysScreen/JourneysScreen.h"
#include "KorvaneApp/LibraryScreen/LibraryScreen.h"
#include "KorvaneApp/LibraryScreen/StageWindowChrome.h"
#include "KorvaneApp/ProfileScreen/ProfileCards.h"
#include "KorvaneApp/ProfileScreen/ProfileImagePicker.h"
#include "KorvaneApp/ProfileScreen/ProfileView.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/Runtime/AppearanceApplier.h"
#include "KorvaneApp/Runtime/SidebarChatsModel.h"
#include "KorvaneApp/Shell/AccountViews.h"
#include "KorvaneApp/Shell/ContentView.h"
#include "KorvaneApp/Shell/MainSplitter.h"
#include "KorvaneApp/Shell/MainWindowController.h"
#include "KorvaneApp/Shell/OpenURL.h"
#include "KorvaneApp/Shell/RootView.h"
#include "KorvaneApp/Shell/ScreenFactory.h"
#include "KorvaneApp/Shell/SidebarCells.h"
#include "KorvaneApp/Shell/SidebarOutline.h"
#include "KorvaneApp/Shell/SidebarView.h"
#include "KorvaneApp/Shell/StartupScreens.h"
#include "KorvaneApp/Shell/WindowChromeController.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/SignInScreen/SignInControls.h"
#include "KorvaneApp/SignInScreen/SignInView.h"
#include "KorvaneApp/Uploads/ScriptedUploadsSource.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/LinkButton.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "UI/AlertDriving.h"
#include "UI/Alerts.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/qt/WidgetsOfType.h"
#include "testing/transfer/TransferStates.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>

using namespace korvane;
using namespace korvane::runtimetest;

namespace {

using Kind = RootPhase::Kind;

// SetUp makes the controller but neither starts it nor makes a window. That leaves the order to
// the test: a window made before the start shows the booting phase, and one made after signIn
// opens on the main screens.
struct ShellTest : RuntimeFixture {
    // Shared with the run through the prepare hook, so a batch put in `current` before the sign-in
    // is the one the sidebar shows, and `calls` tells afterwards what the window asked of it.
    std::shared_ptr<ScriptedUploadsSource> uploads = std::make_shared<ScriptedUploadsSource>();
    std::shared_ptr<AppController> app;
    std::unique_ptr<MainWindowController> window;
    // Both openers below append here, in the order of the calls. A test that counts links either
    // starts from the empty list or clears it first.
    std::vector<QUrl> opened;

    void SetUp() override {
        RuntimeFixture::SetUp();
        // With reduce motion on, fades and sweeps jump to their end, so a test can look straight
        // after settle(). The tests about the movement itself turn it off and drive AnimationClock
        // by hand.
        AccessibilitySettings::setReduceMotion(true);
        Appearance::setSystem(AppearanceName::light);
        // Both ways of opening a link are replaced, so that no test starts a browser. Each records
        // the address and reports success, this one by its return value and the next one by
        // calling `answer`. They capture the fixture, which is why TearDown has to clear them.
        setDesktopOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        setLinkOpener([this](const std::string& url, std::function<void(bool)> answer) {
            opened.push_back(QUrl(QString::fromStdString(url)));
            answer(true);
        });
        prepare = [this](FakeTransfers& transfers, const SessionRuntime::TransfersInputs&) {
            transfers.source = uploads;
        };
        // The migration is a coroutine that gives back an empty report, so a start goes on to the
        // runtime with nothing moved. It captures nothing, hence nothing can dangle while it is
        // suspended.
        app = AppController::make({
            .runMigration = [](std::string) -> Async<MigrationReport> { co_return MigrationReport{}; },
            .runtime = dependencies(),
        });
    }
    void TearDown() override {
        // An alert still open when a test ends, for instance after a failed assertion, is deleted
        // before its window goes. topLevelWidgets() returns a list of its own, so deleting a box
        // does not disturb the loop.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top)) {
                delete box;
            }
        }
        // Taken while the controller can still be asked for its run, and weak, so that the check
        // below does not itself keep the run alive. With no controller or no run the pointer is
        // empty and counts as expired at once, which lets tests that have already reset `app` pass
        // through here.
        const std::weak_ptr<SessionRuntime> run = app ? app->readyRuntime() : nullptr;
        // The order matters: the window lets go of its screens first, then the shutdown is run to
        // its end, and the controller goes last. Dropping the controller before the shutdown had
        // finished would leave nobody to carry it out.
        window.reset();
        if (app) {
            loop.run(app->shutdown());
        }
        app.reset();
        // What the run still had in flight (a request its take-down cancelled, whose end comes
        // back from the network's thread) ends as the loop delivers it; then the run is gone.
        EXPECT_TRUE(loop.runUntil([&] { return run.expired(); })) << "the run outlived its application";
        // These two lambdas hold a pointer to the fixture, and the openers outlive it. Left in
        // place, a link opened later would write into a destroyed object.
        setDesktopOpener(nullptr);
        setLinkOpener(nullptr);
        AccessibilitySettings::setReduceMotion(false);
        RuntimeFixture::TearDown();
    }

    // Brings the application to rest after an act. It first waits for the choice of the first
    // screen, then lets the loop and Qt take turns. With holdFirstRun set the wait is left out,
    // because the photo count is then held back by the test and landing() would stay true.
    void settle() {
        // A signed-in account's first screen comes once its photo count has come back.
        if (app && !holdFirstRun) {
            EXPECT_TRUE(loop.runUntil([&] { return !app->landing(); }));
        }
        // One pass is not enough: a finished coroutine can post Qt events, and handling those can
        // start coroutines again. Four rounds let such a chain run out. Work that waits for a
        // reply from another thread may need longer, and there the tests use loop.runUntil with a
        // condition.
        for (int i = 0; i < 4; ++i) {
            loop.runUntilIdle();
            QApplication::processEvents();
        }
    }
    // Can be called again after window.reset(), as the test of the kept frame does, to see how a
    // later window opens on the same controller.
    void makeWindow() {
        window = std::make_unique<MainWindowController>(app);
        window->showWindow();
        settle();
    }
    // Signs in again with the password on the same run.
    void signInWithPassword() {
        // Needs a run that is ready, since readyRuntime() is used without a check: app->start()
        // must have finished, as it has on the sign-in screen or after a sign-out. The token given
        // to accept is the same as in the scripted reply, so the session that the login opens is
        // one the server knows.
        accept("token-8", 8, 3);
        server.route("/api/v1/auth/login",
                     ScriptedResponse::json(200, R"({"code":200,"msg":"ok","data":{"accessToken":"token-8",)"
                                                 R"("refreshToken":"refresh-8","expiresIn":3600}})"));
        loop.run(app->readyRuntime()->auth()->signIn("ann@example.com", "pw"));
        settle();
    }
    // The token pair is stored before the start, so the start finds it and goes straight to the
    // main phase without the sign-in screen. The last argument of accept is the number of photos:
    // with 3 the account opens on Tobrin, while with 0 it would open on the uploads.
    void signIn() {
        accept("token-7", 7, 3);
        storePair("token-7");
        loop.run(app->start());
        settle();
    }
    // These shortcuts ask the window anew at each call, because a change of phase replaces the
    // widgets below the root. split() is null outside the main phase, so sidebar() and content()
    // may be called in that phase alone.
    RootView& root() { return window->root(); }
    MainSplitter* split() { return root().split(); }
    SidebarView* sidebar() { return split()->sidebar(); }
    ContentView* content() { return split()->content(); }

    // The alert on show, if any.
    QMessageBox* alert() {
        // Goes through the widgets of the whole application, since an alert is a window of its own
        // and not a child to be found in the layout. The test for visibility passes over a box
        // that has been answered but not yet deleted. With no alert on show the result is null, so
        // callers assert it before they use it.
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->objectName() == "KorvaneAlert" && widget->isVisible()) {
                return qobject_cast<QMessageBox*>(widget);
            }
        }
        return nullptr;
    }
    // Presses the button whose text matches exactly, so the ellipsis or capitals of a label count.
    // It returns straight after the click and the settle, because the box may be gone by then. An
    // unknown label is reported as a failure and leaves the box open.
    void answer(QMessageBox* box, const QString& button) {
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == button) {
                b->click();
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no button " << button.toStdString();
    }

    // The paths need not exist, as these tests look at the number of items: files(2) names
    // photo-0.jpg and photo-1.jpg in /tmp. The caller owns the result, and a drag event merely
    // points to it, so it must outlive the events made from it.
    static QMimeData* files(int count) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i) {
            urls << QUrl::fromLocalFile(QStringLiteral("/tmp/photo-%1.jpg").arg(i));
        }
        data->setUrls(urls);
        return data;
    }
    // A drag entering the window from another program, and whether the window took it.
    bool dragEnter(const QMimeData* data) {
        // sendEvent delivers at once, so the answer can be read from the event as soon as the call
        // returns. The event starts out with a copy action and the left button held, as a drag of
        // files from a file manager would.
        QDragEnterEvent event(QPoint(200, 200), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root().view(), &event);
        return event.isAccepted();
    }
    // A drop comes at the end of a drag that entered first.
    bool drop(const QMimeData* data) {
        // The answer to the entering drag is ignored on purpose: the drop is sent even after a
        // refusal, so a test can see that the drop is turned away by itself and adds no files.
        dragEnter(data);
        QDropEvent event(QPointF(200, 200), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root().view(), &event);
        settle();
        return event.isAccepted();
    }
};

// Follows one window through booting, main and sign-in. It is made before the start so that the
// booting phase can be seen at all. At the end split() must be null: the main screens are taken
// down at a sign-out and not merely covered.
TEST_F(ShellTest, PhasesGoFromStartingThroughTheLibraryToMainAndBackToSignInAtSignOut) {
    makeWindow();
    ASSERT_TRUE(root().phase());
    // The phase is compared as a whole, with its text and its flag, and not just by kind, so a
    // change in the words of the start screen shows here too.
    EXPECT_EQ(*root().phase(), (RootPhase{Kind::booting, "Starting Korvane", false}));
    auto* boot = dynamic_cast<BootView*>(root().child());
    ASSERT_TRUE(boot);
    EXPECT_EQ(boot->text(), "Starting Korvane");
    EXPECT_EQ(window->window()->windowTitle(), "Korvane");
    EXPECT_FALSE(window->chrome().toolbar()->isVisible());

    signIn();
    ASSERT_EQ(root().phase()->kind, Kind::main);
    ASSERT_TRUE(split());
    EXPECT_TRUE(window->chrome().toolbar()->isVisible());
    // In the main phase the title is the screen's name, an em dash and the application's name. In
    // the other phases checked here the application's name stands alone.
    EXPECT_EQ(window->window()->windowTitle(), "Tobrin \u2014 Korvane");

    loop.run(app->readyRuntime()->signOut());
    settle();
    EXPECT_EQ(root().phase()->kind, Kind::signIn);
    EXPECT_FALSE(split());
    EXPECT_EQ(window->window()->windowTitle(), "Korvane");
    EXPECT_FALSE(window->chrome().toolbar()->isVisible());
}

// A window that comes up while the run is being taken down (at a quit, or a change of server)
// builds nothing for that run: its screens' loads and listeners would start after the take-down
// ended the run's work, so nothing would ever end them, and they would hold the run past its end.
TEST_F(ShellTest, AWindowMadeWhileTheRunIsTakenDownBuildsNothingForIt) {
    accept("token-7", 7, 3);
    storePair("token-7");
    // Asked for before the start, the library leaves no first screen to choose: a window would
    // show the main screens at once.
    app->setSelection(SidebarItem::library);
    loop.run(app->start());
    std::shared_ptr<SessionRuntime> run = app->readyRuntime();
    // These two conditions make the test mean something. If the account were signed out, or a
    // first screen still had to be chosen, the window would show no main screens for that reason
    // alone.
    ASSERT_EQ(run->auth()->status(), SignInService::Status::authenticated);
    ASSERT_FALSE(app->landing());
    // The shutdown below runs this disposer, which places the making of the window in the middle
    // of the take-down. The assertion on `window` afterwards proves that it did run.
    run->hooks()->addDisposer([this]() -> Async<void> {
        window = std::make_unique<MainWindowController>(app);
        window->showWindow();
        co_return;
    });
    loop.run(app->shutdown());
    ASSERT_TRUE(window);
    settle();
    EXPECT_FALSE(split()) << "no main screens for the run being taken down";

    // From here a weak pointer watches the run while the test gives up its three holds on it: its
    // own pointer, the window and the controller. TearDown then finds `app` empty and leaves out
    // its own shutdown.
    const std::weak_ptr<SessionRuntime> taken = run;
    run.reset();
    window.reset();
    app.reset();
    // The HTTP threads may still let go of their last references.
    EXPECT_TRUE(loop.runUntil([&] { return taken.expired(); })) << "work started for the run holds it";
    EXPECT_EQ(graphQLRequests("query Assistant"), 0u) << "the assistant asked the server for nothing";
}

// Watches the time between the sign-in and the arrival of the photo count, when a wrong first
// screen could flash by. The count waits behind the server's "first-run" gate, and holdFirstRun
// tells settle() not to wait for it.
TEST_F(ShellTest, ANewAccountWithoutPhotosOpensOnTheUploadsWithNoOtherScreenFirst) {
    makeWindow();
    accept("token-7", 7, 0);
    storePair("token-7");
    holdFirstRun = true;
    // Every child the window shows, in order, and the screen on show each time.
    std::vector<std::pair<Kind, std::optional<SidebarItem>>> shown;
    // Adds an entry when something differs from the last one: booting, booting, main with Upload
    // becomes two entries. A main phase without a current screen is recorded with an empty screen,
    // and that fails the check at the end just as a wrong screen does.
    auto look = [&] {
        std::optional<SidebarItem> screen;
        if (root().phase()->kind == Kind::main && split()) {
            for (SidebarItem item : sidebarItemAllCases) {
                // screen() gives null for an item whose screen was not made. That is tested first
                // because currentScreen() may be null as well, and two nulls would otherwise pass
                // for a match.
                if (QWidget* made = content()->screen(item); made && made == content()->currentScreen()) {
                    screen = item;
                }
            }
        }
        std::pair<Kind, std::optional<SidebarItem>> now{root().phase()->kind, screen};
        if (shown.empty() || shown.back() != now) {
            shown.push_back(now);
        }
    };
    // Spawned instead of run to the end, so that the condition below can call look() at each turn
    // of the loop while the start goes on. A plain loop.run would show the state at the end and
    // hide what came before it.
    auto starting = spawn(loop, [this]() -> Async<void> { co_await app->start(); });
    ASSERT_TRUE(loop.runUntil([&] {
        QApplication::processEvents();
        look();
        return starting.isFinished();
    }));
    ASSERT_TRUE(app->landing()) << "the photo count is held back";
    settle();
    look();
    EXPECT_EQ(root().phase()->kind, Kind::booting) << "signed in, the start screen stays";
    // Lets the count of 0 photos through. landing() then turns false, and the main phase appears
    // with Upload already selected.
    server.openGate("first-run");
    ASSERT_TRUE(loop.runUntil([&] {
        QApplication::processEvents();
        look();
        return !app->landing();
    }));
    settle();
    look();
    ASSERT_EQ(root().phase()->kind, Kind::main);
    EXPECT_EQ(app->selection(), SidebarItem::upload);
    // Tobrin is what an account with photos opens on. Null means that its screen was not even
    // built behind the uploads, which is more than its not being on show.
    EXPECT_EQ(content()->screen(SidebarItem::tobrin), nullptr) << "Tobrin was never made";
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), (std::pair{Kind::main, std::optional(SidebarItem::upload)}));
    for (const auto& [kind, screen] : shown) {
        EXPECT_TRUE(kind == Kind::booting || screen == SidebarItem::upload)
            << "an intermediate screen: " << static_cast<int>(kind);
    }
    // Nothing has the focus in a window come back from its start screen: the window itself
    // hands the screen's commands to the screen.
    auto* uploads = dynamic_cast<CommandResponder*>(content()->currentScreen());
    // This local name hides the fixture's `uploads`: here it is the uploads screen itself, seen as
    // a responder to commands.
    ASSERT_NE(uploads, nullptr);
    EXPECT_EQ(CommandRouting::targetFor("startUpload:", window->window()), uploads);
}

// The sign-in service changes its status while the sign-in screen is up. If the root made a new
// child for that, the screen being used would vanish under the user. The widget has to stay the
// same object during the attempt and after its failure.
TEST_F(ShellTest, TheSignInScreenSurvivesItsOwnStatusChanges) {
    makeWindow();
    loop.run(app->start());
    settle();
    ASSERT_EQ(root().phase()->kind, Kind::signIn);
    // A QPointer turns null when its widget is deleted. A plain pointer could not tell the old
    // screen from a new one that happened to get the same address.
    QPointer<QWidget> screen = root().child();
    auto answer = ScriptedResponse::json(401, R"({"code":401,"msg":"Wrong password"})");
    // The reply is held until openGate("login"), so the status stays at authenticating for as long
    // as the test needs to look at the screen.
    answer.gate = "login";
    server.route("/api/v1/auth/login", answer);
    auto auth = app->readyRuntime()->auth();
    auto attempt = spawn(loop, [auth]() -> Async<void> { co_await auth->signIn("ann@example.com", "pw"); });
    ASSERT_TRUE(loop.runUntil([&] { return auth->status() == SignInService::Status::authenticating; }));
    settle();
    EXPECT_EQ(root().child(), screen.data());
    server.openGate("login");
    ASSERT_TRUE(loop.runUntil([&] { return attempt.isFinished(); }));
    settle();
    // The 401 reply ends the attempt without a session. What is checked is that nobody is signed
    // in, whichever other status the service takes.
    EXPECT_NE(auth->status(), SignInService::Status::authenticated);
    ASSERT_TRUE(screen);
    EXPECT_EQ(root().child(), screen.data());
}

// A credentials file that cannot be read was once told only after a password had been typed and
// the service had issued a session. Root reads a file of mode 000, so a folder takes its place.
TEST_F(ShellTest, AnUnreadableCredentialsFileIsToldOnTheSignInScreenFromTheStart) {
    const std::string credentials = home() + "/credentials.json";
    // Made before the start, since the start is what tries to read the file. Opening a folder as a
    // file fails for any user, root included.
    std::filesystem::create_directories(credentials);
    makeWindow();
    loop.run(app->start());
    settle();
    ASSERT_EQ(root().phase()->kind, Kind::signIn);
    auto* screen = dynamic_cast<SignInView*>(root().child());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->shownStep(), SignInStep::choices);
    const SignInNotice* notice = screen->views().notice;
    ASSERT_TRUE(notice->content());
    EXPECT_EQ(notice->content()->title, "Unable to read credentials at " + credentials);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->titleLabel()->text(), "Unable to read credentials at " + credentials);
    // No request had gone out when the notice showed, so it comes from the file alone and not from
    // an answer of the server.
    EXPECT_EQ(graphQLRequests(), 0u);
}

// Goes from a broken configuration to a mended one without restarting the application. The
// configuration is written before the start, which reads it, and written again before the second
// try.
TEST_F(ShellTest, AFailedConfigurationOffersOpenConfigAndReturnTriesAgainDisabledMeanwhile) {
    writeConfig("current: nowhere\n");
    makeWindow();
    loop.run(app->start());
    settle();
    ASSERT_EQ(root().phase()->kind, Kind::failed);
    auto* recovery = dynamic_cast<RecoveryView*>(root().child());
    ASSERT_TRUE(recovery);
    ASSERT_TRUE(recovery->openConfigButton());
    recovery->openConfigButton()->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), home() + "/config.yml");

    // Mended meanwhile: Return tries again, and the button waits for that start.
    writeConfig("current: default\n");
    // Held weakly because the key press may already replace the recovery screen. If the button
    // still exists, it has to be disabled while the new start runs, so that a second press cannot
    // begin another one. If it is gone, there is nothing left to check.
    QPointer<QPushButton> tryAgain = recovery->tryAgainButton();
    QTest::keyClick(recovery, Qt::Key_Return);
    if (tryAgain) {
        EXPECT_FALSE(tryAgain->isEnabled());
    }
    settle();
    // The second start takes as long as it takes, so the rounds of settle() might not reach its
    // end. The result of the wait is not looked at here, because the check of the phase below
    // fails if the start did not get there.
    loop.runUntil([&] { return app->startup().kind == AppController::Startup::Kind::ready; });
    settle();
    EXPECT_EQ(root().phase()->kind, Kind::signIn);

    // The last argument decides whether the screen offers to open the configuration. Trying again
    // is offered in either case.
    RecoveryView plain(app, "Something broke", false);
    EXPECT_FALSE(plain.openConfigButton());
    EXPECT_TRUE(plain.tryAgainButton());
}

// A long path once pushed the reason out of sight ("Config at …/config.y…").
TEST_F(ShellTest, TheRecoveryScreenShowsTheWholeReasonAndThePathShortenedInItsMiddle) {
    // Long enough not to fit on one line of the recovery screen, which is what forces the
    // shortening.
    const std::string path = "/home/ann/.korvane/profiles/2026/studio-archive/shared-with-the-team/"
                             "and-a-few-more-folders-deep/config.yml";
    const std::string message = "Config at " + path + " contains invalid YAML";
    RecoveryView recovery(app, message, true);
    recovery.resize(1000, 700);
    recovery.show();
    settle();
    auto* reason = korvane::testing::viewOf<Label>(&recovery, "message");
    auto* shownPath = korvane::testing::viewOf<Label>(&recovery, "path");
    ASSERT_TRUE(reason && shownPath);
    std::string reasonShown;
    // Wrapping takes away the space at the end of a line, so the lines are joined with one space
    // each. "Config at config.yml" and "contains invalid YAML" would give back the whole sentence,
    // wherever the break fell.
    for (const std::string& line : reason->displayedLines()) {
        reasonShown += (reasonShown.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(reasonShown, "Config at config.yml contains invalid YAML");
    EXPECT_LT(reason->geometry().bottom(), shownPath->geometry().top()) << "the reason comes first";

    const auto pathLines = shownPath->displayedLines();
    ASSERT_EQ(pathLines.size(), 1u);
    EXPECT_TRUE(pathLines[0].starts_with("/home/ann/")) << pathLines[0];
    EXPECT_TRUE(pathLines[0].ends_with("config.yml")) << pathLines[0];
    EXPECT_NE(pathLines[0].find("\u2026"), std::string::npos) << pathLines[0];
    EXPECT_LE(shownPath->width(), 480);
    // A second label with the same font measures the shortened text by itself. This shows that the
    // text really fits the width given to it, where the width of the widget would tell nothing of
    // the letters. Half a pixel is left for widths that are not whole numbers.
    Label drawn(pathLines[0]);
    drawn.setFont(shownPath->font());
    EXPECT_LE(drawn.measure(0).width(), shownPath->width() + 0.5) << "the shortened path fits its line";
    // The whole message for a screen reader and as the tooltip.
    EXPECT_EQ(reason->accessibleName().toStdString(), message);
    EXPECT_EQ(shownPath->toolTip().toStdString(), path);
}

TEST_F(ShellTest, OpenConfigThatTheDesktopRefusesBecomesAConfigurationNotice) {
    // Takes the place of the fixture's opener with one that reports a refusal. TearDown clears it
    // with the rest, and the screen need not be shown, as openConfig() is called directly.
    setDesktopOpener([](const QUrl&) { return false; });
    RecoveryView recovery(app, "bad", true);
    recovery.openConfig();
    ASSERT_EQ(app->errors().notices().size(), 1u);
    EXPECT_EQ(app->errors().notices()[0].scope, ErrorCenterScope::config);
    EXPECT_EQ(app->errors().notices()[0].message, "Unable to open the configuration file");
}

// The same two files are dragged in while starting, while signed out and in the main phase, so the
// phase is the one thing that differs. Outside the main phase the refusal is silent: no overlay,
// no notice and no call to the uploads.
TEST_F(ShellTest, DropsAreTakenOnlyInTheMainPhaseAndTooManyItemsAreRefusedWithANotice) {
    makeWindow();
    std::unique_ptr<QMimeData> two(files(2));
    EXPECT_FALSE(dragEnter(two.get())) << "while starting";
    EXPECT_FALSE(root().view()->overlay()->isVisible());
    loop.run(app->start());
    settle();
    ASSERT_EQ(root().phase()->kind, Kind::signIn);
    EXPECT_FALSE(dragEnter(two.get())) << "while signed out";
    EXPECT_FALSE(drop(two.get()));
    EXPECT_TRUE(uploads->calls.empty());
    EXPECT_TRUE(app->errors().notices().empty());

    // Signs in on the run that is already up, since the start above ended on the sign-in screen
    // without a session.
    signInWithPassword();
    ASSERT_EQ(root().phase()->kind, Kind::main);
    EXPECT_TRUE(dragEnter(two.get()));
}

// Pins both sides of the limit: 5000 items are still taken and 5001 are the first to be refused.
// The files go in one drag each, as the limit is on the items of a single drop.
TEST_F(ShellTest, InTheMainPhaseFiveThousandFilesDropAndOneMoreShowsTooManyItems) {
    signIn();
    makeWindow();
    ASSERT_EQ(root().phase()->kind, Kind::main);
    auto* overlay = root().view()->overlay();

    std::unique_ptr<QMimeData> limit(files(5000));
    EXPECT_TRUE(dragEnter(limit.get()));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->titleText(), "Drop to upload");
    EXPECT_FALSE(overlay->warning());
    QDragLeaveEvent leave;
    QApplication::sendEvent(root().view(), &leave);
    EXPECT_FALSE(overlay->isVisible());

    std::unique_ptr<QMimeData> tooMany(files(5001));
    // Over the limit the entering drag is still accepted, because the overlay has to stay up to
    // explain the trouble. It is the drop that is refused, after which the overlay hides and the
    // notice takes over.
    EXPECT_TRUE(dragEnter(tooMany.get()));
    EXPECT_EQ(overlay->titleText(), "Too many items");
    EXPECT_EQ(overlay->subtitleText(), "Drop the folder instead — up to 5,000 items at a time.");
    EXPECT_TRUE(overlay->warning());
    // A system colour has no fixed value. It is resolved against the overlay itself, so both sides
    // of the comparison use the appearance that widget has.
    EXPECT_EQ(overlay->tint(), SystemColor::orange().resolve(overlay));
    EXPECT_FALSE(drop(tooMany.get()));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(uploads->calls.empty());
    ASSERT_EQ(app->errors().notices().size(), 1u);
    EXPECT_EQ(app->errors().notices()[0].scope, ErrorCenterScope::uploads);
    // The notice is made of the overlay's title and subtitle joined by an em dash, so a change to
    // either text shows here as well.
    EXPECT_EQ(app->errors().notices()[0].message,
              "Too many items — Drop the folder instead — up to 5,000 items at a time.");
    // The refusal shows as a sheet on the window.
    QMessageBox* box = alert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Upload needs attention");
    answer(box, "OK");

    // Starts from a screen other than Upload, so that the change of selection can be put down to
    // the drop.
    app->setSelection(SidebarItem::library);
    settle();
    EXPECT_TRUE(drop(limit.get()));
    EXPECT_EQ(app->selection(), SidebarItem::upload)
        << "the upload screen is chosen before the files are added";
    // One entry for the whole drop: the 5000 files reach the uploads in a single call and not one
    // by one.
    EXPECT_EQ(uploads->calls, std::vector<std::string>{"add 5000"});
}

TEST_F(ShellTest, TheOverlayFadesInOnceAndHidesAtOnce) {
    signIn();
    makeWindow();
    // Motion is turned on after the window has been made, so that the window's own appearance is
    // over and the overlay's fade is what the clock moves. In manual mode time stands still until
    // advance() is called.
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(true);
    auto* overlay = root().view()->overlay();
    std::unique_ptr<QMimeData> two(files(2)), tooMany(files(5001));
    EXPECT_TRUE(dragEnter(two.get()));
    // The drag is accepted and the overlay is up, yet fully transparent, as no time has passed.
    // Moving the clock by 0.2 seconds covers the whole fade.
    EXPECT_DOUBLE_EQ(overlay->opacity(), 0);
    AnimationClock::advance(0.2);
    EXPECT_DOUBLE_EQ(overlay->opacity(), 1);
    // A second drag while it shows changes the texts without fading in again.
    EXPECT_TRUE(dragEnter(tooMany.get()));
    EXPECT_TRUE(overlay->animations().empty());
    EXPECT_EQ(overlay->titleText(), "Too many items");
    QDragLeaveEvent leave;
    QApplication::sendEvent(root().view(), &leave);
    EXPECT_FALSE(overlay->isVisible());
    // Hidden, and with its opacity left at 1: leaving stops the overlay at once and plays no fade
    // backwards.
    EXPECT_DOUBLE_EQ(overlay->opacity(), 1);
    // TearDown resets reduce motion but not the clock. Left in manual mode, the clock would hold
    // up the animations of later tests.
    AnimationClock::setManual(false);
}

TEST_F(ShellTest, AFailedAddBecomesAnUploadNoticeWithItsOwnText) {
    signIn();
    makeWindow();
    // The scripted source is told to fail its "add". The drop itself is still accepted, since the
    // failure is met while the files are being added. The notice then carries the text of the
    // error and not a general sentence for uploads.
    uploads->fail("add", std::make_exception_ptr(UploadErrorText("The disk is gone")));
    std::unique_ptr<QMimeData> two(files(2));
    EXPECT_TRUE(drop(two.get()));
    ASSERT_EQ(app->errors().notices().size(), 1u);
    EXPECT_EQ(app->errors().notices()[0].message, "The disk is gone");
}

// Reports several notices before any is answered and reads them off one by one. The text of the
// box comes from the notice's scope, and the message of the report stands below it as the
// informative text.
TEST_F(ShellTest, NoticesShowAsSheetsOneAtATimeOldestFirst) {
    signIn();
    makeWindow();
    // Hidden on purpose: a sheet on a hidden window would be seen by nobody, so the notice has to
    // bring the window back first.
    window->window()->hide();
    for (const char* message : {"first", "second", "third"}) {
        app->errors().report(nullptr, message, ErrorCenterScope::data);
    }
    settle();
    EXPECT_TRUE(window->window()->isVisible()) << "a notice brings the window back";
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        QMessageBox* box = alert();
        ASSERT_TRUE(box) << i;
        EXPECT_EQ(box->text(), "Korvane could not load data");
        shown.push_back(box->informativeText().toStdString());
        if (i == 0) {
            // A fourth one meanwhile pushes out the oldest waiting one, never the one on show.
            app->errors().report(nullptr, "fourth", ErrorCenterScope::data);
            settle();
            EXPECT_EQ(alert(), box);
        }
        answer(box, "OK");
    }
    // Traced through: "first" was on show with "second" and "third" waiting when "fourth" came.
    // "second" was dropped to make room, which leaves three boxes to answer and an empty list of
    // notices at the end.
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "third", "fourth"}));
    EXPECT_FALSE(alert());
    EXPECT_TRUE(app->errors().notices().empty());
}

TEST_F(ShellTest, TheOpenChatsRowIsSelectedAndTheAssistantsRowStartsANewChat) {
    signIn();
    makeWindow();
    auto chats = app->readyRuntime()->sidebarChats();
    std::vector<std::optional<std::string>> openedChats;
    // Replaced once the window is up, so the test's own hook is the one in force. The row that is
    // selected follows the open chat's id, hence the hook has to set that id as well as record the
    // call.
    chats->open = [&](const std::optional<std::string>& id) {
        openedChats.push_back(id);
        chats->setOpenChatID(id);
    };
    const auto now = std::chrono::system_clock::now();
    // The second chat has an empty title, and its row has to show "New chat" in place of nothing.
    chats->setEntries({{"c1", "Iceland trip", now}, {"c2", "", now}});
    chats->setOpenChatID("c1");
    settle();
    SidebarOutline* outline = sidebar()->outline();
    const int chatRow = outline->rowOf(SidebarNode::chat("c1"));
    const int tobrinRow = outline->rowOf(SidebarNode::ofItem(SidebarItem::tobrin));
    ASSERT_GE(chatRow, 0);
    EXPECT_EQ(outline->selectedRow(), chatRow);
    // An open chat belongs to the assistant's screen, but its own row carries the selection.
    // Tobrin's row must not look active at the same time, or two rows would seem to be chosen.
    EXPECT_FALSE(sidebar()->itemCell(SidebarItem::tobrin)->isActive());
    EXPECT_EQ(
        dynamic_cast<SidebarChatCell*>(outline->cellAt(outline->rowOf(SidebarNode::chat("c2"))))->title(),
        "New chat");

    outline->clickRow(tobrinRow);
    settle();
    // One call without an id: that is how a click on the assistant's row asks for a new chat. With
    // no chat open, the selection moves to Tobrin's own row.
    EXPECT_EQ(openedChats, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_EQ(outline->selectedRow(), tobrinRow);
    EXPECT_EQ(app->selection(), SidebarItem::tobrin);

    outline->clickRow(outline->rowOf(SidebarNode::chat("c2")));
    settle();
    EXPECT_EQ(openedChats.back(), std::optional<std::string>("c2"));
    EXPECT_EQ(outline->selectedRow(), outline->rowOf(SidebarNode::chat("c2")));

    // A screen's row selects its screen; the account menu's profile leaves no row selected.
    outline->clickRow(outline->rowOf(SidebarNode::ofItem(SidebarItem::videos)));
    settle();
    EXPECT_EQ(app->selection(), SidebarItem::videos);
    sidebar()->openProfile();
    settle();
    // The profile has no row in the outline, so -1, for no row, is right here although the
    // application does have a selection.
    EXPECT_EQ(outline->selectedRow(), -1);
    EXPECT_EQ(app->selection(), SidebarItem::profile);
}

TEST_F(ShellTest, AChangedTitleUpdatesInPlaceAndOnlyChatsGetAMenuWhoseItemsFollowTheHooks) {
    signIn();
    makeWindow();
    auto chats = app->readyRuntime()->sidebarChats();
    const auto now = std::chrono::system_clock::now();
    chats->setEntries({{"c1", "Iceland", now}, {"c2", "Norway", now}});
    chats->setOpenChatID("c2");
    settle();
    SidebarOutline* outline = sidebar()->outline();
    // Held weakly to see whether the cell survives. The ids and their order stay the same below
    // and one title changes, so the row is updated. Rebuilding the rows would delete this cell and
    // could lose the selection.
    QPointer<QWidget> cell = outline->cellAt(outline->rowOf(SidebarNode::chat("c1")));
    const int selected = outline->selectedRow();
    chats->setEntries({{"c1", "Iceland in June", now}, {"c2", "Norway", now}});
    settle();
    ASSERT_TRUE(cell) << "the same rows keep their cells";
    EXPECT_EQ(dynamic_cast<SidebarChatCell*>(cell.data())->title(), "Iceland in June");
    EXPECT_EQ(outline->selectedRow(), selected);

    // A screen, a section, a group of chats and a chat that is not in the list: each gives an
    // empty menu and not a null one, so the caller can use the result without a check. The caller
    // owns the menu.
    for (const auto& node : {SidebarNode::ofItem(SidebarItem::library), SidebarNode::section("Chats"),
                             SidebarNode::chatGroup("Today"), SidebarNode::chat("gone")}) {
        std::unique_ptr<QMenu> menu(sidebar()->makeContextMenu(node));
        EXPECT_TRUE(menu->isEmpty());
    }
    // The window's assistant store answers the hooks; without them the items are disabled.
    EXPECT_TRUE(chats->rename && chats->delete_);
    chats->rename = {};
    chats->delete_ = {};
    std::unique_ptr<QMenu> menu(sidebar()->makeContextMenu(SidebarNode::chat("c1")));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Rename…");
    EXPECT_FALSE(menu->actions()[0]->isEnabled()) << "no hook yet";
    std::vector<std::string> renamed;
    chats->rename = [&](const SidebarChatsModel::Entry& entry) { renamed.push_back(entry.id); };
    // A new menu is made after the rename hook is set while the delete hook is still empty. One
    // item is therefore enabled and the other is not, which shows that each follows its own hook.
    menu.reset(sidebar()->makeContextMenu(SidebarNode::chat("c1")));
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    menu->actions()[0]->trigger();
    EXPECT_EQ(renamed, std::vector<std::string>{"c1"});
}

// "Show More" is a row that acts like a button. A click loads and leaves the selection where it
// was.
TEST_F(ShellTest, ShowMoreLoadsAndIsNeverSelectedAndHeadersCannotBeSelected) {
    signIn();
    makeWindow();
    auto chats = app->readyRuntime()->sidebarChats();
    int loads = 0;
    chats->loadMore = [&] { ++loads; };
    chats->setEntries({{"c1", "One", std::chrono::system_clock::now()}});
    chats->setCanLoadMore(true);
    settle();
    SidebarOutline* outline = sidebar()->outline();
    const int before = outline->selectedRow();
    const int more = outline->rowOf(SidebarNode::loadMore());
    ASSERT_GE(more, 0);
    // Clicked twice, since a row that had become selected by the first click might not report the
    // second. Both clicks have to load.
    outline->clickRow(more);
    outline->clickRow(more);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(outline->selectedRow(), before);
    // The "Today" group exists because the one chat is dated now. Both rows are headers, and a
    // click on them must leave the selection alone.
    for (const auto& header : {SidebarNode::section("Chats"), SidebarNode::chatGroup("Today")}) {
        outline->clickRow(outline->rowOf(header));
        EXPECT_EQ(outline->selectedRow(), before);
    }
}

// A section header stands between Spots and Upload in the outline. The keys have to step over it
// in both directions, or the keyboard would stop on a row that cannot be selected.
TEST_F(ShellTest, TheArrowKeysMoveAlongTheScreensPassingOverHeaders) {
    signIn();
    makeWindow();
    app->setSelection(SidebarItem::spots);
    settle();
    SidebarOutline* outline = sidebar()->outline();
    QTest::keyClick(outline, Qt::Key_Down);
    settle();
    EXPECT_EQ(app->selection(), SidebarItem::upload) << "over the computer's header";
    QTest::keyClick(outline, Qt::Key_Up);
    settle();
    EXPECT_EQ(app->selection(), SidebarItem::spots);
}

TEST_F(ShellTest, EscapeClearsTheSearchThenFocusesTheOutline) {
    signIn();
    makeWindow();
    // Keyboard focus counts in the active window, and without this the checks on the focus below
    // could not hold.
    QApplication::setActiveWindow(window->window());
    auto chats = app->readyRuntime()->sidebarChats();
    const auto now = std::chrono::system_clock::now();
    chats->setEntries({{"c1", "Iceland", now}, {"c2", "Norway", now}});
    settle();
    QLineEdit* search = sidebar()->search();
    chats->focusSearch();
    search->setText("nor");
    settle();
    // "nor" finds "Norway" whatever the capitals, and the row of "Iceland" leaves the outline, for
    // which rowOf gives -1.
    EXPECT_EQ(sidebar()->outline()->rowOf(SidebarNode::chat("c1")), -1);
    QTest::keyClick(search, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_GE(sidebar()->outline()->rowOf(SidebarNode::chat("c1")), 0);
    // Escape does its work in two steps. With text in the field it clears the text and the filter
    // with it. With the field empty, as here, it hands the keyboard to the outline.
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(sidebar()->outline()->hasFocus());
}

// The account menu's own entries are read first, then the sign-out is tried twice, once cancelled
// and once confirmed. The question has to come although no upload is running.
TEST_F(ShellTest, SignOutFromTheAccountMenuAlwaysAsks) {
    signIn();
    makeWindow();
    sidebar()->showAccountMenu();
    QMenu* menu = sidebar()->accountMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(sidebar()->account()->isOpen());
    EXPECT_GE(menu->minimumWidth(), 260);
    QStringList titles;
    QAction* signOut = nullptr;
    // Separators and entries without a text are left out, so the comparison below is of the named
    // entries and their order. The sign-out entry carries an ellipsis because it asks before it
    // acts.
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && !action->text().isEmpty()) {
            titles << action->text();
        }
        if (action->text() == "Sign Out…") {
            signOut = action;
        }
        if (action->text() == "Settings…") {
            EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        }
    }
    EXPECT_EQ(titles, (QStringList{"Profile", "Settings…", "Manage Storage", "Korvane Help", "Sign Out…"}));
    menu->hide();
    settle();
    EXPECT_FALSE(sidebar()->account()->isOpen());
    ASSERT_TRUE(signOut);

    sidebar()->signOut();
    settle();
    QMessageBox* box = alert();
    ASSERT_TRUE(box) << "asked although no upload runs";
    EXPECT_EQ(box->text(), "Sign out of Korvane?");
    EXPECT_EQ(box->informativeText(), "You can sign in again at any time. Your photos stay in your library.");
    answer(box, "Cancel");
    EXPECT_EQ(root().phase()->kind, Kind::main);

    sidebar()->signOut();
    settle();
    box = alert();
    ASSERT_TRUE(box);
    answer(box, "Sign Out");
    // Signing out takes a while after the button is pressed, so the test waits for the phase to
    // change before it checks it.
    loop.runUntil([&] { return root().phase()->kind == Kind::signIn; });
    settle();
    EXPECT_EQ(root().phase()->kind, Kind::signIn);
}

TEST_F(ShellTest, InTheDarkAppearanceTheAccountMenuReadsLightOnDark) {
    // The palette is installed by the test itself and taken away again at the end, along with the
    // application's dark setting. The desktop stays light all the while, so the dark menu is due
    // to the application's setting.
    installApplicationPalette();
    Appearance::setApplication(AppearanceName::dark);
    signIn();
    makeWindow();
    sidebar()->showAccountMenu();
    QMenu* menu = sidebar()->accountMenu();
    ASSERT_TRUE(menu);
    settle();
    const QImage shot = menu->grab().toImage();
    // A point near the right edge, half way down, stands for the menu's background, against which
    // the name and the icons are measured below.
    const QColor background = shot.pixelColor(shot.width() - 4, shot.height() / 2);
    EXPECT_LT(background.lightness(), 80) << "the menu is dark";
    auto* header = korvane::testing::viewOf<AccountMenuHeaderView>(menu);
    ASSERT_TRUE(header);
    QColor name = SystemColor::label().resolve(header);
    // The colour of a label may be partly transparent, and lightness takes no account of that.
    // Full opacity makes clear that the plain colour is what is compared.
    name.setAlphaF(1);
    EXPECT_GT(name.lightness() - background.lightness(), 150) << "the name reads on the menu";
    for (QAction* action : menu->actions()) {
        if (!action->icon().isNull()) {
            const QImage icon =
                action->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
            // The lightest pixel speaks for the icon. Pixels with an alpha of 128 or less are left
            // out: they are the soft edges, and their colour says little about how the strokes
            // read.
            int lightest = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x) {
                    if (qAlpha(icon.pixel(x, y)) > 128) {
                        lightest = std::max(lightest, QColor(icon.pixel(x, y)).lightness());
                    }
                }
            }
            EXPECT_GT(lightest - background.lightness(), 120) << action->text().toStdString();
        }
    }
    menu->hide();
    Appearance::setApplication(std::nullopt);
    Appearance::setPaletteMaker(nullptr);
}

// The sidebar with files needing attention after a batch, light and dark, on a screen of each
// density: the count on its capsule and the account row at the foot.
TEST_F(ShellTest, PicturesOfTheSidebarsCountAndAccountRow) {
    using korvane::testing::hubItem;
    // Set before the sign-in, so that the batch is there when the window is made. Of the three
    // files one succeeded and two failed, and the badge must therefore show 2.
    uploads->current = korvane::testing::halfState("b1",
                                                   {hubItem("p1", "b1", UploadItemStatus::success),
                                                    hubItem("p2", "b1", UploadItemStatus::failed),
                                                    hubItem("p3", "b1", UploadItemStatus::failed)},
                                                   UploadPhase::completed);
    signIn();
    makeWindow();
    app->setSelection(SidebarItem::library);
    settle();
    SidebarCell* cell = sidebar()->itemCell(SidebarItem::upload);
    ASSERT_TRUE(cell);
    ASSERT_FALSE(cell->badge()->count()->isHidden()) << "no count for the files needing attention";
    EXPECT_EQ(cell->badge()->count()->text(), "2");
    const std::filesystem::path folder = std::filesystem::current_path() / "shell-pictures";
    std::filesystem::create_directories(folder);
    for (QScreen* screen : QGuiApplication::screens()) {
        // Moving the window to each screen in turn makes it draw at that screen's density. The
        // ratio goes into the file's name, so a screen with a ratio of 2 gives
        // sidebar-count-dark-2x.png and does not overwrite the picture of ratio 1.
        window->window()->setGeometry(
            QRect(screen->availableGeometry().topLeft() + QPoint(10, 10), QSize(700, 560)));
        for (auto [appearance, name] :
             {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
            Appearance::setSystem(appearance);
            settle();
            const QImage picture = sidebar()->grab().toImage();
            ASSERT_FALSE(picture.isNull());
            EXPECT_TRUE(picture.save(
                QString::fromStdString((folder / ("sidebar-count-" + std::string(name) + "-" +
                                                  std::to_string(int(screen->devicePixelRatio())) + "x.png"))
                                           .string())));
        }
    }
    Appearance::setSystem(AppearanceName::light);
}

TEST_F(ShellTest, TheUploadRowShowsTheQueuesBadgeAndASignOutMidUploadWarnsEvenWhereItNeedNotAsk) {
    using korvane::testing::hubItem;
    // One file uploading and one queued in a running batch. This is what makes the sign-out ask
    // further down.
    uploads->current = korvane::testing::halfState(
        "b1",
        {hubItem("p1", "b1", UploadItemStatus::uploading), hubItem("p2", "b1", UploadItemStatus::queued)},
        UploadPhase::running, true);
    signIn();
    makeWindow();
    EXPECT_NE(sidebar()->uploadBadge(), UploadPresenter::SidebarBadge{});
    SidebarCell* cell = sidebar()->itemCell(SidebarItem::upload);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->badge()->isHidden()) << "the badge computed before the row was made shows on it";

    // The last argument says that no question is needed, but the running batch brings one up
    // anyway, with a text about the uploads in place of the usual one.
    confirmSignOut(app, window->window(), false);
    settle();
    QMessageBox* box = alert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(),
              "Uploads pause. Files that were mid-upload start over when you resume.");
    answer(box, "Cancel");
    EXPECT_EQ(root().phase()->kind, Kind::main);

    // With no window there is nowhere to put a sheet, so the sign-out goes ahead without asking,
    // even in the middle of an upload.
    confirmSignOut(app, nullptr, false);
    loop.runUntil([&] { return root().phase()->kind == Kind::signIn; });
    settle();
    EXPECT_FALSE(alert()) << "without a window nothing asks";
    EXPECT_EQ(root().phase()->kind, Kind::signIn);
}

// The Camera row follows the run's camera: an accent dot while one is connected, nothing after,
// and the camera item shows the camera screen.
TEST_F(ShellTest, TheCameraRowShowsADotWhileACameraIsConnected) {
    // A camera played by the test, reached over a plain local connection without authentication or
    // TLS.
    korvane::testing::CameraEmulator camera({.authentication = false});
    signIn();
    makeWindow();
    EXPECT_EQ(sidebar()->cameraBadge(), UploadPresenter::SidebarBadge{});
    // Asked for twice to show that the run keeps one camera model. That is what lets the
    // connection made here through the model reach the badge in the sidebar.
    const auto model = runCameraModel(*app->readyRuntime());
    EXPECT_EQ(model, runCameraModel(*app->readyRuntime())) << "one camera model for the run";
    loop.run(model->service()->session().connect(
                 {.host = camera.address(), .port = camera.port(), .useTLS = false}),
             std::chrono::seconds(20));
    EXPECT_TRUE(loop.runUntil([&] { return sidebar()->cameraBadge() != UploadPresenter::SidebarBadge{}; }));
    settle();
    UploadPresenter::SidebarBadge connected;
    // The badge is built whole, with its tone and its spoken text, because the comparison covers
    // both and not just the presence of a dot.
    connected.value =
        UploadPresenter::SidebarBadge::Dot{UploadPresenter::DotTone::accent, "Camera connected"};
    EXPECT_EQ(sidebar()->cameraBadge(), connected);
    SidebarCell* cell = sidebar()->itemCell(SidebarItem::camera);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->badge()->isHidden());

    app->setSelection(SidebarItem::camera);
    settle();
    EXPECT_TRUE(korvane::testing::viewOf<CameraRootView>(window->window()))
        << "the camera screen, not a stand-in";

    loop.run(model->service()->session().disconnect());
    // The row follows the session without being asked again: after the disconnect the badge goes
    // back to its empty value and hides.
    EXPECT_TRUE(loop.runUntil([&] { return sidebar()->cameraBadge() == UploadPresenter::SidebarBadge{}; }));
    settle();
    EXPECT_TRUE(cell->badge()->isHidden());
}

TEST_F(ShellTest, ManageStorageOpensTheUsersUsagePage) {
    signIn();
    makeWindow();
    // The address is made of the configured server and the name of the signed-in user. The
    // fixture's opener records it instead of showing it.
    sidebar()->openStorage();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(), "http://127.0.0.1:9/users/ann/usage");
}

// Tells apart what belongs to the main phase from what belongs to the run. The screens are kept
// while the user moves between them and go at a sign-out, whereas the run, its library model and
// its chat list stay and serve the next sign-in.
TEST_F(ShellTest, AReselectedItemShowsTheSameScreenAndSignInAgainMakesNewScreensOverTheSameComponents) {
    signIn();
    makeWindow();
    app->setSelection(SidebarItem::library);
    settle();
    QPointer<QWidget> library = content()->currentScreen();
    ASSERT_TRUE(library);
    ASSERT_TRUE(dynamic_cast<LibraryScreen*>(library.data()));
    EXPECT_EQ(dynamic_cast<LibraryScreen*>(library.data())->model(), app->readyRuntime()->library())
        << "the screen shows the run's one library model";
    app->setSelection(SidebarItem::videos);
    settle();
    EXPECT_NE(content()->currentScreen(), library.data());
    app->setSelection(SidebarItem::library);
    settle();
    // The same widget as before the visit to Videos: leaving a screen hides it, so coming back
    // finds it as it was.
    EXPECT_EQ(content()->currentScreen(), library.data());
    EXPECT_EQ(window->window()->windowTitle(), "Library \u2014 Korvane");

    auto runtime = app->readyRuntime();
    auto chats = runtime->sidebarChats();
    loop.run(runtime->signOut());
    settle();
    EXPECT_FALSE(library) << "the screens go with the main phase";
    // The hook was set by the sidebar and would call into it. It has to be cleared with the
    // sidebar, since the chat list lives on in the run.
    EXPECT_FALSE(chats->focusSearch) << "the run's chat list no longer reaches the sidebar that went";
    signInWithPassword();
    ASSERT_EQ(root().phase()->kind, Kind::main);
    EXPECT_EQ(app->readyRuntime(), runtime);
    app->setSelection(SidebarItem::library);
    settle();
    EXPECT_NE(content()->currentScreen(), nullptr);
    EXPECT_EQ(app->readyRuntime()->sidebarChats(), chats);
}

// A click on the selected "Journeys" row closes the open journey, as the back button does; with
// the list on show, and on a screen with nowhere to go back from, it changes nothing.
TEST_F(ShellTest, TheSelectedJourneysRowClickedAgainClosesTheOpenJourney) {
    signIn();
    makeWindow();
    app->setSelection(SidebarItem::journeys);
    settle();
    auto* journeys = dynamic_cast<JourneysScreen*>(content()->currentScreen());
    ASSERT_NE(journeys, nullptr);
    const auto shownItems = [&] {
        QStringList out;
        // Reads the identifiers in the order in which the toolbar holds the screen's items, so the
        // comparisons below cover the order as well as the choice.
        for (ToolbarItem* item : window->chrome().screenItems()) {
            out << item->identifier();
        }
        return out;
    };
    const QStringList listItems{"flexibleSpace", "journeys.search", "journeys.new"};
    EXPECT_EQ(shownItems(), listItems);
    // The last item keeps the window's margin from the trailing edge.
    QWidget* create = window->chrome().toolbar()->widgetForAction(window->chrome().screenItems().back());
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(window->window()->width() - create->mapTo(window->window(), QPoint(create->width(), 0)).x(),
              WindowChromeController::trailingMargin);
    // Opens a journey by its number, as a click on it in the list would, without needing any to be
    // listed. The page then exists and the back item comes first in the toolbar.
    journeys->navigation().setOpenJourneyId(4);
    settle();
    ASSERT_NE(journeys->page(), nullptr);
    EXPECT_EQ(shownItems().value(0), "journeys.back");

    SidebarOutline* outline = sidebar()->outline();
    const int row = outline->rowOf(SidebarNode::ofItem(SidebarItem::journeys));
    ASSERT_EQ(outline->selectedRow(), row);
    // A real click on a row that is selected already. The selection does not change, so the
    // outline has to notice the click itself for the open journey to be closed.
    QTest::mouseClick(outline, Qt::LeftButton, {}, outline->rowRect(row).center());
    settle();
    EXPECT_EQ(journeys->navigation().openJourneyId(), std::nullopt);
    EXPECT_EQ(journeys->page(), nullptr);
    EXPECT_EQ(app->selection(), SidebarItem::journeys);
    EXPECT_EQ(content()->currentScreen(), journeys);
    EXPECT_EQ(shownItems(), listItems);
    // The second click finds the list on show, with nothing to close, and has to leave the screen
    // alone.
    outline->clickRow(row);
    settle();
    EXPECT_EQ(content()->currentScreen(), journeys);
    EXPECT_EQ(journeys->page(), nullptr);

    app->setSelection(SidebarItem::library);
    settle();
    QWidget* library = content()->currentScreen();
    outline->clickRow(outline->rowOf(SidebarNode::ofItem(SidebarItem::library)));
    settle();
    EXPECT_EQ(app->selection(), SidebarItem::library);
    EXPECT_EQ(content()->currentScreen(), library);
}

// The profile's avatar and banner open the image picker for the signed-in account, one sheet at
// a time, and a sign-out takes it away.
TEST_F(ShellTest, TheProfileOpensOnePickerAtATimeAndSigningOutClosesIt) {
    signIn();
    makeWindow();
    sidebar()->openProfile();
    settle();
    auto* screen = dynamic_cast<ProfileView*>(content()->currentScreen());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->card());
    auto pickers = [] {
        std::vector<ProfileImagePickerController*> shown;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // The visible ones are counted, because a picker that was closed may live on for a
            // moment until it is deleted.
            if (auto* picker = dynamic_cast<ProfileImagePickerController*>(top);
                picker && picker->isVisible()) {
                shown.push_back(picker);
            }
        }
        return shown;
    };
    // Runs Qt's events at each turn of the loop until the condition holds. The opening and closing
    // of a sheet need both, and they may take more rounds than settle() gives.
    auto settleUntil = [&](auto done) {
        return loop.runUntil([&] {
            QApplication::processEvents();
            return done();
        });
    };

    // The same checks run for the avatar and for the banner, with the press and the expected title
    // given here. The lambdas refer to the screen, which has to be on show for as long as the
    // cases are used.
    struct Case {
        const char* name;
        std::function<void()> press;
        const char* title;
    };
    const Case cases[] = {
        {"avatar",
         [&] {
             // The click goes to the window at a point inside the avatar, so Qt finds the widget
             // that lies there. Something covering the avatar would catch the click and fail the
             // test, which a click sent to the avatar itself would not show.
             QTest::mouseClick(screen->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               screen->card()->avatar()->mapTo(screen->window(), QPoint(56, 56)));
         },
         "Change avatar"},
        {"banner", [&] { QTest::mouseClick(screen->card()->changeBannerButton(), Qt::LeftButton); },
         "Change banner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.press();
        ASSERT_TRUE(settleUntil([&] { return pickers().size() == 1; }));
        QPointer<ProfileImagePickerController> picker = pickers()[0];
        EXPECT_EQ(picker->titleLabel()->text(), c.title);
        EXPECT_EQ(picker->parentWidget(), screen->window());
        // A second press while it is open opens no second sheet.
        screen->openPicker(ProfileImageKind::avatar);
        screen->openPicker(ProfileImageKind::banner);
        settle();
        EXPECT_EQ(pickers().size(), 1u);
        picker->cancel();
        // Waits until the picker has been destroyed and not merely hidden, so that the next case
        // begins with no sheet at all.
        ASSERT_TRUE(settleUntil([&] { return picker.isNull(); }));
    }

    // Open, then signed out: the sheet goes with the account.
    cases[0].press();
    ASSERT_TRUE(settleUntil([&] { return pickers().size() == 1; }));
    QPointer<ProfileImagePickerController> picker = pickers()[0];
    // The picker is still open and nobody cancels it: signing out has to close it, as it would
    // otherwise go on working for an account that has left.
    loop.run(app->readyRuntime()->signOut());
    EXPECT_TRUE(settleUntil([&] { return picker.isNull(); }));
    EXPECT_TRUE(pickers().empty());
}

TEST_F(ShellTest, TheSidebarKeepsItsWidthsAndItsDivider) {
    signIn();
    makeWindow();
    EXPECT_EQ(sidebar()->minimumWidth(), 220);
    EXPECT_EQ(sidebar()->maximumWidth(), 320);
    EXPECT_EQ(content()->minimumWidth(), 600);
    // Dragging the divider far either way stops at the limits (or folds the sidebar away).
    QWidget* handle = split()->handle(1);
    // First far to the right, then far to the left. The first must stop at the sidebar's maximum
    // of 320, and the second at its minimum of 220 or at 0 when it folds. In both cases the
    // content keeps its 600.
    for (double by : {900.0, -900.0}) {
        korvane::testing::sendMouse(handle, QEvent::MouseButtonPress, {0, 5});
        korvane::testing::sendMouse(handle, QEvent::MouseMove, {by, 5}, Qt::LeftButton);
        korvane::testing::sendMouse(handle, QEvent::MouseButtonRelease, {by, 5}, Qt::NoButton);
        settle();
        const int sidebarWidth = split()->sizes()[0];
        EXPECT_TRUE(sidebarWidth == 0 || (sidebarWidth >= 220 && sidebarWidth <= 320)) << sidebarWidth;
        EXPECT_GE(split()->sizes()[1], 600);
    }

    // The drag to the left may have folded the sidebar, and the part that follows needs it open.
    if (split()->sidebarCollapsed()) {
        split()->toggleSidebar();
    }
    ASSERT_FALSE(split()->sidebarCollapsed());
    const int open = split()->sizes()[0];
    window->chrome().sidebarToggleItem()->trigger();
    EXPECT_TRUE(split()->sidebarCollapsed());
    // Read through a new PreferenceStore, so the value comes from what was stored and not from the
    // splitter's memory. "0" stands for a folded sidebar.
    EXPECT_EQ(PreferenceStore(PreferenceStore::standardSuite).stringValue("KorvaneSidebar"), "0");
    window->chrome().sidebarToggleItem()->trigger();
    settle();
    EXPECT_FALSE(split()->sidebarCollapsed());
    // Unfolding brings back the width from before the fold. The stored value is then checked for
    // being there at all, whatever the width.
    EXPECT_EQ(split()->sizes()[0], open);
    EXPECT_TRUE(PreferenceStore(PreferenceStore::standardSuite).stringValue("KorvaneSidebar"));
}

TEST_F(ShellTest, AStageOnAScreenFoldsTheSidebarAndPutsBackWhatItFound) {
    signIn();
    makeWindow();
    // The sidebar has to be open at first. A stage puts back what it found, so with a folded
    // sidebar neither the folding nor the return could be seen.
    if (split()->sidebarCollapsed()) {
        split()->toggleSidebar();
    }
    QWidget* screen = content()->currentScreen();
    ASSERT_NE(screen, nullptr);
    // The search starts at the screen and has to arrive at the splitter around it. The cast turns
    // the splitter into the interface that is returned, so that two pointers of the same type are
    // compared.
    ASSERT_EQ(StageWindowChrome::findSidebar(screen), static_cast<StageSidebarHost*>(split()));
    StageWindowChrome chrome;
    chrome.enter(screen);
    EXPECT_TRUE(split()->sidebarCollapsed());
    // While the stage is up, the whole window is dark and not just the screen. restore() takes
    // that back together with the sidebar.
    EXPECT_EQ(Appearance::of(screen->window()), AppearanceName::dark);
    chrome.restore(screen);
    settle();
    EXPECT_FALSE(split()->sidebarCollapsed());
    EXPECT_NE(Appearance::of(screen->window()), AppearanceName::dark);
}

TEST_F(ShellTest, TheSidebarMenuItemNamesWhatItWillDoAndFoldsTheSidebar) {
    signIn();
    makeWindow();
    if (split()->sidebarCollapsed()) {
        split()->toggleSidebar();
    }
    CommandAction item(QStringLiteral("Show Sidebar"), QStringLiteral("toggleSidebar:"));
    // The command carries a pointer to the menu item, which is how validate() can change the
    // item's text before the menu shows it.
    const Command command{item.command(), {}, &item};
    // From the focus in the sidebar as from the window with no focus at all.
    ASSERT_EQ(CommandRouting::targetFor(command.name, window->window()),
              static_cast<CommandResponder*>(split()));
    QWidget* start = split()->sidebar()->outline();
    ASSERT_EQ(CommandRouting::targetFor(command.name, start), static_cast<CommandResponder*>(split()));
    // Begins with the sidebar open: validate() names the item "Hide Sidebar" and sending the
    // command folds it. The next turn reads "Show Sidebar" and unfolds it, and the third is back
    // at the start. The text is therefore tied to the state before the command.
    for (const char* expected : {"Hide Sidebar", "Show Sidebar", "Hide Sidebar"}) {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(CommandRouting::validate(command, start)) << "enabled whether shown or folded";
        EXPECT_EQ(item.text(), QString::fromUtf8(expected));
        const bool wasCollapsed = split()->sidebarCollapsed();
        EXPECT_TRUE(CommandRouting::send(command, start));
        settle();
        EXPECT_NE(split()->sidebarCollapsed(), wasCollapsed);
    }
}

// A screen reduced to what the window reads from it: toolbar items, a title, a subtitle and the
// commands it answers. Tests set the fields directly and then call chromeChanged() or
// refreshScreenItems(), as nothing watches the fields. An empty title leaves the naming to the
// window.
struct ScreenWithItems final : QWidget, ScreenChrome, CommandResponder {
    std::vector<ToolbarItem*> items;
    std::vector<std::string> performed;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::vector<ToolbarItem*> toolbarItems() override { return items; }
    std::optional<QString> chromeTitle() const override { return title; }
    std::optional<QString> chromeSubtitle() const override { return subtitle; }
    bool respondsTo(const QString& name) const override { return name == "refresh:" || name == "copy:"; }
    void perform(const Command& command) override { performed.push_back(command.name.toStdString()); }
};

// Uses a chrome controller of its own, without a window, so that each refresh is one the test
// asked for. Items are told apart as objects and not by identifier, because a new item with an old
// name has another widget behind it.
TEST_F(ShellTest, TheToolbarKeepsItsFixedItemsAndRebuildsTheScreensOnlyForOtherObjects) {
    int changes = 0;
    int newChats = 0;
    WindowChromeController chrome([&] { ++newChats; });
    Lifetime lifetime;
    chrome.onChange.subscribe(lifetime, [&] { ++changes; });
    const auto fixed = chrome.toolbar()->actions();
    EXPECT_EQ(chrome.toolbar()->objectName(), "main");
    EXPECT_FALSE(chrome.toolbar()->isMovable());
    EXPECT_EQ(chrome.newChatItem()->toolTip(), "New Chat (Ctrl+N)");

    ScreenWithItems a, b;
    auto* one = new ToolbarItem("one", new QWidget, &a);
    auto* two = new ToolbarItem("two", new QWidget, &a);
    a.items = {one, two};
    chrome.setScreen(&a);
    chrome.refreshScreenItems();
    // What follows the fixed actions is the screen's part of the toolbar, in the screen's order.
    EXPECT_EQ(chrome.toolbar()->actions().mid(fixed.size()), (QList<QAction*>{one, two}));

    // The same objects leave the toolbar alone, but the title still refreshes.
    int added = 0;
    struct Counter final : QObject {
        int& count;
        explicit Counter(int& c)
            : count(c) {}
        // Counts the event that a widget gets when an action is added to it. Returning false lets
        // the event go on to the toolbar, which needs it to lay the action out.
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::ActionAdded;
            return false;
        }
    } counter(added);
    chrome.toolbar()->installEventFilter(&counter);
    chrome.refreshScreenItems();
    EXPECT_EQ(added, 0);
    // Two refreshes have brought two notices, although the second added nothing to the toolbar:
    // the title may have changed even where the items have not.
    EXPECT_EQ(changes, 2);

    // New objects with the same identifiers rebuild.
    auto* oneAgain = new ToolbarItem("one", new QWidget, &a);
    a.items = {oneAgain, two};
    chrome.refreshScreenItems();
    // Both actions count as added although `two` is the same object as before. One changed item is
    // enough for the screen's whole part to be taken out and put in again, which keeps the order
    // right.
    EXPECT_EQ(added, 2);
    EXPECT_EQ(chrome.toolbar()->actions().mid(0, fixed.size()), fixed);
    EXPECT_EQ(chrome.toolbar()->actions().mid(fixed.size()), (QList<QAction*>{oneAgain, two}));

    // A screen without items, then none at all: only the fixed ones stay.
    chrome.setScreen(&b);
    chrome.refreshScreenItems();
    EXPECT_EQ(chrome.toolbar()->actions(), fixed);
    chrome.newChatItem()->trigger();
    EXPECT_EQ(newChats, 1);
}

TEST_F(ShellTest, AScreensWayBackStandsBeforeTheSubtitleAndGoesWithTheScreen) {
    WindowChromeController chrome([] {});
    const auto fixed = chrome.toolbar()->actions();
    ScreenWithItems a, b;
    auto* back = new ToolbarItem("back", new QWidget, &a);
    // This mark, and not the item's place in the list, is what moves it ahead of the subtitle.
    back->setNavigational(true);
    auto* other = new ToolbarItem("other", new QWidget, &a);
    a.items = {back, other};
    chrome.setScreen(&a);
    chrome.refreshScreenItems();
    // The fixed items up to the sidebar's spacer, the way back, the subtitle, the rest.
    QList<QAction*> expected = fixed.mid(0, fixed.size() - 1);
    // The last of the fixed actions is the subtitle. The expected row is therefore the fixed ones
    // without it, then the way back, the subtitle and the other item.
    expected << back << fixed.back() << other;
    EXPECT_EQ(chrome.toolbar()->actions(), expected);
    EXPECT_EQ(chrome.toolbar()->widgetForAction(fixed.back())->objectName(), "korvane.subtitle");
    // screenItems() gives the items in the order in which the screen handed them over, even though
    // the toolbar has the subtitle between them.
    EXPECT_EQ(chrome.screenItems(), (std::vector<ToolbarItem*>{back, other}));
    chrome.setScreen(&b);
    chrome.refreshScreenItems();
    // Changing to a screen without items also takes away the item that stood among the fixed ones,
    // and the fixed order is whole again.
    EXPECT_EQ(chrome.toolbar()->actions(), fixed);
}

TEST_F(ShellTest, TheSubtitlesTextStandsClearOfTheItemAfterIt) {
    signIn();
    makeWindow();
    app->setSelection(SidebarItem::spots);
    settle();
    QToolBar* toolbar = window->chrome().toolbar();
    auto* subtitle = toolbar->findChild<QLabel*>(QStringLiteral("korvane.subtitle"));
    ASSERT_NE(subtitle, nullptr);
    // The count of a map with its photos shown, before the map's segmented control.
    window->chrome().setSubtitle(QStringLiteral("1,234 photos in view"));
    settle();
    ASSERT_EQ(subtitle->text(), QStringLiteral("1,234 photos in view"));
    const auto items = window->chrome().screenItems();
    ASSERT_FALSE(items.empty());
    QWidget* next = toolbar->widgetForAction(items.front());
    ASSERT_NE(next, nullptr);
    // Finds where the letters end: the label's place, plus its inner margin, plus the width of the
    // text. The label's own right edge would not do, as it may lie beyond the text.
    const int textEnd = subtitle->x() + subtitle->contentsRect().left() +
                        subtitle->fontMetrics().horizontalAdvance(subtitle->text());
    EXPECT_GE(next->x() - textEnd, WindowChromeController::subtitleGap) << subtitle->text().toStdString();
}

TEST_F(ShellTest, NewChatFromTheToolbarOpensANewChatFromAnyScreen) {
    signIn();
    makeWindow();
    // Spots is neither the assistant's screen nor the one the window opened on, so the move to
    // Tobrin is the button's doing.
    app->setSelection(SidebarItem::spots);
    settle();
    window->chrome().newChatItem()->trigger();
    settle();
    EXPECT_EQ(app->selection(), SidebarItem::tobrin);
}

TEST_F(ShellTest, TheShownScreenGivesTheToolbarItsItemsAndTheWindowItsTitleAndSubtitle) {
    makeWindow();
    std::map<SidebarItem, ScreenWithItems*> made;
    // Set before the sign-in, because the screens are made once the main phase comes up. The map
    // remembers each screen by its item, which gives the test a hand on the widgets inside the
    // window.
    root().screenMaker = [&](SidebarItem item) -> QWidget* {
        auto* screen = new ScreenWithItems;
        made[item] = screen;
        return screen;
    };
    signIn();
    ASSERT_TRUE(made.count(SidebarItem::tobrin));
    ScreenWithItems* tobrin = made[SidebarItem::tobrin];
    EXPECT_EQ(window->window()->windowTitle(), "Tobrin \u2014 Korvane");
    auto* item = new ToolbarItem("tobrin.share", new QWidget, tobrin);
    tobrin->items = {item};
    tobrin->title = QStringLiteral("Trip ideas");
    tobrin->subtitle = QStringLiteral("3 photos");
    // Tells the window that the title, the subtitle and the items have changed. Until this call
    // the window goes on showing what it had read before.
    tobrin->chromeChanged();
    EXPECT_EQ(window->window()->windowTitle(), "Trip ideas \u2014 Korvane");
    EXPECT_EQ(window->chrome().subtitle(), "3 photos");
    EXPECT_TRUE(window->chrome().toolbar()->actions().contains(item));

    app->setSelection(SidebarItem::videos);
    settle();
    EXPECT_EQ(window->window()->windowTitle(), "Videos \u2014 Korvane");
    EXPECT_FALSE(window->chrome().toolbar()->actions().contains(item));
    tobrin->chromeChanged(); // hidden: it no longer reaches the toolbar
    EXPECT_EQ(window->window()->windowTitle(), "Videos \u2014 Korvane");

    // The spacer follows the sidebar: nothing while it is folded away.
    const int open = window->chrome().sidebarSpacer()->width();
    // Folding the sidebar has to bring the spacer to 0 at once, so that the toolbar's items move
    // to the left edge. Unfolding gives it the width from before.
    window->chrome().sidebarToggleItem()->trigger();
    EXPECT_EQ(window->chrome().sidebarSpacer()->width(), 0);
    window->chrome().sidebarToggleItem()->trigger();
    settle();
    EXPECT_EQ(window->chrome().sidebarSpacer()->width(), open);
    EXPECT_GT(open, 0);
}

TEST_F(ShellTest, ScreenCommandsReachTheShownScreenWhereverTheFocusIs) {
    signIn();
    auto* screen = new ScreenWithItems;
    screen->title = QStringLiteral("Iceland");
    auto runtime = app->readyRuntime();
    // The content and the splitter are put together by hand, without a window controller, and the
    // maker returns the same test screen for whatever item is asked.
    ContentView* content =
        new ContentView(app, runtime, [screen](SidebarItem) -> QWidget* { return screen; });
    MainSplitter split(app, runtime, content);
    split.resize(1200, 800);
    split.show();
    settle();
    // supplementalTarget() is asked for commands that the widget with the focus does not answer. A
    // name has to pass two tests: it must be a command for screens, which "copy:" is not though
    // the screen answers it, and the screen must respond to it, which it does not for "addFiles:".
    EXPECT_EQ(split.supplementalTarget("refresh:"), screen);
    EXPECT_EQ(split.supplementalTarget("copy:"), nullptr) << "not a screen command";
    EXPECT_EQ(split.supplementalTarget("addFiles:"), nullptr) << "the screen does not answer it";
    // The outline does not refresh anything itself, so the command goes on from there and ends at
    // the screen beside it.
    EXPECT_EQ(CommandRouting::targetFor("refresh:", split.sidebar()->outline()), screen);
}

// A restart that opens straight on Upload: the window is active from its start-up screen on, and the
// uploads screen is put on show before the main phase is in the window. It must still hold the
// keyboard once the main phase appears, or Ctrl+U (and every other screen command) reaches no one.
TEST_F(ShellTest, AScreenShownBeforeTheMainPhaseAppearsHoldsTheKeyboardSoItsCommandsReachIt) {
    makeWindow();
    QWidget* top = window->window();
    QApplication::setActiveWindow(top);
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    // Chosen before the sign-in, so that the uploads screen is put on show while the window still
    // has its start screen.
    app->setSelection(SidebarItem::upload);
    signIn();
    ASSERT_NE(split(), nullptr);
    ASSERT_EQ(app->selection(), SidebarItem::upload);
    QWidget* screen = content()->currentScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(QApplication::activeWindow(), top);
    EXPECT_EQ(QApplication::focusWidget(), screen)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // Asked without a starting widget, so the answer depends on where the keyboard focus really
    // is. That is the path a keyboard shortcut takes.
    EXPECT_EQ(CommandRouting::targetFor("startUpload:"), dynamic_cast<CommandResponder*>(screen));
}

// The test's screens are 800 × 600, smaller than the window's own size and its minimum.
TEST_F(ShellTest, TheWindowOpensWithinTheScreenAndItsKeptFrameIsHeldToIt) {
    // The screens come from the test's environment (ctest sets it); run by hand without it, the
    // one default screen would fail every check below for a reason none of them names.
    ASSERT_EQ(QGuiApplication::screens().size(), 2)
        << "run with QT_QPA_PLATFORM=offscreen:configfile=tests/KorvaneApp/two-screens.json";
    makeWindow();
    QWidget* top = window->window();
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(top->frameGeometry(), primary) << "centred on the primary screen, and as large as it is";
    // The space that the title bar and borders take on each side, found from the difference
    // between the outer and the inner rectangle. A window's minimum size is for its inside, so the
    // frame has to come off the screen's size before the two are compared.
    const QMargins frame(top->geometry().left() - top->frameGeometry().left(),
                         top->geometry().top() - top->frameGeometry().top(),
                         top->frameGeometry().right() - top->geometry().right(),
                         top->frameGeometry().bottom() - top->geometry().bottom());
    EXPECT_EQ(top->minimumSize(), primary.marginsRemoved(frame).size()) << "no more than the screen holds";
    // Kept on a larger screen (or at a smaller scale), on each of the two screens.
    for (const QRect kept : {QRect(40, 50, 1100, 700), QRect(850, 20, 1320, 860)}) {
        // The screen is chosen by the middle of the kept frame. The first frame has its middle at
        // (589, 399) and the second at (1509, 449), so they fall on different screens, although
        // both are larger than the screen they are on.
        const QScreen* screen = QGuiApplication::screenAt(kept.center());
        ASSERT_NE(screen, nullptr);
        top->setMinimumSize(0, 0);
        top->setGeometry(kept);
        // Closing is followed by a new window on the same controller, which has to open on the
        // screen of the kept frame and be cut to that screen's size.
        top->close();
        EXPECT_FALSE(top->isVisible());
        EXPECT_TRUE(window->window()) << "closing only hides";
        window.reset();
        makeWindow();
        top = window->window();
        EXPECT_EQ(top->frameGeometry(), screen->availableGeometry());
    }
}

TEST_F(ShellTest, TheUploadRowShowsItsBadgeAndTheRingSweepsOrJumps) {
    SidebarBadgeView badge;
    // A percentage out of range is kept in the text and limited in the drawing: 130 reads "130%"
    // but fills the ring to 1.0, and the -5 further down gives 0.0 instead of a negative arc.
    badge.apply({UploadPresenter::SidebarBadge::Ring{130, true, false, "Uploading, 130 percent"}});
    EXPECT_FALSE(badge.ring()->isHidden());
    EXPECT_EQ(badge.percent()->text(), "130%");
    EXPECT_DOUBLE_EQ(badge.ring()->shownFraction(), 1.0) << "reduce motion: no sweep";
    badge.apply({UploadPresenter::SidebarBadge::None{}});
    EXPECT_TRUE(badge.isHidden());
    badge.apply({UploadPresenter::SidebarBadge::Ring{-5, false, true, "Paused"}});
    EXPECT_FALSE(badge.isHidden());
    EXPECT_TRUE(badge.percent()->isHidden());
    EXPECT_DOUBLE_EQ(badge.ring()->shownFraction(), 0.0);
    // A paused ring also loses its number and takes a grey from the system in place of the accent
    // colour. It is resolved against the ring, which gives the colour for its present appearance.
    EXPECT_EQ(badge.ring()->valueColor(), SystemColor::secondaryLabel().resolve(badge.ring()));
    badge.apply({UploadPresenter::SidebarBadge::Spinner{"Checking files"}});
    EXPECT_FALSE(badge.spinning()) << "reduce motion keeps the spinner still";

    // The attention count sits on its pale orange capsule, in light and dark.
    for (AppearanceName appearance : {AppearanceName::light, AppearanceName::dark}) {
        Appearance::setSystem(appearance);
        badge.apply({UploadPresenter::SidebarBadge::Count{"!", "3 need attention"}});
        badge.resize(badge.sizeHint());
        badge.ensurePolished();
        ASSERT_FALSE(badge.count()->isHidden());
        const QColor orange = SystemColor::orange().resolve(appearance);
        EXPECT_EQ(badge.countFill(), SystemColor::orange().withAlpha(0.14).resolve(appearance));
        // Drawn onto a transparent picture and without the widget's background, so the alpha read
        // back is that of the capsule itself and not of something behind it.
        QImage picture(badge.count()->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        badge.count()->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        // Beside the mark, at mid-height: the capsule's tint and nothing else.
        const QColor fill = picture.pixelColor(2, picture.height() / 2);
        EXPECT_NEAR(fill.alphaF(), 0.14, 0.02);
        // Compared by hue, because at an alpha of 0.14 a premultiplied picture keeps few steps for
        // each colour, and the exact values would be off through rounding.
        EXPECT_EQ(fill.toRgb().hue(), orange.hue());
        EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0) << "the corners are round";
        EXPECT_GE(badge.count()->height(), 16);
    }
    Appearance::setSystem(AppearanceName::light);

    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(true);
    QWidget window;
    // The ring belongs to the window declared above, which deletes it at the end of the test. That
    // local window hides the fixture's member of the same name.
    auto& ring = *new ProgressRingView(&window);
    window.show();
    ring.setProgress(0.5);
    EXPECT_NEAR(ring.shownFraction(), 0.0, 1e-6);
    // After 0.16 seconds the sweep is past half of its way but not over. With the further 0.2 it
    // has arrived exactly, so it takes no longer than 0.36 seconds.
    AnimationClock::advance(0.16);
    EXPECT_GT(ring.shownFraction(), 0.25);
    EXPECT_LT(ring.shownFraction(), 0.5);
    AnimationClock::advance(0.2);
    EXPECT_DOUBLE_EQ(ring.shownFraction(), 0.5);
    // A large batch's steps, a fraction of a pixel each, are drawn at once: a sweep of each would
    // repaint the window at the frame rate for the whole batch.
    ring.setProgress(0.515);
    // From 0.5 to 0.515 is a step of 0.015, which is shown without a sweep. The next one, from
    // 0.515 to 0.6, is 0.085 and still begins at the old value and moves with the clock.
    EXPECT_DOUBLE_EQ(ring.shownFraction(), 0.515);
    ring.setProgress(0.6);
    EXPECT_NEAR(ring.shownFraction(), 0.515, 1e-6) << "a step that shows still sweeps";
    AnimationClock::advance(0.4);
    EXPECT_DOUBLE_EQ(ring.shownFraction(), 0.6);
    AnimationClock::setManual(false);
}

TEST_F(ShellTest, PhasesCrossFadeAndTheOldChildGoesWhenTheFadeEnds) {
    // Turned on before the window exists, so that the change from the start screen to the sign-in
    // screen is animated. With the clock in manual mode the fade cannot end before the test has
    // looked at it.
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(true);
    makeWindow();
    QPointer<QWidget> boot = root().child();
    loop.run(app->start());
    settle();
    ASSERT_EQ(root().phase()->kind, Kind::signIn);
    EXPECT_TRUE(boot) << "still fading out";
    // Covers the whole fade. The settle after it lets the old screen be deleted, which the
    // QPointer shows by turning null.
    AnimationClock::advance(0.25);
    settle();
    EXPECT_FALSE(boot);
    AnimationClock::setManual(false);
}

TEST_F(ShellTest, AccountViewsShowTheUserAndTheMeterNeverNarrowerThanTall) {
    // A row without a user: the name is empty, the plan falls back to "Free plan" and the avatar
    // has no letter. It must be usable like this, as it is made before a user is set.
    AccountRowView row;
    EXPECT_EQ(row.nameText(), "");
    EXPECT_EQ(row.planText(), "Free plan");
    EXPECT_TRUE(row.avatar()->initial().isEmpty());
    int clicks = 0;
    Lifetime lifetime;
    row.onClick.subscribe(lifetime, [&] { ++clicks; });
    // Four keys and three clicks: Space, Return and Enter press the row, while Tab must be left to
    // move the focus.
    for (auto key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab}) {
        QTest::keyClick(&row, key);
    }
    EXPECT_EQ(clicks, 3);
    row.resize(200, 46);
    korvane::testing::sendMouse(&row, QEvent::MouseButtonPress, {10, 10});
    EXPECT_TRUE(row.pressed());
    // The row is 46 high, so a release at 90 lies below it. Letting go outside takes the press
    // back, as with any button.
    korvane::testing::sendMouse(&row, QEvent::MouseButtonRelease, {10, 90}, Qt::NoButton);
    EXPECT_FALSE(row.pressed());
    EXPECT_EQ(clicks, 3) << "released outside: no click";

    // One element, a button that opens a menu, pressed through accessibility as by a click.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::ButtonMenu);
    ASSERT_NE(element->actionInterface(), nullptr);
    EXPECT_TRUE(
        element->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Pressing through accessibility goes the same way as a click and brings the count from 3 to
    // 4.
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 4);
    for (int i = 0; i < element->childCount(); ++i) {
        EXPECT_EQ(element->child(i)->role(), QAccessible::NoRole)
            << "a part of the row is an element of its own";
    }

    SignedInUser user;
    user.name = "ann";
    user.email = "";
    user.storageUsedBytes = 1'200'000'000;
    // A quota of 0 means that there is no limit to measure against. The header then says what is
    // used, leaves the meter out and so has no fraction to work out. The empty address is left out
    // as well.
    user.storageQuotaBytes = 0;
    AccountMenuHeaderView header(user, 280);
    EXPECT_FALSE(header.showsEmail());
    // The sizes count in thousands: 1,200,000,000 bytes are 1.2 GB, where units of 1024 would have
    // given 1.1.
    EXPECT_EQ(header.storageText(), "1.2 GB used");
    EXPECT_TRUE(header.meter()->isHidden());

    AccountMeterView meter;
    meter.resize(200, 4);
    // A thousandth of 200 pixels is 0.2, too thin to see. The fill is widened to the meter's
    // height of 4, which leaves room for its round ends.
    meter.setFraction(0.001);
    EXPECT_DOUBLE_EQ(meter.fillRect().width(), 4);
    meter.setFraction(0.95);
    // Nearly full turns the meter orange, while half full keeps the accent colour. The limit
    // between them lies somewhere from 0.5 to 0.95 as far as this test goes.
    EXPECT_EQ(meter.fillColor(), SystemColor::orange().resolve(&meter));
    meter.setFraction(0.5);
    EXPECT_EQ(meter.fillColor(), Brand::accent().resolve(&meter));
}

TEST_F(ShellTest, TheAboutBoxShowsTheApplicationItsVersionLicenceAndLinks) {
    // The box shows the application's window icon, which a test program does not have by itself.
    // It is taken away again at the end, since it belongs to the whole process.
    QApplication::setWindowIcon(Brand::applicationIcon());
    AboutBox about("https://korvane.com");
    about.show();
    settle();
    EXPECT_EQ(about.windowTitle(), "About Korvane");
    ASSERT_FALSE(about.icon()->pixmap().isNull()) << "the application's icon";
    EXPECT_GE(about.icon()->width(), 64);
    EXPECT_EQ(about.name()->text(), "Korvane");
    EXPECT_EQ(about.version()->text(), "Version " + appVersion() + " (" + appBuildNumber() + ")");
    EXPECT_NE(about.licence()->text().find("SIL Open Font License"), std::string::npos);
    // The link reads as the bare host name, though a click opens the full address, as checked
    // below.
    EXPECT_EQ(about.webSiteLink()->linkText(), "korvane.com");
    // Wide enough for its title to be read whole in any title bar, and its texts drawn whole.
    const QFontMetrics title(about.font());
    EXPECT_GT(about.width(), title.horizontalAdvance("About Korvane") + 120);
    for (Label* label : {about.name(), about.version(), about.licence()}) {
        // An ellipsis in a line as it is displayed means that the text was cut to fit. The lines
        // on display are searched because the label's own text would be whole in either case.
        for (const std::string& line : label->displayedLines()) {
            EXPECT_EQ(line.find("\u2026"), std::string::npos) << line;
        }
    }
    // Its links open in the browser.
    opened.clear();
    about.webSiteLink()->click();
    about.licenceLink()->click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString().toStdString(), "https://korvane.com");
    EXPECT_EQ(opened[1].toString().toStdString(), AboutBox::fontLicenceURL);
    QApplication::setWindowIcon(QIcon());
}

// Mainly for looking at the results by eye. What it checks by itself is that the pictures exist,
// can be saved and are not of one colour.
TEST_F(ShellTest, PicturesOfTheMainPhaseAndTheStartScreens) {
    const std::filesystem::path folder = std::filesystem::current_path() / "shell-pictures";
    std::filesystem::create_directories(folder);
    auto save = [&](QWidget* widget, const char* name) {
        QImage image = widget->grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
        // Not blank: more than one colour on it.
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        // Looks at one pixel in seven in each direction and stops at the first that differs from
        // the corner. That is enough to tell a drawn screen from a blank one without reading the
        // whole picture.
        for (int y = 0; y < image.height() && !varied; y += 7) {
            for (int x = 0; x < image.width() && !varied; x += 7) {
                varied = image.pixel(x, y) != first;
            }
        }
        EXPECT_TRUE(varied) << name;
    };
    makeWindow();
    // Taken before the start, while the window still shows the booting phase.
    save(window->window(), "boot.png");
    {
        RecoveryView recovery(app, "The configuration file names an environment that does not exist.", true);
        recovery.resize(1000, 700);
        save(&recovery, "recovery.png");
    }
    for (auto [appearance, name] : {std::pair{AppearanceName::light, "recovery-long-path-light.png"},
                                    std::pair{AppearanceName::dark, "recovery-long-path-dark.png"}}) {
        Appearance::setSystem(appearance);
        RecoveryView recovery(
            app,
            "Config at /home/ann/.korvane/profiles/2026/studio-archive/shared-with-the-team/"
            "and-a-few-more-folders-deep/config.yml contains invalid YAML",
            true);
        recovery.resize(1000, 700);
        settle();
        save(&recovery, name);
    }
    Appearance::setSystem(AppearanceName::light);
    signIn();
    app->setSelection(SidebarItem::library);
    settle();
    save(window->window(), "main-light.png");
    Appearance::setSystem(AppearanceName::dark);
    settle();
    save(window->window(), "main-dark.png");
    Appearance::setSystem(AppearanceName::light);
}

} // namespace

namespace {

// A pop-up menu as it looks when open: laid out at its own size, then drawn.
QImage menuPicture(QMenu* menu) {
    // Polished first, because the style and font applied by that step decide the size hint that
    // the next line asks for.
    menu->ensurePolished();
    menu->resize(menu->sizeHint());
    return menu->grab().toImage();
}

} // namespace

TEST_F(ShellTest, PicturesOfTheMenusAndMessageBoxesLightAndDark) {
    const std::filesystem::path folder = std::filesystem::current_path() / "dark-pictures";
    std::filesystem::create_directories(folder);
    installApplicationPalette();
    QApplication::setWindowIcon(Brand::applicationIcon());
    signIn();
    makeWindow();
    // Made without a parent, so nothing else deletes it, and the test does so at the end. It is
    // not put into the window: its File menu is all that is pictured.
    QMenuBar* bar = buildMainMenu(nullptr);
    // One row for each look. An empty `application` follows the system, and an empty `desktop`
    // says that the desktop states no wish of its own.
    struct Look {
        const char* name;
        std::optional<AppearanceName> application;
        std::optional<AppearanceName> desktop;
    };
    // The application's own setting, then "System" on a dark desktop.
    for (const Look& look : {Look{"light", AppearanceName::light, std::nullopt},
                             Look{"dark", AppearanceName::dark, std::nullopt},
                             Look{"system-dark", std::nullopt, AppearanceName::dark}}) {
        Appearance::setDesktopPreference(look.desktop);
        if (look.desktop) {
            Appearance::setSystem(*look.desktop);
        }
        Appearance::setApplication(look.application);
        settle();
        // Taken from the appearance in force and not from the look's name, so the third look
        // counts as dark although the application itself has no setting.
        const bool dark = Appearance::effective(nullptr) == AppearanceName::dark;
        auto save = [&](const QImage& image, const std::string& what) {
            ASSERT_FALSE(image.isNull()) << what;
            // A point near the right edge, half way down, is held against the expected side of
            // mid-grey, which is 128 of 255. A widget that stayed light in the dark look would be
            // caught here. The assertion above it leaves this lambda alone and not the test.
            const QColor corner = image.pixelColor(image.width() - 3, image.height() / 2);
            EXPECT_EQ(corner.lightness() < 128, dark) << what << " in " << look.name;
            EXPECT_TRUE(
                image.save(QString::fromStdString((folder / (what + "-" + look.name + ".png")).string())));
        };
        sidebar()->showAccountMenu();
        save(menuPicture(sidebar()->accountMenu()), "account-menu");
        sidebar()->accountMenu()->hide();
        for (QAction* action : bar->actions()) {
            if (action->menu() && action->text() == "File") {
                save(menuPicture(action->menu()), "file-menu");
            }
        }
        // The alerts as the application puts them up, each answered once pictured.
        // An alert with a destructive first choice and Cancel, or one with a field, as the
        // application puts it up; answered once pictured.
        auto alertPicture = [&](const std::string& what, const char* message, const char* text,
                                QStringList buttons, std::optional<AlertField> field) {
            AlertOptions options;
            options.message = message;
            options.informativeText = text;
            options.buttons = std::move(buttons);
            // The alerts without a field all begin with a choice that destroys something or signs
            // out, and the one with a field is a plain rename. The presence of a field therefore
            // decides the style of the first button.
            options.firstIsDestructive = !field;
            options.cancelIndex = 1;
            // An alert waits for its answer, so it runs as a task of its own while the test takes
            // the picture. The options and the field are copied into the lambda, as the task goes
            // on after this statement.
            Task<int> answer = spawn(loop, [options, field, w = window->window()]() -> Async<int> {
                if (field) {
                    co_return (co_await runFieldAlert(options, *field, w)).button;
                }
                co_return co_await runAlert(options, w);
            });
            QMessageBox* box = korvane::testing::openAlert(loop, *window->window());
            ASSERT_NE(box, nullptr) << what;
            save(box->grab().toImage(), what);
            // Rejecting counts as pressing Cancel, the button at index 1. Running the task to its
            // end afterwards makes sure that no alert is left over the window when the next one is
            // put up.
            box->reject();
            loop.run(answer);
        };
        alertPicture("message-box", "Sign out of Korvane?",
                     "You can sign in again at any time. Your photos stay in your library.",
                     {"Sign Out", "Cancel"}, std::nullopt);
        alertPicture(
            "delete-chat", "Delete this chat?",
            "“Packing list for Tromsø” and all of its messages will be removed. This cannot be undone.",
            {"Delete", "Cancel"}, std::nullopt);
        alertPicture("rename-chat", "Rename Chat", "Give this chat a name you’ll recognise in the sidebar.",
                     {"Rename", "Cancel"}, AlertField{"Sunrise at Belém Tower", "New Chat"});
        AboutBox about("https://korvane.com");
        about.show();
        settle();
        save(about.grab().toImage(), "about-box");
        about.close();
        save(window->window()->grab().toImage(), "window");
    }
    delete bar;
    QApplication::setWindowIcon(QIcon());
    // Desktop preference, application setting, system appearance and palette maker all belong to
    // the process, and the last look left it dark. All four go back, so that later tests start
    // from the light look.
    Appearance::setDesktopPreference(std::nullopt);
    Appearance::setApplication(std::nullopt);
    Appearance::setSystem(AppearanceName::light);
    Appearance::setPaletteMaker(nullptr);
}

namespace {

// How many pixels around a control, in a picture of the window where it holds the keyboard, are
// the ring's colour laid over what the picture shows where it does not.
int ringPixels(const QImage& focused, const QImage& unfocused, QRect frame, const QColor& ring) {
    int count = 0;
    // The picture is in device pixels.
    const double scale = focused.devicePixelRatio();
    // Turns the control's rectangle into device pixels and adds 8 on each side for a ring drawn
    // outside it. At a ratio of 2, a control at (10, 20) of 100 by 30 becomes (20, 40) of 200 by
    // 60, searched from (12, 32). Cutting it to the picture keeps the reads in range.
    frame = QRect(QPoint(int(frame.left() * scale), int(frame.top() * scale)), frame.size() * scale)
                .adjusted(-8, -8, 8, 8)
                .intersected(focused.rect());
    const double alpha = ring.alphaF();
    for (int y = frame.top(); y <= frame.bottom(); ++y) {
        for (int x = frame.left(); x <= frame.right(); ++x) {
            const QColor now = focused.pixelColor(x, y);
            const QColor before = unfocused.pixelColor(x, y);
            // A pixel that is the same in both pictures cannot belong to the ring. Without this
            // test, places where the background is close to the ring's colour would be counted
            // although nothing was drawn there.
            if (now == before) {
                continue;
            }
            // The colour that results when the ring is laid over what was there. With an alpha of
            // 0.5, a channel of 1.0 under a ring of 0.2 gives 0.6. A pixel counts when red, green
            // and blue are each within 0.16 of that, which allows for smoothed edges.
            auto mixed = [&](double under, double over) { return under * (1 - alpha) + over * alpha; };
            const bool isRing = std::abs(now.redF() - mixed(before.redF(), ring.redF())) < 0.16 &&
                                std::abs(now.greenF() - mixed(before.greenF(), ring.greenF())) < 0.16 &&
                                std::abs(now.blueF() - mixed(before.blueF(), ring.blueF())) < 0.16;
            count += isRing;
        }
    }
    return count;
}

} // namespace

TEST_F(ShellTest, TabWalksTheWindowInReadingOrderAndEveryStopShowsTheRing) {
    makeWindow();
    QWidget* top = window->window();
    // The window is made active before the sign-in, so that the focus given out as the main phase
    // comes up is real keyboard focus.
    QApplication::setActiveWindow(top);
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    signIn();
    app->setSelection(SidebarItem::upload);
    settle();
    const std::filesystem::path folder = std::filesystem::current_path() / "shell-pictures";
    std::filesystem::create_directories(folder);
    for (auto [appearance, name] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        SCOPED_TRACE(name);
        Appearance::setSystem(appearance);
        settle();
        // Once round the window: from wherever the keyboard is to the first stop again.
        std::vector<QWidget*> stops;
        // The round ends when the first stop comes back. The limit of 60 is there for a Tab order
        // that does not return to it, which the counts by region would then show.
        for (int i = 0; i < 60; ++i) {
            // The key goes to the widget that has the focus, as a real one would, and to the
            // window when nothing has it yet.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top, Qt::Key_Tab);
            settle();
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr) << "Tab left the keyboard with nobody";
            if (!stops.empty() && now == stops.front()) {
                break;
            }
            stops.push_back(now);
        }
        ASSERT_FALSE(stops.empty());
        // The toolbar, then the sidebar, then the screen; each as it reads.
        auto region = [&](QWidget* w) {
            if (sidebar()->isAncestorOf(w)) {
                return 1;
            }
            if (content()->isAncestorOf(w)) {
                return 2;
            }
            return 0;
        };
        auto frame = [&](QWidget* w) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); };
        // The round as it reads begins at the toolbar.
        for (std::size_t i = 0; i < stops.size(); ++i) {
            // Looks for a toolbar stop whose predecessor in the circle is not in the toolbar.
            // Regions in the order 1 1 1 2 2 0 0 0 match at index 5, and turning the list there
            // gives 0 0 0 1 1 1 2 2, so the check of the order does not depend on where the walk
            // began.
            if (region(stops[i]) == 0 && region(stops[(i + stops.size() - 1) % stops.size()]) != 0) {
                std::rotate(stops.begin(), stops.begin() + static_cast<std::ptrdiff_t>(i), stops.end());
                break;
            }
        }
        std::map<int, std::vector<QWidget*>> byRegion;
        for (std::size_t i = 0; i < stops.size(); ++i) {
            byRegion[region(stops[i])].push_back(stops[i]);
            if (i > 0) {
                EXPECT_LE(region(stops[i - 1]), region(stops[i])) << "Tab jumped back across the window";
                if (region(stops[i - 1]) == region(stops[i])) {
                    const QRect a = frame(stops[i - 1]), b = frame(stops[i]);
                    // Two controls share a line when the top of each lies above the middle of the
                    // other, so a small difference in height does not matter. On one line the left
                    // edges have to rise, and otherwise the tops.
                    const bool sameLine = b.top() < a.center().y() && a.top() < b.center().y();
                    EXPECT_TRUE(sameLine ? a.left() < b.left() : a.top() < b.top())
                        << "not in reading order: " << stops[i]->metaObject()->className() << " "
                        << stops[i]->accessibleName().toStdString();
                }
            }
        }
        EXPECT_EQ(byRegion[0].size(), 3u) << "the sidebar's toggle, New Chat and the screen's item";
        ASSERT_EQ(byRegion[1].size(), 3u) << "the search field, the outline and the account row";
        EXPECT_EQ(byRegion[1][0], sidebar()->findChild<QLineEdit*>());
        EXPECT_EQ(byRegion[1][1], sidebar()->outline());
        EXPECT_EQ(byRegion[1][2]->objectName(), "KorvaneAccountRow");
        EXPECT_GE(byRegion[2].size(), 2u) << "Add Files… and Add Folder…";
        // Every stop shows the ring: the window drawn with the keyboard there, against the window
        // drawn with the keyboard on the next stop.
        const QColor ring = Brand::accent().withAlpha(0.5).resolve(top);
        for (std::size_t i = 0; i < stops.size(); ++i) {
            QWidget* stop = stops[i];
            SCOPED_TRACE(std::string(stop->metaObject()->className()) + " " +
                         stop->accessibleName().toStdString());
            // Focus given from code does not count as moved by the keyboard. The reason passed
            // here and the attribute on the window give the state that Tab would leave, in which
            // the ring is meant to show.
            stop->setFocus(Qt::TabFocusReason);
            top->setAttribute(Qt::WA_KeyboardFocusChange);
            settle();
            const QImage focused = top->grab().toImage();
            // The last stop is compared with the first by the remainder. The focus must really
            // move for the second picture, and the counts asserted above make sure that there is
            // another stop to go to.
            stops[(i + 1) % stops.size()]->setFocus(Qt::TabFocusReason);
            settle();
            const QImage unfocused = top->grab().toImage();
            EXPECT_GE(ringPixels(focused, unfocused, frame(stop), ring), 30) << "no ring shows";
            // Three stops are also saved for looking at: the search field, the account row and the
            // first item of the toolbar. The check on the ring is made for all the stops.
            if (stop == byRegion[1][0] || stop == byRegion[1][2] || stop == byRegion[0][0]) {
                focused
                    .copy(QRect(frame(stop).topLeft() * 2, frame(stop).size() * 2).adjusted(-60, -40, 60, 40))
                    .save(QString::fromStdString(
                        (folder / ("focus-" + std::to_string(i) + "-" + name + ".png")).string()));
            }
        }
    }
    Appearance::setSystem(AppearanceName::light);
}
