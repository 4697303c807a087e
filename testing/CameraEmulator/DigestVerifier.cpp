/*
 * Plays the server's half of HTTP Digest authentication with MD5, handing out nonces in challenges
 * and judging the signed requests that come back. verify parses the Authorization header, looks
 * its nonce up, compares the plain parameters, recomputes the response and only then books the
 * count and the use. A refusal carries the next challenge, under the same nonce or a fresh one
 * depending on how far the checks got. Options, nonces and the latest nonce are shared under
 * mutex_, which the methods ending in Locked expect to be held already.
 */
#include "testing/CameraEmulator/DigestVerifier.h"

#include "Text/ASCIICase.h"
#include "testing/MD5.h"

#include <charconv>
#include <random>

namespace korvane::testing {

namespace {

// Gives two digits for each byte, so 16 bytes make 32 characters. Only the low eight bits of each
// draw are used.
std::string randomHex(std::size_t bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::random_device source;
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto byte = static_cast<unsigned>(source()) & 0xff;
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Keeps an absent parameter apart from one sent with an empty value, which verify relies on for
// the required ones.
std::optional<std::string> member(const std::map<std::string, std::string>& p, const std::string& key) {
    auto it = p.find(key);
    return it == p.end() ? std::nullopt : std::optional(it->second);
}

} // namespace

DigestVerifier::DigestVerifier(Options options)
    : options_(std::move(options))
    , opaque_(randomHex(16)) {}

std::string DigestVerifier::expectedResponse(const Inputs& in) {
    const std::string ha1 = md5Hex(in.user + ":" + in.realm + ":" + in.password);
    // With "auth-int" the digest of the body is signed too, so a changed body changes the
    // response.
    const std::string ha2 =
        md5Hex(in.method + ":" + in.uri + (in.qop == "auth-int" ? ":" + in.bodyDigest : std::string()));
    // The form without qop leaves out nc and cnonce altogether; joining them as empty strings
    // would give a different hash.
    if (in.qop.empty()) {
        return md5Hex(ha1 + ":" + in.nonce + ":" + ha2);
    }
    return md5Hex(ha1 + ":" + in.nonce + ":" + in.nc + ":" + in.cnonce + ":" + in.qop + ":" + ha2);
}

// Turns the header into a map with lowercased names and unquoted values: Digest Realm="a\"b",
// nc=00000001 gives realm as a"b and nc as 00000001. Returns nullopt for another scheme or broken
// syntax.
std::optional<std::map<std::string, std::string>> DigestVerifier::parameters(std::string_view header) {
    std::size_t i = 0;
    while (i < header.size() && isSpace(header[i])) {
        ++i;
    }
    if (header.size() - i < 6 || !Text::asciiCaseInsensitiveEqual(header.substr(i, 6), "Digest")) {
        return std::nullopt;
    }
    i += 6;
    // Refuses a longer scheme name that merely begins with "Digest". The bare word passes with an
    // empty map, which verify then refuses for its missing parameters.
    if (i < header.size() && !isSpace(header[i])) {
        return std::nullopt;
    }
    std::map<std::string, std::string> out;
    for (;;) {
        // Skips any run of blanks and commas, so leading or doubled commas do no harm and a blank
        // alone also separates two parameters.
        while (i < header.size() && (isSpace(header[i]) || header[i] == ',')) {
            ++i;
        }
        if (i == header.size()) {
            break;
        }
        std::string key;
        while (i < header.size() && header[i] != '=' && header[i] != ',' && !isSpace(header[i])) {
            key += Text::asciiLowercased(header[i++]);
        }
        while (i < header.size() && isSpace(header[i])) {
            ++i;
        }
        if (key.empty() || i == header.size() || header[i] != '=') {
            return std::nullopt;
        }
        ++i;
        while (i < header.size() && isSpace(header[i])) {
            ++i;
        }
        std::string value;
        if (i < header.size() && header[i] == '"') {
            ++i;
            bool closed = false;
            while (i < header.size()) {
                char c = header[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // The character after a backslash is taken as it stands, so an escaped quote does
                // not end the value.
                if (c == '\\' && i < header.size()) {
                    c = header[i++];
                }
                value += c;
            }
            if (!closed) {
                return std::nullopt;
            }
        } else {
            // An unquoted value ends at a comma or blank and may be empty.
            while (i < header.size() && header[i] != ',' && !isSpace(header[i])) {
                value += header[i++];
            }
        }
        if (out.contains(key)) {
            return std::nullopt; // a parameter twice is no request a client means
        }
        out.emplace(std::move(key), std::move(value));
    }
    return out;
}

std::string DigestVerifier::challengeLocked(const std::string& nonce, bool stale) const {
    std::string out = "Digest realm=\"" + options_.realm + "\"";
    switch (options_.mode) {
    case Mode::qopAuth:
        out += ", qop=\"auth\"";
        break;
    case Mode::authIntOnly:
        out += ", qop=\"auth-int\"";
        break;
    // Offering no qop makes the client sign the short form. An unchallenged verifier does not get
    // this far, as both challenge and verify return before it.
    case Mode::noQop:
    case Mode::unchallenged:
        break;
    }
    out += ", nonce=\"" + nonce + "\", opaque=\"" + opaque_ + "\"";
    if (options_.mode == Mode::qopAuth) {
        out += ", algorithm=MD5";
    }
    // Tells the client that only the nonce has expired, so it can sign again with the same
    // password instead of asking for another.
    if (stale) {
        out += ", stale=true";
    }
    return out;
}

std::string DigestVerifier::freshNonceLocked() {
    // Every unsigned request gets a nonce: a camera left running keeps only the latest ones, and
    // a request under a forgotten one is simply challenged again.
    static constexpr std::size_t kept = 4096;
    latest_ = randomHex(16);
    nonces_[latest_] = {};
    handedOut_.push_back(latest_);
    if (handedOut_.size() > kept) {
        // nonces_ and handedOut_ are trimmed together, oldest first: the 4097th nonce pushes out
        // the first. The map entry has to go before pop_front destroys the string that names it.
        nonces_.erase(handedOut_.front());
        handedOut_.pop_front();
    }
    return latest_;
}

// Each call spends a fresh nonce, and the result is empty when the verifier is unchallenged.
std::string DigestVerifier::challenge() {
    std::lock_guard lock(mutex_);
    return options_.mode == Mode::unchallenged ? std::string() : challengeLocked(freshNonceLocked(), false);
}

void DigestVerifier::setMode(Mode mode) {
    std::lock_guard lock(mutex_);
    // Nonces already handed out stay known, and requests signed under them are judged by the new
    // mode.
    options_.mode = mode;
}

void DigestVerifier::setPassword(std::string password) {
    std::lock_guard lock(mutex_);
    options_.password = std::move(password);
}

void DigestVerifier::setNonceUses(std::size_t uses) {
    std::lock_guard lock(mutex_);
    // Zero means no limit.
    options_.nonceUses = uses;
}

std::string DigestVerifier::password() const {
    std::lock_guard lock(mutex_);
    return options_.password;
}

std::string DigestVerifier::nonce() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

DigestVerifier::Verdict DigestVerifier::verify(std::string_view method, std::string_view rawTarget,
                                               std::string_view body,
                                               const std::optional<std::string>& authorization) {
    // Held for the whole check, so two connections using the same nonce cannot both book the same
    // count or the last free use.
    std::lock_guard lock(mutex_);
    if (options_.mode == Mode::unchallenged) {
        return {false, {}, "unchallenged"};
    }
    // Refused before a nonce of ours was found: a new one.
    const auto refuse = [&](std::string reason) {
        return Verdict{false, challengeLocked(freshNonceLocked(), false), std::move(reason)};
    };
    if (!authorization) {
        return refuse("missing");
    }
    const auto p = parameters(*authorization);
    if (!p) {
        return refuse("malformed");
    }
    const auto user = member(*p, "username");
    const auto realm = member(*p, "realm");
    const auto nonce = member(*p, "nonce");
    const auto uri = member(*p, "uri");
    const auto response = member(*p, "response");
    if (!user || !realm || !nonce || !uri || !response) {
        return refuse("malformed");
    }
    auto known = nonces_.find(*nonce);
    if (known == nonces_.end()) {
        return refuse("unknown nonce");
    }
    // Comes before the user and response checks, so a request under a used up nonce is told it is
    // stale even if its signature is wrong.
    if (known->second.retired) {
        return Verdict{false, challengeLocked(freshNonceLocked(), true), "stale"};
    }
    // Refused under a nonce of ours: the same one again, as a camera does for a wrong password.
    const auto again = [&](std::string reason) {
        return Verdict{false, challengeLocked(*nonce, false), std::move(reason)};
    };
    if (*user != options_.user || *realm != options_.realm) {
        return again("user");
    }
    // Compared character for character with the raw target, query included; nothing is decoded or
    // normalised first.
    if (*uri != rawTarget) {
        return again("uri");
    }
    // An absent opaque is an empty optional and compares unequal, so leaving it out is refused as
    // well.
    if (member(*p, "opaque") != opaque_) {
        return again("opaque");
    }
    // The algorithm may be left out, but if named it must be MD5 in any case of letters;
    // "MD5-sess" is refused.
    if (auto algorithm = member(*p, "algorithm");
        algorithm && !Text::asciiCaseInsensitiveEqual(*algorithm, "MD5")) {
        return again("malformed");
    }

    const std::string qop = member(*p, "qop").value_or("");
    const std::string nc = member(*p, "nc").value_or("");
    const std::string cnonce = member(*p, "cnonce").value_or("");
    bool qopFits = false;
    switch (options_.mode) {
    case Mode::qopAuth:
        qopFits = qop == "auth";
        break;
    case Mode::noQop:
        qopFits = qop.empty();
        break;
    case Mode::authIntOnly:
        // A client that ignores the offered qop and signs the short form is accepted here too.
        qopFits = qop.empty() || qop == "auth-int";
        break;
    case Mode::unchallenged:
        break;
    }
    // nc and cnonce belong to a qop; sent without one they make the request contradictory, and it
    // is refused.
    if (!qopFits || (qop.empty() && (!nc.empty() || !cnonce.empty()))) {
        return again("qop");
    }
    std::uint64_t count = 0;
    if (!qop.empty()) {
        // The count is exactly eight hexadecimal digits: "0000000a" gives 10, while "0000000g"
        // stops short of the end and is refused.
        const auto [end, ec] = std::from_chars(nc.data(), nc.data() + nc.size(), count, 16);
        if (nc.size() != 8 || ec != std::errc() || end != nc.data() + nc.size() || cnonce.empty()) {
            return again("malformed");
        }
    }
    const std::string expected = expectedResponse({.user = *user,
                                                   .realm = *realm,
                                                   .password = options_.password,
                                                   .method = std::string(method),
                                                   .uri = *uri,
                                                   .nonce = *nonce,
                                                   .qop = qop,
                                                   .nc = nc,
                                                   .cnonce = cnonce,
                                                   .bodyDigest = qop == "auth-int" ? md5Hex(body) : ""});
    if (*response != expected) {
        return again("response");
    }
    // Reached only after the response matched, so a request signed wrongly uses up neither a count
    // nor a use.
    Nonce& state = known->second;
    if (!qop.empty()) {
        // A count seen before under the nonce is a replay. Counts may arrive out of order, since a
        // client signs requests that then travel side by side on several connections.
        if (!state.counts.insert(count).second) {
            return again("nc");
        }
        // Holds the highest count and not the latest to arrive: 3 followed by 2 leaves it at 3.
        state.lastNC = std::max(state.lastNC, count);
    }
    // With nonceUses at 2 the first two requests find uses at 0 and 1 and pass, and the third
    // retires the nonce. retired is set before the fresh nonce is drawn, since that may drop this
    // very entry when the list is full.
    if (options_.nonceUses > 0 && state.uses >= options_.nonceUses) {
        state.retired = true;
        return Verdict{false, challengeLocked(freshNonceLocked(), true), "stale"};
    }
    ++state.uses;
    return {true, {}, {}};
}

} // namespace korvane::testing
