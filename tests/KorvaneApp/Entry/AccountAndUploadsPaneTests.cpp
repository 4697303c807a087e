/*
 * Drives the Account and Uploads settings panes through a real AppController, with the server's
 * answers and the upload queue scripted. The fixture prepares its hook and the logout route before
 * it makes the app; a test then signs in or starts the app and opens a pane, in the order its case
 * needs, and lets the loop bring the pane up to date. Clicks go through the pane to the app, and
 * the tests check what reaches the server, the queue or the notices.
 */
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/RuntimeTesting.h"
#include "KorvaneApp/Entry/SettingsHostOverApp.h"
#include "KorvaneApp/Settings/AccountSettingsPane.h"
#include "KorvaneApp/Settings/UploadsSettingsPane.h"
#include "KorvaneApp/Uploads/ScriptedUploadsSource.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "UI/AlertDriving.h"
#include "testing/ChildProcess.h"
#include "testing/transfer/TransferStates.h"

#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::runtimetest;

namespace {

struct SettingsPaneTest : RuntimeFixture {
    std::shared_ptr<AppController> app;
    std::shared_ptr<ScriptedUploadsSource> uploads = std::make_shared<ScriptedUploadsSource>();
    std::unique_ptr<QWidget> window;

    void SetUp() override {
        RuntimeFixture::SetUp();
        // Set before the app is made, so the runtime it starts takes the queue that this test
        // holds and can change.
        prepare = [this](FakeTransfers& transfers, const SessionRuntime::TransfersInputs&) {
            transfers.source = uploads;
        };
        server.route("/api/v2/auth/logout", ScriptedResponse::json(200, "{}"));
        app = AppController::make({.runtime = dependencies()});
    }
    // The window goes first because its pane works on the app; the shutdown then runs on the loop
    // before the base fixture is taken down.
    void TearDown() override {
        window.reset();
        loop.run(app->shutdown());
        RuntimeFixture::TearDown();
    }
    // The window owns the pane through the layout, so the returned pointer holds only until the
    // window is reset or another pane is opened.
    template <class Pane> Pane* open() {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        auto* pane = new Pane(makeSettingsHost(app));
        layout->addWidget(pane);
        pane->ensureBuilt();
        window->show();
        loop.runUntilIdle();
        return pane;
    }
    void signIn() {
        accept("token-7", 7);
        storePair("token-7");
        loop.run(app->start());
        ASSERT_TRUE(app->readyRuntime()->auth()->user());
    }
    QMessageBox* alert() { return korvane::testing::openAlert(loop, *window); }
};

} // namespace

TEST_F(SettingsPaneTest, AccountWithoutAUserShowsTheSignedOutLook) {
    auto* pane = open<AccountSettingsPane>();
    EXPECT_EQ(pane->name()->text(), "Not signed in");
    EXPECT_EQ(pane->storageText()->text(), "—");
    // isVisibleTo asks about the widget's state within the window, whether or not the window
    // itself is on screen.
    EXPECT_FALSE(pane->email()->isVisibleTo(window.get()));
    EXPECT_FALSE(pane->plan()->isVisibleTo(window.get()));
    EXPECT_TRUE(pane->initial()->isVisibleTo(window.get()));
    EXPECT_EQ(pane->initial()->text(), "");
    EXPECT_EQ(pane->meter()->fraction(), 0);
    for (SettingsButton* button : {pane->manageStorage(), pane->editProfile(), pane->signOut()}) {
        EXPECT_FALSE(button->isEnabled()) << button->title();
    }
}

