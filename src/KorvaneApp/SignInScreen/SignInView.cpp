/*
 * Builds the sign-in screen once, as four step pages with a Back button and a footer, and then
 * keeps it current through render. Each render combines the service's state with screen_, lets
 * SignInRender decide what is shown, and writes the result into the widgets. The click and typing
 * handlers change screen_ or call the service and leave the widgets' looks to render. Work that
 * takes time is spawned on the GUI thread's executor, and follow runs the closing step on
 * lifetime_. A countdown task refreshes the expiry time while the waiting step is shown.
 */
#include "KorvaneApp/SignInScreen/SignInView.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/SignIn/SignInService.h"
#include "KorvaneApp/SignInScreen/SignInStepLayout.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/SettingsSeparator.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace korvane {

using namespace std::chrono_literals;
using Status = SignInService::Status;

namespace {

Label* makeStepTitle(const std::string& text) {
    auto* title = new Label;
    title->setAttributedText({text, Brand::font(28, FontWeight::medium()), Brand::ink(), -0.4});
    title->setAlignment(Label::Alignment::center);
    return title;
}

SignInText* makeWrappingLabel(double size, int width, const std::string& text,
                              const std::string& emphasis = {}) {
    auto* label = new SignInText(size, width);
    label->setContent(text, emphasis);
    return label;
}

// The caller creates the link and keeps the pointer for its click handler; adding it to the row's
// layout makes the row its parent.
QWidget* makeQuestionLink(const std::string& question, LinkButton* link) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new Label(question);
    label->setFont(Brand::font(13, FontWeight::regular()));
    label->setTextColor(Brand::textSecondary());
    layout->addWidget(label, 0, Qt::AlignBaseline);
    layout->addWidget(link, 0, Qt::AlignBaseline);
    return row;
}

// Both separators have stretch 1 and the label keeps its own width, so the lines share the rest
// equally: with a label 14 wide, 360 - 14 - 2 * 12 leaves 322, or 161 for each line.
QWidget* makeOrDivider() {
    auto* divider = new QWidget;
    divider->setFixedWidth(360);
    auto* layout = new QHBoxLayout(divider);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* label = new Label("or");
    label->setFont(Brand::font(13, FontWeight::regular()));
    label->setTextColor(Brand::textSecondary());
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    Accessibility::setElement(label, false);
    layout->addWidget(new SettingsSeparator, 1, Qt::AlignVCenter);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addWidget(new SettingsSeparator, 1, Qt::AlignVCenter);
    return divider;
}

void setWidth(QWidget* view, int width) {
    view->setFixedWidth(width);
}

} // namespace

SignInView::SignInView(std::shared_ptr<SignInService> auth, std::string webHost, QWidget* parent)
    : SignInBackgroundView(parent)
    , auth_(std::move(auth))
    , webHost_(std::move(webHost))
    , clock_(ContinuousClock::shared())
    , now_([] { return std::chrono::system_clock::now(); }) {
    build(SignInForm::displayHost(webHost_));
}

// Takes the clock that paces the countdown and the function that tells the current time, so both
// can be driven from outside. The other constructor uses the shared continuous clock and the
// system clock.
SignInView::SignInView(std::shared_ptr<SignInService> auth, std::string webHost, Clock& clock, WallClock now,
                       QWidget* parent)
    : SignInBackgroundView(parent)
    , auth_(std::move(auth))
    , webHost_(std::move(webHost))
    , clock_(clock)
    , now_(std::move(now)) {
    build(SignInForm::displayHost(webHost_));
}

