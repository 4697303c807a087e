#pragma once

#include "Base/Error.h"

#include <optional>
#include <string>

namespace korvane {

// The one failure of the camera road. Eight cases carry the camera's own message (absent when
// its answer body had none), `http` a status code, `decoding` a description, and six nothing.
// It carries no wording of its own: what users read is chosen by the camera session.
class CCAPIError : public Error {
public:
    enum class Kind {
        pairingRequired,     // 503
        notActivated,        // 404, or an endpoint the camera does not list
        forbidden,           // 403
        badRequest,          // 400
        methodNotAllowed,    // 405
        conflict,            // 409
        rangeNotSatisfiable, // 416
        serverError,         // 500, or a listing object with a message
        http,                // any other status that is not a success
        decoding,            // a body that does not decode into its type
        notReachable,        // a transport failure or an answer that is not HTTP
        unauthorized,        // still 401 after the Digest retries
        noVersions,          // the listing names no API version
        invalidRequest,      // no URL could be built, or a body could not be encoded
        notDiscovered,       // a path asked for before the listing was read
        answerTooLarge,      // an answer (or its head) longer than is read, a file longer than it is
    };

    static CCAPIError pairingRequired(std::optional<std::string> message = std::nullopt);
    static CCAPIError notActivated(std::optional<std::string> message = std::nullopt);
    static CCAPIError forbidden(std::optional<std::string> message = std::nullopt);
    static CCAPIError badRequest(std::optional<std::string> message = std::nullopt);
    static CCAPIError methodNotAllowed(std::optional<std::string> message = std::nullopt);
    static CCAPIError conflict(std::optional<std::string> message = std::nullopt);
    static CCAPIError rangeNotSatisfiable(std::optional<std::string> message = std::nullopt);
    static CCAPIError serverError(std::optional<std::string> message = std::nullopt);
    static CCAPIError http(int status);
    static CCAPIError decoding(std::string description);
    static CCAPIError notReachable();
    static CCAPIError unauthorized();
    static CCAPIError noVersions();
    static CCAPIError invalidRequest();
    static CCAPIError notDiscovered();
    static CCAPIError answerTooLarge();

    Kind kind() const noexcept { return kind_; }
    // The camera's message of the eight message cases; absent for every other case.
    const std::optional<std::string>& cameraMessage() const noexcept { return cameraMessage_; }
    // The status of `http`; 0 for the others.
    int status() const noexcept { return status_; }
    // The description of `decoding`; empty for the others.
    const std::string& description() const noexcept { return description_; }

    // pairingRequired and notReachable.
    bool isTransient() const noexcept;

    // Same case with equal payloads; an absent message equals only an absent message.
    friend bool operator==(const CCAPIError& a, const CCAPIError& b) noexcept;

private:
    CCAPIError(Kind kind, std::optional<std::string> cameraMessage, int status, std::string description);

    Kind kind_;
    std::optional<std::string> cameraMessage_;
    int status_ = 0;
    std::string description_;
};

// The case's name as written in code ("pairingRequired", "http", …), for diagnostics.
const char* caseName(CCAPIError::Kind kind) noexcept;

} // namespace korvane
