/*
 * Decides what the sign-in screen says and allows, as functions that keep nothing between calls.
 * SignInRender::make() is the centre: it takes the service's and the screen's state, picks the
 * step, and gathers titles, errors, notices, enabled flags and spacing into one value. It draws on
 * the form checks for error texts and on SignInNoticeContent::make() for the notice. The remaining
 * functions settle button looks, keys per step and the content's position.
 */
#include "KorvaneApp/SignInScreen/SignInRules.h"

#include "KorvaneApp/Runtime/AppInformation.h"
#include "Networking/URLComponents.h"
#include "Text/Text.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvane {

using Status = SignInService::Status;

// Going through QString strips Unicode white space at both ends, not just ASCII blanks.
std::string SignInForm::trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// The email is checked first, so it is the one reported when both are wrong. The test is loose: an
// @ that is not in front and a dot anywhere, so "a.b@c" passes while "ann@localhost" does not. The
// password is not trimmed, so its blanks count.
std::optional<SignInForm::Problem> SignInForm::problem(const std::string& email,
                                                       const std::string& password) {
    const std::string address = trimmed(email);
    if (address.find('@') == std::string::npos || address.find('.') == std::string::npos ||
        address.starts_with('@')) {
        return Problem::email;
    }
    // Counted in user-perceived characters: a password of accented letters or emoji is as
    // long as it looks.
    if (password.empty() || Text::graphemePrefix(password, 256).size() < password.size()) {
        return Problem::password;
    }
    return std::nullopt;
}

std::string SignInForm::problemText(Problem problem) {
    return problem == Problem::email ? "Enter a valid email address." : "Enter your password.";
}

std::string SignInForm::displayHost(const std::string& webHost) {
    if (auto parts = URLComponents::parse(webHost); parts && !parts->host.empty()) {
        return parts->host;
    }
    return serviceWebDomain();
}