// The order matters: the buttons come first because the step builders size, connect and place
// them, and the observer comes last because render writes to widgets of every step.
void SignInView::build(const std::string& host) {
    GuiThread::assertIsolated("SignInView");
    v_.browserButton =
        new SignInButton("Continue in Browser", SignInButton::Tone::ink, "arrow.up.right", true);
    v_.emailButton = new SignInButton("Use Email and Password", SignInButton::Tone::quiet, "envelope");
    v_.signInButton = new SignInButton("Sign In", SignInButton::Tone::ink);
    v_.verifyButton = new SignInButton("Verify", SignInButton::Tone::ink);
    v_.anotherAccount = new SignInButton("Use Another Account", SignInButton::Tone::plain);
    v_.reopenButton =
        new SignInButton("Open Browser Again", SignInButton::Tone::quiet, "arrow.up.right", true);
    v_.cancelButton = new SignInButton("Cancel", SignInButton::Tone::plain);
    v_.backButton =
        new PillButton("Back", "chevron.left", PillButton::Tone::plain, PillButton::Size::regular, this);
    v_.backButton->setOutlined(true);
    v_.backButton->setVisible(false);
    connect(v_.backButton, &QAbstractButton::clicked, this, [this] { goBack(); });

    v_.steps = new QWidget(this);
    auto* steps = new QVBoxLayout(v_.steps);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    v_.choices = makeChoicesStep(host);
    v_.emailStep = makeEmailStep();
    v_.codeStep = makeCodeStep();
    v_.waitingStep = makeWaitingStep(host);
    // Each step starts hidden, and show() turns on the one that is due. They share one column, so
    // two visible steps would stand one below the other.
    for (QWidget* step : {v_.choices, v_.emailStep, v_.codeStep, v_.waitingStep}) {
        step->setVisible(false);
        steps->addWidget(step, 0, Qt::AlignHCenter);
    }
    v_.footer = makeFooter();
    v_.footer->setParent(this);
    // The Back button was made before the steps and the footer, and later siblings lie above
    // earlier ones. Raising it keeps it reachable where they overlap in a narrow window.
    v_.backButton->raise();

    // lifetime_ owns the observer, whose callback uses this view.
    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
}

QWidget* SignInView::makeChoicesStep(const std::string& host) {
    auto* step = new QWidget;
    auto* layout = choicesLayout_ = new SignInStepLayout(step);
    step->setFixedWidth(360);
    v_.choicesSubtitle = makeWrappingLabel(
        15, 320, "Sign in or create an account on " + host + ". This window carries on by itself.");
    v_.notice = new SignInNotice;
    setWidth(v_.notice, 360);
    connect(v_.notice->action(), &QAbstractButton::clicked, this, [this] { retryStoredSignIn(); });
    setWidth(v_.browserButton, 360);
    connect(v_.browserButton, &QAbstractButton::clicked, this, [this] { continueInBrowser(); });
    setWidth(v_.emailButton, 360);
    connect(v_.emailButton, &QAbstractButton::clicked, this, [this] { showEmailForm(); });

    layout->addView(new KorvaneMarkView("Korvane", 72), 12);
    layout->addView(makeStepTitle("Sign in to Korvane"), 10);
    // A starting value: render replaces this space with afterChoicesSubtitle.
    layout->addView(v_.choicesSubtitle, 32);
    layout->addView(v_.notice, 24);
    layout->addView(v_.browserButton, 12);
    layout->addView(makeWrappingLabel(13, 360, "Apple, Google, passkeys and email links all work there."),
                    24);
    layout->addView(makeOrDivider(), 24);
    layout->addView(v_.emailButton);
    return step;
}

QWidget* SignInView::makeEmailStep() {
    auto* step = new QWidget;
    auto* layout = emailLayout_ = new SignInStepLayout(step);
    step->setFixedWidth(360);

    const Font font = Brand::font(15, FontWeight::regular());
    v_.email = new SignInTextField;
    v_.email->style(font, "name@example.com");
    v_.email->setAccessibleName("Email");
    v_.password = new SignInSecureField;
    v_.passwordShown = new SignInTextField;
    // The hidden-text and plain-text password fields get the same placeholder and accessible name,
    // because they stand in for each other in one row and one of them is visible at a time.
    for (SignInTextField* field : {static_cast<SignInTextField*>(v_.password), v_.passwordShown}) {
        field->style(font, "Required");
        field->setAccessibleName("Password");
    }
    v_.passwordShown->setVisible(false);
    // textEdited reports the user's typing but not setText or clear. Swapping the password fields
    // or emptying them from code therefore does not wipe an error that is on screen.
    for (SignInTextField* field : {v_.email, static_cast<SignInTextField*>(v_.password), v_.passwordShown}) {
        connect(field, &QLineEdit::textEdited, this, [this] { edited(false); });
    }
    v_.reveal = new SignInIconButton;
    v_.reveal->setSymbol("eye");
    v_.reveal->setAccessibleName("Show Password");
    v_.reveal->setToolTip("Show Password");
    connect(v_.reveal, &QAbstractButton::clicked, this, [this] { togglePassword(); });

    auto* passwordBox = new QWidget;
    auto* passwordLayout = new QHBoxLayout(passwordBox);
    passwordLayout->setContentsMargins(0, 0, 4, 0);
    passwordLayout->setSpacing(8);
    passwordLayout->addWidget(v_.password, 1);
    passwordLayout->addWidget(v_.passwordShown, 1);
    passwordLayout->addWidget(v_.reveal, 0, Qt::AlignVCenter);

    v_.fields = new SignInFieldGroup;
    v_.fields->addRow("Email", v_.email, {v_.email});
    v_.fields->addRow("Password", passwordBox, {v_.password, v_.passwordShown});
    setWidth(v_.fields, 360);

    v_.emailError = new SignInInlineError;
    setWidth(v_.emailError, 360);
    setWidth(v_.signInButton, 360);
    connect(v_.signInButton, &QAbstractButton::clicked, this, [this] { submit(); });

    v_.emailLink = new LinkButton("Get an email link", LinkButton::Look::ink);
    v_.browserLink = new LinkButton("Continue in Browser", LinkButton::Look::ink);
    // Both links do the same as the main browser button, which also closes the e-mail form; the
    // e-mail link has no separate path here.
    for (LinkButton* link : {v_.emailLink, v_.browserLink}) {
        connect(link, &QAbstractButton::clicked, this, [this] { continueInBrowser(); });
    }
    auto* links = new QWidget;
    auto* linksLayout = new QVBoxLayout(links);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    linksLayout->setSpacing(8);
    linksLayout->addWidget(makeQuestionLink("Forgot your password?", v_.emailLink), 0, Qt::AlignHCenter);
    linksLayout->addWidget(makeQuestionLink("Signed up with Apple or Google?", v_.browserLink), 0,
                           Qt::AlignHCenter);

    layout->addView(new KorvaneMarkView("Korvane", 56), 12);
    layout->addView(makeStepTitle("Sign in with email"), 10);
    layout->addView(makeWrappingLabel(15, 320, "Use the email and password of your Korvane account."), 28);
    // render resets this space from afterFields, as the error line below comes and goes.
    layout->addView(v_.fields, 20);
    layout->addView(v_.emailError, 20);
    layout->addView(v_.signInButton, 24);
    layout->addView(links);
    return step;
}

