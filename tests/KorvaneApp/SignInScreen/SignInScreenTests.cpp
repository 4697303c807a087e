/*
 * Drives the complete sign-in screen with key presses, clicks and typed text, against a sign-in
 * service that talks to a scripted loopback server. A test running in this process calls build(),
 * startUp() and open() in that order, acts on the widgets reached through v(), and lets the
 * service and Qt catch up with settle() or settleUntil() before it checks anything. Expiry and
 * polling follow a clock that the tests advance by hand, so countdowns need no real waiting. Some
 * tests save pictures of the steps in both appearances, and one runs a helper program in a window
 * of a real X server.
 */
#include "KorvaneApp/SignIn/SignInServiceTesting.h"
#include "KorvaneApp/SignInScreen/SignInStepLayout.h"
#include "KorvaneApp/SignInScreen/SignInView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "UI/Announcements.h"
#include "UI/Label.h"
#include "testing/VirtualDisplay.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>
#include <unistd.h>

using namespace korvane;
using namespace korvane::signintest;
using Status = SignInService::Status;

namespace {

// A successful answer that carries a challenge in place of tokens: the password was right, but the
// sign-in goes on to the code step.
const char* challengeAnswer =
    R"({"code":200,"msg":"ok","data":{"twoFactorChallenge":{"token":"ch-1","expiresIn":300,"methods":["totp"]}}})";
// The two refusals share the status 401 and differ in their reason. The first keeps the user on
// the code step, the second sends them back to the form.
const char* wrongCode = R"({"code":401,"msg":"x","reason":"two_factor_invalid_code"})";
const char* expiredChallenge = R"({"code":401,"msg":"x","reason":"two_factor_challenge_expired"})";
// A page in place of JSON, with status 200. It says nothing about the saved sign-in, so the
// service keeps the credentials and offers another try.
const char* portal = "<html><body>Sign in to the hotel Wi-Fi</body></html>";

// Holds the answer at the server until openGate() is called with the same name, which gives a test
// time to look at the busy screen.
ScriptedResponse gated(ScriptedResponse response, std::string gate) {
    response.gate = std::move(gate);
    return response;
}

// The screen in a shown, active window of its own, over the whole sign-in side against the
// loopback service.
struct SignInScreenTest : SignInServiceTest {
    QWidget window;
    // A child of the window, but deleted by hand in TearDown(), because the window outlives the
    // service side that the screen uses.
    SignInView* screen = nullptr;

    void SetUp() override {
        SignInServiceTest::SetUp();
        Appearance::setSystem(AppearanceName::light);
        Appearance::setApplication(std::nullopt);
        // Keeps the endlessly repeating ring on the waiting step from spinning during a test.
        AccessibilitySettings::setReduceMotion(true);
        Announcements::clearRecorded();
    }
    void TearDown() override {
        // Goes before the base class's TearDown(), since the screen still refers to the service
        // and the clock. A test that doesn't call open() leaves the pointer null, and deleting
        // null does nothing.
        delete screen;
        screen = nullptr;
        Appearance::setApplication(std::nullopt);
        AccessibilitySettings::setReduceMotion(false);
        SignInServiceTest::TearDown();
    }

