#include "KorvaneClients/auth/AuthError.h"

#include <deque>
#include <mutex>

namespace korvane {

struct AuthError::Readings {
    std::mutex mutex;
    std::deque<std::string> texts;
};

namespace {

const std::string emptyText;

} // namespace

AuthError::AuthError(Case kind, Payload payload, std::exception_ptr underlying)
    : Error(std::string(), std::move(underlying))
    , case_(kind)
    , payload_(std::move(payload)) {
    setMessage(errorDescription());
    if (case_ == Case::registrationRetry) {
        readings_ = std::make_shared<Readings>();
    }
}

AuthError AuthError::registrationRetry(RegistrationRetry retry) {
    return {Case::registrationRetry, retry};
}
AuthError AuthError::serverError(std::string message) {
    return {Case::serverError, std::move(message)};
}
AuthError AuthError::appleNeedsLink(AppleLinkChallenge challenge) {
    return {Case::appleNeedsLink, std::move(challenge)};
}
AuthError AuthError::twoFactorInvalidCode(std::optional<std::int64_t> attemptsRemaining) {
    return {Case::twoFactorInvalidCode, Count{attemptsRemaining}};
}
AuthError AuthError::refreshFailed(bool isTransient, std::string underlyingMessage) {
    return {Case::refreshFailed, Refresh{isTransient, std::move(underlyingMessage)}};
}
AuthError AuthError::accountSuspended(std::string message) {
    return {Case::accountSuspended, std::move(message)};
}
AuthError AuthError::refreshAnswerUnreadable(std::exception_ptr decodingError) {
    return {Case::refreshAnswerUnreadable, std::monostate{}, std::move(decodingError)};
}
AuthError AuthError::invalidResponse() {
    return {Case::invalidResponse, std::monostate{}};
}
AuthError AuthError::unauthorized() {
    return {Case::unauthorized, std::monostate{}};
}
AuthError AuthError::appleNotLinked() {
    return {Case::appleNotLinked, std::monostate{}};
}
AuthError AuthError::appleAlreadyLinked() {
    return {Case::appleAlreadyLinked, std::monostate{}};
}
AuthError AuthError::twoFactorExpired() {
    return {Case::twoFactorExpired, std::monostate{}};
}
AuthError AuthError::twoFactorRateLimited() {
    return {Case::twoFactorRateLimited, std::monostate{}};
}
AuthError AuthError::lookupRateLimited() {
    return {Case::lookupRateLimited, std::monostate{}};
}

std::optional<std::int64_t> AuthError::attemptsRemaining() const noexcept {
    const auto* count = std::get_if<Count>(&payload_);
    return count ? count->attemptsRemaining : std::nullopt;
}

const std::string& AuthError::text() const noexcept {
    if (const auto* message = std::get_if<std::string>(&payload_)) {
        return *message;
    }
    if (const auto* refresh = std::get_if<Refresh>(&payload_)) {
        return refresh->underlyingMessage;
    }
    return emptyText;
}

bool AuthError::isTransient() const noexcept {
    const auto* refresh = std::get_if<Refresh>(&payload_);
    return refresh && refresh->isTransient;
}

const std::string& AuthError::underlyingMessage() const noexcept {
    const auto* refresh = std::get_if<Refresh>(&payload_);
    return refresh ? refresh->underlyingMessage : emptyText;
}

bool AuthError::isTransientRefreshFailure() const noexcept {
    return case_ == Case::refreshAnswerUnreadable || (case_ == Case::refreshFailed && isTransient());
}

std::string AuthError::errorDescription(std::chrono::system_clock::time_point now) const {
    switch (case_) {
    case Case::registrationRetry:
        return std::get<RegistrationRetry>(payload_).waitMessage(now);
    case Case::serverError:
    case Case::accountSuspended:
        return std::get<std::string>(payload_);
    case Case::appleNeedsLink:
        return "This Apple ID isn't linked to a Korvane account yet.";
    case Case::twoFactorInvalidCode: {
        auto count = std::get<Count>(payload_).attemptsRemaining;
        if (!count) {
            return "That code didn't work.";
        }
        return "That code didn't work. Attempts left: " + std::to_string(*count);
    }
    case Case::refreshFailed:
        return std::get<Refresh>(payload_).isTransient ? "Connection issue. Please try again."
                                                       : "Session expired. Please sign in again.";
    case Case::refreshAnswerUnreadable:
        return "Connection issue. Please try again.";
    case Case::invalidResponse:
        return "Invalid server response";
    case Case::unauthorized:
        return "Your session has expired. Please sign in again.";
    case Case::appleNotLinked:
        return "No Korvane account is linked to this Apple ID yet. Sign in with your email and password, "
               "then "
               "connect Apple under Settings → Connected Accounts.";
    case Case::appleAlreadyLinked:
        return "This Apple ID is already linked to a different Korvane account. Sign in with that account "
               "instead.";
    case Case::twoFactorExpired:
        return "This sign-in expired. Enter your password again.";
    case Case::twoFactorRateLimited:
        return "Too many codes tried. Wait a few minutes, then sign in again.";
    case Case::lookupRateLimited:
        return "Too many attempts. Wait a minute, then try again.";
    }
    return {};
}

const char* AuthError::what() const noexcept {
    if (!readings_) {
        return Error::what();
    }
    try {
        std::string text = errorDescription();
        std::lock_guard lock(readings_->mutex);
        auto& texts = readings_->texts;
        if (texts.empty() || texts.back() != text) {
            texts.push_back(std::move(text));
        }
        return texts.back().c_str();
    } catch (...) {
        // what() must not throw; the plain message stands in for one that could not be built.
        return Error::what();
    }
}

} // namespace korvane
