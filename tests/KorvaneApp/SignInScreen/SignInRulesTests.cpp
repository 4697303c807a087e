/*
 * Checks the decisions behind the sign-in screen as plain functions, without a widget, a window or
 * a server. The inputs are the service's state, the screen's own state and the typed text; the
 * results are the values the widgets are to show, such as a step, a title, a notice or a space.
 * Rules with several cases are written as tables, and a failing row is identified by the values
 * streamed into its message. SignInRender::make() joins the two states, so its tests start from
 * default states and set just the fields that matter.
 */
#include "KorvaneApp/SignInScreen/SignInRules.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;
using namespace std::chrono_literals;
using Status = SignInService::Status;
using Problem = SignInForm::Problem;
using Tone = SignInNoticeContent::Tone;

namespace {

// Repeats a whole piece, which std::string's own count constructor cannot do. The accented letter
// below is two code points and three UTF-8 bytes, so 256 of them make 768 bytes.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

} // namespace

TEST(SignInForm, ChecksTheTrimmedAddressThenThePasswordAsTyped) {
    // The address is judged first, so a row with both parts wrong reports the address. It needs
    // something before the @ and a dot in the domain. The password has to have 1 to 256
    // characters, and spaces count.
    struct Case {
        std::string email;
        std::string password;
        std::optional<Problem> problem;
    } cases[] = {
        {"   ", "secret", Problem::email},
        {"", "", Problem::email},
        {"@example.com", "secret", Problem::email},
        {"a@example", "", Problem::email},
        {"a.example.com", "secret", Problem::email},
        {"  \n a@example.com \t", "secret", std::nullopt},
        {"a@example.com", "", Problem::password},
        {"a@example.com", "   ", std::nullopt}, // the password is not trimmed
        {"a@example.com", repeated("x", 257), Problem::password},
        {"a@example.com", repeated("x", 256), std::nullopt},
        // Counted as the user sees them: 256 accented letters of two code points each pass,
        // one more does not.
        {"a@example.com", repeated("e\u0301", 256), std::nullopt},
        {"a@example.com", repeated("e\u0301", 257), Problem::password},
    };
    for (const auto& c : cases) {
        // The message gives the password's length in bytes, not its text, which keeps the long
        // rows readable.
        EXPECT_EQ(SignInForm::problem(c.email, c.password), c.problem)
            << c.email << " / " << c.password.size();
    }
    EXPECT_EQ(SignInForm::problemText(Problem::email), "Enter a valid email address.");
    // Problem has one value for the password, so an empty password and one that is too long lead
    // to the same sentence.
    EXPECT_EQ(SignInForm::problemText(Problem::password), "Enter your password.");
    EXPECT_EQ(SignInForm::trimmed("  a@b.c \n"), "a@b.c");
}

TEST(SignInForm, NamesTheWebHostOrTheServicesDomain) {
    // Scheme, port, path and query are dropped; what remains is the name a user would recognise.
    EXPECT_EQ(SignInForm::displayHost("https://app.korvane.test:8443/start?x=1"), "app.korvane.test");
    EXPECT_EQ(SignInForm::displayHost("http://127.0.0.1:9"), "127.0.0.1");
    // The last of these parses as a URL but has an empty host, so it falls back to the service's
    // domain just like text that is no URL.
    for (const char* hostless : {"", "not a web address", "file:///tmp/x"}) {
        EXPECT_EQ(SignInForm::displayHost(hostless), KORVANE_TEST_WEB_DOMAIN) << hostless;
    }
}

