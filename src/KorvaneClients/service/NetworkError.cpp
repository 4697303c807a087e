/*
 * Turns the "errors" list of a GraphQL answer into one typed error. The factories fill the fields
 * that belong to each case, the readers pull message, reason and code out of a single error, and
 * the list constructor picks the case. Recognising an account gate also posts its notice, so
 * building an error from a list can have an effect beyond the object. The list constructor doesn't
 * look for suspensions: callers run suspension() first, or a suspended account would be read as an
 * ordinary error.
 */
#include "KorvaneClients/service/NetworkError.h"

#include "KorvaneCore/client/AccountGates.h"

#include <charconv>

namespace korvane {

NetworkError::NetworkError(Case kind, std::string description)
    : Error(std::move(description))
    , case_(kind) {}

NetworkError NetworkError::graphQL(std::string message) {
    // The text is copied into the description first and moved into the service message afterwards;
    // the other order would leave the description empty.
    NetworkError e(Case::graphQL, message);
    e.serviceMessage_ = std::move(message);
    return e;
}

NetworkError NetworkError::status(std::string code, std::string message, std::optional<std::string> reason) {
    NetworkError e(Case::status, message);
    e.code_ = std::move(code);
    e.serviceMessage_ = std::move(message);
    e.reason_ = std::move(reason);
    return e;
}

NetworkError NetworkError::accountSuspended(std::string message) {
    NetworkError e(Case::accountSuspended, message);
    e.serviceMessage_ = std::move(message);
    return e;
}

NetworkError NetworkError::noData() {
    return NetworkError(Case::noData, "No data returned");
}

NetworkError NetworkError::emailVerificationRequired() {
    return NetworkError(Case::emailVerificationRequired, "Confirm your email address to make changes.");
}

// A missing "extensions", one that is not an object, and a reason that is not text all give none,
// so callers need not check the shape first.
std::optional<std::string> NetworkError::reasonOf(const JSONValue& error) {
    const JSONValue* extensions = error["extensions"];
    if (!extensions || !extensions->objectValue()) {
        return std::nullopt;
    }
    const JSONValue* reason = (*extensions)["reason"];
    if (!reason || !reason->stringValue()) {
        return std::nullopt;
    }
    return *reason->stringValue();
}

std::optional<std::string> NetworkError::messageOf(const JSONValue& error) {
    const JSONValue* message = error["message"];
    if (!message || !message->stringValue()) {
        return std::nullopt;
    }
    return *message->stringValue();
}

std::optional<std::string> NetworkError::codeText(const JSONValue& error) {
    const JSONValue* extensions = error["extensions"];
    if (!extensions || !extensions->objectValue()) {
        return std::nullopt;
    }
    const JSONValue* code = (*extensions)["code"];
    if (!code) {
        return std::nullopt;
    }
    if (auto text = code->stringValue()) {
        return *text;
    }
    // The longest 64-bit integer takes 20 characters and the longest shortest-form double 24, so
    // the conversions fit and their error code is not read. to_chars also ignores the locale, so
    // 1.5 is "1.5" everywhere.
    char buffer[64];
    if (code->kind() == JSONValue::Kind::int_) {
        auto end = std::to_chars(buffer, buffer + sizeof buffer, *code->intValue()).ptr;
        return std::string(buffer, end);
    }
    if (code->kind() == JSONValue::Kind::double_) {
        auto end = std::to_chars(buffer, buffer + sizeof buffer, *code->doubleValue()).ptr;
        return std::string(buffer, end);
    }
    return std::nullopt;
}

std::optional<NetworkError> NetworkError::suspension(const std::optional<std::vector<JSONValue>>& errors) {
    if (!errors) {
        return std::nullopt;
    }
    // Stops at the first match, so one call posts at most one notice however many errors carry the
    // reason. A missing message is posted as empty text.
    for (const JSONValue& error : *errors) {
        if (!AccountSuspensionGate::matches(reasonOf(error))) {
            continue;
        }
        std::string message = messageOf(error).value_or("");
        AccountSuspensionGate::post(message);
        return accountSuspended(std::move(message));
    }
    return std::nullopt;
}

// Starts out as noData, which is what remains when the list is absent or empty.
NetworkError::NetworkError(const std::optional<std::vector<JSONValue>>& errors)
    : NetworkError(noData()) {
    if (!errors || errors->empty()) {
        return;
    }
    // The whole list is searched before the first error is read, so a confirmation request in
    // second place still decides the case.
    for (const JSONValue& error : *errors) {
        if (EmailVerificationGate::matches(reasonOf(error))) {
            EmailVerificationGate::post();
            *this = emailVerificationRequired();
            return;
        }
    }
    // From here only the first error counts. A code of 403 gives status "403"; with no code but
    // the reason "content_rejected", that reason serves as both code and reason; with neither, the
    // case is graphQL.
    const JSONValue& first = errors->front();
    std::string message = messageOf(first).value_or("Unknown error");
    std::optional<std::string> reason = reasonOf(first);
    if (auto code = codeText(first)) {
        *this = status(std::move(*code), std::move(message), std::move(reason));
    } else if (reason) {
        *this = status(*reason, std::move(message), reason);
    } else {
        *this = graphQL(std::move(message));
    }
}

bool NetworkError::isContentRejected() const noexcept {
    return case_ == Case::status && reason_ && *reason_ == contentRejectedReason;
}

bool NetworkError::isAccountGate() const noexcept {
    return case_ == Case::accountSuspended || case_ == Case::emailVerificationRequired;
}

} // namespace korvane