QWidget* SignInView::makeCodeStep() {
    auto* step = new QWidget;
    auto* layout = codeLayout_ = new SignInStepLayout(step);
    step->setFixedWidth(360);

    v_.code = new SignInTextField;
    // The placeholder shows six digits, but no length limit or validator is set here, because the
    // hint below invites recovery codes into the same field.
    v_.code->style(Brand::monoFont(26, FontWeight::medium()), "000 000");
    v_.code->setAlignment(Qt::AlignCenter);
    v_.code->setAccessibleName("Authentication code");
    connect(v_.code, &QLineEdit::textEdited, this, [this] { edited(true); });
    v_.codeBox = new SignInOutlineView;
    v_.codeBox->setFixedSize(360, 60);
    auto* boxLayout = new QHBoxLayout(v_.codeBox);
    boxLayout->setContentsMargins(16, 0, 16, 0);
    boxLayout->addWidget(v_.code, 1, Qt::AlignVCenter);
    // The field lies in the box: the box is there whenever the field tells.
    v_.code->onFocusChange.subscribe(lifetime_,
                                     [box = v_.codeBox](bool focused) { box->setFocused(focused); });

    v_.codeSubtitle = new SignInText(15, 340);
    v_.codeHint = makeWrappingLabel(13, 360, "Lost your device? Enter one of your recovery codes instead.");
    v_.codeError = new SignInInlineError;
    setWidth(v_.codeError, 360);
    setWidth(v_.verifyButton, 360);
    connect(v_.verifyButton, &QAbstractButton::clicked, this, [this] { verify(); });
    setWidth(v_.anotherAccount, 360);
    connect(v_.anotherAccount, &QAbstractButton::clicked, this, [this] { useAnotherAccount(); });

    layout->addView(new KorvaneMarkView("Korvane", 56), 12);
    layout->addView(makeStepTitle("Enter your code"), 10);
    layout->addView(v_.codeSubtitle, 28);
    layout->addView(v_.codeBox, 10);
    layout->addView(v_.codeHint, 24);
    layout->addView(v_.codeError, 24);
    layout->addView(v_.verifyButton, 8);
    layout->addView(v_.anotherAccount);
    return step;
}

