#pragma once

#include "KorvaneHome/json/OrderedJSON.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// One saved camera connection, kept as the raw object of cameras.json so that keys this
// program does not read survive every save in their place.
struct StoredCameraConnection {
    OrderedJSON::Object raw;

    StoredCameraConnection() = default;
    explicit StoredCameraConnection(OrderedJSON::Object raw)
        : raw(std::move(raw)) {}
    // Sets "id", "host", "port", "useTLS", then the optional keys that are given, then
    // "lastUsedAt", in that order.
    StoredCameraConnection(const std::string& host, std::int64_t port, bool useTLS,
                           std::optional<std::string> username, std::optional<std::string> password,
                           std::optional<std::string> model, std::chrono::system_clock::time_point lastUsed);

    static std::string makeID(const std::string& host, std::int64_t port);
    // An object whose "id" and "host" are strings, "port" a number and "useTLS" a Boolean.
    static bool isValid(const OrderedJSON& value);

    std::string id() const;
    std::string host() const;
    // The fraction is dropped; 0 when missing, not a number, or not representable.
    std::int64_t port() const;
    bool useTLS() const;
    bool insecure() const;
    std::optional<std::string> name() const;
    std::optional<std::string> username() const;
    std::optional<std::string> password() const;
    std::optional<std::string> model() const;
    std::optional<std::string> lastUsedAt() const;

    bool operator==(const StoredCameraConnection& other) const { return raw == other.raw; }
};

} // namespace korvane
