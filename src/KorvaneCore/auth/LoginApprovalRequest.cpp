#include "KorvaneCore/auth/LoginApprovalRequest.h"

#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using namespace RecordCoding;

namespace {

const std::pair<LoginApprovalStatus, std::string_view> statuses[] = {
    {LoginApprovalStatus::pending, "pending"},
    {LoginApprovalStatus::approved, "approved"},
    {LoginApprovalStatus::denied, "denied"},
};
const std::pair<LoginApprovalDecision, std::string_view> decisions[] = {
    {LoginApprovalDecision::approve, "approve"},
    {LoginApprovalDecision::deny, "deny"},
};

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

std::string LoginApprovalRequest::summarizeUserAgent(std::string_view agent) {
    // First match wins: Edge and Opera also name Chrome, Chrome also names Safari.
    std::string_view browser;
    if (contains(agent, "Edg/")) {
        browser = "Edge";
    } else if (contains(agent, "OPR/")) {
        browser = "Opera";
    } else if (contains(agent, "Firefox/")) {
        browser = "Firefox";
    } else if (contains(agent, "Chrome/")) {
        browser = "Chrome";
    } else if (contains(agent, "Safari/")) {
        browser = "Safari";
    }

    // iPhones name Mac OS X and Android names Linux, so they are tried first.
    std::string_view system;
    if (contains(agent, "iPhone") || contains(agent, "iPad")) {
        system = "iOS";
    } else if (contains(agent, "Android")) {
        system = "Android";
    } else if (contains(agent, "Mac OS X") || contains(agent, "Macintosh")) {
        system = "macOS";
    } else if (contains(agent, "Windows")) {
        system = "Windows";
    } else if (contains(agent, "Linux")) {
        system = "Linux";
    }

    if (!browser.empty() && !system.empty()) {
        return std::string(browser) + " on " + std::string(system);
    }
    if (!browser.empty()) {
        return std::string(browser);
    }
    if (!system.empty()) {
        return std::string(system);
    }
    return "Unknown browser";
}

std::string LoginApprovalRequest::deviceSummary() const {
    return summarizeUserAgent(userAgent.value_or(""));
}

std::optional<std::string> LoginApprovalRequest::location() const {
    std::string joined;
    for (const auto& part : {city, country}) {
        if (!part || part->empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += *part;
    }
    if (joined.empty()) {
        return std::nullopt;
    }
    return joined;
}

std::optional<std::chrono::system_clock::time_point> LoginApprovalRequest::expiresAtDate() const {
    return parseISO8601Date(expiresAt);
}

JSONValue JSONCoder<LoginApprovalStatus>::encode(LoginApprovalStatus value) {
    return enumerationText(value, statuses);
}
LoginApprovalStatus JSONCoder<LoginApprovalStatus>::decode(const JSONValue& value) {
    return enumeration(value, statuses, "LoginApprovalStatus");
}
JSONValue JSONCoder<LoginApprovalDecision>::encode(LoginApprovalDecision value) {
    return enumerationText(value, decisions);
}
LoginApprovalDecision JSONCoder<LoginApprovalDecision>::decode(const JSONValue& value) {
    return enumeration(value, decisions, "LoginApprovalDecision");
}

JSONValue JSONCoder<LoginApprovalRequest>::encode(const LoginApprovalRequest& value) {
    JSONValue::Object out;
    put(out, "sessionId", value.sessionId);
    put(out, "status", value.status);
    put(out, "source", value.source);
    put(out, "ip", value.ip);
    putIfPresent(out, "city", value.city);
    putIfPresent(out, "country", value.country);
    putIfPresent(out, "userAgent", value.userAgent);
    put(out, "matchCode", value.matchCode);
    put(out, "createdAt", value.createdAt);
    put(out, "expiresAt", value.expiresAt);
    return out;
}

LoginApprovalRequest JSONCoder<LoginApprovalRequest>::decode(const JSONValue& value) {
    const auto& in = object(value, "LoginApprovalRequest");
    LoginApprovalRequest r;
    r.sessionId = required<std::string>(in, "sessionId");
    r.status = required<LoginApprovalStatus>(in, "status");
    r.source = required<std::string>(in, "source");
    r.ip = required<std::string>(in, "ip");
    r.city = optional<std::string>(in, "city");
    r.country = optional<std::string>(in, "country");
    r.userAgent = optional<std::string>(in, "userAgent");
    r.matchCode = required<std::string>(in, "matchCode");
    r.createdAt = required<std::string>(in, "createdAt");
    r.expiresAt = required<std::string>(in, "expiresAt");
    return r;
}

JSONValue JSONCoder<PendingLoginApprovals>::encode(const PendingLoginApprovals& value) {
    JSONValue::Object out;
    put(out, "approvals", value.approvals);
    return out;
}
PendingLoginApprovals JSONCoder<PendingLoginApprovals>::decode(const JSONValue& value) {
    return {required<std::vector<LoginApprovalRequest>>(object(value, "PendingLoginApprovals"), "approvals")};
}

JSONValue JSONCoder<LoginApprovalDecisionBody>::encode(const LoginApprovalDecisionBody& value) {
    JSONValue::Object out;
    put(out, "decision", value.decision);
    return out;
}
LoginApprovalDecisionBody JSONCoder<LoginApprovalDecisionBody>::decode(const JSONValue& value) {
    return {required<LoginApprovalDecision>(object(value, "LoginApprovalDecisionBody"), "decision")};
}

JSONValue JSONCoder<LoginApprovalDecisionResult>::encode(const LoginApprovalDecisionResult& value) {
    JSONValue::Object out;
    put(out, "status", value.status);
    return out;
}
LoginApprovalDecisionResult JSONCoder<LoginApprovalDecisionResult>::decode(const JSONValue& value) {
    return {required<LoginApprovalStatus>(object(value, "LoginApprovalDecisionResult"), "status")};
}

} // namespace korvane