QWidget* SignInView::makeWaitingStep(const std::string& host) {
    auto* step = new QWidget;
    auto* layout = waitingLayout_ = new SignInStepLayout(step);
    step->setFixedWidth(360);

    v_.ring = new SignInProgressRing;
    // The first text is for a browser that was opened, the second for when the approval page's
    // address has to be taken there by hand. render picks between them.
    waitingSubtitles_ = {host + " is open in your browser. Sign in if it asks, then choose Authorize. This "
                                "window carries on by itself.",
                         "Open " + host +
                             " in a browser with the link below. Sign in if it asks, then "
                             "choose Authorize. This window carries on by itself."};
    v_.waitingSubtitle = makeWrappingLabel(15, 340, waitingSubtitles_.first, "Authorize");

    v_.expiryLine = new QWidget;
    auto* expiryLayout = new QHBoxLayout(v_.expiryLine);
    expiryLayout->setContentsMargins(0, 0, 0, 0);
    expiryLayout->setSpacing(0);
    auto* caption = new Label;
    caption->setAttributedText(
        {"REQUEST EXPIRES IN ", Brand::monoFont(12, FontWeight::regular()), Brand::textSecondary(), 0.72});
    // The caption and the time are not elements of their own; updateExpiryLabel gives the whole
    // line one accessible name instead.
    Accessibility::setElement(caption, false);
    v_.expiryTime = new Label;
    // The empty text sets the font and colour, so later updates need to pass only the time.
    v_.expiryTime->setAttributedText({"", Brand::monoFont(12, FontWeight::regular()), Brand::ink(), 0.72});
    Accessibility::setElement(v_.expiryTime, false);
    expiryLayout->addWidget(caption);
    expiryLayout->addWidget(v_.expiryTime);
    v_.expiryLine->setVisible(false);

    v_.waitingNotice = new SignInNotice;
    setWidth(v_.waitingNotice, 360);
    v_.waitingNotice->action()->setVisible(false);
    v_.waitingNotice->action()->setTitle("Copy Link");
    v_.waitingNotice->action()->setSymbol("doc.on.doc");
    connect(v_.waitingNotice->action(), &QAbstractButton::clicked, this, [this] {
        // The address is read at the click and not when the step is built, so the copy is of the
        // current request. With no address the clipboard keeps what it has.
        if (const std::optional<std::string>& url = auth_->deviceApprovalURL()) {
            QGuiApplication::clipboard()->setText(QString::fromStdString(*url));
        }
    });
    setWidth(v_.reopenButton, 360);
    connect(v_.reopenButton, &QAbstractButton::clicked, this, [this] { reopenBrowser(); });
    setWidth(v_.cancelButton, 360);
    connect(v_.cancelButton, &QAbstractButton::clicked, this, [this] { cancelBrowser(); });

    layout->addView(v_.ring, 20);
    layout->addView(makeStepTitle("Authorize in your browser"), 10);
    layout->addView(v_.waitingSubtitle, 20);
    layout->addView(v_.expiryLine, 32);
    layout->addView(v_.waitingNotice, 24);
    layout->addView(v_.reopenButton, 8);
    layout->addView(v_.cancelButton);
    return step;
}

QWidget* SignInView::makeFooter() {
    auto* footer = new QWidget;
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* shield = new ImageView;
    // If the symbol cannot be found, the footer shows an empty image beside its text.
    shield->setImage(SymbolImage::named("checkmark.shield", 12, FontWeight::regular()).value_or(Image()));
    shield->setTint(Brand::textSecondary());
    auto* label = new Label("Signing in here also signs in the Korvane CLI.");
    label->setFont(Brand::font(12, FontWeight::regular()));
    label->setTextColor(Brand::textSecondary());
    layout->addWidget(shield, 0, Qt::AlignVCenter);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    return footer;
}

// The switch has no default label, so compilers can warn when a new step is not handled; waiting
// leaves through the return at the end.
SignInStepLayout* SignInView::stepLayout(SignInStep step) const {
    switch (step) {
    case SignInStep::choices:
        return choicesLayout_;
    case SignInStep::email:
        return emailLayout_;
    case SignInStep::code:
        return codeLayout_;
    case SignInStep::waiting:
        break;
    }
    return waitingLayout_;
}

// ---- Layout ----

void SignInView::relayout() {
    // Places the three children by hand. The footer goes first because its top limits the steps:
    // in a window 900 by 700 with a footer 16 high, the footer's top is 700 - 24 - 16 = 660, and
    // the steps start at (900 - 360) / 2 = 270 from the left.
    const QSize footer = v_.footer->sizeHint();
    const int footerTop = height() - 24 - footer.height();
    v_.footer->setGeometry((width() - footer.width()) / 2, footerTop, footer.width(), footer.height());
    const QSize back = v_.backButton->sizeHint();
    v_.backButton->setGeometry(20, 12, back.width(), back.height());
    // Must agree with the fixed width of 360 that each step widget is given when it is built.
    const int contentWidth = 360;
    // The hidden steps take no room in the column, so this is the height of the visible step, with
    // its wrapped text measured at the content width.
    const int contentHeight = v_.steps->layout()->heightForWidth(contentWidth);
    v_.steps->setGeometry((width() - contentWidth) / 2, signInContentTop(height(), contentHeight, footerTop),
                          contentWidth, contentHeight);
}

