/*
 * Signs the user in by password, with a second factor when asked for, or through the browser, and
 * keeps the account shown in step with the token pair in the shared credentials file. A password,
 * a code and an approved browser request all end in `completeSignIn`, which saves the pair,
 * re-reads it, loads the account and adopts it. A pair handed to `storeChanged` goes through
 * `validateStoredCredentials` instead. Tasks are spawned on the GUI thread's executor, and other
 * steps can run at every await. Long steps therefore compare an attempt number, a generation, the
 * status or an overtaken mark before they act on an answer.
 */
#include "KorvaneApp/SignIn/SignInService.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationCallback.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Cleanup.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Race.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ServiceFailureText.h"
#include "KorvaneApp/SignIn/SharedCredentialsSession.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneClients/auth/AuthAPIService.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/auth/DeviceLoginAPIService.h"
#include "KorvaneClients/graphql/GraphQLCachePolicy.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/queries/DesktopCurrentUserQuery.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "Networking/URLError.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

namespace korvane {

namespace {

constexpr const char* sessionEndedText = "Your Korvane session has ended. Sign in again.";
constexpr const char* invalidSessionText = "The server returned an invalid session";
constexpr const char* browserExpiredText = "The browser sign-in request expired. Please try again.";

// Gives nothing when no AuthError is found in the failure. A comparison of that empty result with
// a case is simply false, so callers need no separate test.
std::optional<AuthError::Case> authCase(const std::exception_ptr& error) {
    if (const auto* e = findError<AuthError>(error)) {
        return e->kind();
    }
    return std::nullopt;
}

bool isExpiredDeviceSession(const std::exception_ptr& error) {
    const auto* failure = findError<DeviceLoginAPIService::Failure>(error);
    return failure && failure->kind() == DeviceLoginAPIService::Failure::Kind::expired;
}

// The pause between polls on the clock. A server suggesting decades gets one that still fits
// the clock's count instead of an overflowing conversion.
Clock::Duration pollPeriod(const DeviceLoginSession& session) {
    // A suggested 5 stays 5 seconds; 4e9 is cut to 1e9 seconds, about 31.7 years. On a clock that
    // counts 64-bit nanoseconds that is 1e18, below the limit of about 9.2e18.
    const double seconds = std::min(session.pollInterval(), 1e9);
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
}

} // namespace

// Settled when the program is built, so it names the architecture of the build and not necessarily
// that of the processor it runs on.
const char* SignInService::deviceArchitecture() {
#if defined(__x86_64__)
    return "x64";
#elif defined(__aarch64__)
    return "arm64";
#else
    return "unknown";
#endif
}

// Two sources of time are kept apart: `clock_` measures pauses and limits, while `now_` gives the
// calendar time that is compared with a browser request's expiry date. Either falls back to the
// real one when the dependencies bring none.
SignInService::SignInService(Dependencies dependencies)
    : session_(std::move(dependencies.session))
    , network_(std::move(dependencies.network))
    , logger_(std::move(dependencies.logger))
    , api_(std::move(dependencies.api))
    , deviceLogin_(std::move(dependencies.deviceLogin))
    , openURL_(std::move(dependencies.openURL))
    , clock_(dependencies.clock ? *dependencies.clock : ContinuousClock::shared())
    , now_(dependencies.now ? std::move(dependencies.now) : [] { return std::chrono::system_clock::now(); })
    , recheckDelays_(std::move(dependencies.recheckDelays))
    , main_(GuiThread::executor()) {}

// The service has to be owned by a shared_ptr from the start: its coroutines call
// `shared_from_this` to stay alive, and its tasks and callbacks hold it through `weak_from_this`.
std::shared_ptr<SignInService> SignInService::make(Dependencies dependencies) {
    GuiThread::assertIsolated("SignInService");
    return std::shared_ptr<SignInService>(new SignInService(std::move(dependencies)));
}

// ---- shared steps ----

void SignInService::setUser(std::optional<SignedInUser> user) {
    const std::optional<SignedInUser>& old = user_.get();
    // Worked out before the set below, because `old` may refer to the very value that the set
    // replaces. Account 7 with a new name is still the same account; 7 to 8, or 7 to nobody, is a
    // change.
    const bool sameAccount = (!old && !user) || (old && user && old->id == user->id);
    std::optional<std::string> id = user ? std::optional(user->id) : std::nullopt;
    user_.set(user);
    session_->setUserId(std::move(id));
    if (!sameAccount) {
        // The generation rises before `accountChanged` runs, and the session already has the new
        // id, so whatever reacts to the change finds both up to date. Work begun for the former
        // account is recognised by its older number.
        generation_.set(generation_.get() + 1);
        accountChanged(user);
    }
}

void SignInService::adoptUser(SignedInUser user) {
    setUser(std::move(user));
    status_.set(Status::authenticated);
    message_.set(std::nullopt);
    canRetry_.set(false);
}

void SignInService::resetToSignedOut() {
    setUser(std::nullopt);
    status_.set(Status::unauthenticated);
    message_.set(std::nullopt);
    canRetry_.set(false);
}

// With nobody signed in, the text shown is this attempt's, but whether a retry is offered depends
// on the stored pair: only a remembered offline failure of that pair can be tried again.
void SignInService::showFailure(std::string text) {
    if (user_.get()) {
        // A failed attempt leaves a signed-in user signed in.
        status_.set(Status::authenticated);
        message_.set(std::nullopt);
        canRetry_.set(false);
        return;
    }
    status_.set(Status::error);
    message_.set(std::move(text));
    canRetry_.set(retryableFailure_.get().has_value());
}

void SignInService::backToTheChoices() {
    // An offline failure of the stored session is still there to retry.
    if (std::optional<std::string> failure = retryableFailure_.get()) {
        showRetryableFailure(std::move(*failure));
        return;
    }
    status_.set(Status::unauthenticated);
    message_.set(std::nullopt);
    canRetry_.set(false);
}

// Besides showing the text, this plans an automatic recheck. Coming back here from an abandoned
// sign-in therefore restarts the rechecks that `beginSignIn` had cancelled.
void SignInService::showRetryableFailure(std::string text) {
    status_.set(Status::error);
    message_.set(std::move(text));
    canRetry_.set(true);
    scheduleRecheck();
}

// Tells a check that is waiting for its answer what happened meanwhile. The check itself is not
// cancelled; it reads the mark once its answer is in. `signOut` makes it drop the answer
// altogether, and a finished sign-in uses that mark too, since the answer then concerns an older
// pair.
void SignInService::markRunningCheck(StoreCheck::Overtaken overtaken) {
    if (const std::shared_ptr<StoreCheck>& check = storeCheck_.get()) {
        check->overtaken = overtaken;
    }
}

void SignInService::beginSignIn() {
    cancelBrowser();
    cancelRecheck();
    // A `signOut` mark must not be weakened to `signIn`: with `signIn` a successful check is still
    // adopted, which would bring back the account of a pair that has been removed or replaced.
    if (const std::shared_ptr<StoreCheck>& check = storeCheck_.get();
        check && check->overtaken != StoreCheck::Overtaken::signOut) {
        check->overtaken = StoreCheck::Overtaken::signIn;
    }
}

// Raising the number makes a session request or a refused page opening that is still under way
// recognise itself as outdated. The status is left to the caller, which must move it on where the
// browser sign-in is really over.
void SignInService::cancelBrowser() {
    browserAttempt_.set(browserAttempt_.get() + 1);
    browserStarting_.set(false);
    const Task<void>& poll = devicePoll_.get();
    // A completion running inside the poll task (an approved browser sign-in) leaves that task
    // running and keeps its handle, so that a later cancel still reaches it: should its
    // completion fail, it polls on while the status stays pending.
    if (!poll.isCurrent()) {
        poll.cancel();
        devicePoll_.set(Task<void>());
    }
    deviceExpiresAt_.set(std::nullopt);
    deviceApprovalURL_.set(std::nullopt);
    browserOpenFailed_.set(false);
}

bool SignInService::isSignInInProgress() const {
    const Status status = status_.get();
    // `browserStarting_` is asked as well because the status becomes `devicePending` only after
    // the service has answered with a session.
    return browserStarting_.get() || status == Status::authenticating || status == Status::twoFactor ||
           status == Status::devicePending;
}

// One request for the account, shared by the callers that wait for it. It runs in a task of its
// own, so a cancelled caller does not take the answer away from the others.
struct SignInService::CurrentUserLoad {
    std::optional<std::string> token;
    Task<SignedInUser> task;
    std::atomic<int> waiters{0};
};

Async<SignedInUser> SignInService::loadCurrentUser() {
    // The start-up check and the first look at the credentials file can ask within the same
    // moment: one request answers both. A load made with another token (a sign-in since) is
    // not this one's answer.
    const std::optional<StoredCredentials> pair = session_->current();
    const std::optional<std::string> token = pair ? std::optional(pair->token) : std::nullopt;
    std::shared_ptr<CurrentUserLoad> load = currentUserLoad_;
    // A finished load is not reused, so this joins running requests and caches nothing. A load
    // replaced here because of its token goes on for those already waiting, who hold it through
    // their own pointer.
    if (!load || load->task.isFinished() || load->token != token) {
        load = std::make_shared<CurrentUserLoad>();
        load->token = token;
        load->task = spawn(main_, [network = network_]() -> Async<SignedInUser> {
            auto data = co_await network->fetch(KorvaneAPI::DesktopCurrentUserQuery(),
                                                GraphQLCachePolicy::networkOnly, false);
            co_return SignedInUser::fromCurrentUser(data.me());
        });
        currentUserLoad_ = load;
    }
    ++load->waiters;
    std::optional<SignedInUser> user;
    {
        // The count goes down only when a waiter is cancelled. With two waiters the first cancel
        // brings it from 2 to 1 and the request goes on; the second brings it to 0 and cancels the
        // request. The enclosing braces end the callback's life as soon as the answer is in.
        CancellationCallback onCancel(currentTask(), [load] {
            if (--load->waiters == 0) {
                load->task.cancel();
            }
        });
        user = co_await load->task;
    }
    // A caller cancelled while another still wanted the answer does not go on with it.
    checkCancellation();
    co_return std::move(*user);
}

// ---- password and second factor ----

Async<void> SignInService::handleOutcome(AuthOutcome outcome) {
    switch (outcome.kind()) {
    case AuthOutcome::Kind::authenticated: {
        const AuthResponseData& data = *outcome.authenticatedData();
        co_await completeSignIn(data.accessToken, data.refreshToken, data.user);
        co_return;
    }
    case AuthOutcome::Kind::verificationPending:
        showFailure("Confirm your email address before signing in");
        co_return;
    case AuthOutcome::Kind::twoFactorRequired:
        twoFactorChallenge_.set(*outcome.twoFactorChallenge());
        status_.set(Status::twoFactor);
        message_.set(std::nullopt);
        canRetry_.set(false);
        co_return;
    }
}

// Hands an ordinary failure back as a value, because the password step and the code step show it
// differently; null means the outcome was dealt with. Cancellation is the exception and is thrown
// on to the caller.
Async<std::exception_ptr> SignInService::attempt(Async<AuthOutcome> request, bool codeStep) {
    std::exception_ptr failure;
    try {
        AuthOutcome outcome = co_await std::move(request);
        co_await handleOutcome(std::move(outcome));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isCancellation(failure)) {
        // Nothing to show, and the step is usable again.
        if (status_.get() == Status::authenticating) {
            status_.set(codeStep      ? Status::twoFactor
                        : user_.get() ? Status::authenticated
                                      : Status::unauthenticated);
        }
        std::rethrow_exception(failure);
    }
    co_return failure;
}

Async<void> SignInService::signIn(std::string email, std::string password) {
    // The coroutine uses `this` after its awaits, and this reference keeps the service alive until
    // it ends.
    auto keep = shared_from_this();
    // Only a request already being answered turns a new one away. A pending browser sign-in does
    // not: `beginSignIn` ends it.
    if (status_.get() == Status::authenticating) {
        co_return;
    }
    beginSignIn();
    status_.set(Status::authenticating);
    message_.set(std::nullopt);
    canRetry_.set(false);
    const std::exception_ptr failure =
        co_await attempt(api_->login(std::move(email), std::move(password)), false);
    if (failure) {
        showFailure(describeError(failure, "Unable to sign in"));
    }
}

Async<void> SignInService::verifyCode(std::string code) {
    auto keep = shared_from_this();
    // A copy, so the token used in the request does not depend on the field, which can be cleared
    // during the await.
    const std::optional<TwoFactorChallenge> challenge = twoFactorChallenge_.get();
    if (!challenge || status_.get() == Status::authenticating) {
        co_return;
    }
    status_.set(Status::authenticating);
    message_.set(std::nullopt);
    const std::exception_ptr failure =
        co_await attempt(api_->verifyTwoFactor(challenge->token, std::move(code)), true);
    if (!failure) {
        co_return;
    }
    const std::optional<AuthError::Case> kind = authCase(failure);
    if (kind == AuthError::Case::twoFactorExpired) {
        // An expired challenge cannot take another code, so it is dropped and the user starts
        // again from the password. After any other failure below the challenge stays, and a new
        // code can be entered against it.
        twoFactorChallenge_.set(std::nullopt);
        showFailure("The sign-in took too long. Enter your password again.");
        co_return;
    }
    status_.set(Status::twoFactor);
    if (kind == AuthError::Case::twoFactorInvalidCode) {
        message_.set("That code didn\u2019t work. Check your authenticator and try again.");
    } else {
        message_.set(describeError(failure, "Unable to sign in"));
    }
}

void SignInService::leaveTwoFactor() {
    twoFactorChallenge_.set(std::nullopt);
    backToTheChoices();
}

bool SignInService::isVerifyingCode() const {
    // Both the password step and the code step use the status `authenticating`, so the status
    // alone does not answer the question.
    return status_.get() == Status::authenticating && twoFactorChallenge_.get().has_value();
}

Async<void> SignInService::completeSignIn(std::string accessToken, std::string refreshToken,
                                          std::optional<UserDTO> record) {
    // Saving comes first: if it throws, none of the sign-in state below has been touched. The
    // reload must follow before `loadCurrentUser`, which takes the token it compares from the
    // session's current pair, and it also keeps the watcher from reporting this write as another
    // program's.
    co_await session_->store().save(StoredCredentials{std::move(accessToken), std::move(refreshToken)});
    co_await session_->reload();
    markRunningCheck(StoreCheck::Overtaken::signOut);
    failedPair_.set(std::nullopt);
    retryableFailure_.set(std::nullopt);
    cancelRecheck();
    twoFactorChallenge_.set(std::nullopt);
    cancelBrowser();

    std::optional<SignedInUser> user;
    std::exception_ptr failure;
    // The qualified name is needed: inside the class, plain `attempt` finds the member function
    // that handles password and code requests.
    auto userResult = co_await korvane::attempt(loadCurrentUser());
    failure = userResult.error();
    if (userResult.ok()) {
        user = std::move(userResult).value();
    }
    if (failure && isCancellation(failure)) {
        std::rethrow_exception(failure);
    }
    if (!user) {
        // The query's own failure is dropped: the answer's record stands in for it.
        if (!record) {
            throw UploadErrorText(invalidSessionText);
        }
        user = SignedInUser::fromRecord(*record);
    }
    adoptUser(std::move(*user));
}

// ---- browser ----

Async<void> SignInService::startBrowserSignIn(std::string webHost) {
    auto keep = shared_from_this();
    beginSignIn();
    // Read after `beginSignIn`, which raises the number. If it goes from 4 to 5 there, this
    // attempt is 5; a cancel during the request makes it 6, and the answer is then dropped.
    const std::int64_t attempt = browserAttempt_.get();
    browserStarting_.set(true);
    message_.set(std::nullopt);

    std::optional<DeviceLoginSession> started;
    std::exception_ptr failure;
    auto startedResult =
        co_await korvane::attempt(deviceLogin_->startSession(deviceArchitecture(), deviceOperatingSystem));
    failure = startedResult.error();
    if (startedResult.ok()) {
        started = std::move(startedResult).value();
    }
    if (attempt != browserAttempt_.get()) {
        // Overtaken by a cancel or another sign-in: the answer, whatever it is, opens nothing.
        co_return;
    }
    browserStarting_.set(false);
    // A session without a usable approval address counts as a failure to start, since the user
    // would have nothing to approve.
    std::optional<std::string> url = started ? started->approvalURL(webHost) : std::nullopt;
    if (started && !url) {
        failure = std::make_exception_ptr(UploadErrorText("The server returned an invalid device session"));
    }
    if (failure) {
        if (isCancellation(failure)) {
            std::rethrow_exception(failure);
        }
        showFailure(describeError(failure, "Unable to start browser sign-in"));
        co_return;
    }
    // Status and address are set before the page is opened and the poll is spawned: the refusal
    // callback compares both, and the poll ends as soon as it finds a status other than
    // `devicePending`.
    status_.set(Status::devicePending);
    message_.set("Approve this sign-in in your browser.");
    canRetry_.set(false);
    deviceExpiresAt_.set(started->expiresAtDate());
    deviceApprovalURL_.set(url);
    openApprovalPage(*url);
    devicePoll_.set(spawn(main_, [weak = weak_from_this(), session = *started]() -> Async<void> {
        co_await pollBrowserSignIn(weak, session);
    }));
}

Async<void> SignInService::pollBrowserSignIn(std::weak_ptr<SignInService> weak, DeviceLoginSession session) {
    const Clock::Duration period = pollPeriod(session);
    Clock* clock = nullptr;
    // The strong reference lasts only for this statement. During the sleeps the poll holds the
    // service weakly, so it does not keep a released service alive.
    if (auto self = weak.lock()) {
        clock = &self->clock_;
    } else {
        co_return;
    }
    for (;;) {
        if (isCancelled()) {
            co_return;
        }
        // The pause comes before the first poll too. How the sleep ended is not looked at, because
        // the test below notices a cancel as well as a changed status.
        co_await clock->sleepReporting(period);
        std::shared_ptr<SignInService> self = weak.lock();
        if (!self || isCancelled() || self->status_.get() != Status::devicePending) {
            co_return;
        }
        // The expiry instant itself already counts as expired. A session without an expiry date is
        // polled until the service reports it expired or something else ends the poll.
        if (auto expires = session.expiresAtDate(); expires && self->now_() >= *expires) {
            self->showFailure(browserExpiredText);
            co_return;
        }
        std::exception_ptr failure;
        try {
            DeviceLoginPoll poll = co_await self->deviceLogin_->pollSession(session);
            // The state is tested again because a cancel or another sign-in may have come while
            // the request was under way; even an approval is then ignored.
            if (isCancelled() || self->status_.get() != Status::devicePending) {
                co_return;
            }
            switch (poll.status) {
            case DeviceLoginStatus::pending:
                continue;
            case DeviceLoginStatus::denied:
                self->showFailure("The browser sign-in request was denied.");
                co_return;
            case DeviceLoginStatus::approved:
                if (!poll.accessToken || !poll.refreshToken) {
                    // Caught by the handler below like any other failure of a poll: the text is
                    // shown and polling goes on while the status is pending.
                    throw UploadErrorText(invalidSessionText);
                }
                co_await self->completeSignIn(*poll.accessToken, *poll.refreshToken, poll.user);
                co_return;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (isCancellation(failure)) {
            co_return;
        }
        if (isExpiredDeviceSession(failure)) {
            self->showFailure(browserExpiredText);
            co_return;
        }
        if (self->status_.get() != Status::devicePending) {
            co_return;
        }
        // A failed poll does not end the sign-in. The status stays `devicePending`, only the
        // message changes, and the next round asks again after the usual pause.
        self->message_.set(describeError(failure, "Waiting for browser approval"));
    }
}

void SignInService::reopenBrowser() {
    if (status_.get() == Status::devicePending && deviceApprovalURL_.get()) {
        openApprovalPage(*deviceApprovalURL_.get());
    }
}

void SignInService::openApprovalPage(const std::string& url) {
    browserOpenFailed_.set(false);
    if (!openURL_) {
        browserOpenFailed_.set(true);
        return;
    }
    // Only the attempt that asked hears the desktop's refusal: a cancel or a new sign-in since
    // has nothing to show for it.
    openURL_(url, [weak = weak_from_this(), attempt = browserAttempt_.get(), url] {
        auto self = weak.lock();
        if (self && self->browserAttempt_.get() == attempt && self->status_.get() == Status::devicePending &&
            self->deviceApprovalURL_.get() == url) {
            self->browserOpenFailed_.set(true);
        }
    });
}

void SignInService::cancelBrowserSignIn() {
    // Does nothing unless a browser sign-in is starting or pending, so a late cancel cannot
    // disturb a password step or a signed-in account.
    if (status_.get() != Status::devicePending && !browserStarting_.get()) {
        return;
    }
    cancelBrowser();
    backToTheChoices();
}

// ---- sign-out, stop, profile ----

Async<void> SignInService::signOut() {
    auto keep = shared_from_this();
    // Marked before the first await: a check that gets its answer while the file is being removed
    // would otherwise sign the user in again.
    markRunningCheck(StoreCheck::Overtaken::signOut);
    failedPair_.set(std::nullopt);
    retryableFailure_.set(std::nullopt);
    cancelRecheck();
    cancelBrowser();
    co_await session_->store().remove();
    co_await session_->reload();
    resetToSignedOut();
}

void SignInService::stop() {
    markRunningCheck(StoreCheck::Overtaken::signOut);
    cancelRecheck();
    session_->stopWatching();
    cancelBrowser();
    // Makes `updateUser` and `refreshUser` drop answers that were asked for before the stop.
    generation_.set(generation_.get() + 1);
}

void SignInService::updateUser(SignedInUser user, std::int64_t generation) {
    const std::optional<SignedInUser>& current = user_.get();
    // Both tests are needed: the id turns away another account's data, and the generation turns
    // away data of the same account from before a sign-out and a new sign-in.
    if (generation != generation_.get() || !current || current->id != user.id) {
        return;
    }
    user_.set(std::move(user));
}

Async<std::optional<SignedInUser>> SignInService::refreshUser() {
    auto keep = shared_from_this();
    const std::optional<SignedInUser>& current = user_.get();
    if (!current || status_.get() != Status::authenticated) {
        co_return std::nullopt;
    }
    const std::int64_t generation = generation_.get();
    // Copied before the await, since `current` may refer to the field and the account there can
    // change meanwhile.
    const std::string id = current->id;
    auto loaded = co_await korvane::attempt(loadCurrentUser());
    if (!loaded.ok()) {
        const std::exception_ptr failure = loaded.error();
        if (isCancellation(failure)) {
            std::rethrow_exception(failure);
        }
        logger_->warn("the account could not be read again",
                      {{"event", "auth.user.refresh_failed"},
                       {"err", describeError(failure, "the account could not be read")}});
        co_return std::nullopt;
    }
    SignedInUser user = std::move(loaded).value();
    if (user.id != id) {
        co_return std::nullopt;
    }
    updateUser(user, generation);
    // `updateUser` refuses outdated data silently, so the state is read again here; the caller
    // gets a user only if the account is still the one it asked about.
    const std::optional<SignedInUser>& now = user_.get();
    if (generation != generation_.get() || !now || now->id != id) {
        co_return std::nullopt;
    }
    co_return now;
}

// ---- stored-session validation ----

Async<void> SignInService::validateStoredCredentials(std::optional<StoredCredentials> pair, bool force) {
    auto keep = shared_from_this();
    if (!pair) {
        markRunningCheck(StoreCheck::Overtaken::signOut);
        failedPair_.set(std::nullopt);
        retryableFailure_.set(std::nullopt);
        cancelRecheck();
        const Status status = status_.get();
        // Only a state that rests on the stored pair is reset. If the file loses its pair while a
        // code is being entered, the status is `twoFactor` and the sign-in goes on undisturbed.
        if (status == Status::loading || status == Status::authenticated || canRetry_.get()) {
            resetToSignedOut();
        }
        // Said before anyone signs in: a sign-in would only end in the same failure once the
        // service had issued a session that could not be saved.
        if (std::optional<std::string> failure = session_->readFailure();
            failure && status_.get() == Status::unauthenticated && !user_.get()) {
            status_.set(Status::error);
            message_.set(std::move(*failure));
            canRetry_.set(false);
        }
        co_return;
    }
    // A pair that has already failed is not checked again when it is merely reported once more.
    // Retries and automatic rechecks pass `force`, because the pair they test is normally this
    // same one.
    if (!force && pair == failedPair_.get()) {
        co_return;
    }
    auto check = std::make_shared<StoreCheck>();
    if (isSignInInProgress()) {
        check->overtaken = StoreCheck::Overtaken::signIn;
    }
    storeCheck_.set(check);
    const auto finish = [this, &check] {
        // Clears the field only if it still holds this check; a later check may have taken its
        // place and must stay marked as running.
        if (storeCheck_.get() == check) {
            storeCheck_.set(nullptr);
        }
    };

    std::optional<SignedInUser> user;
    std::exception_ptr failure;
    try {
        // The limit counts on the service's own clock: the query's idle limit never ends an
        // answer that comes a byte at a time.
        auto outcome = co_await race(
            [this]() -> Async<SignedInUser> {
                // When set, `loadUser_` takes the place of the shared query; the time limit
                // applies to either.
                if (loadUser_) {
                    co_return co_await loadUser_();
                }
                co_return co_await loadCurrentUser();
            },
            [this]() -> Async<void> {
                co_await clock_.sleep(validationLimit);
                throw URLError(URLError::Code::timedOut);
            });
        user = std::move(std::get<0>(outcome));
    } catch (...) {
        failure = std::current_exception();
    }
    const bool current = storeCheck_.get() == check;
    if (!current || check->overtaken == StoreCheck::Overtaken::signOut) {
        finish();
        co_return;
    }
    // A valid pair wins even over a sign-in under way: the pending browser request is cancelled
    // and the account adopted.
    if (!failure) {
        failedPair_.set(std::nullopt);
        retryableFailure_.set(std::nullopt);
        cancelRecheck();
        cancelBrowser();
        adoptUser(std::move(*user));
        finish();
        co_return;
    }
    if (isCancellation(failure)) {
        // Never a failure to show or to remember.
        finish();
        co_return;
    }
    // Remembered before the `signIn` test below, so that a user who abandons the sign-in still
    // gets the offline failure back through `backToTheChoices`.
    failedPair_.set(pair);
    const std::string text = describeError(failure, "Stored credentials could not be validated");
    retryableFailure_.set(isOfflineError(failure) ? std::optional(text) : std::nullopt);
    logger_->warn("stored credentials could not be validated",
                  {{"event", "auth.validate_failed"}, {"retryable", retryableFailure_.get().has_value()}});
    // The failure is not shown over a sign-in the user is busy with.
    if (check->overtaken == StoreCheck::Overtaken::signIn) {
        finish();
        co_return;
    }
    setUser(std::nullopt);
    // Three endings: a refused session goes back to signing in, an offline failure can be retried
    // and is rechecked by itself, and any other failure is shown without a retry.
    if (isUnauthorizedError(failure)) {
        cancelRecheck();
        status_.set(Status::unauthenticated);
        message_.set(sessionEndedText);
        canRetry_.set(false);
    } else if (std::optional<std::string> retryable = retryableFailure_.get()) {
        showRetryableFailure(std::move(*retryable));
    } else {
        cancelRecheck();
        status_.set(Status::error);
        message_.set(text);
        canRetry_.set(false);
    }
    finish();
}

void SignInService::storeChanged(std::optional<StoredCredentials> pair) {
    // A later change starts its own check; the one before runs to its end as it always did.
    storeValidation_ = spawn(main_, [weak = weak_from_this(), pair = std::move(pair)]() -> Async<void> {
        if (auto self = weak.lock()) {
            co_await self->validateStoredCredentials(pair, false);
        }
    });
}

Async<void> SignInService::recheckNow() {
    auto keep = shared_from_this();
    if (!canRetry_.get()) {
        co_return;
    }
    // Another program may have renewed or removed the pair since the failure, so the file is read
    // first. If no pair is left, the check ends in the signed-out state.
    co_await session_->reload();
    co_await validateStoredCredentials(session_->current(), true);
}

Async<void> SignInService::retry() {
    auto keep = shared_from_this();
    if (!canRetry_.get() || retrying_.get()) {
        co_return;
    }
    // Also sets the count of automatic rechecks back to zero, so if this retry fails offline, they
    // start again from the first delay.
    cancelRecheck();
    retrying_.set(true);
    co_await withCleanup([this] { return recheckNow(); }, [this] { retrying_.set(false); });
}

void SignInService::scheduleRecheck() {
    // At most one recheck waits at a time, and each one started uses the next delay. With two
    // delays, the first failure waits for the first and the next for the second; after a third
    // nothing more is planned, but the user can still retry.
    if (recheckTask_.get() || rechecksStarted_.get() >= static_cast<int>(recheckDelays_.size())) {
        return;
    }
    const Clock::Duration delay = recheckDelays_[static_cast<std::size_t>(rechecksStarted_.get())];
    recheckTask_.set(spawn(main_, [weak = weak_from_this(), &clock = clock_, delay]() -> Async<void> {
        if (co_await clock.sleepReporting(delay) == SleepEnd::cancelled || isCancelled()) {
            co_return;
        }
        std::shared_ptr<SignInService> self = weak.lock();
        if (!self) {
            co_return;
        }
        // The task gives up its own handle before it checks. Otherwise `cancelRecheck` inside the
        // check would cancel the task that is running it, and `scheduleRecheck` would see a
        // recheck still waiting and plan no other.
        self->recheckTask_.set(Task<void>());
        self->rechecksStarted_.set(self->rechecksStarted_.get() + 1);
        co_await self->recheckNow();
    }));
}

void SignInService::cancelRecheck() {
    recheckTask_.get().cancel();
    recheckTask_.set(Task<void>());
    rechecksStarted_.set(0);
}

void SignInService::handleSessionEnded() {
    // The file may still hold the pair of the ended session. Remembering it as failed keeps an
    // unforced check from trying it again, while a different pair is checked as usual.
    failedPair_.set(session_->current());
    retryableFailure_.set(std::nullopt);
    cancelRecheck();
    if (status_.get() == Status::authenticated) {
        resetToSignedOut();
        // Set after the reset, which clears the message.
        message_.set(sessionEndedText);
    }
}

} // namespace korvane