    // An empty host stands for the test's own web address; the test of a long host name passes
    // another.
    void open(const std::string& webHost = "") {
        // The wall time is the fixed base plus the test clock, so "expires in" changes only when a
        // test advances the clock.
        screen = new SignInView(
            auth, webHost.empty() ? webBase() : webHost, clock,
            [this] { return wallBase + clock.now().time_since_epoch(); }, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        window.resize(900, 760);
        window.show();
        // Keyboard focus needs an active window; without this the focus checks would find no
        // focused widget.
        QApplication::setActiveWindow(&window);
        settle();
    }
    void settle() {
        // The service's work runs first, then the Qt events it caused, so that layout and
        // visibility are up to date when a test reads them.
        loop.runUntilIdle();
        QCoreApplication::processEvents();
    }
    // Until the screen shows what the service reached.
    void settleUntil(const std::function<bool()>& done) {
        // A failed ASSERT leaves this helper and not the test that called it, so after a timeout
        // the test's following checks run as well.
        ASSERT_TRUE(loop.runUntil(done));
        settle();
    }
    const SignInView::Views& v() const { return screen->views(); }
    int visibleSteps() const {
        int n = 0;
        for (QWidget* s : {v().choices, v().emailStep, v().codeStep, v().waitingStep}) {
            // isVisible() also needs every parent to be visible, so the count is 0 until open()
            // has shown the window.
            n += s->isVisible();
        }
        return n;
    }
    // The step on screen; only its stack is visible, and "Back" only on the form and the code.
    SignInStep step() const {
        // The optional is dereferenced without a check, so open() has to come first.
        const SignInStep shown = *screen->shownStep();
        // Listed in the order of the SignInStep values, since the step is used as an index below.
        // A new or moved value needs the same change here.
        QWidget* stacks[] = {v().choices, v().emailStep, v().codeStep, v().waitingStep};
        EXPECT_EQ(visibleSteps(), 1);
        EXPECT_TRUE(stacks[static_cast<int>(shown)]->isVisible());
        EXPECT_EQ(v().backButton->isVisible(), shown == SignInStep::email || shown == SignInStep::code);
        return shown;
    }
    void key(int k) {
        // The key goes to the focused widget, as a user's would, and to the screen if nothing has
        // focus. Keys that a field doesn't use travel up through its parents, which is how Return
        // and Escape get to the step.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : screen;
        QTest::keyClick(target, static_cast<Qt::Key>(k));
        settle();
    }
    void typeInto(QWidget* field, const QString& text) {
        // Clicking isn't needed to type, but focus is: taking it here also lets the screen react
        // to the focus change before the text arrives.
        field->setFocus();
        QTest::keyClicks(field, text);
        settle();
    }
    void openEmailForm() {
        QTest::mouseClick(v().emailButton, Qt::LeftButton);
        settle();
        ASSERT_EQ(step(), SignInStep::email);
    }
    // Reads one field of the latest login request. The dereferences expect a JSON body with that
    // field as a string; "(none)" covers the case that nothing was sent.
    std::string loginBody(const char* field) const {
        const auto requests = server.requests(loginPath);
        if (requests.empty()) {
            return "(none)";
        }
        const auto json = JSONValue::fromJSONString(requests.back().body);
        return *(*json)[field]->stringValue();
    }
    // Works from the choices step, where Return presses the browser button. The expiry is placed
    // in the answer as given, so an empty string produces a wait without a countdown.
    void startBrowser(const std::string& expiresAt) {
        server.route(
            deviceStartPath,
            ScriptedResponse::json(200, envelope(R"({"sessionId":"s-1","pollToken":"pt","expiresAt":")" +
                                                 expiresAt + R"(","pollIntervalSeconds":5})")));
        // Polls are answered with "pending" until a test routes something else here, so the wait
        // lasts as long as the test needs.
        server.route(std::string(deviceStartPath) + "/s-1/token",
                     ScriptedResponse::json(200, envelope(R"({"status":"pending"})")));
        key(Qt::Key_Return);
        // The service gets there before the screen does, so both are awaited; step() also checks
        // the visible stack while it waits.
        settleUntil([&] { return auth->status() == Status::devicePending && step() == SignInStep::waiting; });
    }
    // The screen as it is now, in light and in dark, as PNG files under the build folder.
    void saveLightAndDark(const std::string& name) {
        QDir().mkpath(KORVANE_TEST_RENDER_DIR);
        // Switches the application's appearance for each picture and settles in between, so the
        // picture is not taken with the old colours.
        for (auto [appearance, suffix] :
             {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
            Appearance::setApplication(appearance);
            settle();
            const QString path = QString::fromStdString(std::string(KORVANE_TEST_RENDER_DIR) + "/sign-in-" +
                                                        name + "-" + suffix + ".png");
            EXPECT_TRUE(screen->grab().save(path)) << path.toStdString();
        }
        // Gives the choice back to the system setting, which SetUp() made light, so the rest of
        // the test sees light colours.
        Appearance::setApplication(std::nullopt);
        settle();
    }
    // Counted from the test clock and not from real time, so the countdown starts at exactly the
    // seconds asked for.
    std::string inAWhile(std::chrono::seconds seconds) const {
        return ISO8601Timestamp::string(wallBase + clock.now().time_since_epoch() + seconds);
    }
};

} // namespace

TEST_F(SignInScreenTest, FormProblemsStayHereAndFocusTheFieldAtFault) {
    build();
    startUp();
    open();
    openEmailForm();
    // The fourth row has both parts wrong and expects the address to win. The last row is one
    // character over the limit of 256 and gets the same text as an empty password.
    struct Case {
        const char* email;
        std::string password;
        const char* text;
        bool emailFocused;
    } cases[] = {
        {"", "secret", "Enter a valid email address.", true},
        {"   ", "secret", "Enter a valid email address.", true},
        {"@example.com", "secret", "Enter a valid email address.", true},
        {"ana@example", "", "Enter a valid email address.", true},
        {"ana@example.com", "", "Enter your password.", false},
        {"ana@example.com", std::string(257, 'x'), "Enter your password.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " / " + std::to_string(c.password.size()));
        v().email->setText(c.email);
        v().password->setText(QString::fromStdString(c.password));
        // Focus is moved away from the fields first. Otherwise the field could still hold it from
        // the row before, and the check below would prove nothing.
        v().signInButton->setFocus();
        QTest::mouseClick(v().signInButton, Qt::LeftButton);
        settle();
        EXPECT_EQ(v().emailError->label()->text(), c.text);
        EXPECT_TRUE(v().emailError->isVisible());
        EXPECT_TRUE(v().fields->isInvalid());
        EXPECT_EQ(QApplication::focusWidget(),
                  c.emailFocused ? static_cast<QWidget*>(v().email) : static_cast<QWidget*>(v().password));
        // The error closes the space after the fields from 20 to 12; it has to return to 20 as
        // soon as the error goes.
        EXPECT_EQ(screen->stepLayout(SignInStep::email)->spaceAfter(v().fields), 12);

        // Typing in the field clears it at once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
        settle();
        EXPECT_FALSE(v().emailError->isVisible());
        EXPECT_FALSE(v().fields->isInvalid());
        EXPECT_EQ(screen->stepLayout(SignInStep::email)->spaceAfter(v().fields), 20);
    }
    EXPECT_TRUE(server.requests(loginPath).empty()) << "a form problem never reaches the service";
    EXPECT_EQ(step(), SignInStep::email);
}

TEST_F(SignInScreenTest, SendsTheTrimmedAddressAndThePasswordAsTyped) {
    build();
    startUp();
    open();
    openEmailForm();
    // Held until the screen has been seen busy.
    server.route(
        loginPath,
        gated(ScriptedResponse::json(401, R"({"code":401,"msg":"Wrong email or password."})"), "login"));
    // 256 characters, spaces included, pass and are sent untouched.
    const std::string password = " " + std::string(254, 'p') + " ";
    v().email->setText("  ana@example.com \t");
    v().password->setText(QString::fromStdString(password));
    key(Qt::Key_Return);
    // Read while the gate still holds the answer. Without the gate the request could finish inside
    // key(), and the busy title would be missed.
    EXPECT_EQ(v().signInButton->text(), "Signing In…");
    EXPECT_FALSE(v().browserButton->isEnabled());
    server.openGate("login");
    // Waits for the screen's own flag and not just for the request, since the button's title and
    // state depend on it.
    settleUntil([&] { return !screen->state().signingIn; });
    EXPECT_EQ(loginBody("email"), "ana@example.com");
    EXPECT_EQ(loginBody("password"), password);
    EXPECT_EQ(step(), SignInStep::email);
    // A refused login stays on the form and shows the service's message under the fields.
    EXPECT_EQ(v().emailError->shown(), auth->message());
    EXPECT_EQ(v().signInButton->text(), "Sign In");
    EXPECT_TRUE(v().signInButton->isEnabled());
    // Typing in the password field clears the failure.
    typeInto(v().password, "x");
    EXPECT_FALSE(v().emailError->isVisible());
}

TEST_F(SignInScreenTest, TheCodeStepNamesTheAddressAndShowsItsFailures) {
    build();
    startUp();
    open();
    openEmailForm();
    server.route(loginPath, ScriptedResponse::json(200, challengeAnswer));
    typeInto(v().email, " ana@example.com ");
    typeInto(v().password, "secret");
    key(Qt::Key_Return);
    // The password was accepted with a challenge, so the service's status and then the screen have
    // to move on to the code.
    settleUntil([&] { return auth->status() == Status::twoFactor && step() == SignInStep::code; });
    EXPECT_EQ(visibleSteps(), 1);
    EXPECT_EQ(v().codeSubtitle->plainText(),
              "Open your authenticator app and enter the 6-digit code for ana@example.com.");
    EXPECT_EQ(v().codeSubtitle->emphasis(), "ana@example.com");
    EXPECT_EQ(QApplication::focusWidget(), v().code);
    // The outline around the code has to follow the focus, which the step gives to the code field
    // without a click.
    EXPECT_TRUE(v().codeBox->isFocused());
    EXPECT_TRUE(v().backButton->isVisible());

    // Spaces alone are not a code.
    typeInto(v().code, "   ");
    // The field isn't empty, yet nothing is sent: the code is trimmed before it is checked.
    key(Qt::Key_Return);
    EXPECT_EQ(v().codeError->shown(), "Enter the code from your authenticator app.");
    EXPECT_TRUE(server.requests(codePath).empty());

    // A refused code: the failure under the code, in place of the hint.
    server.enqueue(codePath, ScriptedResponse::json(401, wrongCode));
    // The spaces around the code are dropped before sending, as the body checked below shows.
    v().code->setText(" 111111 ");
    key(Qt::Key_Return);
    // The error check alone could succeed too early, so the end of the verification is awaited as
    // well.
    settleUntil([&] { return !auth->isVerifyingCode() && v().codeError->isVisible(); });
    EXPECT_EQ(v().codeError->shown(), "That code didn\u2019t work. Check your authenticator and try again.");
    EXPECT_TRUE(v().codeHint->isHidden());
    EXPECT_TRUE(v().codeBox->isInvalid());
    EXPECT_EQ(step(), SignInStep::code);
    EXPECT_EQ(*(*JSONValue::fromJSONString(server.requests(codePath).back().body))["code"]->stringValue(),
              "111111");
    typeInto(v().code, "2");
    EXPECT_FALSE(v().codeError->isVisible());
    EXPECT_FALSE(v().codeHint->isHidden());
    EXPECT_FALSE(v().codeBox->isInvalid());

    // An expired challenge goes back to the form with its failure, the address kept.
    server.enqueue(codePath, ScriptedResponse::json(401, expiredChallenge));
    // Letters and the hyphen reach the service unchanged, so a code isn't limited to six digits.
    v().code->setText("ABCD-EFGH");
    key(Qt::Key_Return);
    settleUntil([&] { return step() == SignInStep::email; });
    EXPECT_EQ(*(*JSONValue::fromJSONString(server.requests(codePath).back().body))["code"]->stringValue(),
              "ABCD-EFGH");
    EXPECT_EQ(v().emailError->shown(), "The sign-in took too long. Enter your password again.");
    // The field keeps the address as typed, with its spaces, although the trimmed form was sent
    // and named on the code step.
    EXPECT_EQ(v().email->text(), " ana@example.com ");
}

TEST_F(SignInScreenTest, APasswordAndACodeSignIn) {
    build();
    startUp();
    open();
    accept("new-token", 9, "Bo");
    server.route(loginPath, ScriptedResponse::json(200, challengeAnswer));
    // Unlike the password's answer, the code's answer carries the tokens and the user, so it
    // completes the sign-in.
    server.route(codePath, ScriptedResponse::json(200, envelope(tokens("new-token", "new-refresh",
                                                                       ",\"user\":" + userRecord(9, "")))));
    openEmailForm();
    typeInto(v().email, "bo@example.com");
    typeInto(v().password, "secret");
    key(Qt::Key_Return);
    settleUntil([&] { return step() == SignInStep::code; });
    typeInto(v().code, "123456");
    key(Qt::Key_Return);
    settleUntil([&] { return auth->status() == Status::authenticated; });
    // Being signed in is not enough: the new pair must also have been written to the credentials
    // store.
    EXPECT_EQ(stored(), (StoredCredentials{"new-token", "new-refresh"}));
}

TEST_F(SignInScreenTest, ReturnAndEscapeActPerStep) {
    build();
    startUp();
    open();
    EXPECT_EQ(step(), SignInStep::choices);
    // The focused browser button is the one that Return presses in startBrowser().
    EXPECT_EQ(QApplication::focusWidget(), v().browserButton);
    EXPECT_FALSE(v().backButton->isVisible());
    key(Qt::Key_Escape);
    EXPECT_EQ(step(), SignInStep::choices) << "Escape does nothing on the choices";

    // Return on the choices starts the browser sign-in; Escape cancels it.
    startBrowser(inAWhile(std::chrono::seconds(600)));
    EXPECT_EQ(opened.size(), 1u);
    // A second Return must not start another request or leave the step.
    key(Qt::Key_Return);
    EXPECT_EQ(step(), SignInStep::waiting) << "Return does nothing while waiting";
    key(Qt::Key_Escape);
    // Cancelling has to reach the service as well; otherwise it would go on waiting behind the
    // choices.
    EXPECT_EQ(auth->status(), Status::unauthenticated);
    EXPECT_EQ(step(), SignInStep::choices);

    // Escape on the form goes back, keeping what was typed; the revealed password is concealed.
    openEmailForm();
    EXPECT_EQ(QApplication::focusWidget(), v().email);
    typeInto(v().email, "ana@example.com");
    typeInto(v().password, "secret");
    // Revealing swaps the concealed field for a plain one and moves the text, the focus and the
    // cursor along.
    QTest::mouseClick(v().reveal, Qt::LeftButton);
    EXPECT_TRUE(v().passwordShown->isVisible());
    EXPECT_EQ(v().passwordShown->text(), "secret");
    EXPECT_EQ(v().reveal->accessibleName(), "Hide Password");
    EXPECT_EQ(v().reveal->toolTip(), "Hide Password");
    EXPECT_EQ(QApplication::focusWidget(), v().passwordShown) << "the edit goes on in the field now shown";
    // Position 6 is the end of "secret", where typing had left the cursor.
    EXPECT_EQ(v().passwordShown->cursorPosition(), 6);
    EXPECT_EQ(v().password->text(), "") << "the concealed field keeps no copy";
    key(Qt::Key_Escape);
    EXPECT_EQ(step(), SignInStep::choices);
    EXPECT_FALSE(v().passwordShown->isVisible());
    // Going back conceals the password again by moving it to the first field, so the text survives
    // but is not left readable on the screen.
    EXPECT_EQ(v().password->text(), "secret");
    EXPECT_EQ(v().reveal->accessibleName(), "Show Password");

    // Escape on the code step goes back to the form with the address, without the password;
    // "Use Another Account" empties everything.
    server.route(loginPath, ScriptedResponse::json(200, challengeAnswer));
    openEmailForm();
    EXPECT_EQ(QApplication::focusWidget(), v().password) << "the address is there: the password's turn";
    // Return sends the address and password kept from before, without typing them again.
    key(Qt::Key_Return);
    settleUntil([&] { return step() == SignInStep::code; });
    // Leaving the code step gives up the challenge, so the service returns to signed out and the
    // password has to be entered once more.
    key(Qt::Key_Escape);
    EXPECT_EQ(step(), SignInStep::email);
    EXPECT_EQ(auth->status(), Status::unauthenticated);
    EXPECT_EQ(v().email->text(), "ana@example.com");
    EXPECT_EQ(v().password->text(), "");
    typeInto(v().password, "secret");
    key(Qt::Key_Return);
    settleUntil([&] { return step() == SignInStep::code; });
    // Unlike Escape, this goes past the form to the choices and clears the address too.
    QTest::mouseClick(v().anotherAccount, Qt::LeftButton);
    settle();
    EXPECT_EQ(step(), SignInStep::choices);
    EXPECT_EQ(v().email->text(), "");
    EXPECT_EQ(v().password->text(), "");
}

TEST_F(SignInScreenTest, TheBrowserWaitCountsDownAndShowsTrouble) {
    build();
    startUp();
    open();
    // 75 seconds read as 1:15, and the test clock stands still until it is advanced below.
    startBrowser(inAWhile(std::chrono::seconds(75)));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back(), webBase() + "/auth/device/s-1");
    EXPECT_EQ(auth->deviceApprovalURL(), opened.back());
    EXPECT_TRUE(v().expiryLine->isVisible());
    EXPECT_EQ(v().expiryTime->text(), "1:15");
    EXPECT_EQ(v().expiryLine->accessibleName(), "Request expires in 1:15");
    EXPECT_FALSE(v().waitingNotice->isVisible()) << "the service's own request to approve is no trouble";
    EXPECT_TRUE(v().reopenButton->isEnabled());
    // The expiry line follows the subtitle closely, at 20, and no notice follows it, so the space
    // after it is the full 32.
    EXPECT_EQ(screen->stepLayout(SignInStep::waiting)->spaceAfter(v().waitingSubtitle), 20);
    EXPECT_EQ(screen->stepLayout(SignInStep::waiting)->spaceAfter(v().expiryLine), 32);
    // The clock is advanced one second at a time with a settle after each, so a missed or doubled
    // tick shows up as a wrong text.
    for (const char* left : {"1:14", "1:13", "1:12"}) {
        clock.advance(std::chrono::seconds(1));
        settle();
        EXPECT_EQ(v().expiryTime->text(), left);
    }
    // Opens the page again without starting a new request; the step and its countdown go on.
    QTest::mouseClick(v().reopenButton, Qt::LeftButton);
    EXPECT_EQ(opened.size(), 2u);

    // A poll that fails keeps waiting, with the warning.
    server.route(std::string(deviceStartPath) + "/s-1/token",
                 ScriptedResponse::json(500, R"({"code":500,"msg":"Internal error"})"));
    // Together with the three seconds above this makes five, the polling interval given by
    // startBrowser(), so the poll that fails is now due.
    clock.advance(std::chrono::seconds(2));
    // The message changes away from the standing request to approve once the failed poll has been
    // handled.
    settleUntil([&] { return auth->message() != "Approve this sign-in in your browser."; });
    ASSERT_TRUE(v().waitingNotice->isVisible());
    EXPECT_EQ(v().waitingNotice->content()->title, *auth->message());
    EXPECT_EQ(v().waitingNotice->detailLabel()->text(), "Still waiting for your approval.");
    EXPECT_EQ(v().waitingNotice->content()->tone, SignInNoticeContent::Tone::warning);
    EXPECT_EQ(screen->stepLayout(SignInStep::waiting)->spaceAfter(v().expiryLine), 20);

    // Leaving the step ends the countdown.
    QTest::mouseClick(v().cancelButton, Qt::LeftButton);
    settle();
    // A countdown left running would keep updating a step that is no longer shown.
    EXPECT_FALSE(screen->countdownRunning());
    EXPECT_EQ(step(), SignInStep::choices);
}

TEST_F(SignInScreenTest, WithoutABrowserTheWaitSaysSoAndOffersTheLinkToCopy) {
    Brand::registerFonts(korvane::testing::brandFontsFolder());
    // The flag counts when a page is opened: turning it off later in the test makes the next
    // attempt succeed without building the service again.
    noBrowser = true;
    build();
    startUp();
    open();
    startBrowser(inAWhile(std::chrono::seconds(600)));
    const std::string link = webBase() + "/auth/device/s-1";
    // The attempt is recorded although it failed, so the address that was tried can be checked.
    ASSERT_EQ(opened, std::vector<std::string>{link});
    EXPECT_TRUE(auth->browserOpenFailed());
    ASSERT_TRUE(v().waitingNotice->isVisible());
    EXPECT_EQ(v().waitingNotice->content()->title, "Couldn\u2019t open your browser");
    EXPECT_EQ(v().waitingNotice->detailLabel()->text(), "Copy this link into a browser to sign in: " + link);
    // The usual sentence would be false here, so it must be absent and not merely accompanied by
    // the notice.
    EXPECT_FALSE((v().waitingSubtitle->plainText().find("is open in your browser") != std::string::npos))
        << v().waitingSubtitle->plainText();
    // Asks whether the button would show inside its notice, whatever the state of the window
    // around it.
    ASSERT_TRUE(v().waitingNotice->action()->isVisibleTo(v().waitingNotice));
    EXPECT_EQ(v().waitingNotice->action()->title(), "Copy Link");
    // Emptied first, so that the link found afterwards can have come only from the click.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(v().waitingNotice->action(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), link);
    saveLightAndDark("waiting-no-browser");

    // A browser that opens on the second try takes the notice away and the subtitle back.
    noBrowser = false;
    QTest::mouseClick(v().reopenButton, Qt::LeftButton);
    settle();
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_FALSE(auth->browserOpenFailed());
    EXPECT_FALSE(v().waitingNotice->isVisible());
    // The subtitle is worked out again from the new state, so the normal sentence has to return
    // once the page did open.
    EXPECT_TRUE((v().waitingSubtitle->plainText().find("is open in your browser") != std::string::npos));
}

TEST_F(SignInScreenTest, WithoutAnExpiryTheLineHides) {
    build();
    startUp();
    open();
    // With no expiry there is nothing to count down to: the line hides, and with no notice either
    // the subtitle keeps the full space of 32.
    startBrowser("");
    EXPECT_FALSE(v().expiryLine->isVisible());
    EXPECT_EQ(screen->stepLayout(SignInStep::waiting)->spaceAfter(v().waitingSubtitle), 32);
}

TEST_F(SignInScreenTest, TheEndedSessionsNoticeStaysAsideOnceTheUserMovesOn) {
    // Sets up saved credentials before build(), so the service starts signed in and has a session
    // that can end.
    toolSignsIn("token-7", "refresh-7");
    accept("token-7", 7, "Ana");
    build();
    startUp();
    revoke("token-7");
    // The session ends before the screen exists, so the screen must pick up the message when it
    // opens and not depend on a later change.
    auth->handleSessionEnded();
    loop.runUntilIdle();
    ASSERT_EQ(auth->status(), Status::unauthenticated);
    open();
    ASSERT_TRUE(v().notice->isVisible());
    EXPECT_EQ(v().notice->titleLabel()->text(),
              "Your session ended. Sign in again to pick up where you left off.");
    EXPECT_TRUE(v().notice->action()->isHidden());
    // The notice closes the space after the subtitle from 32 to 24; the last check expects it to
    // open up again.
    EXPECT_EQ(screen->stepLayout(SignInStep::choices)->spaceAfter(v().choicesSubtitle), 24);
    openEmailForm();
    // Opening the form counted as moving on, so the service's message, though unchanged, isn't
    // shown again on the way back.
    QTest::mouseClick(v().backButton, Qt::LeftButton);
    settle();
    EXPECT_EQ(step(), SignInStep::choices);
    EXPECT_FALSE(v().notice->isVisible());
    EXPECT_EQ(screen->stepLayout(SignInStep::choices)->spaceAfter(v().choicesSubtitle), 32);
}

TEST_F(SignInScreenTest, ARetryableFailureOffersTryAgainWhichChecksWithTheChoicesDisabled) {
    toolSignsIn("old-token", "old-refresh");
    // The saved sign-in meets the HTML page during start-up. The service can't tell whether the
    // credentials still hold, so it allows a retry.
    server.route(refreshPath, ScriptedResponse::text(200, portal));
    build();
    startUp();
    ASSERT_TRUE(auth->canRetry());
    open();
    ASSERT_TRUE(v().notice->isVisible());
    EXPECT_EQ(v().notice->content()->title, *auth->message());
    // Put aside by the user, the service's text gives way to the screen's own.
    openEmailForm();
    key(Qt::Key_Escape);
    ASSERT_TRUE(v().notice->isVisible());
    // A signed-out message disappears when put aside, but this notice stays, because its button is
    // the way to use the saved sign-in again.
    EXPECT_EQ(v().notice->titleLabel()->text(), "Couldn’t check your saved sign-in.");
    EXPECT_EQ(v().notice->detailLabel()->text(), "Your saved sign-in is kept.");
    EXPECT_FALSE(v().notice->action()->isHidden());
    EXPECT_EQ(v().notice->action()->title(), "Try Again");

    // The same useless answer again, this time held back so that the "Checking…" state can be
    // seen.
    server.route(refreshPath, gated(ScriptedResponse::text(200, portal), "held"));
    QTest::mouseClick(v().notice->action(), Qt::LeftButton);
    settleUntil([&] { return auth->retrying() && v().notice->action()->title() == "Checking…"; });
    EXPECT_FALSE(v().notice->action()->isEnabled());
    EXPECT_FALSE(v().browserButton->isEnabled());
    EXPECT_FALSE(v().emailButton->isEnabled());
    // Return normally presses the browser button on this step, so the key must respect its
    // disabled state too.
    key(Qt::Key_Return);
    EXPECT_TRUE(server.requests(deviceStartPath).empty()) << "a disabled choice is not pressed";
    server.openGate("held");
    // The answer was the page again, so the retry fails and the notice has to offer another one
    // with the choices enabled.
    settleUntil([&] { return !auth->retrying(); });
    EXPECT_EQ(v().notice->action()->title(), "Try Again");
    EXPECT_TRUE(v().browserButton->isEnabled());
    EXPECT_TRUE(v().emailButton->isEnabled());
}

TEST_F(SignInScreenTest, TheContentSitsAboveTheMiddleClearOfTopAndFooter) {
    build();
    startUp();
    open();
    // From roomy to cramped. The last is so low that the limits at the top and the footer can come
    // into conflict.
    for (QSize size : {QSize(900, 760), QSize(700, 520), QSize(600, 300)}) {
        SCOPED_TRACE(size.height());
        window.resize(size);
        settle();
        const QRect content = v().steps->geometry();
        const QRect footer = v().footer->geometry();
        EXPECT_EQ(content.left(), (screen->width() - 360) / 2);
        EXPECT_EQ(content.width(), 360);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so
        // 1 is added to get the edge.
        EXPECT_EQ(footer.bottom() + 1, screen->height() - 24);
        EXPECT_GE(content.top(), 48);
        // The wished-for place is 16 above the middle. It holds when it leaves 48 at the top and
        // 24 above the footer.
        const int centred = (screen->height() - content.height()) / 2 - 16;
        if (centred >= 48 && centred + content.height() <= footer.top() - 24) {
            EXPECT_EQ(content.top(), centred);
        } else {
            // The footer's limit is applied first and the minimum of 48 last, so in a window too
            // low for both the top margin wins.
            EXPECT_EQ(content.top(), std::max(48, std::min(centred, footer.top() - 24 - content.height())));
        }
        EXPECT_EQ(v().backButton->geometry().topLeft(), QPoint(20, 12));
    }
}

TEST_F(SignInScreenTest, ALongHostWrapsInTheSubtitle) {
    build();
    startUp();
    open("https://sign-in.a-rather-long-regional-host-name.korvane-service.example");
    const SignInText* subtitle = v().choicesSubtitle;
    EXPECT_NE(subtitle->plainText().find("sign-in.a-rather-long-regional-host-name.korvane-service.example"),
              std::string::npos);
    // The text has a fixed width of 320, so a host name without spaces has to wrap inside it and
    // must not widen the step.
    EXPECT_EQ(subtitle->width(), 320);
    const int oneLine = subtitle->fontMetrics().height();
    // At least three lines of text must fit. A height fixed at one or two lines would cut the
    // sentence off.
    EXPECT_GE(subtitle->height(), 3 * oneLine);
    EXPECT_LE(subtitle->geometry().right() - subtitle->geometry().left() + 1, 320);
}

TEST_F(SignInScreenTest, RendersEachStepInLightAndDark) {
    // Registered before the screen is built, so that the pictures show the brand's fonts.
    Brand::registerFonts(korvane::testing::brandFontsFolder());
    build();
    startUp();
    open();
    saveLightAndDark("choices");
    openEmailForm();
    // The domain has no dot, so Return produces the form's error and the picture shows the step
    // with it.
    v().email->setText("ana@example");
    key(Qt::Key_Return);
    saveLightAndDark("email");
    server.route(loginPath, ScriptedResponse::json(200, challengeAnswer));
    v().email->setText("ana@example.com");
    typeInto(v().password, "secret");
    key(Qt::Key_Return);
    settleUntil([&] { return step() == SignInStep::code; });
    typeInto(v().code, "123 456");
    saveLightAndDark("code");
    // The first Escape goes from the code to the form and the second to the choices, where
    // startBrowser() has to begin.
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    startBrowser(inAWhile(std::chrono::seconds(75)));
    saveLightAndDark("waiting");
}

TEST_F(SignInScreenTest, RendersTheNoticesInLightAndDark) {
    Brand::registerFonts(korvane::testing::brandFontsFolder());
    toolSignsIn("old-token", "old-refresh");
    server.route(refreshPath, ScriptedResponse::text(200, portal));
    build();
    startUp();
    open();
    ASSERT_TRUE(v().notice->isVisible());
    saveLightAndDark("choices-retry");
    // The choices still offer the browser beside the retry notice, so a failed check doesn't block
    // a new sign-in.
    startBrowser(inAWhile(std::chrono::seconds(600)));
    server.route(std::string(deviceStartPath) + "/s-1/token",
                 ScriptedResponse::json(500, R"({"code":500,"msg":"Internal error"})"));
    // A full polling interval passes, which makes the poll due that is now answered with an error.
    clock.advance(std::chrono::seconds(5));
    settleUntil([&] { return v().waitingNotice->isVisible(); });
    saveLightAndDark("waiting-trouble");
}

TEST_F(SignInScreenTest, RendersAnUnreadableCredentialsFileInLightAndDark) {
    Brand::registerFonts(korvane::testing::brandFontsFolder());
    // Root reads a file of mode 000, so a folder in the file's place makes it unreadable here.
    std::filesystem::create_directories(credentialsPath);
    build();
    startUp();
    open();
    saveLightAndDark("credentials-unreadable");
}

// The screen in a window of a real X server (Xvfb, its socket only), driven by the server's own
// keyboard input (xdotool): the browser is handed to the xdg-open first on PATH, and a password
// and a code typed into the window sign in against the loopback service.
TEST_F(SignInScreenTest, TypedIntoARealWindowTheBrowserOpensAndAPasswordAndCodeSignIn) {
    // The test depends on two programs of the machine. Where one is absent it is skipped and not
    // failed.
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (korvane::testing::runCommand({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    const std::string bin = folder.path() + "/bin";
    const std::string record = folder.path() + "/opened.txt";
    QDir().mkpath(QString::fromStdString(bin));
    {
        // The inner block closes the file before the helper runs it; Linux refuses to execute a
        // file that is still open for writing.
        QFile script(QString::fromStdString(bin + "/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n")
                         .arg(QString::fromStdString(record))
                         .toUtf8());
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Gives either the running display or a text saying why it didn't start, which the next check
    // prints.
    auto started = korvane::testing::VirtualDisplay::start(folder.path() + "/xvfb.log", "1280x900x24");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<korvane::testing::VirtualDisplay>>(started))
        << std::get<std::string>(started);
    const auto xvfb = std::move(std::get<std::unique_ptr<korvane::testing::VirtualDisplay>>(started));
    const std::string display = xvfb->name();
    const std::string suppressions = folder.path() + "/lsan.supp";
    {
        QFile file(QString::fromStdString(suppressions));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("leak:libdbus-1.so\n");
    }
    korvane::testing::EnvironmentVariables environment{
        {"DISPLAY", display},
        {"QT_QPA_PLATFORM", "xcb"},
        // The desktop's D-Bus library keeps a buffer to the end of the process; in a sanitizer
        // build that is not the helper's leak.
        {"LSAN_OPTIONS", "suppressions=" + suppressions},
        {"PATH", bin + ":" + qEnvironmentVariable("PATH").toStdString()}};

    accept("new-token", 9, "Bo");
    server.route(loginPath, ScriptedResponse::json(200, challengeAnswer));
    server.route(codePath, ScriptedResponse::json(200, envelope(tokens("new-token", "new-refresh",
                                                                       ",\"user\":" + userRecord(9, "")))));
    server.route(deviceStartPath,
                 ScriptedResponse::json(200, envelope(R"({"sessionId":"s-1","pollToken":"pt",)"
                                                      R"("expiresAt":"2099-01-01T00:00:00Z",)"
                                                      R"("pollIntervalSeconds":5})")));
    server.route(std::string(deviceStartPath) + "/s-1/token",
                 ScriptedResponse::json(200, envelope(R"({"status":"pending"})")));

    const std::string log = folder.path() + "/helper.log";
    korvane::testing::ChildProcess helper({KORVANE_SIGNIN_SCREEN_HELPER, server.baseURL(), webBase()}, log);
    // Waits up to 15 seconds for the text anywhere in the log. A line once written keeps matching,
    // so this can't notice that a status was reached a second time.
    auto said = [&](const std::string& line) {
        return korvane::testing::waitUntil(
            [&] {
                QFile file(QString::fromStdString(log));
                return file.open(QIODevice::ReadOnly) &&
                       file.readAll().contains(QByteArray::fromStdString(line));
            },
            std::chrono::seconds(15));
    };
    auto xdotool = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        const auto result = korvane::testing::runCommand(arguments, {}, std::chrono::seconds(20));
        // An unsuccessful command is reported but doesn't stop the test; the output is returned in
        // either case.
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    };
    ASSERT_TRUE(said("status unauthenticated")) << korvane::testing::readText(log);
    // Waits until the window exists and is visible. The output may list several windows, one to a
    // line, and the first is used.
    std::string window = xdotool({"search", "--sync", "--onlyvisible", "--name", "Korvane sign-in test"});
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    // The X server sends keys to the focused window, so without this the typing below would go
    // elsewhere.
    xdotool({"windowfocus", "--sync", window});

    // Return presses "Continue in Browser": the approval page goes to xdg-open.
    xdotool({"key", "Return"});
    ASSERT_TRUE(korvane::testing::waitUntil([&] { return QFile::exists(QString::fromStdString(record)); },
                                            std::chrono::seconds(15)))
        << korvane::testing::readText(log);
    ASSERT_TRUE(said("status devicePending"));
    EXPECT_EQ(korvane::testing::readText(record), webBase() + "/auth/device/s-1\n");

    // Escape cancels; Tab and Space open the form; the password and the code sign in.
    xdotool({"key", "Escape"});
    // The log already contains "unauthenticated" from the start, so its last occurrence has to
    // come after the pending status to prove that Escape cancelled.
    ASSERT_TRUE(korvane::testing::waitUntil(
        [&] {
            const std::string text = korvane::testing::readText(log);
            return text.rfind("status unauthenticated") > text.find("status devicePending");
        },
        std::chrono::seconds(15)));
    // Tab moves from the browser button to the email button and Space presses it. The form then
    // puts the focus in the address field.
    xdotool({"key", "Tab", "space"});
    xdotool({"type", "--delay", "5", "ana@example.com"});
    xdotool({"key", "Tab"});
    xdotool({"type", "--delay", "5", "secret"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(said("status twoFactor")) << korvane::testing::readText(log);
    // The code field takes the focus when its step appears, so the digits are typed without a Tab.
    xdotool({"type", "--delay", "5", "123456"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(said("status authenticated")) << korvane::testing::readText(log);
    // The helper ends by itself after the sign-in; its exit code is looked at only once it has
    // gone.
    ASSERT_TRUE(
        korvane::testing::waitUntil([&] { return helper.exited().has_value(); }, std::chrono::seconds(10)));
    EXPECT_EQ(helper.exited(), 0) << korvane::testing::readText(log);
    // Read by this process although the helper wrote them, so the tokens really reached the
    // credentials store.
    EXPECT_EQ(stored(), (StoredCredentials{"new-token", "new-refresh"}));
    const auto login = JSONValue::fromJSONString(server.requests(loginPath).back().body);
    EXPECT_EQ(*(*login)["email"]->stringValue(), "ana@example.com");
    EXPECT_EQ(*(*login)["password"]->stringValue(), "secret");
}

// "Back" is a plain pill with a 1-point border, in the control border colour of either appearance.
TEST_F(SignInScreenTest, BackIsABorderedPillInBothAppearances) {
    build();
    startUp();
    open();
    openEmailForm();
    PillButton* back = v().backButton;
    for (AppearanceName appearance : {AppearanceName::light, AppearanceName::dark}) {
        Appearance::setApplication(appearance);
        settle();
        EXPECT_EQ(back->tone(), PillButton::Tone::plain);
        // The fill is clear, so the border is what makes the button's shape visible; that is why
        // its alpha must be above zero.
        EXPECT_EQ(back->fillColor().alpha(), 0);
        EXPECT_EQ(back->borderColor(), Brand::controlBorder().resolve(back));
        EXPECT_GT(back->borderColor().alpha(), 0);
    }
    // Returns to the system's appearance before the fixture is taken down.
    Appearance::setApplication(std::nullopt);
}
