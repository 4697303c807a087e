#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A suspended account: the service's refusal reason and the notice the program posts for it.
struct AccountSuspensionGate {
    static constexpr std::string_view reason = "account_suspended";
    static constexpr std::string_view notification = "korvane.accountSuspended";
    static constexpr std::string_view messageKey = "message";

    static bool matches(const std::optional<std::string>& reason);
    // Posts on the GUI thread without waiting; the notice carries the service's message.
    static void post(std::string message);
};

// An action refused until the user has confirmed the e-mail address.
struct EmailVerificationGate {
    static constexpr std::string_view reason = "email_verification_required";
    static constexpr std::string_view notification = "korvane.emailVerificationRequired";

    static bool matches(const std::optional<std::string>& reason);
    static void post();
};

} // namespace korvane
