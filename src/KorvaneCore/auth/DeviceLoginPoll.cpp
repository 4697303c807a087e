/*
 * Converts the answer to a device sign-in poll between C++ and JSONValue. The status has a
 * handwritten coder that matches exact texts, and the record around it goes through a field table
 * used in both directions.
 */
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
    // Reached only when value holds a number outside the enumerators, for instance after a cast;
    // the cases above return for each named status.
    return "pending";
}

DeviceLoginStatus JSONCoder<DeviceLoginStatus>::decode(const JSONValue& value) {
    const std::string* text = value.stringValue();
    // text is null when the value is not a string, so every comparison tests the pointer first. A
    // number, or a text in other case such as "Approved", ends at the throw.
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

namespace {

// Only status is required: an answer with nothing but "pending" decodes with tokens, lifetime and
// user empty.
constexpr auto deviceLoginPollFields = RecordCoding::FieldTable<DeviceLoginPoll>("DeviceLoginPoll")
                                           .required("status", &DeviceLoginPoll::status)
                                           .optional("accessToken", &DeviceLoginPoll::accessToken)
                                           .optional("refreshToken", &DeviceLoginPoll::refreshToken)
                                           .optional("expiresIn", &DeviceLoginPoll::expiresIn)
                                           .optional("user", &DeviceLoginPoll::user);

} // namespace

JSONValue JSONCoder<DeviceLoginPoll>::encode(const DeviceLoginPoll& value) {
    return deviceLoginPollFields.encode(value);
}

DeviceLoginPoll JSONCoder<DeviceLoginPoll>::decode(const JSONValue& value) {
    return deviceLoginPollFields.decode(value);
}

} // namespace korvane
