/*
 * Codes the login approval records as JSON and derives the texts that describe a request to the
 * user. The enum coders use text tables and the record coders use field tables, one table for both
 * directions. The description methods compute their result from the request's fields on each call
 * and store nothing, so they follow any later change to those fields.
 */
#include "KorvaneCore/auth/LoginApprovalRequest.h"

#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using namespace RecordCoding;

namespace {

// A row links an enumerator with its wire text for both encoding and decoding. Adding a status to
// the enum without adding a row here compiles, but leaves that status without a text.
const std::pair<LoginApprovalStatus, std::string_view> statuses[] = {
    {LoginApprovalStatus::pending, "pending"},
    {LoginApprovalStatus::approved, "approved"},
    {LoginApprovalStatus::denied, "denied"},
};
// The decision texts are the imperative forms; "approved" and "denied" belong to the status table
// and do not appear here.
const std::pair<LoginApprovalDecision, std::string_view> decisions[] = {
    {LoginApprovalDecision::approve, "approve"},
    {LoginApprovalDecision::deny, "deny"},
};

// Plain, case-sensitive substring search, so the markers below must be spelled exactly as user
// agents write them.
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

// Searches separately for a browser and for a system, then joins what was found. An agent with
// "Windows NT 10.0", "Chrome/120.0" and "Safari/537.36" gives "Chrome on Windows", since Chrome is
// tested before Safari. With "Edg/120.0" added it gives "Edge on Windows". "curl/8.0" matches no
// marker and gives "Unknown browser".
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
    // An iPhone agent holding "CPU iPhone OS 17_0 like Mac OS X" stops here as iOS; with the macOS
    // test first it would be shown as a Mac.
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

    // An empty view means that its search found nothing, so the joined form needs both parts and
    // the later branches return the single one that is known.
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
    // A missing user agent is treated like an empty one and gives "Unknown browser". The temporary
    // string lives until the call returns, and the result owns its text, so no view outlives its
    // source.
    return summarizeUserAgent(userAgent.value_or(""));
}

std::optional<std::string> LoginApprovalRequest::location() const {
    std::string joined;
    // The order of this list sets the order of the text: "Graz" and "Austria" give "Graz,
    // Austria". The list holds copies of both optionals, so the loop leaves the request untouched.
    for (const auto& part : {city, country}) {
        if (!part || part->empty()) {
            continue;
        }
        // The separator is added only after an earlier part, so a country without a city gives
        // "Austria" with no leading comma.
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += *part;
    }
    // Callers get no value rather than an empty text when neither part is usable.
    if (joined.empty()) {
        return std::nullopt;
    }
    return joined;
}

std::optional<std::chrono::system_clock::time_point> LoginApprovalRequest::expiresAtDate() const {
    // The record keeps the server's text, and the conversion happens only when the time is asked
    // for.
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

namespace {

// City, country and user agent may be absent, and the description methods above allow for that.
// The other fields, matchCode among them, are required.
constexpr auto loginApprovalRequestFields = FieldTable<LoginApprovalRequest>("LoginApprovalRequest")
                                                .required("sessionId", &LoginApprovalRequest::sessionId)
                                                .required("status", &LoginApprovalRequest::status)
                                                .required("source", &LoginApprovalRequest::source)
                                                .required("ip", &LoginApprovalRequest::ip)
                                                .optional("city", &LoginApprovalRequest::city)
                                                .optional("country", &LoginApprovalRequest::country)
                                                .optional("userAgent", &LoginApprovalRequest::userAgent)
                                                .required("matchCode", &LoginApprovalRequest::matchCode)
                                                .required("createdAt", &LoginApprovalRequest::createdAt)
                                                .required("expiresAt", &LoginApprovalRequest::expiresAt);
// The list itself is required, so having no logins is expressed by an empty list and not by
// leaving out the key.
constexpr auto pendingLoginApprovalsFields = FieldTable<PendingLoginApprovals>("PendingLoginApprovals")
                                                 .required("approvals", &PendingLoginApprovals::approvals);
// An untouched body carries deny, the member's initial value, so approval has to be set
// explicitly.
constexpr auto loginApprovalDecisionBodyFields =
    FieldTable<LoginApprovalDecisionBody>("LoginApprovalDecisionBody")
        .required("decision", &LoginApprovalDecisionBody::decision);
// Carries the status enum, not the decision enum: sending "deny" is answered with a state such as
// "denied".
constexpr auto loginApprovalDecisionResultFields =
    FieldTable<LoginApprovalDecisionResult>("LoginApprovalDecisionResult")
        .required("status", &LoginApprovalDecisionResult::status);

} // namespace

JSONValue JSONCoder<LoginApprovalRequest>::encode(const LoginApprovalRequest& value) {
    return loginApprovalRequestFields.encode(value);
}
LoginApprovalRequest JSONCoder<LoginApprovalRequest>::decode(const JSONValue& value) {
    return loginApprovalRequestFields.decode(value);
}

JSONValue JSONCoder<PendingLoginApprovals>::encode(const PendingLoginApprovals& value) {
    return pendingLoginApprovalsFields.encode(value);
}
PendingLoginApprovals JSONCoder<PendingLoginApprovals>::decode(const JSONValue& value) {
    return pendingLoginApprovalsFields.decode(value);
}

JSONValue JSONCoder<LoginApprovalDecisionBody>::encode(const LoginApprovalDecisionBody& value) {
    return loginApprovalDecisionBodyFields.encode(value);
}
LoginApprovalDecisionBody JSONCoder<LoginApprovalDecisionBody>::decode(const JSONValue& value) {
    return loginApprovalDecisionBodyFields.decode(value);
}

JSONValue JSONCoder<LoginApprovalDecisionResult>::encode(const LoginApprovalDecisionResult& value) {
    return loginApprovalDecisionResultFields.encode(value);
}
LoginApprovalDecisionResult JSONCoder<LoginApprovalDecisionResult>::decode(const JSONValue& value) {
    return loginApprovalDecisionResultFields.decode(value);
}

} // namespace korvane
