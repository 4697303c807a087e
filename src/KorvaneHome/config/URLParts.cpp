#include "KorvaneHome/config/URLParts.h"

#include "Text/ASCIICase.h"

#include <charconv>

namespace korvane {

namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Every character is allowed by `allowed` or is part of a well-formed percent escape.
template <typename Allowed> bool consistsOf(std::string_view text, Allowed allowed) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
                return false;
            }
            i += 2;
        } else if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

bool isPathChar(char c) {
    return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/';
}
bool isQueryChar(char c) {
    return isPathChar(c) || c == '?';
}

// The scheme before the first colon, lower-cased, and what follows it; false for a relative
// reference or a scheme of other characters.
bool parseURLScheme(std::string_view text, URLParts& parts, std::string_view& rest) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) {
        return false; // a relative reference has no scheme
    }
    for (char c : text.substr(0, colon)) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    parts.scheme = Text::asciiLowercased(text.substr(0, colon));
    rest = text.substr(colon + 1);
    return true;
}

// Takes the fragment and then the query off the end of `rest`, each checked.
bool stripURLSuffixes(std::string_view& rest, URLParts& parts) {
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        if (!consistsOf(rest.substr(hash + 1), isQueryChar)) {
            return false;
        }
        parts.hasFragment = true;
        rest = rest.substr(0, hash);
    }
    if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
        if (!consistsOf(rest.substr(question + 1), isQueryChar)) {
            return false;
        }
        parts.hasQuery = true;
        rest = rest.substr(0, question);
    }
    return true;
}

bool parseURLPort(std::string_view portText, URLParts& parts) {
    for (char c : portText) {
        if (!isDigit(c)) {
            return false;
        }
    }
    if (!portText.empty()) {
        std::int64_t port = 0;
        auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (error != std::errc() || end != portText.data() + portText.size()) {
            return false;
        }
        parts.port = port;
    }
    return true;
}

// The user information, the host (a bracketed IPv6 literal or a name) and the port of an
// authority, each checked.
bool parseURLAuthority(std::string_view authority, URLParts& parts, std::string_view& host) {
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        auto isUserInfoChar = [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; };
        if (!consistsOf(authority.substr(0, at), isUserInfoChar)) {
            return false;
        }
        parts.hasUserInfo = true;
        authority = authority.substr(at + 1);
    }
    std::string_view portText;
    if (authority.starts_with("[")) {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        host = authority.substr(0, close + 1);
        for (char c : host.substr(1, host.size() - 2)) {
            if (!isHex(c) && c != ':' && c != '.') {
                return false;
            }
        }
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return false;
            }
            portText = after.substr(1);
        }
    } else {
        std::size_t portColon = authority.rfind(':');
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) {
            portText = authority.substr(portColon + 1);
        }
        auto isHostChar = [](char c) { return isUnreserved(c) || isSubDelim(c); };
        if (!consistsOf(host, isHostChar)) {
            return false;
        }
    }
    return parseURLPort(portText, parts);
}

} // namespace

std::optional<URLParts> URLParts::parse(std::string_view text) {
    URLParts parts;
    std::string_view rest;
    if (!parseURLScheme(text, parts, rest) || !stripURLSuffixes(rest, parts)) {
        return std::nullopt;
    }
    std::string_view host;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (!parseURLAuthority(authority, parts, host)) {
            return std::nullopt;
        }
    }

    if (!consistsOf(rest, isPathChar)) {
        return std::nullopt;
    }
    parts.path = std::string(rest);

    if (host.empty() && (parts.scheme == "http" || parts.scheme == "https" || parts.scheme == "sftp")) {
        return std::nullopt;
    }
    if (host.find(':') != std::string_view::npos && !host.starts_with("[")) {
        parts.host = "[" + std::string(host) + "]";
    } else {
        parts.host = Text::asciiLowercased(host);
    }
    return parts;
}

} // namespace korvane