void SignInView::resizeEvent(QResizeEvent* event) {
    SignInBackgroundView::resizeEvent(event);
    relayout();
}

// This view places its children without a layout of its own. Qt posts LayoutRequest to it when a
// child's size needs change, for example when an error line appears, and without this the step
// would keep its old height and position.
bool SignInView::event(QEvent* event) {
    const bool handled = SignInBackgroundView::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    return handled;
}

// ---- Render ----

SignInStep SignInView::currentStep() const {
    return SignInRender::currentStep(auth_->status(), auth_->isVerifyingCode(), screen_.showsEmailForm);
}

// Can run at any time and as often as needed, since it writes the whole result from current state.
// It also updates the steps that are hidden, so a step is up to date when it is switched in.
void SignInView::render() {
    const SignInStep step = currentStep();
    // Comes before the state is gathered, because entering the code step clears
    // screen_.codeFailure; the other way round, this render would still paint the old failure.
    if (shownStep_ != step) {
        show(step);
    }
    // The service's message passes through visibleMessage together with the one that was
    // dismissed. The unopened address is filled only when opening the browser failed, and even
    // then it is empty if there is no approval page.
    SignInServiceState service{
        .status = auth_->status(),
        .message = SignInRender::visibleMessage(auth_->message(), screen_.dismissedMessage),
        .canRetry = auth_->canRetry(),
        .retrying = auth_->retrying(),
        .verifyingCode = auth_->isVerifyingCode(),
        .hasExpiry = auth_->deviceExpiresAt().has_value(),
        .hasApprovalURL = auth_->deviceApprovalURL().has_value(),
        .unopenedApprovalURL =
            auth_->browserOpenFailed() ? auth_->deviceApprovalURL() : std::optional<std::string>(),
    };
    const SignInRender r = SignInRender::make(service, screen_);

    v_.browserButton->setTitle(r.browserTitle);
    v_.browserButton->setEnabled(r.choicesEnabled);
    v_.emailButton->setEnabled(r.choicesEnabled);
    v_.notice->apply(r.notice);
    v_.notice->action()->setTitle(r.retryTitle);
    v_.notice->action()->setEnabled(r.choicesEnabled);
    choicesLayout_->setSpaceAfter(v_.choicesSubtitle, r.afterChoicesSubtitle);

    v_.signInButton->setTitle(r.signInTitle);
    v_.signInButton->setEnabled(r.choicesEnabled);
    v_.emailError->show(r.emailError);
    // The mark on the fields and the error text come from the same value, so they appear and
    // vanish together.
    v_.fields->setInvalid(r.emailError.has_value());
    emailLayout_->setSpaceAfter(v_.fields, r.afterFields);

    v_.codeSubtitle->setContent(r.codeSubtitle, r.codeAccount);
    v_.verifyButton->setTitle(r.verifyTitle);
    v_.verifyButton->setEnabled(r.codeControlsEnabled);
    v_.anotherAccount->setEnabled(r.codeControlsEnabled);
    v_.codeError->show(r.codeError);
    // The recovery code hint gives way to the error. A hidden view takes no room in the step
    // layout, so the error moves up into its place.
    v_.codeHint->setVisible(!r.codeError);
    v_.codeBox->setInvalid(r.codeError.has_value());

    v_.waitingNotice->apply(r.waitingNotice);
    const std::string& subtitle = r.offersApprovalLink ? waitingSubtitles_.second : waitingSubtitles_.first;
    // The text is set only when it differs from the last one, as render runs far more often than
    // the text changes.
    if (subtitle != shownWaitingSubtitle_) {
        shownWaitingSubtitle_ = subtitle;
        v_.waitingSubtitle->setContent(subtitle, "Authorize");
    }
    v_.expiryLine->setVisible(!r.expiryHidden);
    // Fills in the time at once; the countdown's first tick comes a second after it starts.
    updateExpiryLabel();
    waitingLayout_->setSpaceAfter(v_.waitingSubtitle, r.afterWaitingSubtitle);
    waitingLayout_->setSpaceAfter(v_.expiryLine, r.afterExpiry);
    v_.reopenButton->setEnabled(r.reopenEnabled);
    // Cancel stays usable whatever the service is doing, so the waiting step can be left even when
    // Open Browser Again is disabled.
    v_.cancelButton->setEnabled(true);
}

