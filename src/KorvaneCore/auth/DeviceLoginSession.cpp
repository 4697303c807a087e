#include "KorvaneCore/auth/DeviceLoginSession.h"

#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneCore/json/IdentifierText.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "Networking/URLComponents.h"

#include <algorithm>

namespace korvane {

std::optional<std::string> DeviceLoginSession::approvalURL(std::string_view webBaseURL) const {
    std::string url = std::string(webBaseURL) + "/auth/device/" + IdentifierText::percentEncoded(sessionId);
    if (!URLComponents::parse(url)) {
        return std::nullopt;
    }
    return url;
}

std::optional<std::chrono::system_clock::time_point> DeviceLoginSession::expiresAtDate() const {
    return parseISO8601Date(expiresAt);
}

double DeviceLoginSession::pollInterval() const {
    return static_cast<double>(std::max<std::int64_t>(2, pollIntervalSeconds));
}

JSONValue JSONCoder<DeviceLoginSession>::encode(const DeviceLoginSession& value) {
    using namespace RecordCoding;
    JSONValue::Object out;
    put(out, "sessionId", value.sessionId);
    put(out, "pollToken", value.pollToken);
    put(out, "expiresAt", value.expiresAt);
    put(out, "pollIntervalSeconds", value.pollIntervalSeconds);
    return out;
}

DeviceLoginSession JSONCoder<DeviceLoginSession>::decode(const JSONValue& value) {
    using namespace RecordCoding;
    const auto& in = object(value, "DeviceLoginSession");
    return {required<std::string>(in, "sessionId"), required<std::string>(in, "pollToken"),
            required<std::string>(in, "expiresAt"), required<std::int64_t>(in, "pollIntervalSeconds")};
}

} // namespace korvane
