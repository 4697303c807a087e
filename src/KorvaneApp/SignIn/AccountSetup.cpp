/*
 * Keeps the last known status of an account and the time from which its confirmation e-mail may be
 * requested again, and turns both into texts and upload hints. refresh stores a loaded status only
 * if it belongs to the account asked for. checkConfirmation goes through refresh with the stored
 * account's ID, so it needs an earlier status to work from. resendConfirmationEmail respects the
 * stored wait and may also correct the status, while uploadSetup only reads it. Loading, resending
 * and the clock are functions passed in at construction.
 */
#include "KorvaneApp/SignIn/AccountSetup.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "KorvaneClients/auth/AuthAPIService.h"
#include "KorvaneClients/graphql/GraphQLCachePolicy.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/queries/DesktopFirstRunQuery.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace korvane {

namespace {

constexpr const char* confirmedText = "Your email is confirmed. You\u2019re ready to upload.";
constexpr const char* cannotCheckText = "Couldn\u2019t check right now. Try again in a moment.";

std::chrono::system_clock::time_point secondsLater(std::chrono::system_clock::time_point from,
                                                   std::int64_t retryAfter) {
    // The wait is at least one second: a retryAfter of 0 or below counts as 1, so the result lies
    // after the starting time.
    return from + std::chrono::seconds(std::max<std::int64_t>(retryAfter, 1));
}

} // namespace

AccountSetup::AccountSetup(Load load, Resend resend, Now now)
    : load_(std::move(load))
    , resend_(std::move(resend))
    , now_(std::move(now)) {}

AccountSetup::Load AccountSetup::loadThrough(std::shared_ptr<NetworkService> network) {
    return [network = std::move(network)]() -> Async<Status> {
        // The cache is bypassed, because the address may have been confirmed elsewhere since the
        // last query and a cached answer would still call it unconfirmed.
        auto data = co_await network->fetch(KorvaneAPI::DesktopFirstRunQuery(),
                                            GraphQLCachePolicy::networkOnly, false);
        // The numeric ID becomes text so that refresh can compare it with the account ID it was
        // given.
        co_return Status{std::to_string(data.me().id()), data.me().email(),
                         data.me().emailVerificationRequired(), data.images().pageInfo().totalCount()};
    };
}

AccountSetup::Resend AccountSetup::resendThrough(std::shared_ptr<const AuthAPIService> api) {
    return [api = std::move(api)]() -> Async<EmailVerificationResend> {
        co_return co_await api->resendEmailVerification();
    };
}

Async<std::optional<AccountSetup::Status>> AccountSetup::refresh(std::string accountID) {
    std::optional<Status> loaded;
    std::exception_ptr failure;
    // attempt turns a thrown error into a result, which lets the code below tell a cancellation
    // from an ordinary failure.
    auto loadedResult = co_await attempt(load_());
    failure = loadedResult.error();
    if (loadedResult.ok()) {
        loaded = std::move(loadedResult).value();
    }
    if (failure) {
        // A failed load never reaches the caller; a cancellation still ends the caller's task.
        if (isCancellation(failure)) {
            std::rethrow_exception(failure);
        }
        co_return std::nullopt;
    }
    if (loaded->accountID != accountID) {
        // Loaded for the account before a switch.
        co_return std::nullopt;
    }
    // Only a status for the requested account gets here; after a failure or a mismatch the earlier
    // one stays in place.
    status_.set(loaded);
    co_return loaded;
}

Async<std::string> AccountSetup::resendConfirmationEmail() {
    // Within the wait the answer is given without calling the service. At the exact end of the
    // wait the request goes out.
    if (const auto& availableAt = resendAvailableAt_.get(); availableAt && *availableAt > now_()) {
        co_return waitingText(*availableAt, now_());
    }
    const EmailVerificationResend answer = co_await resend_();
    switch (answer.kind) {
    case EmailVerificationResend::Kind::sent:
        // The wait counts from the arrival of the answer, not from the request: an answer at
        // 12:00:00 with a retryAfter of 30 allows the next request at 12:00:30.
        resendAvailableAt_.set(secondsLater(now_(), answer.retryAfter));
        co_return "Sent. Check your inbox, and your spam folder too.";
    case EmailVerificationResend::Kind::rateLimited: {
        const auto availableAt = secondsLater(now_(), answer.retryAfter);
        resendAvailableAt_.set(availableAt);
        co_return waitingText(availableAt, now_());
    }
    case EmailVerificationResend::Kind::alreadyConfirmed:
        // A copy is changed and then set, so the change passes through the observable. If no
        // status is stored, none is invented.
        if (std::optional<Status> status = status_.get()) {
            status->emailUnconfirmed = false;
            status_.set(std::move(status));
        }
        co_return confirmedText;
    case EmailVerificationResend::Kind::unavailable:
        // No new wait is stored here, so the user may try again at once.
        break;
    }
    co_return "Couldn\u2019t send the email. Try again in a moment.";
}

Async<std::string> AccountSetup::checkConfirmation() {
    // Copied, not referenced, because the stored status can be replaced while refresh is
    // suspended.
    const std::optional<Status> status = status_.get();
    if (!status) {
        co_return cannotCheckText;
    }
    const std::optional<Status> loaded = co_await refresh(status->accountID);
    if (!loaded) {
        co_return cannotCheckText;
    }
    if (loaded->emailUnconfirmed) {
        co_return "Not confirmed yet. Open the link in the email, then try again.";
    }
    co_return confirmedText;
}

UploadPresenter::Setup AccountSetup::uploadSetup(const std::optional<std::string>& accountID,
                                                 const std::optional<std::string>& card) const {
    const std::optional<Status>& status = status_.get();
    // A status left from another account must not give hints to this one. The card belongs to no
    // account and is passed on either way.
    if (!status || !accountID || status->accountID != *accountID) {
        return UploadPresenter::Setup{std::nullopt, false, card};
    }
    // The address is given only while it is unconfirmed, and the second value is true only for an
    // account with exactly 0 photos.
    return UploadPresenter::Setup{status->emailUnconfirmed ? std::optional(status->email) : std::nullopt,
                                  status->photoCount == 0, card};
}

std::string AccountSetup::waitingText(std::chrono::system_clock::time_point availableAt,
                                      std::chrono::system_clock::time_point now) {
    const double seconds = std::chrono::duration<double>(availableAt - now).count();
    // Rounded up, so the text does not promise too short a wait: 1.2 seconds left reads "2
    // seconds", 0.3 reads "1 second". A time already past also gives 1.
    const auto count = std::max<long long>(static_cast<long long>(std::ceil(seconds)), 1);
    return "You can ask for another email in " + std::to_string(count) + " second" + (count >= 2 ? "s" : "") +
           ".";
}

} // namespace korvane
