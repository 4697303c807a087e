#include "KorvaneCore/auth/AccessTokenExpiry.h"

#include "KorvaneCore/json/JSONValue.h"

#include <cmath>
#include <openssl/evp.h>
#include <vector>

namespace korvane {

std::optional<std::string> AccessTokenExpiry::decodeBase64URL(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    std::size_t r = s.size() % 4;
    if (r == 1)
        return std::nullopt;
    if (r > 1)
        s.append(4 - r, '=');
    for (char c : s) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                  c == '/' || c == '=';
        if (!ok)
            return std::nullopt;
    }
    auto padding = s.find('=');
    if (padding != std::string::npos && s.find_first_not_of('=', padding) != std::string::npos)
        return std::nullopt;
    std::vector<unsigned char> out(s.size() / 4 * 3 + 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t pad = 0;
    for (auto it = s.rbegin(); it != s.rend() && *it == '='; ++it)
        ++pad;
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(n) - pad);
}

std::optional<AccessTokenExpiry::Date> AccessTokenExpiry::expiresAt(std::string_view token) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        auto dot = token.find('.', start);
        pieces.push_back(token.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (pieces.size() != 3)
        return std::nullopt;
    auto bytes = decodeBase64URL(pieces[1]);
    if (!bytes)
        return std::nullopt;
    auto json = JSONValue::fromJSONString(*bytes);
    if (!json || !json->objectValue())
        return std::nullopt;
    const JSONValue* exp = (*json)["exp"];
    if (!exp || (exp->kind() != JSONValue::Kind::int_ && exp->kind() != JSONValue::Kind::double_))
        return std::nullopt;
    double seconds = *exp->doubleValue();
    if (!std::isfinite(seconds))
        return std::nullopt;
    auto since = std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
    return Date(since);
}

std::optional<double> AccessTokenExpiry::secondsRemaining(std::string_view token, Date now) {
    auto at = expiresAt(token);
    if (!at)
        return std::nullopt;
    return std::chrono::duration<double>(*at - now).count();
}

} // namespace korvane
