#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// What a push notification about a new login approval request carries.
struct LoginApprovalPush {
    static constexpr const char* categoryIdentifier = "LOGIN_APPROVAL";

    std::string approvalID;
    std::optional<std::int64_t> userID;

    // From a notification's payload: "type" must be "login_approval" and "loginApprovalId" a
    // non-empty text; "userId" may be a number or a decimal text.
    static std::optional<LoginApprovalPush> fromUserInfo(const JSONValue::Object& userInfo);

    bool operator==(const LoginApprovalPush&) const = default;
};

} // namespace korvane
