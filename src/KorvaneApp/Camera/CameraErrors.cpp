/*
 * Turns failures of the camera connection into a sentence for the user and finds the network cause
 * such a sentence may quote. cameraErrorMessage sorts an error by its dynamic type; client errors
 * go through clientErrorMessage, which prefers the camera's own words for some kinds and otherwise
 * falls back on fixed sentences. Separately, unreachableCause makes one TCP connect and words its
 * result in the form the cause parameter takes.
 */
#include "KorvaneApp/Camera/CameraErrors.h"

#include "Base/FindError.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/IoThread.h"
#include "Text/ASCIICase.h"

#include <algorithm>
#include <cerrno>

namespace korvane {

namespace {

constexpr const char* forbiddenText = "The camera refused the connection. Another device may already be "
                                      "connected — a camera allows only one at a "
                                      "time.";
constexpr const char* unauthorizedText =
    "The camera rejected those credentials. Check the CCAPI user name and password set on the camera.";
// Begins with the full stop so that a cause in parentheses can be put before it, as in "Could not
// reach the camera (cause). Check the address".
constexpr const char* sameNetworkText =
    ". Check the address, the port, and that both are on the same network.";

// The kinds whose camera message may replace the fixed sentence. A kind added later falls to the
// default and keeps its fixed sentence until it is listed here.
bool carriesCameraMessage(CCAPIError::Kind kind) noexcept {
    using K = CCAPIError::Kind;
    switch (kind) {
    case K::pairingRequired:
    case K::notActivated:
    case K::forbidden:
    case K::badRequest:
    case K::methodNotAllowed:
    case K::conflict:
    case K::rangeNotSatisfiable:
    case K::serverError:
        return true;
    default:
        return false;
    }
}

std::string clientErrorMessage(const CCAPIError& error, const std::optional<std::string>& cause) {
    // A missing or empty camera message falls through, so the user gets the fixed sentence and not
    // a blank one.
    if (carriesCameraMessage(error.kind()) && error.cameraMessage() && !error.cameraMessage()->empty()) {
        return *error.cameraMessage();
    }
    if (error.kind() == CCAPIError::Kind::notReachable) {
        std::string text = "Could not reach the camera";
        if (cause) {
            text += " (" + *cause + ")";
        }
        return text + sameNetworkText;
    }
    return cameraMessage(error);
}

} // namespace

std::string cameraMessage(const CCAPIError& error) {
    using K = CCAPIError::Kind;
    switch (error.kind()) {
    case K::pairingRequired:
        return "The camera is busy. Try again in a moment.";
    case K::notActivated:
        return "The camera does not offer this.";
    case K::forbidden:
        return forbiddenText;
    case K::badRequest:
    case K::methodNotAllowed:
        return "The camera rejected the request.";
    case K::conflict:
        return "The camera could not make that change.";
    case K::rangeNotSatisfiable:
        return "The camera rejected the requested range.";
    case K::serverError:
        return "The camera reported an internal error.";
    case K::http:
        return "The camera answered with HTTP " + std::to_string(error.status()) + ".";
    case K::decoding:
        return "The camera sent an answer that could not be read.";
    case K::notReachable:
        return std::string("Could not reach the camera") + sameNetworkText;
    case K::unauthorized:
        return unauthorizedText;
    case K::noVersions:
        return "The camera did not report a CCAPI version.";
    case K::invalidRequest:
        return "The request to the camera could not be built.";
    case K::notDiscovered:
        return "The camera’s endpoint list has not been read yet.";
    case K::answerTooLarge:
        return "The camera sent an answer too large to read.";
    }
    // The switch has no default, which lets a compiler warn about a kind without a sentence; this
    // return covers a value outside the enumeration.
    return "The camera connection failed.";
}

std::string cameraErrorMessage(const std::exception& error, const std::optional<std::string>& cause) {
    if (const auto* client = dynamic_cast<const CCAPIError*>(&error)) {
        return clientErrorMessage(*client, cause);
    }
    // The order of these tests matters: cancellation has to be recognised before the broader
    // branches, which could show its diagnostic text to the user. An empty message leaves its
    // branch for the general sentence at the end, so the result is never empty.
    if (const auto* service = dynamic_cast<const CameraServiceError*>(&error)) {
        if (!service->message().empty()) {
            return service->message();
        }
    } else if (dynamic_cast<const CancellationError*>(&error)) {
        // Its text is for diagnostics; a cancelled operation has no sentence of its own.
    } else if (const auto* described = dynamic_cast<const Error*>(&error)) {
        if (!described->message().empty()) {
            return described->message();
        }
    } else if (const char* text = error.what(); text && *text) {
        return text;
    }
    return "The camera connection failed.";
}

std::string cameraErrorMessage(const std::exception_ptr& error, const std::optional<std::string>& cause) {
    if (const auto* e = findError<std::exception>(error)) {
        return cameraErrorMessage(*e, cause);
    }
    return "The camera connection failed.";
}

std::string describe(const std::exception_ptr& error) {
    if (const auto* e = findError<std::exception>(error)) {
        return e->what();
    }
    return "unknown error";
}

bool isPartialConflict(const std::exception_ptr& error) noexcept {
    const auto* e = findError<CCAPIError>(error);
    if (!e || e->kind() != CCAPIError::Kind::conflict || !e->cameraMessage()) {
        return false;
    }
    // A substring search on the lower-cased text, so "Partially deleted" counts as well.
    return Text::asciiLowercased(*e->cameraMessage()).find("partial") != std::string::npos;
}

bool isUnreachableError(const std::exception_ptr& error) noexcept {
    // When a CCAPIError is found its kind alone decides, and the search for a service error is not
    // made.
    if (const auto* e = findError<CCAPIError>(error)) {
        return e->kind() == CCAPIError::Kind::notReachable;
    }
    if (const auto* e = findError<CameraServiceError>(error)) {
        return e->kind() == CameraServiceError::Kind::notReachable;
    }
    return false;
}

std::string posixErrorName(int code) {
    // The cases use the macros because errno numbers differ between systems, while the names given
    // to the user stay the same.
    switch (code) {
    case EADDRNOTAVAIL:
        return "EADDRNOTAVAIL";
    case ENETDOWN:
        return "ENETDOWN";
    case ENETUNREACH:
        return "ENETUNREACH";
    case ECONNABORTED:
        return "ECONNABORTED";
    case ECONNRESET:
        return "ECONNRESET";
    case ETIMEDOUT:
        return "ETIMEDOUT";
    case ECONNREFUSED:
        return "ECONNREFUSED";
    case EHOSTDOWN:
        return "EHOSTDOWN";
    case EHOSTUNREACH:
        return "EHOSTUNREACH";
    default:
        // A code outside the list, such as 9999, gives "E9999".
        return "E" + std::to_string(code);
    }
}

std::optional<std::string> connectErrorCause(const TCPProbeResult& result, const std::string& host,
                                             const std::string& label) {
    switch (result.outcome) {
    case TCPProbeResult::Outcome::connected:
    case TCPProbeResult::Outcome::timedOut:
        return std::nullopt;
    case TCPProbeResult::Outcome::nameNotResolved:
        return "getaddrinfo ENOTFOUND " + host;
    case TCPProbeResult::Outcome::failed:
        if (result.error != 0) {
            return "connect " + posixErrorName(result.error) + " " + label;
        }
        return result.description;
    }
    return std::nullopt;
}

Async<std::optional<std::string>> unreachableCause(std::string host, int port,
                                                   std::chrono::milliseconds timeout) {
    co_return co_await unreachableCause(std::move(host), port, timeout, IoThread::shared());
}

// The host is taken by value because it is read again after the co_await, when a caller's string
// could be gone.
Async<std::optional<std::string>> unreachableCause(std::string host, int port,
                                                   std::chrono::milliseconds timeout, IoThread& io) {
    const std::string label = host + ":" + std::to_string(port);
    // The clamp has to come before the narrowing: the cast alone would wrap 65537 to port 1. Here
    // 65535 is probed while the label still says 65537.
    const auto networkPort = static_cast<std::uint16_t>(std::clamp(port, 0, 65535));
    const auto result = co_await probeTCPConnect(host, networkPort, timeout, io);
    // Worded here because connectErrorCause gives none for a time-out; without this branch a
    // silent host would look the same as a port that answers.
    if (result.outcome == TCPProbeResult::Outcome::timedOut) {
        co_return "connect ETIMEDOUT " + label;
    }
    co_return connectErrorCause(result, host, label);
}

} // namespace korvane
