/*
 * Reads the expiry time from a token's payload and measures how far away it is. The token is split
 * at its dots, the middle piece is decoded and parsed as JSON, and its "exp" number becomes a time
 * point; a failure at one of these steps gives nullopt.
 */
#include "KorvaneCore/auth/AccessTokenExpiry.h"

#include "Crypto/Crypto.h"
#include "KorvaneCore/json/JSONValue.h"

#include <cmath>
#include <vector>

namespace korvane {

std::optional<AccessTokenExpiry::Date> AccessTokenExpiry::expiresAt(std::string_view token) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        auto dot = token.find('.', start);
        pieces.push_back(
            token.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    // Empty pieces are counted as well, so "a..b" passes here with an empty payload, while "a.b"
    // is refused.
    if (pieces.size() != 3) {
        return std::nullopt;
    }
    auto bytes = Crypto::base64URLDecoded(pieces[1]);
    if (!bytes) {
        return std::nullopt;
    }
    auto json = JSONValue::fromJSONString(*bytes);
    if (!json || !json->objectValue()) {
        return std::nullopt;
    }
    const JSONValue* exp = (*json)["exp"];
    // Only numbers count: an "exp" written as a string gives no expiry.
    if (!exp || (exp->kind() != JSONValue::Kind::int_ && exp->kind() != JSONValue::Kind::double_)) {
        return std::nullopt;
    }
    double seconds = *exp->doubleValue();
    if (!std::isfinite(seconds)) {
        return std::nullopt;
    }
    auto since = std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
    return Date(since);
}

std::optional<double> AccessTokenExpiry::secondsRemaining(std::string_view token, Date now) {
    auto at = expiresAt(token);
    if (!at) {
        return std::nullopt;
    }
    // An expiry 90 seconds after now gives 90, one 30 seconds before it gives -30.
    return std::chrono::duration<double>(*at - now).count();
}

} // namespace korvane
