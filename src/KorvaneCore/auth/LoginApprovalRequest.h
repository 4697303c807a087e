#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The records of approving or denying, from a signed-in device, a login made elsewhere. They
// travel through the authenticated REST client, which turns the server's snake_case keys into
// these field names and back.

enum class LoginApprovalStatus { pending, approved, denied };
enum class LoginApprovalDecision { approve, deny };

// One login waiting for (or past) the user's decision.
struct LoginApprovalRequest {
    std::string sessionId;
    LoginApprovalStatus status = LoginApprovalStatus::pending;
    std::string source;
    std::string ip;
    std::optional<std::string> city;
    std::optional<std::string> country;
    std::optional<std::string> userAgent;
    std::string matchCode;
    std::string createdAt;
    std::string expiresAt;

    // "Chrome on Windows", "Safari", "Linux" or "Unknown browser", from the user agent.
    std::string deviceSummary() const;
    static std::string summarizeUserAgent(std::string_view userAgent);
    // City and country, those present and not empty, joined by ", ".
    std::optional<std::string> location() const;
    std::optional<std::chrono::system_clock::time_point> expiresAtDate() const;

    bool operator==(const LoginApprovalRequest&) const = default;
};

struct PendingLoginApprovals {
    std::vector<LoginApprovalRequest> approvals;

    bool operator==(const PendingLoginApprovals&) const = default;
};

struct LoginApprovalDecisionBody {
    LoginApprovalDecision decision = LoginApprovalDecision::deny;

    bool operator==(const LoginApprovalDecisionBody&) const = default;
};

// The request's status after the decision.
struct LoginApprovalDecisionResult {
    LoginApprovalStatus status = LoginApprovalStatus::pending;

    bool operator==(const LoginApprovalDecisionResult&) const = default;
};

template <> struct JSONCoder<LoginApprovalStatus> {
    static JSONValue encode(LoginApprovalStatus value);
    static LoginApprovalStatus decode(const JSONValue& value);
};
template <> struct JSONCoder<LoginApprovalDecision> {
    static JSONValue encode(LoginApprovalDecision value);
    static LoginApprovalDecision decode(const JSONValue& value);
};
template <> struct JSONCoder<LoginApprovalRequest> {
    static JSONValue encode(const LoginApprovalRequest& value);
    static LoginApprovalRequest decode(const JSONValue& value);
};
template <> struct JSONCoder<PendingLoginApprovals> {
    static JSONValue encode(const PendingLoginApprovals& value);
    static PendingLoginApprovals decode(const JSONValue& value);
};
template <> struct JSONCoder<LoginApprovalDecisionBody> {
    static JSONValue encode(const LoginApprovalDecisionBody& value);
    static LoginApprovalDecisionBody decode(const JSONValue& value);
};
template <> struct JSONCoder<LoginApprovalDecisionResult> {
    static JSONValue encode(const LoginApprovalDecisionResult& value);
    static LoginApprovalDecisionResult decode(const JSONValue& value);
};

} // namespace korvane