// Switches the visible page and everything that hangs on it: the Back button, the keys, the focus
// and the countdown. shownStep_ is set first, because the countdown task reads it to see whether
// it should go on.
void SignInView::show(SignInStep step) {
    const std::optional<SignInStep> previous = shownStep_;
    shownStep_ = step;
    // Qt hands the focus of a widget being hidden to the next one in the focus chain. Clearing it
    // first avoids that detour; focus() below then picks the control for the new step.
    if (previous && inWindow()) {
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
            focused->clearFocus();
        }
    }
    v_.choices->setVisible(step == SignInStep::choices);
    v_.emailStep->setVisible(step == SignInStep::email);
    v_.codeStep->setVisible(step == SignInStep::code);
    v_.waitingStep->setVisible(step == SignInStep::waiting);
    v_.backButton->setVisible(SignInKeys::showsBack(step));
    keys_ = SignInKeys::of(step);
    // Leaving the e-mail form turns a shown password back into a hidden one, so it is not readable
    // when the user returns. The typed text moves to the secure field and is kept.
    if (previous == SignInStep::email && revealed_) {
        togglePassword();
    }
    // Each entry to the code step starts with an empty field and no failure from an earlier
    // attempt.
    if (step == SignInStep::code && previous != SignInStep::code) {
        v_.code->clear();
        screen_.codeFailure.reset();
    }
    if (step == SignInStep::waiting) {
        startCountdown();
        focus(step);
        return;
    }
    stopCountdown();
    focus(step);
}

bool SignInView::inWindow() const {
    return isInWindow(this);
}

// revealed_ decides which of the two fields holds the typed password; the other is empty after a
// swap. Code that reads or focuses the password must go through here, not through v_.password.
SignInTextField* SignInView::visiblePassword() const {
    return revealed_ ? v_.passwordShown : static_cast<SignInTextField*>(v_.password);
}

// Does nothing until the view is in a window; showEvent asks again once the screen appears.
void SignInView::focus(SignInStep step) {
    if (!inWindow()) {
        return;
    }
    switch (step) {
    case SignInStep::choices:
        v_.browserButton->setFocus(Qt::OtherFocusReason);
        break;
    // Goes to the first field that needs typing: the e-mail when it is empty, otherwise the
    // password, as after Back from the code step, which keeps the address but clears the password.
    case SignInStep::email:
        (v_.email->text().isEmpty() ? static_cast<QWidget*>(v_.email) : visiblePassword())
            ->setFocus(Qt::OtherFocusReason);
        break;
    case SignInStep::code:
        v_.code->setFocus(Qt::OtherFocusReason);
        break;
    case SignInStep::waiting:
        // No control takes the focus; the screen itself does, so that Escape still reaches it.
        setFocus(Qt::OtherFocusReason);
        break;
    }
}

void SignInView::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool isEscape = event->key() == Qt::Key_Escape;
    // Enter on the numeric keypad arrives with KeypadModifier, so that one is ignored. With
    // another modifier, such as Shift with Return, the key goes to the base class.
    if (event->modifiers() & ~Qt::KeypadModifier || (!isReturn && !isEscape)) {
        SignInBackgroundView::keyPressEvent(event);
        return;
    }
    using Button = SignInKeys::Button;
    QAbstractButton* target = nullptr;
    switch (isReturn ? keys_.returnKey : keys_.escapeKey) {
    case Button::browser:
        target = v_.browserButton;
        break;
    case Button::signIn:
        target = v_.signInButton;
        break;
    case Button::verify:
        target = v_.verifyButton;
        break;
    case Button::back:
        target = v_.backButton->isVisible() ? v_.backButton : nullptr;
        break;
    case Button::cancel:
        target = v_.cancelButton;
        break;
    case Button::none:
        break;
    }
    if (!target) {
        SignInBackgroundView::keyPressEvent(event);
        return;
    }
    // click() does nothing on a disabled button, so Return during a running sign-in starts
    // nothing. The event is accepted all the same and does not travel on to the parent.
    target->click();
    event->accept();
}

// The focus that show() asked for before the view was in a window was turned down, so it is
// requested again here.
void SignInView::showEvent(QShowEvent* event) {
    SignInBackgroundView::showEvent(event);
    relayout();
    focus(currentStep());
}

void SignInView::hideEvent(QHideEvent* event) {
    SignInBackgroundView::hideEvent(event);
    stopCountdown();
}

// ---- Actions ----

void SignInView::continueInBrowser() {
    // Only one sign-in may run. The two flags cover the attempts this screen has started, also
    // before the service reports that it is authenticating; the status covers the rest.
    if (screen_.startingBrowser || screen_.signingIn || auth_->status() == Status::authenticating) {
        return;
    }
    screen_.showsEmailForm = false;
    screen_.dismissedMessage.reset();
    screen_.formProblem.reset();
    screen_.loginFailure.reset();
    // Set before the render and the spawn, so that this render already sees it and a second click
    // is turned away by the check above.
    screen_.startingBrowser = true;
    render();
    // The work holds its own share of the service and a copy of the host, not the view. The
    // closing step does use the view, which is why follow runs it on lifetime_.
    follow(spawn(GuiThread::executor(),
                 [auth = auth_, webHost = webHost_]() -> Async<void> {
                     co_await auth->startBrowserSignIn(webHost);
                 }),
           [this] {
               screen_.startingBrowser = false;
               render();
           });
}

