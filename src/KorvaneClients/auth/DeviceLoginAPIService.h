#pragma once

#include "Base/Error.h"
#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "KorvaneCore/auth/DeviceLoginPoll.h"
#include "KorvaneCore/auth/DeviceLoginSession.h"
#include "Networking/HTTPClient.h"

#include <functional>
#include <optional>
#include <string>

namespace korvane {

// The starting side of browser sign-in: asks the API host for a device sign-in session and polls
// it until the user approved or denied it in the browser. These calls come before there is a
// session, so they carry no bearer token. Holds no state; every call stands alone.
class DeviceLoginAPIService {
public:
    class Failure : public Error {
    public:
        enum class Kind { server, expired, invalidResponse };

        static Failure server(int statusCode, std::string message, std::optional<std::string> reason);
        static Failure expired();
        static Failure invalidResponse();

        Kind kind() const noexcept { return kind_; }
        int statusCode() const noexcept { return statusCode_; }
        const std::optional<std::string>& reason() const noexcept { return reason_; }

        bool operator==(const Failure& other) const {
            return kind_ == other.kind_ &&
                   (kind_ != Kind::server || (statusCode_ == other.statusCode_ &&
                                              message() == other.message() && reason_ == other.reason_));
        }

    private:
        Failure(Kind kind, std::string message, int statusCode = 0,
                std::optional<std::string> reason = std::nullopt)
            : Error(std::move(message))
            , kind_(kind)
            , statusCode_(statusCode)
            , reason_(std::move(reason)) {}
        Kind kind_;
        int statusCode_;
        std::optional<std::string> reason_;
    };

    using Loader = std::function<Async<HTTPData>(HTTPRequest)>;

    struct Options {
        // Performs a request; the shared HTTP client when absent.
        Loader session{};
        // What the 30-second limit of each request is measured on; the continuous clock when absent.
        Clock* clock = nullptr;
    };

    DeviceLoginAPIService();
    explicit DeviceLoginAPIService(Options options);

    static DeviceLoginAPIService& shared();

    // Both texts are cut to their first 64 characters.
    Async<DeviceLoginSession> startSession(std::string architecture, std::string operatingSystem) const;
    Async<DeviceLoginPoll> pollSession(DeviceLoginSession session) const;

    static constexpr Clock::Duration requestTimeout = std::chrono::seconds(30);

private:
    template <class T> Async<T> exchange(std::string path, JSONValue body) const;

    Options options_;
};

} // namespace korvane
