#pragma once

#include "Base/Error.h"

#include <optional>
#include <string>

namespace korvane {

class AuthenticatedRESTError : public Error {
public:
    enum class Kind { server, invalidURL, invalidResponse, noData };

    // `answer`: what the refusing answer itself showed (its path and body among it), kept as the
    // error's response; without it the response holds the status and trace identifier alone.
    static AuthenticatedRESTError server(int statusCode, std::string message,
                                         std::optional<std::string> reason,
                                         std::optional<std::string> traceID,
                                         std::optional<HTTPResponseFacts> answer = std::nullopt);
    static AuthenticatedRESTError invalidURL() {
        return AuthenticatedRESTError(Kind::invalidURL, "Invalid server URL");
    }
    static AuthenticatedRESTError invalidResponse() {
        return AuthenticatedRESTError(Kind::invalidResponse, "Invalid server response");
    }
    static AuthenticatedRESTError noData() {
        return AuthenticatedRESTError(Kind::noData, "No data returned");
    }

    Kind kind() const noexcept { return kind_; }
    int statusCode() const noexcept { return statusCode_; }
    // The service's own message, without the trace suffix that `what()` carries.
    const std::string& serverMessage() const noexcept { return serverMessage_; }
    const std::optional<std::string>& reason() const noexcept { return reason_; }
    const std::optional<std::string>& traceID() const noexcept { return traceID_; }

private:
    AuthenticatedRESTError(Kind kind, std::string description,
                           std::optional<HTTPResponseFacts> facts = std::nullopt)
        : Error(std::move(description), nullptr, std::move(facts))
        , kind_(kind) {}

    Kind kind_;
    int statusCode_ = 0;
    std::string serverMessage_;
    std::optional<std::string> reason_;
    std::optional<std::string> traceID_;
};

} // namespace korvane