void SignInView::showEmailForm() {
    screen_.showsEmailForm = true;
    // The message present now counts as dismissed, and render passes it to visibleMessage beside
    // the service's current one.
    screen_.dismissedMessage = auth_->message();
    render();
}

void SignInView::goBack() {
    // Acts on the step the user sees. Back from the e-mail form is ignored while a sign-in runs,
    // and it drops the form's errors but leaves the typed text in the fields.
    if (shownStep_ == SignInStep::email) {
        if (screen_.signingIn) {
            return;
        }
        screen_.showsEmailForm = false;
        screen_.dismissedMessage = auth_->message();
        screen_.formProblem.reset();
        screen_.loginFailure.reset();
        render();
    } else if (shownStep_ == SignInStep::code) {
        leaveCodeStep(true);
    }
}

// Checks the form, then signs in with the service. Both paths render after the old failure is
// cleared, so a failure from the last attempt never stands beside a new form problem.
void SignInView::submit() {
    if (screen_.signingIn || screen_.startingBrowser || auth_->status() == Status::authenticating) {
        return;
    }
    const std::string password = visiblePassword()->text().toStdString();
    const std::string email = v_.email->text().toStdString();
    screen_.loginFailure.reset();
    if (auto problem = SignInForm::problem(email, password)) {
        screen_.formProblem = problem;
        render();
        if (inWindow()) {
            (*problem == SignInForm::Problem::email ? static_cast<QWidget*>(v_.email) : visiblePassword())
                ->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // The check trims the e-mail by itself, but the service must get it trimmed too: a blank
    // pasted before or after the address is dropped here, while blanks in the password are sent as
    // typed.
    const std::string address = SignInForm::trimmed(email);
    screen_.formProblem.reset();
    // Kept apart from the e-mail field for later renders; leaveCodeStep drops it when another
    // account is wanted.
    screen_.signingInAs = address;
    screen_.signingIn = true;
    screen_.dismissedMessage.reset();
    render();
    follow(spawn(GuiThread::executor(),
                 [auth = auth_, address, password]() -> Async<void> {
                     co_await auth->signIn(address, password);
                 }),
           [this] {
               screen_.signingIn = false;
               // Only an error has to be copied into the form, with a fixed text when the service
               // gives none. For other outcomes, such as a request for a code, render picks the
               // step from the status.
               if (auth_->status() == Status::error) {
                   screen_.loginFailure = auth_->message().value_or("Unable to sign in");
               }
               render();
           });
}

void SignInView::verify() {
    // The busy state is the service's own here, unlike in submit, which keeps a flag in screen_.
    if (auth_->isVerifyingCode()) {
        return;
    }
    // Only the ends are trimmed: " 123 456 " reaches the service as "123 456", with the gap
    // inside. A field of blanks counts as empty and is answered without asking the service.
    const std::string code = SignInForm::trimmed(v_.code->text().toStdString());
    if (code.empty()) {
        screen_.codeFailure = "Enter the code from your authenticator app.";
        render();
        if (inWindow()) {
            v_.code->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    screen_.codeFailure.reset();
    render();
    follow(spawn(GuiThread::executor(),
                 [auth = auth_, code]() -> Async<void> { co_await auth->verifyCode(code); }),
           [this] {
               // An error means the code step is over, so its message goes to the e-mail form,
               // which is opened for it. A status still at twoFactor keeps the user on the code
               // step, and the message appears there.
               if (auth_->status() == Status::error) {
                   screen_.showsEmailForm = true;
                   screen_.loginFailure = auth_->message();
               } else if (auth_->status() == Status::twoFactor) {
                   screen_.codeFailure = auth_->message();
               }
               render();
           });
}

// Waits for work and then calls then, as a task of lifetime_, because the callbacks use the view.
// Callers have already spawned the work, so this only waits for it.
void SignInView::follow(Task<void> work, std::function<void()> then) {
    lifetime_.spawn([work, then = std::move(then)]() -> Async<void> {
        co_await work;
        then();
    });
}

void SignInView::useAnotherAccount() {
    leaveCodeStep(false);
}

// Back keeps the address and returns to the e-mail form; another account clears the address and
// leaves the form closed. The password and the code are dropped in both cases, and nothing happens
// while a code is being verified.
void SignInView::leaveCodeStep(bool keepEmail) {
    if (auth_->isVerifyingCode()) {
        return;
    }
    auth_->leaveTwoFactor();
    screen_.codeFailure.reset();
    v_.code->clear();
    screen_.showsEmailForm = keepEmail;
    if (!keepEmail) {
        v_.email->clear();
        screen_.signingInAs.reset();
    }
    // Either field may hold the password, depending on revealed_, so both are emptied.
    v_.password->clear();
    v_.passwordShown->clear();
    // Read after leaveTwoFactor, so the message the service holds once the step is left is the one
    // that counts as dismissed.
    screen_.dismissedMessage = keepEmail ? auth_->message() : std::nullopt;
    render();
}

// Swaps the two password fields and moves the text across. The old field is cleared at the end, so
// the password stays in one field only.
void SignInView::togglePassword() {
    SignInTextField* hiding = visiblePassword();
    SignInTextField* showing = revealed_ ? static_cast<SignInTextField*>(v_.password) : v_.passwordShown;
    // Has to be read before the swap, since the focus moves further down. Without it, a click on
    // the eye could pull the focus into the password from elsewhere.
    const bool wasEditing = hiding->hasFocus();
    showing->setText(hiding->text());
    showing->setVisible(true);
    revealed_ = !revealed_;
    // The focus moves while the old field is still visible; hiding it first would let Qt pass the
    // focus to another control. end(false) puts the caret after the text without selecting it.
    if (wasEditing && inWindow()) {
        showing->setFocus(Qt::OtherFocusReason);
        showing->end(false);
    }
    hiding->setVisible(false);
    hiding->clear();
    const char* label = revealed_ ? "Hide Password" : "Show Password";
    v_.reveal->setSymbol(revealed_ ? "eye.slash" : "eye");
    v_.reveal->setAccessibleName(label);
    v_.reveal->setToolTip(label);
}

void SignInView::retryStoredSignIn() {
    screen_.dismissedMessage.reset();
    render();
    // Nothing is left to do afterwards: the screen keeps no flag for a retry, and render reads
    // retrying from the service.
    follow(spawn(GuiThread::executor(), [auth = auth_]() -> Async<void> { co_await auth->retry(); }), [] {});
}

void SignInView::reopenBrowser() {
    auth_->reopenBrowser();
}

void SignInView::cancelBrowser() {
    // Forgets the earlier dismissal before cancelling, so the render below judges the service's
    // message afresh.
    screen_.dismissedMessage.reset();
    auth_->cancelBrowserSignIn();
    render();
}

// Typing clears the failure of the step it happens in. It renders only when there was one to
// clear, so ordinary keystrokes cost no render.
void SignInView::edited(bool codeField) {
    if (codeField) {
        if (screen_.codeFailure) {
            screen_.codeFailure.reset();
            render();
        }
        return;
    }
    if (screen_.formProblem || screen_.loginFailure) {
        screen_.formProblem.reset();
        screen_.loginFailure.reset();
        render();
    }
}

// ---- Countdown ----

void SignInView::startCountdown() {
    // A second call leaves the running task alone, so there are never two tasks ticking.
    if (countdownRunning()) {
        return;
    }
    // The task ticks once a second but counts nothing itself: each tick works out the time left
    // from now_(). A late tick therefore still shows the right time, and delays do not add up.
    countdown_ = lifetime_.spawn([this]() -> Async<void> {
        while (true) {
            if (co_await clock_.sleepReporting(1s) == SleepEnd::cancelled) {
                co_return;
            }
            // Ends the task by itself if the step changed during the sleep, even when nobody
            // cancelled it.
            if (shownStep_ != SignInStep::waiting) {
                co_return;
            }
            updateExpiryLabel();
        }
    });
}

// May be called with no countdown running, as happens when show() moves between the other steps.
void SignInView::stopCountdown() {
    if (countdown_) {
        countdown_->cancel();
        countdown_.reset();
    }
}

// With no expiry the label keeps its last text. With 61.2 seconds left the time rounds up to 62
// seconds, so the label reads "1:02" and the line's accessible name "Request expires in 1:02";
// after the expiry it stays at 0:00.
void SignInView::updateExpiryLabel() {
    const auto& expires = auth_->deviceExpiresAt();
    if (!expires) {
        return;
    }
    const std::string left = SignInForm::remainingText(*expires, now_());
    v_.expiryTime->setText(left);
    v_.expiryLine->setAccessibleName(QString::fromStdString("Request expires in " + left));
}

} // namespace korvane
