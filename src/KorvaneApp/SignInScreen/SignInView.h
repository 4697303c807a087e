#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/SignInScreen/SignInControls.h"
#include "KorvaneApp/SignInScreen/SignInRules.h"
#include "KorvaneApp/Widgets/LinkButton.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace korvane {

class Label;
class SignInService;
class SignInStepLayout;

// What the main window shows while nobody is signed in: the choice between the browser and
// e-mail, the e-mail form and its code step, and the wait for the browser's approval. It keeps
// no sign-in logic of its own: it follows the sign-in service by observation, checks the form
// before sending it, and keeps which step the user chose and which failure to show. A new
// screen is made each time the window enters its sign-in phase.
class SignInView : public SignInBackgroundView {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // The window's screen, over the run's sign-in service and web host (exactly as configured);
    // the countdown runs on the continuous clock.
    SignInView(std::shared_ptr<SignInService> auth, std::string webHost, QWidget* parent = nullptr);
    // The same screen over a given service: the countdown sleeps on `clock` and reads the date
    // from `now`. The browser is opened by the service's own opener.
    SignInView(std::shared_ptr<SignInService> auth, std::string webHost, Clock& clock, WallClock now,
               QWidget* parent = nullptr);

    // The views, for the layout and for tests.
    struct Views {
        QWidget* steps;
        QWidget* choices;
        SignInText* choicesSubtitle;
        SignInNotice* notice;
        SignInButton* browserButton;
        SignInButton* emailButton;
        QWidget* emailStep;
        SignInFieldGroup* fields;
        SignInTextField* email;
        SignInSecureField* password;
        SignInTextField* passwordShown;
        SignInIconButton* reveal;
        SignInInlineError* emailError;
        SignInButton* signInButton;
        LinkButton* emailLink;
        LinkButton* browserLink;
        QWidget* codeStep;
        SignInText* codeSubtitle;
        SignInOutlineView* codeBox;
        SignInTextField* code;
        SignInText* codeHint;
        SignInInlineError* codeError;
        SignInButton* verifyButton;
        SignInButton* anotherAccount;
        QWidget* waitingStep;
        SignInProgressRing* ring;
        SignInText* waitingSubtitle;
        QWidget* expiryLine;
        Label* expiryTime;
        SignInNotice* waitingNotice;
        SignInButton* reopenButton;
        SignInButton* cancelButton;
        QWidget* footer;
        PillButton* backButton;
    };
    const Views& views() const { return v_; }
    SignInStepLayout* stepLayout(SignInStep step) const;

    std::optional<SignInStep> shownStep() const { return shownStep_; }
    const SignInScreenState& state() const { return screen_; }
    bool countdownRunning() const { return countdown_.has_value() && !countdown_->isFinished(); }

    // The actions of the controls.
    void continueInBrowser();
    void showEmailForm();
    void goBack();
    void submit();
    void verify();
    void useAnotherAccount();
    void togglePassword();
    void retryStoredSignIn();
    void reopenBrowser();
    void cancelBrowser();

    void render();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build(const std::string& host);
    QWidget* makeChoicesStep(const std::string& host);
    QWidget* makeEmailStep();
    QWidget* makeCodeStep();
    QWidget* makeWaitingStep(const std::string& host);
    QWidget* makeFooter();
    void relayout();

    SignInStep currentStep() const;
    void show(SignInStep step);
    void focus(SignInStep step);
    SignInTextField* visiblePassword() const;
    void leaveCodeStep(bool keepEmail);
    void edited(bool codeField);
    void startCountdown();
    void stopCountdown();
    void updateExpiryLabel();
    bool inWindow() const;
    // Follows the sign-in service's `work`, which goes on if the view goes first; `then` runs
    // once it has ended, while the view is there.
    void follow(Task<void> work, std::function<void()> then);

    std::shared_ptr<SignInService> auth_;
    std::string webHost_;
    Clock& clock_;
    WallClock now_;

    Views v_{};
    SignInStepLayout* choicesLayout_ = nullptr;
    SignInStepLayout* emailLayout_ = nullptr;
    SignInStepLayout* codeLayout_ = nullptr;
    SignInStepLayout* waitingLayout_ = nullptr;

    SignInScreenState screen_;
    // The waiting step's subtitle: while the page is open in the browser, and when the desktop
    // could not open it.
    std::pair<std::string, std::string> waitingSubtitles_;
    std::string shownWaitingSubtitle_;
    std::optional<SignInStep> shownStep_;
    SignInKeys keys_;
    bool revealed_ = false;
    std::optional<Task<void>> countdown_;
    Lifetime lifetime_;
};

} // namespace korvane
