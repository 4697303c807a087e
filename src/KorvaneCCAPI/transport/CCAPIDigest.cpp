/*
 * Answers HTTP Digest challenges: a WWW-Authenticate value is parsed into a challenge, and each
 * later request gets an Authorization value computed from it. The state object keeps the
 * credentials, the last adopted challenge and a count of the headers made for its nonce. A
 * challenge has to be adopted before a header can be produced, and a reset returns to that
 * starting point. Adopting, signing and resetting change shared fields without a lock, so calls on
 * one state must not overlap; the client keeps them on its strand.
 */
#include "KorvaneCCAPI/transport/CCAPIDigest.h"

#include "Crypto/Crypto.h"
#include "Text/ASCIICase.h"
#include "Text/Text.h"

#include <array>
#include <cstdio>
#include <regex>

namespace korvane {

namespace {

// The explicit length 3 keeps the NUL in the searched set; built from the bare literal, the view
// would end before it.
bool holdsLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A quoted-string of RFC 7230: the text between double quotes, '"' and '\' as quoted-pairs.
std::string quotedString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// `digits` is a minimum width padded with zeros: hex(10, 8) gives "0000000a". The buffer holds the
// 16 digits of the largest value plus the terminator.
std::string hex(std::uint64_t value, int digits) {
    std::array<char, 17> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%0*llx", digits, static_cast<unsigned long long>(value));
    return buffer.data();
}

} // namespace

std::map<std::string, std::string> CCAPIDigestChallenge::parameters(std::string_view header) {
    // The scheme word is skipped without special handling: in `Digest realm="x"` no "=" follows
    // "Digest", so the first match is realm.
    static const std::regex parameter(R"re((\w+)\s*=\s*(?:"([^"]*)"|([^,\s]+)))re");
    std::map<std::string, std::string> result;
    const std::string text(header);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), parameter); it != std::sregex_iterator();
         ++it) {
        const std::smatch& match = *it;
        // Testing whether group 2 matched, not whether it is empty, keeps `opaque=""` as an empty
        // value. A name given twice keeps its last value.
        result[Text::asciiLowercased(match[1].str())] = match[2].matched ? match[2].str() : match[3].str();
    }
    return result;
}

std::optional<CCAPIDigestChallenge> CCAPIDigestChallenge::parse(std::string_view header) {
    const std::string_view trimmed = Text::trimmingSpacesAndTabs(header);
    if (trimmed.size() < 6 || Text::asciiLowercased(trimmed.substr(0, 6)) != "digest") {
        return std::nullopt;
    }
    const auto found = parameters(trimmed);
    const auto realm = found.find("realm");
    const auto nonce = found.find("nonce");
    if (realm == found.end() || nonce == found.end()) {
        return std::nullopt;
    }
    CCAPIDigestChallenge challenge{.realm = realm->second, .nonce = nonce->second};
    if (auto qop = found.find("qop"); qop != found.end()) {
        std::string_view offered = qop->second;
        // The offer is a comma-separated list: "auth-int, auth" selects "auth". Without an exact
        // "auth" entry qop stays unset, which selects the shorter response formula in
        // `authorization`.
        while (!offered.empty()) {
            const std::size_t comma = offered.find(',');
            if (Text::trimmingSpacesAndTabs(offered.substr(0, comma)) == "auth") {
                challenge.qop = "auth";
            }
            offered = comma == std::string_view::npos ? std::string_view() : offered.substr(comma + 1);
        }
    }
    if (auto opaque = found.find("opaque"); opaque != found.end()) {
        challenge.opaque = opaque->second;
    }
    if (auto algorithm = found.find("algorithm"); algorithm != found.end()) {
        challenge.algorithm = algorithm->second;
    }
    // These values are echoed into a request header, where a line break would start a new header
    // line. qop needs no check because it can only be "auth" here.
    for (const auto* value : {&challenge.realm, &challenge.nonce}) {
        if (holdsLineBreakOrNul(*value)) {
            return std::nullopt;
        }
    }
    for (const auto* value : {&challenge.opaque, &challenge.algorithm}) {
        if (*value && holdsLineBreakOrNul(**value)) {
            return std::nullopt;
        }
    }
    return challenge;
}