TEST_F(SettingsPaneTest, AccountFollowsTheUserAndTheCommandLineToolsSignOut) {
    signIn();
    auto* pane = open<AccountSettingsPane>();
    EXPECT_EQ(pane->name()->text(), "Ann");
    EXPECT_EQ(pane->email()->text(), "a@example.com");
    EXPECT_EQ(pane->plan()->text(), "Pro");
    EXPECT_EQ(pane->initial()->text(), "A");
    EXPECT_EQ(pane->storageText()->text(), "5 bytes of 5 GB used");
    EXPECT_TRUE(pane->signOut()->isEnabled());
    EXPECT_EQ(pane->storageURL(), "http://127.0.0.1:9/users/ann/usage");
    int shown = 0;
    app->setShowMainWindow([&] { ++shown; });
    pane->editProfile()->click();
    EXPECT_EQ(app->selection(), SidebarItem::profile);
    EXPECT_EQ(shown, 1) << "the main window comes forward with the profile";
    pane->editProfile()->click();
    EXPECT_EQ(shown, 2) << "also when the profile is already selected";
    // The callback holds a reference to the local counter and must be gone before that counter is.
    app->setShowMainWindow(nullptr);

    // A separate process clears the stored credentials, so the app has to notice by itself; each
    // turn below moves the test clock on by 250 ms to let timed checks come due.
    const auto result = korvane::testing::runCommand(
        {KORVANE_CREDENTIALS_TOOL, "clear", home() + "/credentials.json", "default"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_TRUE(loop.runUntil([&] {
        clock.advance(std::chrono::milliseconds(250));
        return pane->name()->text() == "Not signed in";
    }));
    EXPECT_EQ(pane->storageText()->text(), "—");
    EXPECT_FALSE(pane->signOut()->isEnabled());
}

TEST_F(SettingsPaneTest, SignOutAsksOnlyWhileUploadsRun) {
    signIn();
    auto* pane = open<AccountSettingsPane>();
    using korvane::testing::hubItem;
    uploads->current = korvane::testing::halfState("b1", {hubItem("p1", "b1", UploadItemStatus::uploading)},
                                                   UploadPhase::running, true);
    pane->signOut()->click();
    QMessageBox* box = alert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Sign out of Korvane?");
    EXPECT_EQ(box->informativeText(),
              "Uploads pause. Files that were mid-upload start over when you resume.");
    QTest::mouseClick(korvane::testing::alertButton(box, "Cancel"), Qt::LeftButton);
    loop.runUntilIdle();
    EXPECT_TRUE(app->readyRuntime()->auth()->user());
    EXPECT_TRUE(server.requests("/api/v2/auth/logout").empty());

    uploads->current = UploadQueueState::empty();
    pane->signOut()->click();
    loop.runUntilIdle();
    // The box from the first question may remain as a hidden child, so both no box and a hidden
    // one mean that nothing was asked.
    const auto* sheet = window->findChild<QMessageBox*>(QStringLiteral("KorvaneAlert"));
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    ASSERT_TRUE(loop.runUntil([&] { return !app->readyRuntime()->auth()->user(); }));
    loop.runUntilIdle();
    EXPECT_EQ(pane->name()->text(), "Not signed in");
}

TEST_F(SettingsPaneTest, UploadsShowTheQueueStateAndHandChangesToTheModel) {
    uploads->current.preferences.concurrency = 4;
    uploads->current.preferences.autoStart = true;
    auto* pane = open<UploadsSettingsPane>();
    // Until the app has started, the pane shows 8 and off, both disabled, and not the queue's
    // values.
    EXPECT_EQ(pane->concurrency()->currentText(), "8");
    EXPECT_FALSE(pane->autoStart()->isOn());
    EXPECT_FALSE(pane->concurrency()->isEnabled());
    EXPECT_FALSE(pane->autoStart()->isEnabled());

    loop.run(app->start());
    loop.runUntilIdle();
    EXPECT_EQ(pane->concurrency()->currentText(), "4");
    EXPECT_TRUE(pane->autoStart()->isOn());
    EXPECT_TRUE(pane->concurrency()->isEnabled());

    // Setting the entry from code does not raise activated, so the test emits it. Waiting for each
    // change in turn keeps the recorded calls in order.
    emit pane->concurrency()->activated(pane->concurrency()->findText("16"));
    loop.run(*pane->lastChange());
    pane->autoStart()->click();
    loop.run(*pane->lastChange());
    EXPECT_EQ(uploads->calls, (std::vector<std::string>{"setConcurrency 16", "setAutoStart off"}));

    // A refused change becomes a notice of the uploads scope with the fallback text.
    uploads->failures["setConcurrency"].push_back(std::make_exception_ptr(std::runtime_error("")));
    emit pane->concurrency()->activated(pane->concurrency()->findText("2"));
    loop.run(*pane->lastChange());
    ASSERT_EQ(app->errors().notices().size(), 1u);
    EXPECT_EQ(app->errors().notices()[0].scope, ErrorCenter::Scope::uploads);
    // The scripted failure has an empty message, so the notice has to supply wording of its own.
    EXPECT_EQ(app->errors().notices()[0].message, "Couldn’t change how many photos upload at a time");
}

TEST(UploadsSettings, ConcurrencyTitlesAreDecimalIntegers) {
    // An explicit sign is accepted and no lower limit applies, so -1 parses. After the sign the
    // whole text must be digits: a trailing space, hex, a fraction or a number too large for 64
    // bits gives no value.
    EXPECT_EQ(UploadsSettingsPane::parseConcurrency("16"), 16);
    EXPECT_EQ(UploadsSettingsPane::parseConcurrency("+8"), 8);
    EXPECT_EQ(UploadsSettingsPane::parseConcurrency("-1"), -1);
    for (const char* bad : {"", "+", "8 ", "0x10", "1.5", "99999999999999999999"}) {
        EXPECT_FALSE(UploadsSettingsPane::parseConcurrency(bad)) << bad;
    }
}
