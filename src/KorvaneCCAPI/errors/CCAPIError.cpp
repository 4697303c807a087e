/*
 * Builds the camera client's error values: each factory picks one case and fills only the payload
 * that case carries, leaving the rest absent, 0 or empty. The private constructor stores the parts
 * and gives the base class a text that describe makes from them, so the diagnostic text is fixed
 * at construction. caseName supplies the spelling of the case for that text, and equality compares
 * the stored parts, not the text.
 */
#include "KorvaneCCAPI/errors/CCAPIError.h"

namespace korvane {

namespace {

// The default textual description of an error, as the client log writes it: the case, then
// its payload in parentheses where it has one.
std::string describe(CCAPIError::Kind kind, const std::optional<std::string>& message, int status,
                     const std::string& description) {
    std::string text = caseName(kind);
    // The two cases whose payload is not a camera message are settled first: a status of 418 reads
    // http(418).
    if (kind == CCAPIError::Kind::http) {
        return text + "(" + std::to_string(status) + ")";
    }
    if (kind == CCAPIError::Kind::decoding) {
        // The parentheses stay even around an empty description, giving decoding().
        return text + "(" + description + ")";
    }
    // Presence decides, not content: an empty message gives serverError(""), an absent one plain
    // serverError.
    if (message) {
        return text + "(\"" + *message + "\")";
    }
    return text;
}

} // namespace

// The base class is initialised before the members, so describe reads the message and description
// before std::move takes them away.
CCAPIError::CCAPIError(Kind kind, std::optional<std::string> cameraMessage, int status,
                       std::string description)
    : Error(describe(kind, cameraMessage, status, description))
    , kind_(kind)
    , cameraMessage_(std::move(cameraMessage))
    , status_(status)
    , description_(std::move(description)) {}

// The eight message factories share this shape: the message is moved in as given, so an absent one
// stays absent and does not turn into an empty string.
CCAPIError CCAPIError::pairingRequired(std::optional<std::string> message) {
    return CCAPIError(Kind::pairingRequired, std::move(message), 0, {});
}
CCAPIError CCAPIError::notActivated(std::optional<std::string> message) {
    return CCAPIError(Kind::notActivated, std::move(message), 0, {});
}
CCAPIError CCAPIError::forbidden(std::optional<std::string> message) {
    return CCAPIError(Kind::forbidden, std::move(message), 0, {});
}
CCAPIError CCAPIError::badRequest(std::optional<std::string> message) {
    return CCAPIError(Kind::badRequest, std::move(message), 0, {});
}
CCAPIError CCAPIError::methodNotAllowed(std::optional<std::string> message) {
    return CCAPIError(Kind::methodNotAllowed, std::move(message), 0, {});
}
CCAPIError CCAPIError::conflict(std::optional<std::string> message) {
    return CCAPIError(Kind::conflict, std::move(message), 0, {});
}
CCAPIError CCAPIError::rangeNotSatisfiable(std::optional<std::string> message) {
    return CCAPIError(Kind::rangeNotSatisfiable, std::move(message), 0, {});
}
CCAPIError CCAPIError::serverError(std::optional<std::string> message) {
    return CCAPIError(Kind::serverError, std::move(message), 0, {});
}
// The status is not matched against the named cases: http(503) is a different error from
// pairingRequired, and choosing between them is left to the caller.
CCAPIError CCAPIError::http(int status) {
    return CCAPIError(Kind::http, std::nullopt, status, {});
}
CCAPIError CCAPIError::decoding(std::string description) {
    return CCAPIError(Kind::decoding, std::nullopt, 0, std::move(description));
}
CCAPIError CCAPIError::notReachable() {
    return CCAPIError(Kind::notReachable, std::nullopt, 0, {});
}
CCAPIError CCAPIError::unauthorized() {
    return CCAPIError(Kind::unauthorized, std::nullopt, 0, {});
}
CCAPIError CCAPIError::noVersions() {
    return CCAPIError(Kind::noVersions, std::nullopt, 0, {});
}
CCAPIError CCAPIError::invalidRequest() {
    return CCAPIError(Kind::invalidRequest, std::nullopt, 0, {});
}
CCAPIError CCAPIError::notDiscovered() {
    return CCAPIError(Kind::notDiscovered, std::nullopt, 0, {});
}
CCAPIError CCAPIError::answerTooLarge() {
    return CCAPIError(Kind::answerTooLarge, std::nullopt, 0, {});
}

// Judged by the case alone, so http(503) is not transient while pairingRequired is.
bool CCAPIError::isTransient() const noexcept {
    return kind_ == Kind::pairingRequired || kind_ == Kind::notReachable;
}

// Comparing all four parts is enough for every case, since the factories leave unused parts at the
// same defaults: two notReachable errors are equal, http(500) and http(502) are not.
bool operator==(const CCAPIError& a, const CCAPIError& b) noexcept {
    return a.kind_ == b.kind_ && a.cameraMessage_ == b.cameraMessage_ && a.status_ == b.status_ &&
           a.description_ == b.description_;
}

const char* caseName(CCAPIError::Kind kind) noexcept {
    using Kind = CCAPIError::Kind;
    // There is no default branch, so a compiler that checks enum switches can point out a case
    // added without a name.
    switch (kind) {
    case Kind::pairingRequired:
        return "pairingRequired";
    case Kind::notActivated:
        return "notActivated";
    case Kind::forbidden:
        return "forbidden";
    case Kind::badRequest:
        return "badRequest";
    case Kind::methodNotAllowed:
        return "methodNotAllowed";
    case Kind::conflict:
        return "conflict";
    case Kind::rangeNotSatisfiable:
        return "rangeNotSatisfiable";
    case Kind::serverError:
        return "serverError";
    case Kind::http:
        return "http";
    case Kind::decoding:
        return "decoding";
    case Kind::notReachable:
        return "notReachable";
    case Kind::unauthorized:
        return "unauthorized";
    case Kind::noVersions:
        return "noVersions";
    case Kind::invalidRequest:
        return "invalidRequest";
    case Kind::notDiscovered:
        return "notDiscovered";
    case Kind::answerTooLarge:
        return "answerTooLarge";
    }
    // Reached only by a value that matches no enumerator.
    return "unknown";
}

} // namespace korvane
