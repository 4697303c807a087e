/*
 * Checks HTTP Digest authentication from reading a server's challenge to writing the Authorization
 * header that answers it. The parsing and header functions are tested on their own, with the count
 * and cnonce passed in so that results can be predicted. The state object then joins them: it
 * holds credentials and the adopted challenge, counts the requests signed with a nonce and
 * supplies a new cnonce for each. It gives no header before a usable challenge is adopted, after a
 * reset, or without credentials.
 */
#include "KorvaneCCAPI/transport/CCAPIDigest.h"

#include <gtest/gtest.h>
#include <regex>

namespace korvane {
namespace {

// The value of one parameter of an Authorization header, quoted or not; nothing when absent.
std::optional<std::string> parameterOf(const std::string& header, const std::string& key) {
    // The challenge parser can read this header too, since both have the form of a scheme word
    // followed by key=value pairs.
    const auto found = CCAPIDigestChallenge::parameters(header);
    const auto it = found.find(key);
    return it == found.end() ? std::nullopt : std::optional(it->second);
}

TEST(CCAPIDigest, TheRFCExampleGivesItsResponse) {
    const CCAPIDigestChallenge challenge{.realm = "testrealm@host.com",
                                         .nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093",
                                         .qop = "auth",
                                         .opaque = "5ccc069c403ebaf9f0171e9517f40e41"};
    // A fixed cnonce makes the response repeatable. The count 1 is written as eight digits,
    // nc=00000001, and takes part in the hash, as do the cnonce and qop.
    const auto header = CCAPIDigestChallenge::authorization("Mufasa", "Circle Of Life", challenge, "GET",
                                                            "/dir/index.html", 1, "0a4f113b");
    EXPECT_EQ(header,
              "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
              "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
              "response=\"6629fae49393a05397450978507c4ef1\", qop=auth, nc=00000001, cnonce=\"0a4f113b\", "
              "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
}

TEST(CCAPIDigest, ChallengesParseByTheirWordsKeysAndOffers) {
    struct Case {
        std::string_view header;
        // nullopt means that the challenge cannot be used at all.
        std::optional<CCAPIDigestChallenge> expected;
    };
    // The scheme word and keys match in any case, and unknown keys such as stale are ignored. Only
    // "auth" is taken from the qop offers: "auth,auth-int" gives "auth", while "auth-int" alone
    // leaves qop empty and the challenge still usable. A repeated key keeps its last value, so
    // realm "a" then "b" gives "b". Realm and nonce must both be present, though the realm may be
    // empty. A line break inside a value refuses the whole challenge.
    const Case cases[] = {
        {R"(digest realm="Camera", nonce="abc")", CCAPIDigestChallenge{.realm = "Camera", .nonce = "abc"}},
        {"  \tDigest REALM=\"R\", NONCE=\"N\", qop=\"auth,auth-int\", Opaque=\"O\", algorithm=MD5, "
         "stale=false ",
         CCAPIDigestChallenge{.realm = "R", .nonce = "N", .qop = "auth", .opaque = "O", .algorithm = "MD5"}},
        {R"(Digest realm="R", nonce="N", qop="auth-int")", CCAPIDigestChallenge{.realm = "R", .nonce = "N"}},
        {R"(Digest realm="R", nonce="N", qop=" auth-int , auth ")",
         CCAPIDigestChallenge{.realm = "R", .nonce = "N", .qop = "auth"}},
        // A token ends at the first comma: only the first of an unquoted list counts.
        {"Digest realm=R, nonce=N, qop=auth-int,auth", CCAPIDigestChallenge{.realm = "R", .nonce = "N"}},
        {R"(Digest realm="", nonce="N")", CCAPIDigestChallenge{.realm = "", .nonce = "N"}},
        {R"(Digest realm="a", realm="b", nonce="N")", CCAPIDigestChallenge{.realm = "b", .nonce = "N"}},
        {R"(Basic realm="R", nonce="N")", std::nullopt},
        {R"(Digest realm="R")", std::nullopt},
        {R"(Digest nonce="N")", std::nullopt},
        {"Digest", std::nullopt},
        {"Digest realm=\"R\", nonce=\"N\r\nX-Injected: 1\"", std::nullopt},
        {std::string_view("Digest realm=\"R\", nonce=\"N\", opaque=\"a\0b\"", 42), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCAPIDigestChallenge::parse(c.header), c.expected) << c.header;
    }
}

TEST(CCAPIDigest, TheHeaderKeepsItsOrderAndQuotesWhatItInserts) {
    const CCAPIDigestChallenge full{
        .realm = "R", .nonce = "N", .qop = "auth", .opaque = "O", .algorithm = "MD5"};
    const auto header = CCAPIDigestChallenge::authorization("u", "p", full, "PUT", "/x?y=1", 2, "c");
    ASSERT_TRUE(header);
    // The response is matched only by its shape, 32 lowercase hex digits; its place before
    // algorithm and the unquoted qop and nc are what this pattern fixes.
    const std::regex order(
        R"(Digest username="u", realm="R", nonce="N", uri="/x\?y=1", response="[0-9a-f]{32}", algorithm=MD5, qop=auth, nc=00000002, cnonce="c", opaque="O")");
    EXPECT_TRUE(std::regex_match(*header, order)) << *header;

    // Without qop: neither qop, nc nor cnonce, and the older response.
    const CCAPIDigestChallenge bare{.realm = "R", .nonce = "N"};
    const auto old = CCAPIDigestChallenge::authorization("u", "p", bare, "GET", "/", 1, "c");
    ASSERT_TRUE(old);
    EXPECT_EQ(parameterOf(*old, "qop"), std::nullopt);
    EXPECT_EQ(parameterOf(*old, "nc"), std::nullopt);
    EXPECT_EQ(parameterOf(*old, "cnonce"), std::nullopt);
    // The older form hashes just the user part, the nonce and the request part, so the count 1 and
    // cnonce "c" passed in have no effect on it.
    EXPECT_EQ(parameterOf(*old, "response"), md5Hex(md5Hex("u:R:p") + ":N:" + md5Hex("GET:/")));

    // A quote or backslash in a user name stays inside its quoted string; a line break gives no header.
    const auto escaped = CCAPIDigestChallenge::authorization("a\"b\\c", "p", bare, "GET", "/", 1, "c");
    ASSERT_TRUE(escaped);
    // In this raw string the quote and the backslash of the name each appear with one added
    // backslash, so the quoted string still ends where it should.
    EXPECT_NE(escaped->find(R"(username="a\"b\\c", realm="R")"), std::string::npos) << *escaped;
    EXPECT_EQ(CCAPIDigestChallenge::authorization("a\r\nX-Injected: 1", "p", bare, "GET", "/", 1, "c"),
              std::nullopt);
}

TEST(CCAPIDigest, RequestTargetsAreThePathAndQueryAsWritten) {
    // The target is hashed into the response, so it must match the request line byte for byte.
    // Scheme, host, port and fragment go, but the double slash and %20 below stay as written. A
    // URL without a path gives "/".
    EXPECT_EQ(requestTarget("https://192.168.0.5:443/ccapi/"), "/ccapi/");
    EXPECT_EQ(requestTarget("http://127.0.0.1:8080/ccapi/ver100/contents/sd?kind=list&page=2"),
              "/ccapi/ver100/contents/sd?kind=list&page=2");
    EXPECT_EQ(requestTarget("http://[::1]:8080//a/b%20c/#frag"), "//a/b%20c/");
    EXPECT_EQ(requestTarget("http://127.0.0.1:8080"), "/");
}

TEST(CCAPIDigestState, CountsNoncesPerChallengeAndSignsEveryRequestOnceOneIsKnown) {
    CCAPIDigestState state(CCAPICredentials{"user", "secret"});
    EXPECT_EQ(state.authorizationHeader("GET", "http://127.0.0.1:8080/ccapi/"), std::nullopt);
    // Asking for a header without a challenge does not use up a count.
    EXPECT_EQ(state.nonceCount(), 0);
    EXPECT_FALSE(state.adoptChallenge(std::nullopt));
    EXPECT_FALSE(state.adoptChallenge("Basic realm=\"R\""));

    ASSERT_TRUE(state.adoptChallenge(R"(Digest realm="Camera", nonce="n1", qop="auth")"));
    const auto first = state.authorizationHeader("GET", "http://127.0.0.1:8080/ccapi/");
    // The same request signed again must still get a new count and a new cnonce, since a server
    // may refuse a count it has already seen for a nonce.
    const auto second = state.authorizationHeader("GET", "http://127.0.0.1:8080/ccapi/");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(parameterOf(*first, "nc"), "00000001");
    EXPECT_EQ(parameterOf(*second, "nc"), "00000002");
    EXPECT_EQ(parameterOf(*first, "uri"), "/ccapi/");
    EXPECT_NE(parameterOf(*first, "cnonce"), parameterOf(*second, "cnonce"));
    EXPECT_EQ(parameterOf(*first, "cnonce")->size(), 16u);

    // An unusable challenge keeps what was stored; the same nonce continues, a new one restarts.
    EXPECT_FALSE(state.adoptChallenge("Digest realm=\"Camera\""));
    ASSERT_TRUE(state.adoptChallenge(R"(Digest realm="Camera", nonce="n1", qop="auth")"));
    // Two headers were signed with n1 before. Neither the refused challenge nor the repeat of n1
    // resets that, so the next count is 3.
    EXPECT_EQ(parameterOf(*state.authorizationHeader("GET", "http://h:1/a"), "nc"), "00000003");
    ASSERT_TRUE(state.adoptChallenge(R"(Digest realm="Camera", nonce="n2", qop="auth-int")"));
    const auto third = state.authorizationHeader("DELETE", "http://h:1/a");
    ASSERT_TRUE(third);
    // This challenge offers only auth-int, so the header is in the older form without nc. The
    // request is counted all the same: n2 restarted the count, and it now stands at 1.
    EXPECT_EQ(parameterOf(*third, "nc"), std::nullopt);
    EXPECT_EQ(state.nonceCount(), 1);

    state.resetChallenge();
    EXPECT_EQ(state.authorizationHeader("GET", "http://h:1/a"), std::nullopt);

    CCAPIDigestState anonymous;
    // The challenge is well formed, but with no credentials there is nothing to answer it with, so
    // it is not adopted.
    EXPECT_FALSE(anonymous.adoptChallenge(R"(Digest realm="Camera", nonce="n1")"));
    EXPECT_EQ(anonymous.authorizationHeader("GET", "http://h:1/a"), std::nullopt);
}

} // namespace
} // namespace korvane
