#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <optional>
#include <string>

namespace korvane {

// The records of approving a device sign-in from a client that is already signed in. They travel
// through the authenticated REST client, which turns the server's snake_case keys into these
// field names and back.

enum class DeviceAuthorizationStatus { pending, approved, denied };
enum class DeviceAuthorizationDecision { approve, deny };

// One device sign-in session as the approving side sees it.
struct DeviceAuthorizationSession {
    std::string sessionId;
    DeviceAuthorizationStatus status = DeviceAuthorizationStatus::pending;
    std::string source;
    std::string version;
    std::string operatingSystem;
    std::string architecture;
    std::string ip;
    std::optional<std::string> city;
    std::optional<std::string> userAgent;
    std::string createdAt;
    std::string expiresAt;

    bool operator==(const DeviceAuthorizationSession&) const = default;
};

struct DeviceAuthorizationDecisionBody {
    DeviceAuthorizationDecision decision = DeviceAuthorizationDecision::deny;

    bool operator==(const DeviceAuthorizationDecisionBody&) const = default;
};

// The session's status after the decision.
struct DeviceAuthorizationDecisionResult {
    DeviceAuthorizationStatus status = DeviceAuthorizationStatus::pending;

    bool operator==(const DeviceAuthorizationDecisionResult&) const = default;
};

template <> struct JSONCoder<DeviceAuthorizationStatus> {
    static JSONValue encode(DeviceAuthorizationStatus value);
    static DeviceAuthorizationStatus decode(const JSONValue& value);
};
template <> struct JSONCoder<DeviceAuthorizationDecision> {
    static JSONValue encode(DeviceAuthorizationDecision value);
    static DeviceAuthorizationDecision decode(const JSONValue& value);
};
template <> struct JSONCoder<DeviceAuthorizationSession> {
    static JSONValue encode(const DeviceAuthorizationSession& value);
    static DeviceAuthorizationSession decode(const JSONValue& value);
};
template <> struct JSONCoder<DeviceAuthorizationDecisionBody> {
    static JSONValue encode(const DeviceAuthorizationDecisionBody& value);
    static DeviceAuthorizationDecisionBody decode(const JSONValue& value);
};
template <> struct JSONCoder<DeviceAuthorizationDecisionResult> {
    static JSONValue encode(const DeviceAuthorizationDecisionResult& value);
    static DeviceAuthorizationDecisionResult decode(const JSONValue& value);
};

} // namespace korvane
