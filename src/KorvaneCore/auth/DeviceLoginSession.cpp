/*
 * Codes a device sign-in session as JSON and derives from its raw fields the approval page, the
 * expiry time and the polling pause.
 */
#include "KorvaneCore/auth/DeviceLoginSession.h"

#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneCore/json/IdentifierText.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "Networking/URLComponents.h"

#include <algorithm>

namespace korvane {

std::optional<std::string> DeviceLoginSession::approvalURL(std::string_view webBaseURL) const {
    // The path brings its own leading slash, so webBaseURL is expected without one at its end.
    std::string url = std::string(webBaseURL) + "/auth/device/" + IdentifierText::percentEncoded(sessionId);
    if (!URLComponents::parse(url)) {
        return std::nullopt;
    }
    return url;
}

std::optional<std::chrono::system_clock::time_point> DeviceLoginSession::expiresAtDate() const {
    // Parsed from the text on each call, so decoding the record does not depend on a well-formed
    // date.
    return parseISO8601Date(expiresAt);
}

double DeviceLoginSession::pollInterval() const {
    // The explicit type lets std::max compare the literal with the 64-bit field. A suggestion of 0
    // or -5 gives 2.0, and 5 gives 5.0.
    return static_cast<double>(std::max<std::int64_t>(2, pollIntervalSeconds));
}

namespace {

constexpr auto deviceLoginSessionFields =
    RecordCoding::FieldTable<DeviceLoginSession>("DeviceLoginSession")
        .required("sessionId", &DeviceLoginSession::sessionId)
        .required("pollToken", &DeviceLoginSession::pollToken)
        .required("expiresAt", &DeviceLoginSession::expiresAt)
        .required("pollIntervalSeconds", &DeviceLoginSession::pollIntervalSeconds);

} // namespace

JSONValue JSONCoder<DeviceLoginSession>::encode(const DeviceLoginSession& value) {
    return deviceLoginSessionFields.encode(value);
}

DeviceLoginSession JSONCoder<DeviceLoginSession>::decode(const JSONValue& value) {
    return deviceLoginSessionFields.decode(value);
}

} // namespace korvane
