#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Event.h"
#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/SignIn/SignedInUser.h"
#include "KorvaneCore/auth/AuthOutcome.h"
#include "KorvaneCore/auth/DeviceLoginSession.h"
#include "KorvaneCore/auth/TwoFactorChallenge.h"
#include "KorvaneCore/auth/UserDTO.h"
#include "KorvaneHome/credentials/StoredCredentials.h"
#include "Observation/Observable.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class AuthAPIService;
class DeviceLoginAPIService;
class KorvaneLogger;
class NetworkService;
class SharedCredentialsSession;

// One validation of the stored pair, compared by identity. What overtook it decides what its
// late result may still do.
struct StoreCheck {
    enum class Overtaken {
        // A sign-in was under way or began: a success still signs in, a failure is only recorded.
        signIn,
        // The pair vanished, a sign-in completed, the user signed out or the service stopped:
        // the result is dropped.
        signOut,
    };
    std::optional<Overtaken> overtaken;
};

// The application's sign-in state and every transition of it: password with an optional second
// factor, approval in the browser, validation of the stored pair, sign-out and the end of a
// session. Lives on the GUI thread; the screens follow its observed fields and call its
// operations there. The pair goes into credentials.json, shared with the command-line tool,
// only through the session's store, and every write is followed by the session's reload.
class SignInService : public std::enable_shared_from_this<SignInService> {
public:
    enum class Status {
        loading,
        unauthenticated,
        authenticating,
        twoFactor,
        devicePending,
        authenticated,
        error
    };

    using UserLoader = std::function<Async<SignedInUser>()>;
    // Shows a page in the user's browser; calls `failed` on the GUI thread when the desktop
    // could not show it (no browser, no handler for web pages), never when it could.
    using Opener = std::function<void(const std::string& url, std::function<void()> failed)>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    struct Dependencies {
        std::shared_ptr<SharedCredentialsSession> session;
        // Runs the current-user query.
        std::shared_ptr<NetworkService> network;
        // The application logger's "auth" child.
        std::shared_ptr<KorvaneLogger> logger;
        std::shared_ptr<const AuthAPIService> api;
        std::shared_ptr<const DeviceLoginAPIService> deviceLogin;
        // Shows a page in the user's browser.
        Opener openURL;
        // What the rechecks and the browser poll sleep on; the continuous clock when absent.
        Clock* clock = nullptr;
        // The current date, for a browser sign-in's expiry; the system clock when absent.
        WallClock now{};
        std::vector<Clock::Duration> recheckDelays{std::chrono::seconds(5), std::chrono::seconds(15),
                                                   std::chrono::seconds(30), std::chrono::seconds(60),
                                                   std::chrono::seconds(120)};
    };

    // On the GUI thread; every field at its initial value (`loading`, nobody signed in).
    static std::shared_ptr<SignInService> make(Dependencies dependencies);

    SignInService(const SignInService&) = delete;
    SignInService& operator=(const SignInService&) = delete;

    // Observed fields: a read inside observation tracking is recorded, a write that changes the
    // value tells the readers.
    Status status() const { return status_.get(); }
    const std::optional<SignedInUser>& user() const { return user_.get(); }
    const std::optional<std::string>& message() const { return message_.get(); }
    const std::optional<std::chrono::system_clock::time_point>& deviceExpiresAt() const {
        return deviceExpiresAt_.get();
    }
    const std::optional<std::string>& deviceApprovalURL() const { return deviceApprovalURL_.get(); }
    bool canRetry() const { return canRetry_.get(); }
    bool retrying() const { return retrying_.get(); }
    // Raised whenever the signed-in account changes and when the service stops, so that answers
    // that belong to an older account can be dropped.
    std::int64_t generation() const { return generation_.get(); }
    const std::optional<TwoFactorChallenge>& twoFactorChallenge() const { return twoFactorChallenge_.get(); }
    const std::optional<StoredCredentials>& failedPair() const { return failedPair_.get(); }
    const std::optional<std::string>& retryableFailure() const { return retryableFailure_.get(); }
    int rechecksStarted() const { return rechecksStarted_.get(); }
    bool browserStarting() const { return browserStarting_.get(); }
    // The approval page of the pending browser sign-in could not be shown, the last time it was
    // opened: the user has to take its address to a browser by hand.
    bool browserOpenFailed() const { return browserOpenFailed_.get(); }
    std::int64_t browserAttempt() const { return browserAttempt_.get(); }
    const std::vector<Clock::Duration>& recheckDelays() const noexcept { return recheckDelays_; }

    // Told on the GUI thread, synchronously, each time the signed-in account changes: after
    // `user` and `generation` took the new account.
    Event<const std::optional<SignedInUser>&> accountChanged;
    // Used by validations in place of the current-user query; the application never sets it.
    void setLoadUser(UserLoader loadUser) { loadUser_ = std::move(loadUser); }

