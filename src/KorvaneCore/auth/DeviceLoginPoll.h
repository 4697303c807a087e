#pragma once

#include "KorvaneCore/auth/UserDTO.h"
#include "KorvaneCore/json/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// Where a device sign-in session stands; any other wire text fails the whole answer.
enum class DeviceLoginStatus { pending, approved, denied };

template <> struct JSONCoder<DeviceLoginStatus> {
    static JSONValue encode(DeviceLoginStatus value);
    static DeviceLoginStatus decode(const JSONValue& value);
};

// The answer to one poll; tokens and user arrive once the session is approved.
struct DeviceLoginPoll {
    DeviceLoginStatus status = DeviceLoginStatus::pending;
    std::optional<std::string> accessToken;
    std::optional<std::string> refreshToken;
    std::optional<std::int64_t> expiresIn;
    std::optional<UserDTO> user;

    bool operator==(const DeviceLoginPoll&) const = default;
};

template <> struct JSONCoder<DeviceLoginPoll> {
    static JSONValue encode(const DeviceLoginPoll& value);
    static DeviceLoginPoll decode(const JSONValue& value);
};

} // namespace korvane