// Rounds up, so 61.2 seconds read 1:02 and 0:00 appears only once the time is over. A past
// deadline is clamped to 0:00. Minutes are not split into hours: 3700 seconds read 61:40.
std::string SignInForm::remainingText(std::chrono::system_clock::time_point until,
                                      std::chrono::system_clock::time_point now) {
    const double seconds = std::chrono::duration<double>(until - now).count();
    const long long s = std::max(0LL, static_cast<long long>(std::ceil(seconds)));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

std::optional<SignInNoticeContent>
SignInNoticeContent::make(Status status, const std::optional<std::string>& message, bool canRetry) {
    const bool hasText = message && !message->empty();
    // Comes before the plain error case, which would also match but offers no retry. This is also
    // the one case that gives a notice without a message, through its default title.
    if (status == Status::error && canRetry) {
        return SignInNoticeContent{message ? *message : "Couldn’t check your saved sign-in.",
                                   "Your saved sign-in is kept.", Tone::warning, true};
    }
    if (status == Status::unauthenticated && hasText) {
        if (*message == signInSessionEndedMessage) {
            return SignInNoticeContent{"Your session ended. Sign in again to pick up where you left off.",
                                       std::nullopt, Tone::neutral, false};
        }
        return SignInNoticeContent{*message, std::nullopt, Tone::neutral, false};
    }
    if (status == Status::error && hasText) {
        return SignInNoticeContent{*message, std::nullopt, Tone::error, false};
    }
    return std::nullopt;
}

const char* SignInNoticeContent::symbol(Tone tone) {
    switch (tone) {
    case Tone::neutral:
        return "clock.arrow.circlepath";
    case Tone::warning:
        return "exclamationmark.triangle";
    case Tone::error:
        break;
    }
    return "exclamationmark.circle";
}

// An empty announced differs from any title, so the first warning or error is announced.
bool SignInNoticeContent::announces(const SignInNoticeContent& content,
                                    const std::optional<std::string>& announced) {
    return content.tone != Tone::neutral && announced != content.title;
}

double SignInButtonLook::emphasis(bool highlighted, bool hovering, bool enabled) {
    if (highlighted) {
        return 0.1;
    }
    return hovering && enabled ? 0.05 : 0;
}

// The gap beside the symbol is a space in the title itself, so measuring the title includes it.
std::string SignInButtonLook::title(const std::string& text, bool hasImage, bool symbolTrails) {
    if (!hasImage) {
        return text;
    }
    return symbolTrails ? text + " " : " " + text;
}

// Rounding up keeps the text from being cut, and centring splits the 40 into about 20 a side:
// 100.3 gives 101 + 40 = 141.
int SignInButtonLook::width(double contentWidth) {
    return static_cast<int>(std::ceil(contentWidth)) + 40;
}

// The service's status outranks the screen's email form. Authenticating covers both a password and
// a code, so verifyingCode is what keeps the code step up while the code is checked.
SignInStep SignInRender::currentStep(Status status, bool verifyingCode, bool showsEmailForm) {
    if (status == Status::devicePending) {
        return SignInStep::waiting;
    }
    if (status == Status::twoFactor || (status == Status::authenticating && verifyingCode)) {
        return SignInStep::code;
    }
    return showsEmailForm ? SignInStep::email : SignInStep::choices;
}

// Dismissal goes by text, so a different message becomes visible while the dismissed one stays
// hidden.
std::optional<std::string> SignInRender::visibleMessage(const std::optional<std::string>& message,
                                                        const std::optional<std::string>& dismissed) {
    if (message && dismissed == message) {
        return std::nullopt;
    }
    return message;
}

SignInRender SignInRender::make(const SignInServiceState& service, const SignInScreenState& screen) {
    SignInRender r;
    const bool authenticating = service.status == Status::authenticating;
    r.step = currentStep(service.status, service.verifyingCode, screen.showsEmailForm);
    r.choicesEnabled = !screen.signingIn && !authenticating && !service.verifyingCode &&
                       !screen.startingBrowser && !service.retrying;
    // Authenticating with verifyingCode set belongs to the code step, so it must not turn the
    // password button to "Signing In…".
    const bool passwordBusy = screen.signingIn || (authenticating && !service.verifyingCode);

    r.browserTitle = screen.startingBrowser ? "Opening Browser…" : "Continue in Browser";
    r.notice = SignInNoticeContent::make(service.status, service.message, service.canRetry);
    r.retryTitle = service.retrying ? "Checking…" : "Try Again";
    r.afterChoicesSubtitle = r.notice ? 24 : 32;

    r.signInTitle = passwordBusy ? "Signing In…" : "Sign In";
    // A problem found in the form hides the last login failure. An empty failure is dropped before
    // the spacing is chosen, so it leaves 20 below the fields, not 12.
    r.emailError = screen.formProblem ? std::optional(SignInForm::problemText(*screen.formProblem))
                                      : screen.loginFailure;
    if (r.emailError && r.emailError->empty()) {
        r.emailError.reset();
    }
    r.afterFields = r.emailError ? 12 : 20;

    r.codeAccount = screen.signingInAs.value_or("your account");
    r.codeSubtitle = "Open your authenticator app and enter the 6-digit code for " + r.codeAccount + ".";
    r.verifyTitle = service.verifyingCode ? "Verifying…" : "Verify";
    r.codeControlsEnabled = !service.verifyingCode;
    r.codeError = screen.codeFailure && !screen.codeFailure->empty() ? screen.codeFailure : std::nullopt;

    // The unopened link is tested first, so it wins over a service message. In the second case the
    // standard approval message is left out, and only a different one becomes a notice.
    if (service.status == Status::devicePending && service.unopenedApprovalURL) {
        // Saying the page is open would be untrue: the address goes to a browser by hand.
        r.waitingNotice =
            SignInNoticeContent{"Couldn\u2019t open your browser",
                                "Copy this link into a browser to sign in: " + *service.unopenedApprovalURL,
                                SignInNoticeContent::Tone::warning, true};
        r.offersApprovalLink = true;
    } else if (service.status == Status::devicePending && service.message &&
               *service.message != signInApproveMessage) {
        r.waitingNotice = SignInNoticeContent{*service.message, "Still waiting for your approval.",
                                              SignInNoticeContent::Tone::warning, false};
    }
    r.expiryHidden = !service.hasExpiry;
    // The wide gap of 32 applies only if neither a notice nor the expiry follows the subtitle.
    r.afterWaitingSubtitle = !r.waitingNotice && r.expiryHidden ? 32 : 20;
    r.afterExpiry = r.waitingNotice ? 20 : 32;
    r.reopenEnabled = service.hasApprovalURL;
    return r;
}

// The first button moves the step forward and the second leaves it. Choices has nothing to leave,
// and waiting can only be cancelled.
SignInKeys SignInKeys::of(SignInStep step) {
    switch (step) {
    case SignInStep::choices:
        return {Button::browser, Button::none};
    case SignInStep::email:
        return {Button::signIn, Button::back};
    case SignInStep::code:
        return {Button::verify, Button::back};
    case SignInStep::waiting:
        break;
    }
    return {Button::none, Button::cancel};
}

// Centres the content, lifts it by 16 and keeps it 24 above the footer, but the minimum of 48 is
// applied last and wins. With height 500, content 400 and footer top 440, 34 drops to 16 and ends
// at 48.
int signInContentTop(int height, int contentHeight, int footerTop) {
    int top = (height - contentHeight) / 2 - 16;
    top = std::min(top, footerTop - 24 - contentHeight);
    return std::max(top, 48);
}

} // namespace korvane
