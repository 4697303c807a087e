#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/auth/EmailVerificationResend.h"
#include "KorvaneUploadText/UploadPresentOptions.h"
#include "Observation/Observable.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

class AuthAPIService;
class NetworkService;

// Two first-use facts of the signed-in account: whether its e-mail address still waits to be
// confirmed, and how many photos it has in the service. Loads them on request, sends the
// confirmation e-mail again within the wait the service imposes, and answers which first-use
// hints the uploads screen shows. GUI thread only; calls may overlap, the last write wins, and
// only the account check keeps a late answer for another account out.
class AccountSetup {
public:
    struct Status {
        std::string accountID;
        std::string email;
        bool emailUnconfirmed = false;
        std::int64_t photoCount = 0;

        bool operator==(const Status&) const = default;
    };

    using Load = std::function<Async<Status>()>;
    // Never fails: every problem of the service call is `unavailable`.
    using Resend = std::function<Async<EmailVerificationResend>()>;
    using Now = std::function<std::chrono::system_clock::time_point()>;

    AccountSetup(Load load, Resend resend, Now now);

    // The application's operations: the first-run query through the network service, and the
    // authentication service's resend.
    static Load loadThrough(std::shared_ptr<NetworkService> network);
    static Resend resendThrough(std::shared_ptr<const AuthAPIService> api);

    // Observed; an equal write tells nobody.
    const std::optional<Status>& status() const { return status_.get(); }
    void setStatus(std::optional<Status> status) { status_.set(std::move(status)); }
    const std::optional<std::chrono::system_clock::time_point>& resendAvailableAt() const {
        return resendAvailableAt_.get();
    }
    void setResendAvailableAt(std::optional<std::chrono::system_clock::time_point> at) {
        resendAvailableAt_.set(std::move(at));
    }

    // The status of that account, or nothing when it could not be loaded or belongs to another.
    Async<std::optional<Status>> refresh(std::string accountID);
    // The text to show after the user asked for the e-mail again.
    Async<std::string> resendConfirmationEmail();
    // The text to show after the user asked to check again.
    Async<std::string> checkConfirmation();
    UploadPresenter::Setup uploadSetup(const std::optional<std::string>& accountID,
                                       const std::optional<std::string>& card) const;

    // "You can ask for another email in 11 seconds." for a date 10.2 seconds after `now`.
    static std::string waitingText(std::chrono::system_clock::time_point availableAt,
                                   std::chrono::system_clock::time_point now);

private:
    Load load_;
    Resend resend_;
    Now now_;
    Observable<std::optional<Status>> status_;
    Observable<std::optional<std::chrono::system_clock::time_point>> resendAvailableAt_;
};

} // namespace korvane
