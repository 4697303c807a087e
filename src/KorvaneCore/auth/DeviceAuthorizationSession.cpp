/*
 * Converts the records for approving a device sign-in between C++ values and JSONValue. Two text
 * tables serve the enums and three field tables serve the structs; each coder hands its value to
 * the matching table. The tables are constants private to this file, so the coders share no
 * changing state and can be called in any order.
 */
#include "KorvaneCore/auth/DeviceAuthorizationSession.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using namespace RecordCoding;

namespace {

// Encoding and decoding read this one table, so a text edited here changes what is sent and what
// is accepted together. A new enumerator needs its own row, as the compiler does not check the
// table against the enum.
const std::pair<DeviceAuthorizationStatus, std::string_view> statuses[] = {
    {DeviceAuthorizationStatus::pending, "pending"},
    {DeviceAuthorizationStatus::approved, "approved"},
    {DeviceAuthorizationStatus::denied, "denied"},
};
// These texts are the choice that is sent, not the state that results: the body says "approve",
// while the session's status then reads "approved".
const std::pair<DeviceAuthorizationDecision, std::string_view> decisions[] = {
    {DeviceAuthorizationDecision::approve, "approve"},
    {DeviceAuthorizationDecision::deny, "deny"},
};

} // namespace

JSONValue JSONCoder<DeviceAuthorizationStatus>::encode(DeviceAuthorizationStatus value) {
    return enumerationText(value, statuses);
}
DeviceAuthorizationStatus JSONCoder<DeviceAuthorizationStatus>::decode(const JSONValue& value) {
    return enumeration(value, statuses, "DeviceAuthorizationStatus");
}
JSONValue JSONCoder<DeviceAuthorizationDecision>::encode(DeviceAuthorizationDecision value) {
    return enumerationText(value, decisions);
}
DeviceAuthorizationDecision JSONCoder<DeviceAuthorizationDecision>::decode(const JSONValue& value) {
    return enumeration(value, decisions, "DeviceAuthorizationDecision");
}

namespace {

// The keys are the names after the REST client's conversion, so sessionId stands for session_id on
// the wire. The members marked optional here are the ones declared std::optional. The two dates
// are kept as text, so their format is not checked when the record is decoded.
constexpr auto deviceAuthorizationSessionFields =
    FieldTable<DeviceAuthorizationSession>("DeviceAuthorizationSession")
        .required("sessionId", &DeviceAuthorizationSession::sessionId)
        .required("status", &DeviceAuthorizationSession::status)
        .required("source", &DeviceAuthorizationSession::source)
        .required("version", &DeviceAuthorizationSession::version)
        .required("operatingSystem", &DeviceAuthorizationSession::operatingSystem)
        .required("architecture", &DeviceAuthorizationSession::architecture)
        .required("ip", &DeviceAuthorizationSession::ip)
        .optional("city", &DeviceAuthorizationSession::city)
        .optional("userAgent", &DeviceAuthorizationSession::userAgent)
        .required("createdAt", &DeviceAuthorizationSession::createdAt)
        .required("expiresAt", &DeviceAuthorizationSession::expiresAt);
// The member starts as deny, so a body whose decision was never set encodes as "deny" and cannot
// approve by omission.
constexpr auto deviceAuthorizationDecisionBodyFields =
    FieldTable<DeviceAuthorizationDecisionBody>("DeviceAuthorizationDecisionBody")
        .required("decision", &DeviceAuthorizationDecisionBody::decision);
constexpr auto deviceAuthorizationDecisionResultFields =
    FieldTable<DeviceAuthorizationDecisionResult>("DeviceAuthorizationDecisionResult")
        .required("status", &DeviceAuthorizationDecisionResult::status);

} // namespace

JSONValue JSONCoder<DeviceAuthorizationSession>::encode(const DeviceAuthorizationSession& value) {
    return deviceAuthorizationSessionFields.encode(value);
}
DeviceAuthorizationSession JSONCoder<DeviceAuthorizationSession>::decode(const JSONValue& value) {
    return deviceAuthorizationSessionFields.decode(value);
}

JSONValue JSONCoder<DeviceAuthorizationDecisionBody>::encode(const DeviceAuthorizationDecisionBody& value) {
    return deviceAuthorizationDecisionBodyFields.encode(value);
}
DeviceAuthorizationDecisionBody JSONCoder<DeviceAuthorizationDecisionBody>::decode(const JSONValue& value) {
    return deviceAuthorizationDecisionBodyFields.decode(value);
}

JSONValue
JSONCoder<DeviceAuthorizationDecisionResult>::encode(const DeviceAuthorizationDecisionResult& value) {
    return deviceAuthorizationDecisionResultFields.encode(value);
}
DeviceAuthorizationDecisionResult
JSONCoder<DeviceAuthorizationDecisionResult>::decode(const JSONValue& value) {
    return deviceAuthorizationDecisionResultFields.decode(value);
}

} // namespace korvane
