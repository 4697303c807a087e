/*
 * Checks that account and sign-in records survive the trip from JSON text to typed values and
 * back, and that a registration retry time is worked out from a status code and a header. The
 * record tests parse literals through decode, turn the result back into a JSONValue, and compare
 * either the key set or the re-decoded record. The retry tests pass in a fixed time instead of
 * reading the clock, so waits and messages can be compared exactly. The tests share no mutable
 * state and can run in any order.
 */
#include "KorvaneCore/auth/AuthOutcome.h"
#include "KorvaneCore/auth/RegisterBody.h"
#include "KorvaneCore/auth/RegistrationRetry.h"
#include "KorvaneCore/json/RecordCoding.h"

#include <gtest/gtest.h>
#include <set>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// The storage figure is above 4,294,967,295, so a 32-bit field could not hold it. The deadline is
// present but null, and emailVerificationRequired is left out, which covers both forms of absence.
// The text is also spliced into a larger object further down, so it must stay one complete JSON
// object.
const char* userJSON = R"({"id":7,"name":"Ana","email":"ana@example.com","avatar":"a.png","slug":"ana",)"
                       R"("tier":"pro","storageUsedBytes":5000000000,"emailVerificationDeadline":null})";

template <class T> T decode(std::string_view text) {
    return RecordCoding::decodeBytes<T>(text);
}

// The value must hold an object, because objectValue() is dereferenced unchecked. Returning a
// sorted set makes the comparisons independent of member order.
std::set<std::string> keysOf(const JSONValue& value) {
    std::set<std::string> keys;
    for (const auto& [key, member] : *value.objectValue()) {
        keys.insert(key);
    }
    return keys;
}

} // namespace

