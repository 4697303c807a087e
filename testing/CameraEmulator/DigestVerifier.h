#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace korvane::testing {

// The camera's side of HTTP Digest access authentication (RFC 2617, MD5): the challenge it puts
// in a 401 answer and the check of each request's "Authorization". Safe to call from any thread.
class DigestVerifier {
public:
    enum class Mode {
        qopAuth,     // qop="auth" with opaque and algorithm=MD5
        noQop,       // the RFC 2069 form: no qop, nc or cnonce
        authIntOnly, // offers qop="auth-int" alone; takes auth-int or the RFC 2069 form
        unchallenged // every request is refused with a 401 that carries no challenge
    };
    struct Options {
        std::string realm = "Camera";
        std::string user = "camera";
        std::string password = "camera";
        Mode mode = Mode::qopAuth;
        // A nonce serves this many requests, then the next one is refused with stale=true and a
        // new nonce; 0: for good.
        std::size_t nonceUses = 0;
    };

    struct Verdict {
        bool accepted = false;
        // The "WWW-Authenticate" value of the 401 when not accepted; empty in `unchallenged`.
        std::string challenge;
        // Why it was refused, for tests: "missing", "malformed", "unknown nonce", "stale",
        // "uri", "qop", "nc", "opaque", "user", "response", "unchallenged".
        std::string reason;
    };

    explicit DigestVerifier(Options options);

    // Checks one request: its method, its request target exactly as it stood in the request line,
    // its body (for auth-int) and its "Authorization" value when it has one.
    Verdict verify(std::string_view method, std::string_view rawTarget, std::string_view body,
                   const std::optional<std::string>& authorization);

    // A challenge for a 401 answer, with a nonce of its own (empty in `unchallenged`). Every
    // request without credentials gets a new nonce, so that clients never share one; a request
    // signed under a nonce the verifier gave and refused for what it holds (a wrong password, a
    // count seen before) gets that same nonce back.
    std::string challenge();

    void setMode(Mode mode);
    void setPassword(std::string password);
    void setNonceUses(std::size_t uses);
    const std::string& realm() const { return options_.realm; }
    const std::string& user() const { return options_.user; }
    std::string password() const;
    // The nonce handed out last.
    std::string nonce() const;

    // The "response" value of RFC 2617 for these inputs; without qop the RFC 2069 form.
    // `bodyDigest` is the MD5 of the body and is used only with qop "auth-int".
    struct Inputs {
        std::string user, realm, password, method, uri, nonce;
        std::string qop, nc, cnonce; // all empty in the RFC 2069 form
        std::string bodyDigest;
    };
    static std::string expectedResponse(const Inputs& inputs);

    // The parameters of a Digest header value (the scheme word first), keys in lower case, quoted
    // values unescaped; nothing when the value is no Digest value or does not parse.
    static std::optional<std::map<std::string, std::string>> parameters(std::string_view header);

private:
    struct Nonce {
        std::size_t uses = 0;             // requests it let in
        std::uint64_t lastNC = 0;         // the greatest count accepted under it
        std::set<std::uint64_t> counts{}; // every count accepted under it
        bool retired = false;             // used up: stale
    };
    std::string challengeLocked(const std::string& nonce, bool stale) const;
    std::string freshNonceLocked();

    mutable std::mutex mutex_;
    Options options_;
    std::string opaque_;
    std::string latest_;
    std::map<std::string, Nonce> nonces_;
    std::deque<std::string> handedOut_; // oldest first; the oldest are forgotten past a limit
};

} // namespace korvane::testing
