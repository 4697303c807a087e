#pragma once

#include "Base/Error.h"
#include "Concurrency/Async.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "Networking/TCPProbe.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string>

namespace korvane {

class IoThread;

// A failure of the camera session with its final sentence for the user (`what()` is `message`).
class CameraServiceError : public Error {
public:
    enum class Kind {
        invalidRequest, // a value failed its check, the thing named is not on the camera, or no camera
        conflict,       // another operation holds what this one needs (the write slot, a download)
        notReachable,   // the camera stopped answering during an operation
    };

    CameraServiceError(Kind kind, std::string message)
        : Error(std::move(message))
        , kind_(kind) {}

    static CameraServiceError invalidRequest(std::string message) {
        return {Kind::invalidRequest, std::move(message)};
    }
    static CameraServiceError conflict(std::string message) { return {Kind::conflict, std::move(message)}; }
    static CameraServiceError notReachable(std::string message) {
        return {Kind::notReachable, std::move(message)};
    }

    Kind kind() const noexcept { return kind_; }

    friend bool operator==(const CameraServiceError& a, const CameraServiceError& b) noexcept {
        return a.kind_ == b.kind_ && a.message() == b.message();
    }

private:
    Kind kind_;
};

// What the camera screens hand to the error centre: `message` is shown exactly as it is.
class CameraDisplayError : public Error {
public:
    explicit CameraDisplayError(std::string message)
        : Error(std::move(message)) {}

    friend bool operator==(const CameraDisplayError& a, const CameraDisplayError& b) noexcept {
        return a.message() == b.message();
    }
};

// Messages that more than one part of the session raises.
namespace cameraMessages {
inline constexpr const char* noCamera = "No camera is connected.";
inline constexpr const char* writeBusy = "The camera is still handling the last command.";
inline constexpr const char* notSaved = "That camera is not saved.";
inline constexpr const char* fileNotOnCamera = "That file is not on the camera.";
inline constexpr const char* folderNotOnCamera = "That folder is not on the camera.";
inline constexpr const char* stoppedAnswering = "The camera stopped answering.";
} // namespace cameraMessages

// The fixed sentence of the client error's case (the camera's own message is not looked at).
std::string cameraMessage(const CCAPIError& error);

// The sentence the user sees for any failure of the camera road, with the probe's cause of an
// unreachable camera when there is one. Never empty.
std::string cameraErrorMessage(const std::exception_ptr& error,
                               const std::optional<std::string>& cause = std::nullopt);
std::string cameraErrorMessage(const std::exception& error,
                               const std::optional<std::string>& cause = std::nullopt);

// The error's own description for a log record: `what()`, or "unknown error" for anything that
// is no standard exception.
std::string describe(const std::exception_ptr& error);

// True for the client's `notReachable` and for a CameraServiceError of kind `notReachable`.
bool isUnreachableError(const std::exception_ptr& error) noexcept;

// True for the client's `conflict` whose message says, in any letter case, that the camera did
// the deletion only in part ("partial").
bool isPartialConflict(const std::exception_ptr& error) noexcept;

// The symbolic name of an errno value of this system ("ECONNREFUSED"), "E" and the number for
// one without a name here.
std::string posixErrorName(int code);

// The cause text of a failed connect: "connect ECONNREFUSED 127.0.0.1:443" for a failure with an
// errno, "getaddrinfo ENOTFOUND <host>" for a name that does not resolve, the platform's
// description otherwise. `label` is the host, ":" and the port. None for a connect that worked
// or that timed out (the probe words the time-out itself).
std::optional<std::string> connectErrorCause(const TCPProbeResult& result, const std::string& host,
                                             const std::string& label);

// How long the probe waits for an answer in the application.
inline constexpr std::chrono::milliseconds unreachableProbeLimit = std::chrono::seconds(3);

// Why the camera at host and port could not be reached, found by one TCP connect: none when the
// port answers, "connect ETIMEDOUT <host>:<port>" when nothing does within `timeout`. The port is
// clamped to 0…65535 for the connect; the label keeps the port as given. Never throws, except
// CancellationError when the caller is cancelled.
Async<std::optional<std::string>> unreachableCause(std::string host, int port,
                                                   std::chrono::milliseconds timeout = unreachableProbeLimit);
Async<std::optional<std::string>> unreachableCause(std::string host, int port,
                                                   std::chrono::milliseconds timeout, IoThread& io);

} // namespace korvane
