/*
 * Covers signing in from another device: the session and its polling answers, the approval request
 * shown to the user, and the push payload that announces it. The identifier and date tests come
 * first because the records build on the same rules: a session identifier is escaped before it
 * enters the approval address, and expiry texts are turned into time points. Many tests are tables
 * of input and expected result, with the input printed on failure. Malformed input shows up in
 * different ways, as an exception, an empty optional or a fallback value, depending on the
 * function.
 */
#include "KorvaneCore/auth/DeviceLoginPoll.h"
#include "KorvaneCore/auth/DeviceLoginSession.h"
#include "KorvaneCore/auth/LoginApprovalPush.h"
#include "KorvaneCore/auth/LoginApprovalRequest.h"
#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneCore/json/IdentifierText.h"
#include "KorvaneCore/json/RecordCoding.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

TEST(IdentifierText, KeepsLettersMarksAndDigitsOfAnyScript) {
    EXPECT_EQ(IdentifierText::percentEncoded("ab/c d"), "ab%2Fc%20d");
    EXPECT_EQ(IdentifierText::percentEncoded("Az09-_"), "Az09-_");
    EXPECT_EQ(IdentifierText::percentEncoded("café٣"), "café٣");
    EXPECT_EQ(IdentifierText::percentEncoded("a.b%"), "a%2Eb%25");
    // A symbol outside letters, marks and digits is escaped byte by byte in UTF-8, so this one
    // character becomes four escapes.
    EXPECT_EQ(IdentifierText::percentEncoded("a😀"), "a%F0%9F%98%80");
    // The byte ff never occurs in valid UTF-8. The whole text then comes back as it was, even the
    // space that would otherwise become %20.
    EXPECT_EQ(IdentifierText::percentEncoded("a\xff b"), "a\xff b"); // cannot be encoded: unchanged

    // The last entry matters because percentEncoded returns invalid UTF-8 unchanged, so "encoding
    // changes nothing" is not enough to call an identifier safe. Empty text is refused too.
    for (auto bad : {"", "a/b", "a b", "a.b", "a%b", "a\xff"}) {
        EXPECT_FALSE(IdentifierText::isSafeIdentifier(bad)) << bad;
    }
    // The last entry is a plain e followed by a combining acute accent, which shows that marks are
    // accepted and not just precomposed letters.
    for (auto good : {"abc-123_XYZ", "séance", "東京", "e\xcc\x81"}) {
        EXPECT_TRUE(IdentifierText::isSafeIdentifier(good)) << good;
    }
}

TEST(IdentifierText, CutsByUserPerceivedCharacter) {
    EXPECT_EQ(IdentifierText::prefixCharacters(std::string(70, 'x'), 64), std::string(64, 'x'));
    EXPECT_EQ(IdentifierText::prefixCharacters("arm64", 64), "arm64");
    std::string family = "👨‍👩‍👧"; // one character of several scalars
    std::string text;
    for (int i = 0; i < 70; ++i) {
        text += family;
    }
    std::string cut = IdentifierText::prefixCharacters(text, 64);
    // Each family takes 18 bytes: three 4-byte emoji and two 3-byte joiners. The cut must
    // therefore be 1152 bytes long; counting bytes or scalars would stop much earlier and could
    // split a family.
    EXPECT_EQ(cut.size(), 64 * family.size());
    EXPECT_EQ(cut, text.substr(0, cut.size()));
}