TEST(AuthRecords, UserKeepsSixtyFourBitStorageAndTreatsNullDeadlineAsAbsent) {
    auto user = decode<UserDTO>(userJSON);
    EXPECT_EQ(user.storageUsedBytes, 5'000'000'000);
    EXPECT_FALSE(user.emailVerificationDeadline);
    EXPECT_FALSE(user.emailVerificationRequired);
    auto again = JSONValue::encoding(user);
    EXPECT_EQ(*again["storageUsedBytes"], JSONValue(std::int64_t(5'000'000'000)));
    // The null deadline is not written back as null: eight members went in and seven come out.
    EXPECT_EQ(keysOf(again),
              (std::set<std::string>{"id", "name", "email", "avatar", "slug", "tier", "storageUsedBytes"}));
    EXPECT_EQ(again.decode<UserDTO>(), user);

    auto withoutTier = JSONValue::fromJSONData(userJSON);
    // Erasing from a copy of the members leaves a record complete except for tier, so the
    // exception can be put down to that one key.
    auto members = *withoutTier.objectValue();
    members.erase("tier");
    EXPECT_THROW(JSONValue(members).decode<UserDTO>(), JSONValue::DecodingError);
}

TEST(AuthRecords, TokenAnswerNeedsBothTokensButNotTheUser) {
    // The unknown member "extra" is ignored, and the missing user does not fail the record.
    auto data =
        decode<AuthResponseData>(R"({"accessToken":"a","refreshToken":"r","expiresIn":3600,"extra":1})");
    EXPECT_EQ(data.accessToken, "a");
    EXPECT_FALSE(data.user);
    EXPECT_THROW(decode<AuthResponseData>(R"({"accessToken":"a","expiresIn":3600})"),
                 JSONValue::DecodingError);
    // Only the exact camel-case keys count.
    EXPECT_THROW(decode<AuthResponseData>(R"({"access_token":"a","refresh_token":"r","expires_in":1})"),
                 JSONValue::DecodingError);
    // A present member of the wrong type fails the record rather than being dropped.
    EXPECT_THROW(decode<AuthResponseData>(
                     R"({"accessToken":"a","refreshToken":"r","expiresIn":1,"appleLinked":"yes"})"),
                 JSONValue::DecodingError);

    // Every optional member is filled in here, so a field forgotten in either direction of the
    // coding shows up in the round trip or in the key count below.
    std::string full =
        std::string(R"({"user":)") + userJSON +
        R"(,"accessToken":"a","refreshToken":"r","expiresIn":60,"appleLinked":true,)"
        R"("appleLinkFailure":"f","noticeCode":"c","noticeMessage":"m","emailVerificationRequired":false})";
    auto complete = decode<AuthResponseData>(full);
    EXPECT_EQ(complete.noticeMessage, "m");
    EXPECT_EQ(JSONValue::encoding(complete).decode<AuthResponseData>(), complete);
    // Nine is the user object plus the eight members added around it; a new field on the record
    // that is always written changes this number.
    EXPECT_EQ(keysOf(JSONValue::encoding(complete)).size(), 9u);
}

TEST(AuthRecords, ChallengeEqualityFollowsMethodOrder) {
    auto challenge =
        decode<TwoFactorChallenge>(R"({"token":"t","expiresIn":300,"methods":["totp","backup"]})");
    // Same token, lifetime and methods as the decoded challenge, with just the order of the
    // methods reversed.
    TwoFactorChallenge swapped{"t", 300, {"backup", "totp"}};
    EXPECT_EQ(challenge, (TwoFactorChallenge{"t", 300, {"totp", "backup"}}));
    EXPECT_NE(challenge, swapped);
    EXPECT_THROW(decode<TwoFactorChallenge>(R"({"token":"t","expiresIn":300})"), JSONValue::DecodingError);

    auto pending = decode<PendingEmailVerification>(R"({"session":"s","email":"e@x"})");
    EXPECT_EQ(AuthOutcome::verificationPending(pending).pendingVerification()->email, "e@x");
    EXPECT_EQ(AuthOutcome::twoFactorRequired(challenge).kind(), AuthOutcome::Kind::twoFactorRequired);
}

TEST(AuthRecords, RegisterBodyWritesOnlyWhatIsGiven) {
    // The two empty optionals must leave no key at all, not a null member.
    RegisterBody bare{"Ana", "ana@example.com", "pw", std::nullopt, std::nullopt};
    EXPECT_EQ(keysOf(JSONValue::encoding(bare)), (std::set<std::string>{"name", "email", "password"}));

    RegistrationConsent consent{true, false, RegistrationConsent::currentAIConsentVersion, "provider"};
    RegisterBody full{"Ana", "ana@example.com", "pw", "link", consent};
    auto encoded = JSONValue::encoding(full);
    EXPECT_EQ(*encoded["appleLinkToken"], JSONValue("link"));
    EXPECT_EQ((*encoded["registrationConsent"]).decode<RegistrationConsent>(), consent);
    EXPECT_EQ(keysOf(*encoded["registrationConsent"]),
              (std::set<std::string>{"termsAccepted", "aiEnabled", "aiConsentVersion", "aiConsentProvider"}));
    // Indexing yields something that must be dereferenced before it can be indexed again, hence
    // the explicit operator call. The literal also pins currentAIConsentVersion, used to build the
    // consent above, so changing that constant means changing this text too.
    EXPECT_EQ(*encoded["registrationConsent"]->operator[]("aiConsentVersion"), JSONValue("2026-09-11"));
    EXPECT_EQ(keysOf(JSONValue::encoding(GoogleRegistrationBody{consent})),
              (std::set<std::string>{"registrationConsent"}));
}

TEST(RegistrationRetry, ReadsOnlyPlainCountsWithinADay) {
    const auto now = std::chrono::system_clock::time_point(1'700'000'000s);
    struct Case {
        std::optional<std::string> header;
        std::chrono::seconds wait;
    };
    // Surrounding spaces, tabs and line ends are trimmed, then the rest must be plain ASCII digits
    // with a value from 1 to 86400. Everything else, including zero, signs, fractions, inner
    // spaces, other scripts' digits, overflow and HTTP dates, falls back to 60 seconds. An
    // oversized count is not clamped: 86401 gives 60, not 86400.
    const Case cases[] = {
        {"120", 120s},
        {" 30 ", 30s},
        {"30\n", 30s},
        {"\t30\r\n", 30s},
        {"86400", 86400s},
        {"0", 60s},
        {"86401", 60s},
        {"+30", 60s},
        {"-30", 60s},
        {"30.5", 60s},
        {"3 0", 60s},
        {"", 60s},
        {std::nullopt, 60s},
        {"٣٠", 60s},
        {"99999999999999999999", 60s},
        {"Wed, 21 Oct 2015 07:28:00 GMT", 60s},
    };
    for (const auto& c : cases) {
        auto retry = RegistrationRetry::make(429, c.header, now);
        EXPECT_EQ(retry.retryAt - now, c.wait) << (c.header ? *c.header : "(none)");
        EXPECT_EQ(retry.statusCode, 429);
    }
}

TEST(RegistrationRetry, WaitMessageRoundsUpAndNamesTheCause) {
    const auto now = std::chrono::system_clock::time_point(1'700'000'000s);
    auto tooMany = RegistrationRetry::make(429, "120", now);
    EXPECT_EQ(tooMany.waitMessage(now), "Too many registration attempts. Try again in 120 seconds.");

    auto unavailable = RegistrationRetry::make(503, std::nullopt, now);
    EXPECT_EQ(unavailable.waitMessage(now),
              "Registration is temporarily unavailable. Try again in 60 seconds.");
    // With 0.8 s left, and with 0.2 s left in the next check, the message still says 1. Rounding
    // to nearest would turn 0.2 into a wait of 0 seconds.
    EXPECT_EQ(unavailable.waitMessage(now + 59200ms),
              "Registration is temporarily unavailable. Try again in 1 seconds.");
    EXPECT_EQ(unavailable.waitMessage(now + 59800ms),
              "Registration is temporarily unavailable. Try again in 1 seconds.");
    // Reaching the retry time exactly already counts as free to try, and later times give the same
    // text.
    EXPECT_EQ(unavailable.waitMessage(now + 60s), "You can try registering again now.");
    EXPECT_EQ(unavailable.waitMessage(now + 2h), "You can try registering again now.");
}
