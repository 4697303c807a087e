/*
 * Reads a login approval push out of a notification's payload, rejecting the payload when its type
 * or approval identifier is unusable. The user identifier is optional and passes through a strict
 * decimal parser when it comes as text.
 */
#include "KorvaneCore/auth/LoginApprovalPush.h"

#include <charconv>

namespace korvane {

namespace {

// Accepts a whole decimal number with an optional sign: "+42" gives 42 and "-7" gives -7, while
// "", "-" and "4x" give none. std::from_chars takes no leading plus, so it is removed first.
std::optional<std::int64_t> decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') {
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone do not ensure a fit: "9223372036854775808" is one above the 64-bit maximum and
    // gives none.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<LoginApprovalPush> LoginApprovalPush::fromUserInfo(const JSONValue::Object& userInfo) {
    auto member = [&](std::string_view key) -> const JSONValue* {
        auto found = userInfo.find(key);
        return found == userInfo.end() ? nullptr : &found->second;
    };
    const JSONValue* type = member("type");
    if (!type || !type->stringValue() || *type->stringValue() != "login_approval") {
        return std::nullopt;
    }
    const JSONValue* id = member("loginApprovalId");
    if (!id || !id->stringValue() || id->stringValue()->empty()) {
        return std::nullopt;
    }
    LoginApprovalPush push{*id->stringValue(), std::nullopt};
    // Unlike the two fields above, a missing or unreadable userId does not reject the push; userID
    // just stays empty.
    if (const JSONValue* user = member("userId")) {
        if (user->kind() == JSONValue::Kind::int_) {
            push.userID = user->intValue();
        } else if (const std::string* text = user->stringValue()) {
            push.userID = decimal(*text);
        }
    }
    return push;
}

} // namespace korvane
