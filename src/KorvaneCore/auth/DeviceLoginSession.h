#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A device sign-in session as the starting device holds it: approved in the browser, polled here.
struct DeviceLoginSession {
    std::string sessionId;
    // Authorises polling; travels only in the poll body.
    std::string pollToken;
    std::string expiresAt;
    std::int64_t pollIntervalSeconds = 0;

    // The page on the web host where the user approves the session; none when the text made of
    // the web base, "/auth/device/" and the encoded identifier is not a URL.
    std::optional<std::string> approvalURL(std::string_view webBaseURL) const;
    std::optional<std::chrono::system_clock::time_point> expiresAtDate() const;
    // The pause between polls in seconds: the server's suggestion, but never under 2.
    double pollInterval() const;

    bool operator==(const DeviceLoginSession&) const = default;
};

template <> struct JSONCoder<DeviceLoginSession> {
    static JSONValue encode(const DeviceLoginSession& value);
    static DeviceLoginSession decode(const JSONValue& value);
};

} // namespace korvane
