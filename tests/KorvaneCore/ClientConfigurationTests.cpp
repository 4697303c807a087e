/*
 * Pins down which URLs may receive an access token, which headers identify the client, and how
 * endpoint addresses, timestamps and token expiry times are computed. Most checks call static
 * functions with literal input. The default-configuration test differs: it first sets the client's
 * configuration, then exercises calls that depend on it, one of them a coroutine driven by a
 * TestLoop. Formatted times from RecordedTime also serve to check the expiry read from a token.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/TestLoop.h"
#include "Crypto/Crypto.h"
#include "KorvaneCore/auth/AccessTokenExpiry.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "KorvaneCore/upload/RecordedTime.h"

#include <gtest/gtest.h>
#include <regex>

using namespace korvane;
using namespace std::chrono_literals;

TEST(KorvaneClient, ReleasesTokensOnlyForTheAPIAndAssistantBases) {
    struct Case {
        const char* base;
        const char* url;
        bool allowed;
    };
    // Scheme and host compare without regard to case, and an explicit 443 equals the https
    // default. A base path matches whole segments: /base/ covers /base and /base/a but not
    // /basement. A base without a host matches nothing. In the row with two @ signs the host is
    // evil.net, so the familiar name before it does not count.
    const Case cases[] = {
        {"https://api.example.com", "HTTPS://API.Example.COM:443/api/v1/x", true},
        {"https://api.example.com", "http://api.example.com/api/v1/x", false}, // scheme
        {"https://api.example.com", "https://api.example.com:8443/x", false},  // port
        {"https://api.example.com", "https://evil.example.com/x", false},      // host
        {"https://api.example.com", "https://api.example.com.evil.net/x", false},
        {"https://api.example.com", "https://user@api.example.com@evil.net/x", false},
        {"https://h/base/", "https://h/base", true},
        {"https://h/base/", "https://h/base/a", true},
        {"https://h/base/", "https://h/basement", false},
        {"https://h/base/", "https://h/", false},
        {"https:///nohost", "https://h/x", false},
        {"https://api.example.com", "not a url", false},
    };
    for (const auto& c : cases) {
        // With two arguments the web base doubles as the assistant base, so web.example.com is
        // allowed as well here. No row uses that host, which leaves c.base to decide each result.
        EXPECT_EQ(KorvaneClient::isAllowedURL(c.url, KorvaneEndpoints(c.base, "https://web.example.com")),
                  c.allowed)
            << c.base << " " << c.url;
    }
    // Another host passes when it lies on the assistant base; the web base is never tested alone.
    KorvaneEndpoints e("https://api.example.com", "https://web.example.com", "https://chat.example.com");
    EXPECT_TRUE(KorvaneClient::isAllowedURL("https://chat.example.com/api/assistant", e));
    EXPECT_FALSE(KorvaneClient::isAllowedURL("https://web.example.com/x", e));
}

TEST(KorvaneClient, DefaultConfigurationSendsUnknownIdentityAndNoToken) {
    // The static calls below take no configuration argument, so this must run first for their
    // results to be the defaults.
    KorvaneClient::configure({});
    HTTPRequest request;
    request.url = "https://api.korvane.com/x";
    // Set before apply() to show that an existing User-Agent is not overwritten.
    request.headers.set("User-Agent", "kept");
    KorvaneClientIdentity::apply(request);
    EXPECT_EQ(request.headers.value("X-Korvane-Client-Source"), "unknown");
    EXPECT_EQ(request.headers.value("X-Korvane-Client-Version"), "unknown");
    EXPECT_EQ(request.headers.value("User-Agent"), "kept");
    EXPECT_TRUE(std::regex_match(*request.headers.value("X-Trace-ID"), std::regex("[0-9a-f]{32}")));

    HTTPRequest traced;
    // The lower-case name must be recognised as the same header; otherwise apply() would add a
    // second, generated identifier.
    traced.headers.set("x-trace-id", "mine");
    KorvaneClientIdentity::apply(traced);
    EXPECT_EQ(traced.headers.value("X-Trace-ID"), "mine");

    std::string api = KorvaneEndpoints::production().apiBaseURL + "/api/v1/x";
    // An allowed URL with no token available gives an empty result, while a missing URL or one
    // outside the bases throws. Callers can therefore tell "no token" from "refused".
    EXPECT_EQ(KorvaneClient::accessToken(api), std::nullopt);
    EXPECT_THROW(KorvaneClient::accessToken(std::nullopt), CancellationError);
    EXPECT_THROW(KorvaneClient::accessToken("https://elsewhere.example/x"), CancellationError);
    TestLoop loop;
    // The lambda holds api by reference, so the coroutine has to finish inside run(), while the
    // string is still alive. The exception raised in the coroutine comes out of run().
    EXPECT_THROW(loop.run([&]() -> Async<std::string> {
        co_return co_await KorvaneClient::refreshedAccessToken(api);
    }),
                 NoRecovery::NotConfigured);
}

TEST(KorvaneClientIdentity, ReadsAndAppendsTraceIdentifiers) {
    HTTPResponseHead head;
    head.headers.set("X-Trace-ID", "  4be2 \r\n");
    EXPECT_EQ(KorvaneClientIdentity::traceID(&head), "4be2");
    EXPECT_EQ(KorvaneClientIdentity::appendingTraceID("Upload failed", &head),
              "Upload failed (Trace ID: 4be2)");
    // A header of nothing but whitespace is empty after trimming and counts as no identifier, just
    // like a null head.
    head.headers.set("X-Trace-ID", "   ");
    EXPECT_EQ(KorvaneClientIdentity::traceID(&head), std::nullopt);
    EXPECT_EQ(KorvaneClientIdentity::traceID(nullptr), std::nullopt);
    EXPECT_EQ(KorvaneClientIdentity::appendingTraceID("Upload failed", std::nullopt), "Upload failed");
    EXPECT_NE(KorvaneClientIdentity::newTraceID(), KorvaneClientIdentity::newTraceID());
}

TEST(KorvaneEndpoints, DerivesAddressesByPlainConcatenation) {
    // The trailing slash is deliberate input: nothing normalises it, so the derived addresses
    // contain a double slash. The omitted third argument makes the assistant base equal the web
    // base.
    KorvaneEndpoints e("https://a/", "https://w");
    EXPECT_EQ(e.assistantBaseURL, "https://w");
    EXPECT_EQ(e.graphQLURL(), "https://a//api/v2/graphql");
    EXPECT_EQ(e.authBaseURL(), "https://a//api/v1/auth");
    EXPECT_EQ(e.assistantURL(), "https://w/api/assistant");
}

TEST(RecordedTime, FormatsWholeSecondsAndJudgesPlausibility) {
    using Date = RecordedTime::Date;
    auto at = [](double s) {
        return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(s)));
    };
    EXPECT_EQ(RecordedTime::format(at(1714555815.9)), "2024-05-01T09:30:15Z");
    // Half a second before the epoch belongs to the previous second, so formatting rounds down.
    // Truncating toward zero would print 1970-01-01T00:00:00Z.
    EXPECT_EQ(RecordedTime::format(at(-0.5)), "1969-12-31T23:59:59Z");
    Date now = at(1714555815);
    // Both ends of the range are inclusive: the earliest date and exactly 24 hours ahead pass, and
    // one second beyond either fails.
    EXPECT_TRUE(RecordedTime::plausibleDate(RecordedTime::earliest(), now));
    EXPECT_FALSE(RecordedTime::plausibleDate(RecordedTime::earliest() - 1s, now));
    EXPECT_TRUE(RecordedTime::plausibleDate(now + 24h, now));
    EXPECT_FALSE(RecordedTime::plausibleDate(now + 24h + 1s, now));
    EXPECT_FALSE(RecordedTime::plausibleDate(std::nullopt, now));
}

TEST(AccessTokenExpiry, ReadsTheExpiryOfAWellFormedToken) {
    // Payloads: {"exp":1700000000}, {"exp":1700000000.5}, {"sub":"x"}, {"exp":"soon"}.
    const std::string exp = "eyJleHAiOjE3MDAwMDAwMDB9";
    auto at = AccessTokenExpiry::expiresAt("h." + exp + ".s");
    ASSERT_TRUE(at);
    EXPECT_EQ(RecordedTime::format(*at), "2023-11-14T22:13:20Z");
    auto half = AccessTokenExpiry::expiresAt("h.eyJleHAiOjE3MDAwMDAwMDAuNX0.s");
    ASSERT_TRUE(half);
    // The fraction in the payload is kept, not cut to whole seconds. This payload has 27
    // characters, so it also needs decoding without padding.
    EXPECT_EQ(*half - *at, std::chrono::milliseconds(500));
    // Exactly three dot-separated parts are required; two or four give no expiry, as does a
    // missing or non-numeric exp.
    EXPECT_FALSE(AccessTokenExpiry::expiresAt("h." + exp));
    EXPECT_FALSE(AccessTokenExpiry::expiresAt("h." + exp + ".s.x"));
    EXPECT_FALSE(AccessTokenExpiry::expiresAt("h.eyJzdWIiOiJ4In0.s"));
    EXPECT_FALSE(AccessTokenExpiry::expiresAt("h.eyJleHAiOiJzb29uIn0.s"));
    // Five characters leave one over after a group of four, and its 6 bits cannot fill a byte.
    EXPECT_FALSE(Crypto::base64URLDecoded("abcde")); // length 1 modulo 4
    // The characters stand for 63, 62 and 60, that is 111111 111110 111100; the first 16 bits are
    // ff ef and the last two are dropped.
    EXPECT_EQ(Crypto::base64URLDecoded("_-8"), std::string("\xff\xef", 2));
    auto remaining = AccessTokenExpiry::secondsRemaining("h." + exp + ".s", *at + 10s);
    // An expired token gives a negative number instead of being clamped to zero.
    EXPECT_EQ(remaining, -10.0);
}
