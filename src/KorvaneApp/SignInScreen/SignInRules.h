#pragma once

#include "KorvaneApp/SignIn/SignInService.h"

#include <chrono>
#include <optional>
#include <string>

namespace korvane {

// The sign-in screen's rules that need no pixels: the e-mail form's check, the host the texts
// name, the browser request's time left, the notices, the button looks, the step on screen and
// everything a render decides from the service's state and the screen's own.

struct SignInForm {
    enum class Problem { email, password };

    // The e-mail is checked trimmed (it must hold "@" and "." and not begin with "@"), the
    // password as typed (1 to 256 user-perceived characters).
    static std::optional<Problem> problem(const std::string& email, const std::string& password);
    static std::string problemText(Problem problem);
    // White space and line breaks off both ends.
    static std::string trimmed(const std::string& text);
    // The host of the web address, or the service's public web domain when it has none.
    static std::string displayHost(const std::string& webHost);
    // "m:ss" of the whole seconds, rounded up, from `now` until `until`; 0:00 once past.
    static std::string remainingText(std::chrono::system_clock::time_point until,
                                     std::chrono::system_clock::time_point now);
};

struct SignInNoticeContent {
    enum class Tone { neutral, warning, error };

    std::string title;
    std::optional<std::string> detail;
    Tone tone = Tone::neutral;
    bool offersRetry = false;

    bool operator==(const SignInNoticeContent&) const = default;

    // The notice of the choices step for the sign-in state; none when there is nothing to say.
    static std::optional<SignInNoticeContent> make(SignInService::Status status,
                                                   const std::optional<std::string>& message, bool canRetry);
    static const char* symbol(Tone tone);
    // Whether showing `content` after `announced` was last spoken speaks again.
    static bool announces(const SignInNoticeContent& content, const std::optional<std::string>& announced);
};

struct SignInButtonLook {
    enum class Tone { ink, quiet, plain };

    // How far the fill moves toward its emphasis: pressed wins, hover counts only when enabled.
    static double emphasis(bool highlighted, bool hovering, bool enabled);
    // The title drawn beside a symbol: a space on the symbol's side.
    static std::string title(const std::string& text, bool hasImage, bool symbolTrails);
    // The inherited width rounded up, plus 40.
    static int width(double contentWidth);
    static constexpr int height = 44;
    static constexpr double disabledAlpha = 0.45;
    static double titleSize(Tone tone) { return tone == Tone::plain ? 14 : 15; }
};

enum class SignInStep { choices, email, code, waiting };

// The screen's own state, beside what it reads of the service.
struct SignInScreenState {
    bool showsEmailForm = false;
    bool signingIn = false;
    bool startingBrowser = false;
    std::optional<std::string> signingInAs;
    std::optional<SignInForm::Problem> formProblem;
    std::optional<std::string> loginFailure;
    std::optional<std::string> codeFailure;
    std::optional<std::string> dismissedMessage;
};

// What the screen reads of the service for one render.
struct SignInServiceState {
    SignInService::Status status = SignInService::Status::unauthenticated;
    std::optional<std::string> message;
    bool canRetry = false;
    bool retrying = false;
    bool verifyingCode = false;
    bool hasExpiry = false;
    bool hasApprovalURL = false;
    // The desktop could not show the approval page: its address, to take to a browser by hand.
    std::optional<std::string> unopenedApprovalURL;
};

// Everything one render shows, without pixels.
struct SignInRender {
    SignInStep step = SignInStep::choices;
    bool choicesEnabled = true;
    std::string browserTitle;
    std::optional<SignInNoticeContent> notice;
    std::string retryTitle;
    int afterChoicesSubtitle = 32;
    std::string signInTitle;
    std::optional<std::string> emailError;
    int afterFields = 20;
    std::string codeAccount; // the emphasised part of the code step's subtitle
    std::string codeSubtitle;
    std::string verifyTitle;
    bool codeControlsEnabled = true;
    std::optional<std::string> codeError;
    std::optional<SignInNoticeContent> waitingNotice;
    // The waiting step's notice offers the approval page's address to copy.
    bool offersApprovalLink = false;
    bool expiryHidden = true;
    int afterWaitingSubtitle = 32;
    int afterExpiry = 32;
    bool reopenEnabled = false;

    static SignInStep currentStep(SignInService::Status status, bool verifyingCode, bool showsEmailForm);
    static std::optional<std::string> visibleMessage(const std::optional<std::string>& message,
                                                     const std::optional<std::string>& dismissed);
    // `service.message` is the visible message.
    static SignInRender make(const SignInServiceState& service, const SignInScreenState& screen);
};

// The buttons that Return and Escape press on each step.
struct SignInKeys {
    enum class Button { none, browser, signIn, verify, back, cancel };
    Button returnKey = Button::none;
    Button escapeKey = Button::none;

    static SignInKeys of(SignInStep step);
    static bool showsBack(SignInStep step) { return step == SignInStep::email || step == SignInStep::code; }
};

// Where the content of the screen goes: its top, 16 above the middle, but never closer than 48
// to the top nor 24 to the footer (the top wins when the window is too small for both).
int signInContentTop(int height, int contentHeight, int footerTop);

inline constexpr const char* signInSessionEndedMessage = "Your Korvane session has ended. Sign in again.";
inline constexpr const char* signInApproveMessage = "Approve this sign-in in your browser.";

} // namespace korvane
