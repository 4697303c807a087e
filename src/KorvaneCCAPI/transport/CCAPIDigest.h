#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct CCAPICredentials {
    std::string username;
    std::string password;

    bool operator==(const CCAPICredentials&) const = default;
};

// A camera's HTTP Digest challenge (RFC 2617, MD5), as read from "WWW-Authenticate".
struct CCAPIDigestChallenge {
    std::string realm;
    std::string nonce;
    std::optional<std::string> qop; // "auth" or absent (a camera offering only auth-int)
    std::optional<std::string> opaque;
    std::optional<std::string> algorithm; // echoed as the camera sent it; the digests are MD5

    bool operator==(const CCAPIDigestChallenge&) const = default;

    // Nothing unless the header starts with "Digest" (any case) and names a realm and a nonce.
    // A value holding CR, LF or NUL is refused: it could only end up splitting our own header.
    static std::optional<CCAPIDigestChallenge> parse(std::string_view header);
    // Every key=value or key="value" of the header, keys lower-cased, a later key replacing an
    // earlier one; values as written (no unescaping).
    static std::map<std::string, std::string> parameters(std::string_view header);
    // The "Authorization" value. Quoted values are written as quoted strings, a '"' or '\' in
    // them escaped; nothing when a value holds CR, LF or NUL.
    static std::optional<std::string> authorization(std::string_view username, std::string_view password,
                                                    const CCAPIDigestChallenge& challenge,
                                                    std::string_view method, std::string_view uri,
                                                    std::int64_t nonceCount, std::string_view clientNonce);
};

// The MD5 digest of the text's bytes as 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view text);

// The request target of an absolute URL as its request line carries it: the path as written
// (a trailing slash kept) and "?" with the query when the URL has one.
std::string requestTarget(std::string_view url);

// A client's Digest state: its credentials, the challenge it last adopted and the nonce count.
// Not thread-safe: it lives on the client's strand, so every signed request gets its own count.
class CCAPIDigestState {
public:
    explicit CCAPIDigestState(std::optional<CCAPICredentials> credentials = std::nullopt)
        : credentials_(std::move(credentials)) {}

    const std::optional<CCAPICredentials>& credentials() const { return credentials_; }
    const std::optional<CCAPIDigestChallenge>& challenge() const { return challenge_; }
    std::int64_t nonceCount() const { return nonceCount_; }

    // The value for a request (method upper case, the absolute URL), with the next count and a
    // fresh client nonce; nothing without credentials or a challenge.
    std::optional<std::string> authorizationHeader(std::string_view method, std::string_view url);
    // Takes the challenge of a 401's "WWW-Authenticate" header; true when one was stored. A new
    // nonce restarts the count, the same one continues it.
    bool adoptChallenge(const std::optional<std::string>& wwwAuthenticate);
    void resetChallenge();

private:
    std::optional<CCAPICredentials> credentials_;
    std::optional<CCAPIDigestChallenge> challenge_;
    std::int64_t nonceCount_ = 0;
};

} // namespace korvane