TEST(DeviceLoginRecords, SessionAddressesIntervalAndDates) {
    auto session = RecordCoding::decodeBytes<DeviceLoginSession>(
        R"({"sessionId":"ab/c d","pollToken":"pt","expiresAt":"2025-03-01T08:15:30.250Z","pollIntervalSeconds":5})");
    EXPECT_EQ(session.approvalURL("https://web.example"), "https://web.example/auth/device/ab%2Fc%20d");
    // A base that cannot form a web address gives an empty result, not a broken link.
    EXPECT_FALSE(session.approvalURL("not a base"));
    EXPECT_EQ(session.pollInterval(), 5.0);
    // Two seconds is the lower bound: 5 passes through unchanged, while 0, 1 and -7 are raised to
    // 2, so a zero or negative answer cannot cause polling without a pause.
    for (std::int64_t seconds : {0, 1, 2, -7}) {
        session.pollIntervalSeconds = seconds;
        EXPECT_EQ(session.pollInterval(), 2.0) << seconds;
    }
    auto expected = std::chrono::system_clock::time_point(1'740'816'930s + 250ms);
    EXPECT_EQ(session.expiresAtDate(), expected);
    EXPECT_THROW(
        RecordCoding::decodeBytes<DeviceLoginSession>(R"({"sessionId":"s","pollToken":"p","expiresAt":"x"})"),
        JSONValue::DecodingError);
}

TEST(DeviceLoginRecords, PollNeedsAKnownStatusOnly) {
    auto pending = RecordCoding::decodeBytes<DeviceLoginPoll>(R"({"status":"pending"})");
    // A default-constructed poll is pending with its other members empty, so a bare status must
    // decode to exactly that.
    EXPECT_EQ(pending, DeviceLoginPoll{});
    auto approved = RecordCoding::decodeBytes<DeviceLoginPoll>(
        R"({"status":"approved","accessToken":"a","refreshToken":"r","expiresIn":6000000000,"user":null})");
    EXPECT_EQ(approved.status, DeviceLoginStatus::approved);
    // The value does not fit in 32 bits, so it fails if the field is narrowed.
    EXPECT_EQ(approved.expiresIn, 6'000'000'000);
    EXPECT_EQ(JSONValue::encoding(approved).decode<DeviceLoginPoll>(), approved);
    // In turn: a status outside the known set, a known one in the wrong case, and no status at
    // all. None of them falls back to pending.
    for (auto bad : {R"({"status":"expired"})", R"({"status":"Pending"})", R"({"accessToken":"a"})"}) {
        EXPECT_THROW(RecordCoding::decodeBytes<DeviceLoginPoll>(bad), JSONValue::DecodingError) << bad;
    }
}

TEST(ISO8601Date, ReadsInternetDateTimesWithAndWithoutFractions) {
    using std::chrono::system_clock;
    const auto base = system_clock::time_point(1'740'816'930s);
    struct Case {
        const char* text;
        std::optional<system_clock::time_point> expected;
    };
    // Offsets are subtracted to reach UTC: 10:15:30+02:00 and 03:45:30-04:30 are both 08:15:30Z. A
    // zone is compulsory, as are the T, a real calendar day and at least one digit after a decimal
    // point; trailing text voids the whole date.
    const Case cases[] = {
        {"2025-03-01T08:15:30.250Z", base + 250ms},
        {"2025-03-01T08:15:30Z", base},
        {"2025-03-01T10:15:30+02:00", base},
        {"2025-03-01T03:45:30-04:30", base},
        {"2025-03-01", std::nullopt},
        {"", std::nullopt},
        {"2025-03-01T08:15:30", std::nullopt},
        {"2025-02-30T08:15:30Z", std::nullopt},
        {"2025-03-01T08:15:30.Z", std::nullopt},
        {"2025-03-01 08:15:30Z", std::nullopt},
        {"2025-03-01T08:15:30Zjunk", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseISO8601Date(c.text), c.expected) << c.text;
    }
}

TEST(LoginApprovalRecords, SummarizesUserAgentsInRuleOrder) {
    struct Case {
        const char* agent;
        const char* summary;
    };
    // Agents name several products at once, so the more specific rule must win: Edge before
    // Chrome, Chrome before Safari, iPhone before Mac OS X, Android before Linux. If just one half
    // is recognised it stands alone, as in "Linux" or "Opera". Matching is case-sensitive, so the
    // all-lower-case last row finds nothing.
    const Case cases[] = {
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/120.0 Safari/537.36",
         "Chrome on Windows"},
        {"Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 Chrome/120.0 Safari/537.36 Edg/120.0",
         "Edge on Windows"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) Version/17.0 Mobile Safari/604.1",
         "Safari on iOS"},
        {"Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 Chrome/120.0 Mobile Safari/537.36",
         "Chrome on Android"},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 14.0; rv:121.0) Gecko/20100101 Firefox/121.0",
         "Firefox on macOS"},
        {"Mozilla/5.0 (X11; Linux x86_64)", "Linux"},
        {"Something OPR/105.0", "Opera"},
        {"", "Unknown browser"},
        {"mozilla chrome/120 windows", "Unknown browser"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoginApprovalRequest::summarizeUserAgent(c.agent), c.summary) << c.agent;
    }
    // The members are filled by position, so reordering the record's fields would shift these
    // values. The empty optional leaves the request without a user agent.
    LoginApprovalRequest request{"s",
                                 LoginApprovalStatus::pending,
                                 "web",
                                 "1.2.3.4",
                                 "Paris",
                                 "France",
                                 std::nullopt,
                                 "42",
                                 "2025-03-01T08:15:30Z",
                                 "2025-03-01T08:20:30Z"};
    EXPECT_EQ(request.deviceSummary(), "Unknown browser");
    EXPECT_EQ(request.location(), "Paris, France");
    // An empty city is treated like a missing one, so no stray comma precedes the country. With
    // the country gone as well, there is no location at all.
    request.city = "";
    EXPECT_EQ(request.location(), "France");
    request.country.reset();
    EXPECT_FALSE(request.location());
    EXPECT_EQ(request.expiresAtDate(), std::chrono::system_clock::time_point(1'740'817'230s));
}

TEST(LoginApprovalRecords, ReadsPushPayloads) {
    // Passing a null value leaves the userId key out entirely, so that case tests a missing member
    // and not a null one.
    auto payload = [](JSONValue userId) {
        JSONValue::Object info{{"type", "login_approval"}, {"loginApprovalId", "la-1"}};
        if (!userId.isNull()) {
            info.emplace("userId", userId);
        }
        return info;
    };
    // The user number may arrive as a number or as decimal text with an optional minus sign. Text
    // that is malformed or too large for 64 bits, or a boolean, loses just the user number; the
    // push itself is still accepted.
    EXPECT_EQ(LoginApprovalPush::fromUserInfo(payload(42)), (LoginApprovalPush{"la-1", 42}));
    EXPECT_EQ(LoginApprovalPush::fromUserInfo(payload("42")), (LoginApprovalPush{"la-1", 42}));
    EXPECT_EQ(LoginApprovalPush::fromUserInfo(payload("-42")), (LoginApprovalPush{"la-1", -42}));
    EXPECT_EQ(LoginApprovalPush::fromUserInfo(payload("4x2")), (LoginApprovalPush{"la-1", std::nullopt}));
    EXPECT_EQ(LoginApprovalPush::fromUserInfo(payload("99999999999999999999")),
              (LoginApprovalPush{"la-1", std::nullopt}));
    EXPECT_EQ(LoginApprovalPush::fromUserInfo(payload(JSONValue())),
              (LoginApprovalPush{"la-1", std::nullopt}));
    EXPECT_EQ(LoginApprovalPush::fromUserInfo(payload(true)), (LoginApprovalPush{"la-1", std::nullopt}));
    // Unlike the user number, the type and a non-empty approval identifier are mandatory, and
    // failing either one discards the whole payload.
    EXPECT_FALSE(LoginApprovalPush::fromUserInfo({{"type", "other"}, {"loginApprovalId", "la-1"}}));
    EXPECT_FALSE(LoginApprovalPush::fromUserInfo({{"type", "login_approval"}, {"loginApprovalId", ""}}));
    EXPECT_FALSE(LoginApprovalPush::fromUserInfo({{"type", "login_approval"}}));
    EXPECT_STREQ(LoginApprovalPush::categoryIdentifier, "LOGIN_APPROVAL");
}