    // Password sign-in. Ignored while a password or code request runs.
    Async<void> signIn(std::string email, std::string password);
    // The second-factor code, trimmed by the screen, for the open challenge.
    Async<void> verifyCode(std::string code);
    void leaveTwoFactor();
    // While true the code step neither goes back nor sends another code.
    bool isVerifyingCode() const;

    // Browser sign-in: returns once the approval page was opened or the start failed; polling
    // goes on in a task of its own.
    Async<void> startBrowserSignIn(std::string webHost);
    void reopenBrowser();
    void cancelBrowserSignIn();

    // The user's retry of a stored sign-in that failed while offline.
    Async<void> retry();
    Async<void> recheckNow();

    // Clears the pair from the shared file; a failure reaches the caller and leaves the pair.
    Async<void> signOut();
    // The runtime's shut-down and restart: ends the pending work and the watcher.
    void stop();
    // The profile screen's reloaded user, kept only for the same account and generation.
    void updateUser(SignedInUser user, std::int64_t generation);
    // The signed-in user read again from the service (what the account stores grows as uploads
    // land), kept like `updateUser`. Answers the user now kept; none while signed out, when the
    // account changed meanwhile or when the service could not answer (what was shown stays).
    Async<std::optional<SignedInUser>> refreshUser();

    // The longest a check of the stored pair waits for the service: far above a real answer (a
    // second or two), so that a service that answers a byte at a time, or never, ends the start
    // with the retry of a service out of reach rather than holding it.
    static constexpr std::chrono::seconds validationLimit{30};
    // Validates a stored pair (or its absence) and settles status and user; never fails.
    Async<void> validateStoredCredentials(std::optional<StoredCredentials> pair, bool force);
    // The session watcher's listener, called on the watcher's thread: validates the new pair in
    // a GUI-thread task.
    void storeChanged(std::optional<StoredCredentials> pair);
    // The token recovery or the GraphQL service found the session over.
    void handleSessionEnded();

    bool isSignInInProgress() const;

    // This machine as the device sign-in names it.
    static const char* deviceArchitecture();
    static constexpr const char* deviceOperatingSystem = "linux";

private:
    explicit SignInService(Dependencies dependencies);

    void setUser(std::optional<SignedInUser> user);
    void adoptUser(SignedInUser user);
    void resetToSignedOut();
    void showFailure(std::string text);
    void showRetryableFailure(std::string text);
    // Leaving a sign-in step for the sign-in choices.
    void backToTheChoices();
    void beginSignIn();
    void cancelBrowser();
    void openApprovalPage(const std::string& url);
    void markRunningCheck(StoreCheck::Overtaken overtaken);
    void scheduleRecheck();
    void cancelRecheck();

    Async<void> handleOutcome(AuthOutcome outcome);
    // A password or code request and its outcome; the failure, none on success. A cancellation
    // puts the step back (the form, or the code step) and is passed on.
    Async<std::exception_ptr> attempt(Async<AuthOutcome> request, bool codeStep);
    Async<void> completeSignIn(std::string accessToken, std::string refreshToken,
                               std::optional<UserDTO> record);
    // The current user with the current token. Callers at the same time with the same token share
    // one request and its answer; it stops when every one of them has been cancelled.
    Async<SignedInUser> loadCurrentUser();
    static Async<void> pollBrowserSignIn(std::weak_ptr<SignInService> weak, DeviceLoginSession session);

    const std::shared_ptr<SharedCredentialsSession> session_;
    const std::shared_ptr<NetworkService> network_;
    const std::shared_ptr<KorvaneLogger> logger_;
    const std::shared_ptr<const AuthAPIService> api_;
    const std::shared_ptr<const DeviceLoginAPIService> deviceLogin_;
    const Opener openURL_;
    Clock& clock_;
    const WallClock now_;
    const std::vector<Clock::Duration> recheckDelays_;
    Executor& main_;
    UserLoader loadUser_;
    struct CurrentUserLoad;
    std::shared_ptr<CurrentUserLoad> currentUserLoad_;

    Observable<Status> status_{Status::loading};
    Observable<std::optional<SignedInUser>> user_;
    Observable<std::optional<std::string>> message_;
    Observable<std::optional<std::chrono::system_clock::time_point>> deviceExpiresAt_;
    Observable<std::optional<std::string>> deviceApprovalURL_;
    Observable<bool> canRetry_{false};
    Observable<bool> retrying_{false};
    Observable<std::int64_t> generation_{0};
    Observable<std::optional<TwoFactorChallenge>> twoFactorChallenge_;
    Observable<Task<void>> devicePoll_;
    Observable<std::optional<StoredCredentials>> failedPair_;
    Observable<std::optional<std::string>> retryableFailure_;
    Observable<std::shared_ptr<StoreCheck>> storeCheck_;
    Observable<Task<void>> recheckTask_;
    // The check of the stored credentials after they changed elsewhere.
    Task<void> storeValidation_;
    Observable<int> rechecksStarted_{0};
    Observable<bool> browserStarting_{false};
    Observable<bool> browserOpenFailed_{false};
    Observable<std::int64_t> browserAttempt_{0};
};

} // namespace korvane
