#include "KorvaneCore/auth/DeviceLoginPoll.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

JSONValue JSONCoder<DeviceLoginStatus>::encode(DeviceLoginStatus value) {
    switch (value) {
    case DeviceLoginStatus::pending:
        return "pending";
    case DeviceLoginStatus::approved:
        return "approved";
    case DeviceLoginStatus::denied:
        return "denied";
    }
    return "pending";
}

DeviceLoginStatus JSONCoder<DeviceLoginStatus>::decode(const JSONValue& value) {
    const std::string* text = value.stringValue();
    if (text && *text == "pending") {
        return DeviceLoginStatus::pending;
    }
    if (text && *text == "approved") {
        return DeviceLoginStatus::approved;
    }
    if (text && *text == "denied") {
        return DeviceLoginStatus::denied;
    }
    throw JSONValue::DecodingError("Cannot initialize DeviceLoginStatus from the value");
}

JSONValue JSONCoder<DeviceLoginPoll>::encode(const DeviceLoginPoll& value) {
    using namespace RecordCoding;
    JSONValue::Object out;
    put(out, "status", value.status);
    putIfPresent(out, "accessToken", value.accessToken);
    putIfPresent(out, "refreshToken", value.refreshToken);
    putIfPresent(out, "expiresIn", value.expiresIn);
    putIfPresent(out, "user", value.user);
    return out;
}

DeviceLoginPoll JSONCoder<DeviceLoginPoll>::decode(const JSONValue& value) {
    using namespace RecordCoding;
    const auto& in = object(value, "DeviceLoginPoll");
    DeviceLoginPoll poll;
    poll.status = required<DeviceLoginStatus>(in, "status");
    poll.accessToken = optional<std::string>(in, "accessToken");
    poll.refreshToken = optional<std::string>(in, "refreshToken");
    poll.expiresIn = optional<std::int64_t>(in, "expiresIn");
    poll.user = optional<UserDTO>(in, "user");
    return poll;
}

} // namespace korvane