TEST(SignInForm, TimeLeftIsWholeSecondsRoundedUpAsMinutesAndSeconds) {
    // The present is passed in as a fixed value, so the results don't depend on when the test
    // runs.
    const auto now = std::chrono::system_clock::time_point(1'700'000'000s);
    // Rounding up means 0:00 appears only when no time is left: 0.2 seconds is still 0:01, and
    // 125.2 becomes 126, or 2:06. Minutes are not carried into hours, so an hour reads 60:00, and
    // a time already past reads 0:00 and not a negative number.
    struct Case {
        std::chrono::duration<double> left;
        const char* text;
    } cases[] = {{75s, "1:15"},    {125.2s, "2:06"}, {3600s, "60:00"}, {299.2s, "5:00"},
                 {59.01s, "1:00"}, {0s, "0:00"},     {-5s, "0:00"},    {0.2s, "0:01"}};
    for (const auto& c : cases) {
        // The cast cuts to the clock's own tick, which is far finer than the hundredths used here,
        // so 59.01 stays above 59 and rounds up to a minute.
        const auto until = now + std::chrono::duration_cast<std::chrono::system_clock::duration>(c.left);
        EXPECT_EQ(SignInForm::remainingText(until, now), c.text) << c.left.count();
    }
}

TEST(SignInNotice, TheSignInStateGivesItsNotice) {
    const std::string ended = signInSessionEndedMessage;
    // An error that can be retried gives a warning with the reassurance line and the action, even
    // without a message. An empty message counts as present there and becomes an empty title,
    // while an empty message in the signed-out state gives no notice. The retry flag has no effect
    // on a signed-out message, and the loading and waiting states give nothing here whatever their
    // message.
    struct Case {
        Status status;
        std::optional<std::string> message;
        bool canRetry;
        std::optional<SignInNoticeContent> notice;
    } cases[] = {
        {Status::error, std::nullopt, true,
         SignInNoticeContent{"Couldn’t check your saved sign-in.", "Your saved sign-in is kept.",
                             Tone::warning, true}},
        {Status::error, "Offline.", true,
         SignInNoticeContent{"Offline.", "Your saved sign-in is kept.", Tone::warning, true}},
        {Status::error, "", true,
         SignInNoticeContent{"", "Your saved sign-in is kept.", Tone::warning, true}},
        {Status::unauthenticated, ended, false,
         SignInNoticeContent{"Your session ended. Sign in again to pick up where you left off.", std::nullopt,
                             Tone::neutral, false}},
        {Status::unauthenticated, "Signed out elsewhere.", true,
         SignInNoticeContent{"Signed out elsewhere.", std::nullopt, Tone::neutral, false}},
        {Status::unauthenticated, "", false, std::nullopt},
        {Status::unauthenticated, std::nullopt, false, std::nullopt},
        {Status::error, "Wrong password.", false,
         SignInNoticeContent{"Wrong password.", std::nullopt, Tone::error, false}},
        {Status::error, std::nullopt, false, std::nullopt},
        {Status::loading, "Anything", true, std::nullopt},
        {Status::devicePending, "Anything", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // Compares the whole optional content, so a row fails on a wrong detail, tone or action as
        // well as on a wrong title.
        EXPECT_EQ(SignInNoticeContent::make(c.status, c.message, c.canRetry), c.notice)
            << static_cast<int>(c.status) << " " << c.message.value_or("(none)");
    }
}

TEST(SignInNotice, OnlyANewTitleOfAWarningOrErrorIsAnnounced) {
    const SignInNoticeContent warning{"Offline.", std::nullopt, Tone::warning, true};
    // The second argument is the title announced last; nullopt means that nothing has been
    // announced yet, so a warning is spoken.
    EXPECT_TRUE(SignInNoticeContent::announces(warning, std::nullopt));
    EXPECT_FALSE(SignInNoticeContent::announces(warning, "Offline."));
    EXPECT_TRUE(SignInNoticeContent::announces(warning, "Something else."));
    const SignInNoticeContent neutral{"Signed out.", std::nullopt, Tone::neutral, false};
    EXPECT_FALSE(SignInNoticeContent::announces(neutral, std::nullopt));
    // The symbols are C strings, so they are compared by their characters and not by their
    // addresses.
    EXPECT_STREQ(SignInNoticeContent::symbol(Tone::neutral), "clock.arrow.circlepath");
    EXPECT_STREQ(SignInNoticeContent::symbol(Tone::warning), "exclamationmark.triangle");
    EXPECT_STREQ(SignInNoticeContent::symbol(Tone::error), "exclamationmark.circle");
}

TEST(SignInButtonLook, TitleSpacingEmphasisAndSize) {
    // The first flag says whether there is a symbol and the second whether it trails. Without a
    // symbol the second has no effect, as the third call shows.
    EXPECT_EQ(SignInButtonLook::title("Continue in Browser", true, true), "Continue in Browser ");
    EXPECT_EQ(SignInButtonLook::title("Use Email and Password", true, false), " Use Email and Password");
    EXPECT_EQ(SignInButtonLook::title("Sign In", false, true), "Sign In");
    // Being pressed outranks hovering. Disabling cancels the hover part but not the pressed part,
    // which is why the last row still expects 0.1.
    struct Case {
        bool highlighted, hovering, enabled;
        double amount;
    } cases[] = {{false, false, true, 0},  {false, true, true, 0.05}, {true, true, true, 0.1},
                 {true, false, true, 0.1}, {false, true, false, 0},   {true, false, false, 0.1}};
    for (const auto& c : cases) {
        EXPECT_EQ(SignInButtonLook::emphasis(c.highlighted, c.hovering, c.enabled), c.amount)
            << c.highlighted << c.hovering << c.enabled;
    }
    // The title's width is rounded up before 40 is added: 52.0 gives 52 + 40 = 92, and 52.01 gives
    // 53 + 40 = 93.
    EXPECT_EQ(SignInButtonLook::width(52.0), 92);
    EXPECT_EQ(SignInButtonLook::width(52.01), 93);
}

TEST(SignInRender, TheStepFollowsTheServiceThenTheUsersChoice) {
    // The service's state comes first: a pending browser request shows the waiting step even if
    // the email form was open. The authenticating state alone is ambiguous, so the verifying flag
    // tells a code being checked from a password being sent.
    struct Case {
        Status status;
        bool verifying, showsEmailForm;
        SignInStep step;
    } cases[] = {
        {Status::devicePending, false, true, SignInStep::waiting},
        {Status::twoFactor, false, false, SignInStep::code},
        {Status::authenticating, true, false, SignInStep::code},
        {Status::authenticating, false, true, SignInStep::email}, // a password in flight keeps the form
        {Status::authenticating, false, false, SignInStep::choices},
        {Status::error, false, true, SignInStep::email},
        {Status::unauthenticated, false, false, SignInStep::choices},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SignInRender::currentStep(c.status, c.verifying, c.showsEmailForm), c.step)
            << static_cast<int>(c.status);
    }
    // The second argument is the message the user has put aside. The same text stays hidden, while
    // a different one is shown.
    EXPECT_EQ(SignInRender::visibleMessage("Gone.", "Gone."), std::nullopt);
    EXPECT_EQ(SignInRender::visibleMessage("New.", "Gone."), "New.");
    EXPECT_EQ(SignInRender::visibleMessage(std::nullopt, "Gone."), std::nullopt);
}

TEST(SignInRender, BusyStatesDisableTheChoicesAndRenameTheButtons) {
    // Any one of these activities disables the choices, but it renames just the button that stands
    // for it. Checking a code therefore leaves "Sign In" as it is, although the service reports
    // the same status as for a password.
    struct Case {
        const char* name;
        SignInServiceState service;
        SignInScreenState screen;
        bool choicesEnabled;
        const char* browser;
        const char* signIn;
        const char* retry;
    } cases[] = {
        {"idle", {}, {}, true, "Continue in Browser", "Sign In", "Try Again"},
        {"starting the browser",
         {},
         {.startingBrowser = true},
         false,
         "Opening Browser…",
         "Sign In",
         "Try Again"},
        {"signing in", {}, {.signingIn = true}, false, "Continue in Browser", "Signing In…", "Try Again"},
        {"the service authenticates",
         {.status = Status::authenticating},
         {},
         false,
         "Continue in Browser",
         "Signing In…",
         "Try Again"},
        {"a code is checked",
         {.status = Status::authenticating, .verifyingCode = true},
         {},
         false,
         "Continue in Browser",
         "Sign In",
         "Try Again"},
        {"retrying",
         {.status = Status::error, .canRetry = true, .retrying = true},
         {},
         false,
         "Continue in Browser",
         "Sign In",
         "Checking…"},
    };
    for (const auto& c : cases) {
        const SignInRender r = SignInRender::make(c.service, c.screen);
        EXPECT_EQ(r.choicesEnabled, c.choicesEnabled) << c.name;
        EXPECT_EQ(r.browserTitle, c.browser) << c.name;
        EXPECT_EQ(r.signInTitle, c.signIn) << c.name;
        EXPECT_EQ(r.retryTitle, c.retry) << c.name;
    }
    // The same state as the row for a code being checked, seen from the code step: its own button
    // is renamed and its controls are disabled.
    const SignInRender verifying =
        SignInRender::make({.status = Status::authenticating, .verifyingCode = true}, {});
    EXPECT_EQ(verifying.verifyTitle, "Verifying…");
    EXPECT_FALSE(verifying.codeControlsEnabled);
}

TEST(SignInRender, FailuresAndTheirSpacing) {
    SignInScreenState screen;
    screen.loginFailure = "Wrong password.";
    EXPECT_EQ(SignInRender::make({}, screen).emailError, "Wrong password.");
    // An error under the fields shortens the space after them from 20 to 12, which makes up for
    // part of the height the error adds.
    EXPECT_EQ(SignInRender::make({}, screen).afterFields, 12);
    screen.formProblem = Problem::email; // the form's own problem wins
    EXPECT_EQ(SignInRender::make({}, screen).emailError, "Enter a valid email address.");
    EXPECT_EQ(SignInRender::make({}, {}).emailError, std::nullopt);
    EXPECT_EQ(SignInRender::make({}, {}).afterFields, 20);

    // Without a known address the sentence speaks of "your account", so it still reads well.
    EXPECT_EQ(SignInRender::make({}, {}).codeSubtitle,
              "Open your authenticator app and enter the 6-digit code for your account.");
    const SignInRender named =
        SignInRender::make({}, {.signingInAs = "ana@example.com", .codeFailure = "No."});
    EXPECT_EQ(named.codeSubtitle,
              "Open your authenticator app and enter the 6-digit code for ana@example.com.");
    // The address is also given by itself, so that the view can emphasise it inside the sentence.
    EXPECT_EQ(named.codeAccount, "ana@example.com");
    EXPECT_EQ(named.codeError, "No.");

    // The retryable failure puts a notice on the choices, and the space after the subtitle shrinks
    // from 32 to 24.
    EXPECT_EQ(SignInRender::make({.status = Status::error, .message = "x", .canRetry = true}, {})
                  .afterChoicesSubtitle,
              24);
    EXPECT_EQ(SignInRender::make({}, {}).afterChoicesSubtitle, 32);
}

TEST(SignInRender, TheWaitingStepsNoticeExpiryAndSpacing) {
    // The service's standing request to approve is no trouble and gives no notice; any other
    // message does. The space after the subtitle is 20 if an expiry or a notice follows and 32 if
    // neither does. The space after the expiry is 20 only when a notice follows.
    struct Case {
        std::optional<std::string> message;
        bool hasExpiry;
        bool notice;
        int afterSubtitle, afterExpiry;
    } cases[] = {
        {signInApproveMessage, false, false, 32, 32},
        {signInApproveMessage, true, false, 20, 32},
        {"The service is slow to answer.", true, true, 20, 20},
        {"The service is slow to answer.", false, true, 20, 20},
        {std::nullopt, true, false, 20, 32},
    };
    for (const auto& c : cases) {
        const SignInRender r = SignInRender::make({.status = Status::devicePending,
                                                   .message = c.message,
                                                   .hasExpiry = c.hasExpiry,
                                                   .hasApprovalURL = true},
                                                  {});
        SCOPED_TRACE(c.message.value_or("(none)") + (c.hasExpiry ? " with expiry" : ""));
        EXPECT_EQ(r.step, SignInStep::waiting);
        EXPECT_EQ(r.waitingNotice.has_value(), c.notice);
        // Guards the dereference below. The message can be dereferenced with it, because the one
        // row without a message expects no notice.
        if (r.waitingNotice) {
            EXPECT_EQ(*r.waitingNotice, (SignInNoticeContent{*c.message, "Still waiting for your approval.",
                                                             Tone::warning, false}));
        }
        EXPECT_EQ(r.expiryHidden, !c.hasExpiry);
        EXPECT_EQ(r.afterWaitingSubtitle, c.afterSubtitle);
        EXPECT_EQ(r.afterExpiry, c.afterExpiry);
        EXPECT_TRUE(r.reopenEnabled);
    }
    // Without an approval address there is nothing to open again, so the button is disabled.
    EXPECT_FALSE(SignInRender::make({.status = Status::devicePending}, {}).reopenEnabled);
}

TEST(SignInKeys, ReturnAndEscapeMoveWithTheStep) {
    using Button = SignInKeys::Button;
    // Escape and the "Back" button agree: Back is visible on exactly the two steps where Escape
    // means back. While waiting, Escape cancels and Return does nothing, so a stray Return can't
    // start a second request.
    struct Case {
        SignInStep step;
        Button returnKey, escapeKey;
        bool back;
    } cases[] = {{SignInStep::choices, Button::browser, Button::none, false},
                 {SignInStep::email, Button::signIn, Button::back, true},
                 {SignInStep::code, Button::verify, Button::back, true},
                 {SignInStep::waiting, Button::none, Button::cancel, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(SignInKeys::of(c.step).returnKey, c.returnKey) << static_cast<int>(c.step);
        EXPECT_EQ(SignInKeys::of(c.step).escapeKey, c.escapeKey) << static_cast<int>(c.step);
        EXPECT_EQ(SignInKeys::showsBack(c.step), c.back) << static_cast<int>(c.step);
    }
}

TEST(SignInLayout, ContentSitsAboveTheMiddleButClearOfTopAndFooter) {
    // A tall window: centred 16 above the middle.
    EXPECT_EQ(signInContentTop(1000, 400, 950), 284);
    // A footer that rises into the middle: kept 24 above it...
    EXPECT_EQ(signInContentTop(600, 300, 400), 76);
    // ...but never closer than 48 to the top.
    EXPECT_EQ(signInContentTop(500, 480, 460), 48);
}