std::optional<std::string> CCAPIDigestChallenge::authorization(
    std::string_view username, std::string_view password, const CCAPIDigestChallenge& challenge,
    std::string_view method, std::string_view uri, std::int64_t nonceCount, std::string_view clientNonce) {
    // The password is not checked since it enters the header only through the MD5 hash.
    for (std::string_view value : {username, uri, method, clientNonce}) {
        if (holdsLineBreakOrNul(value)) {
            return std::nullopt;
        }
    }
    const std::string ha1 =
        md5Hex(std::string(username) + ":" + challenge.realm + ":" + std::string(password));
    const std::string ha2 = md5Hex(std::string(method) + ":" + std::string(uri));
    // The same nc text goes into the hash and the header, as the server recomputes the response
    // from what it receives. A count of 1 gives "00000001".
    const std::string nc = hex(static_cast<std::uint64_t>(nonceCount), 8);
    const std::string response = challenge.qop
                                     ? md5Hex(ha1 + ":" + challenge.nonce + ":" + nc + ":" +
                                              std::string(clientNonce) + ":" + *challenge.qop + ":" + ha2)
                                     : md5Hex(ha1 + ":" + challenge.nonce + ":" + ha2);
    std::string value = "Digest username=" + quotedString(username) +
                        ", realm=" + quotedString(challenge.realm) +
                        ", nonce=" + quotedString(challenge.nonce) + ", uri=" + quotedString(uri) +
                        ", response=" + quotedString(response);
    if (challenge.algorithm) {
        value += ", algorithm=" + *challenge.algorithm;
    }
    if (challenge.qop) {
        value += ", qop=" + *challenge.qop + ", nc=" + nc + ", cnonce=" + quotedString(clientNonce);
    }
    if (challenge.opaque) {
        value += ", opaque=" + quotedString(*challenge.opaque);
    }
    return value;
}

std::string md5Hex(std::string_view text) {
    return Crypto::hexString(Crypto::md5(text));
}

std::string requestTarget(std::string_view url) {
    std::string_view rest = url;
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
    }
    const std::size_t slash = rest.find_first_of("/?#");
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        rest = rest.substr(0, hash);
    }
    if (rest.empty() || rest.front() != '/') {
        return "/" + std::string(rest);
    }
    return std::string(rest);
}

std::optional<std::string> CCAPIDigestState::authorizationHeader(std::string_view method,
                                                                 std::string_view url) {
    if (!credentials_ || !challenge_) {
        return std::nullopt;
    }
    // Counted before use, so the first header for a nonce carries 1 and no two headers share a
    // count under the same nonce.
    ++nonceCount_;
    std::array<std::uint8_t, 8> random{};
    Crypto::randomBytes(random);
    std::uint64_t clientNonce = 0;
    for (std::uint8_t byte : random) {
        clientNonce = clientNonce << 8 | byte;
    }
    return CCAPIDigestChallenge::authorization(credentials_->username, credentials_->password, *challenge_,
                                               method, requestTarget(url), nonceCount_, hex(clientNonce, 16));
}

bool CCAPIDigestState::adoptChallenge(const std::optional<std::string>& wwwAuthenticate) {
    if (!credentials_ || !wwwAuthenticate) {
        return false;
    }
    auto challenge = CCAPIDigestChallenge::parse(*wwwAuthenticate);
    if (!challenge) {
        return false;
    }
    // A repeated nonce keeps its count running, because the server may reject a count it has
    // already seen; a new nonce starts again at 1. True is returned in both cases, so a caller
    // retrying on true needs its own limit.
    if (!challenge_ || challenge_->nonce != challenge->nonce) {
        nonceCount_ = 0;
    }
    challenge_ = std::move(challenge);
    return true;
}

// The credentials stay, so a later challenge can be adopted; until then requests go out unsigned.
void CCAPIDigestState::resetChallenge() {
    challenge_.reset();
    nonceCount_ = 0;
}

} // namespace korvane
