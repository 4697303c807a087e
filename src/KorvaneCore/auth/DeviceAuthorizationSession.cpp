#include "KorvaneCore/auth/DeviceAuthorizationSession.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using namespace RecordCoding;

namespace {

const std::pair<DeviceAuthorizationStatus, std::string_view> statuses[] = {
    {DeviceAuthorizationStatus::pending, "pending"},
    {DeviceAuthorizationStatus::approved, "approved"},
    {DeviceAuthorizationStatus::denied, "denied"},
};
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

JSONValue JSONCoder<DeviceAuthorizationSession>::encode(const DeviceAuthorizationSession& value) {
    JSONValue::Object out;
    put(out, "sessionId", value.sessionId);
    put(out, "status", value.status);
    put(out, "source", value.source);
    put(out, "version", value.version);
    put(out, "operatingSystem", value.operatingSystem);
    put(out, "architecture", value.architecture);
    put(out, "ip", value.ip);
    putIfPresent(out, "city", value.city);
    putIfPresent(out, "userAgent", value.userAgent);
    put(out, "createdAt", value.createdAt);
    put(out, "expiresAt", value.expiresAt);
    return out;
}

DeviceAuthorizationSession JSONCoder<DeviceAuthorizationSession>::decode(const JSONValue& value) {
    const auto& in = object(value, "DeviceAuthorizationSession");
    DeviceAuthorizationSession s;
    s.sessionId = required<std::string>(in, "sessionId");
    s.status = required<DeviceAuthorizationStatus>(in, "status");
    s.source = required<std::string>(in, "source");
    s.version = required<std::string>(in, "version");
    s.operatingSystem = required<std::string>(in, "operatingSystem");
    s.architecture = required<std::string>(in, "architecture");
    s.ip = required<std::string>(in, "ip");
    s.city = optional<std::string>(in, "city");
    s.userAgent = optional<std::string>(in, "userAgent");
    s.createdAt = required<std::string>(in, "createdAt");
    s.expiresAt = required<std::string>(in, "expiresAt");
    return s;
}

JSONValue JSONCoder<DeviceAuthorizationDecisionBody>::encode(const DeviceAuthorizationDecisionBody& value) {
    JSONValue::Object out;
    put(out, "decision", value.decision);
    return out;
}
DeviceAuthorizationDecisionBody JSONCoder<DeviceAuthorizationDecisionBody>::decode(const JSONValue& value) {
    return {
        required<DeviceAuthorizationDecision>(object(value, "DeviceAuthorizationDecisionBody"), "decision")};
}

JSONValue
JSONCoder<DeviceAuthorizationDecisionResult>::encode(const DeviceAuthorizationDecisionResult& value) {
    JSONValue::Object out;
    put(out, "status", value.status);
    return out;
}
DeviceAuthorizationDecisionResult
JSONCoder<DeviceAuthorizationDecisionResult>::decode(const JSONValue& value) {
    return {
        required<DeviceAuthorizationStatus>(object(value, "DeviceAuthorizationDecisionResult"), "status")};
}

} // namespace korvane
