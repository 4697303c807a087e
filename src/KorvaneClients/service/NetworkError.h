#pragma once

#include "Base/Error.h"
#include "KorvaneCore/json/JSONValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A GraphQL answer that came without usable data, read from its "errors". Transport failures,
// HTTP statuses and cancellation are never turned into one of these.
class NetworkError : public Error {
public:
    enum class Case { graphQL, status, accountSuspended, noData, emailVerificationRequired };

    static constexpr std::string_view contentRejectedReason = "content_rejected";

    static NetworkError graphQL(std::string message);
    static NetworkError status(std::string code, std::string message, std::optional<std::string> reason);
    static NetworkError accountSuspended(std::string message);
    static NetworkError noData();
    static NetworkError emailVerificationRequired();

    // A suspended account anywhere in the errors wins over everything else; posts its notice.
    static std::optional<NetworkError> suspension(const std::optional<std::vector<JSONValue>>& errors);
    // The error of an answer without data (or with data the caller does not accept). Posts the
    // e-mail notice when the service asks for a confirmed address.
    explicit NetworkError(const std::optional<std::vector<JSONValue>>& errors);

    // "extensions"."code" as text: text as is, integers in decimal, other numbers in their
    // shortest form; none otherwise.
    static std::optional<std::string> codeText(const JSONValue& error);
    static std::optional<std::string> reasonOf(const JSONValue& error);
    static std::optional<std::string> messageOf(const JSONValue& error);

    Case kind() const noexcept { return case_; }
    const std::string& errorDescription() const noexcept { return message(); }
    // `status` only; empty otherwise.
    const std::string& code() const noexcept { return code_; }
    // `graphQL`, `status` and `accountSuspended`: the service's message.
    const std::string& serviceMessage() const noexcept { return serviceMessage_; }
    const std::optional<std::string>& reason() const noexcept { return reason_; }

    bool isContentRejected() const noexcept;
    bool isAccountGate() const noexcept;

private:
    NetworkError(Case kind, std::string description);

    Case case_;
    std::string code_;
    std::string serviceMessage_;
    std::optional<std::string> reason_;
};

} // namespace korvane
