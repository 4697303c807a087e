#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace korvane {

// What an HTTP answer told us about a failure, kept with the error so that messages can
// name the status and the server's trace identifier, and read the server's own words.
struct HTTPResponseFacts {
    // The most of an answer's body an error keeps: enough for any error list the service sends,
    // little enough that a failed download never rides along with its error.
    static constexpr std::size_t bodyLimit = 16 * 1024;

    int status = 0;
    std::optional<std::string> traceID;
    // The path of the address that answered (after redirects), when known: a failure of a
    // storage address is not a failure of the service's API.
    std::optional<std::string> path;
    // The first `bodyLimit` bytes of the answer's body, when it was read.
    std::optional<std::string> body;

    bool operator==(const HTTPResponseFacts&) const = default;
};

// The one base of every error the system throws. `what()` is the user-readable message.
class Error : public std::exception {
public:
    explicit Error(std::string message, std::exception_ptr underlying = nullptr,
                   std::optional<HTTPResponseFacts> response = std::nullopt)
        : message_(std::move(message))
        , underlying_(std::move(underlying))
        , response_(std::move(response)) {}

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    const std::exception_ptr& underlying() const noexcept { return underlying_; }
    const std::optional<HTTPResponseFacts>& response() const noexcept { return response_; }

protected:
    void setMessage(std::string message) { message_ = std::move(message); }
    void setUnderlying(std::exception_ptr underlying) { underlying_ = std::move(underlying); }

private:
    std::string message_;
    std::exception_ptr underlying_;
    std::optional<HTTPResponseFacts> response_;
};

} // namespace korvane
