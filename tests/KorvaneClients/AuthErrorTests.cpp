/*
 * Checks the auth value types by themselves, with no service or server involved. Errors are built
 * through their factory functions and read back as text, partly against a given time; records are
 * turned into JSON and back, and decoding must refuse an object that lacks required members. The
 * service tests rely on the same texts and shapes, so a change here usually shows up there too.
 */
#include "KorvaneClients/auth/AppleSignInRecords.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/auth/LoginMethods.h"
#include "KorvaneCore/json/RecordCoding.h"

#include <gtest/gtest.h>
#include <set>

using namespace korvane;
using namespace std::chrono_literals;

TEST(AuthError, MessagesAreTheUserFacingTexts) {
    struct Case {
        AuthError error;
        std::string message;
    };
    // Server texts pass through unchanged, and an empty one stays empty instead of gaining a
    // default. Zero attempts left is still printed, while an unknown count drops that sentence.
    // For refresh failures the flag picks the text, and details such as "HTTP 503" stay out of it.
    const Case cases[] = {
        {AuthError::serverError("Wrong password."), "Wrong password."},
        {AuthError::serverError(""), ""},
        {AuthError::accountSuspended(""), ""},
        {AuthError::accountSuspended("Suspended for review."), "Suspended for review."},
        {AuthError::appleNeedsLink({"lt", std::nullopt, false, 60}),
         "This Apple ID isn't linked to a Korvane account yet."},
        {AuthError::twoFactorInvalidCode(2), "That code didn't work. Attempts left: 2"},
        {AuthError::twoFactorInvalidCode(0), "That code didn't work. Attempts left: 0"},
        {AuthError::twoFactorInvalidCode(std::nullopt), "That code didn't work."},
        {AuthError::refreshFailed(true, "HTTP 503"), "Connection issue. Please try again."},
        {AuthError::refreshFailed(false, "Refresh token revoked"), "Session expired. Please sign in again."},
        {AuthError::refreshAnswerUnreadable(nullptr), "Connection issue. Please try again."},
        {AuthError::invalidResponse(), "Invalid server response"},
        {AuthError::unauthorized(), "Your session has expired. Please sign in again."},
        {AuthError::appleNotLinked(), "No Korvane account is linked to this Apple ID yet. Sign in with your "
                                      "email and password, then connect Apple "
                                      "under Settings → Connected Accounts."},
        {AuthError::appleAlreadyLinked(), "This Apple ID is already linked to a different Korvane account. "
                                          "Sign in with that account instead."},
        {AuthError::twoFactorExpired(), "This sign-in expired. Enter your password again."},
        {AuthError::twoFactorRateLimited(), "Too many codes tried. Wait a few minutes, then sign in again."},
        {AuthError::lookupRateLimited(), "Too many attempts. Wait a minute, then try again."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(c.error.what()), c.message);
        // `what()` and `errorDescription()` without a date have to agree, so callers may use
        // either.
        EXPECT_EQ(c.error.errorDescription(), c.message);
    }
}

// Having a refresh-related text is not enough: a failed refresh marked permanent, a suspension and
// an expired session all have to answer false.
TEST(AuthError, OnlyTransientRefreshFailuresKeepTheSession) {
    EXPECT_TRUE(AuthError::refreshFailed(true, "x").isTransientRefreshFailure());
    EXPECT_TRUE(AuthError::refreshAnswerUnreadable(nullptr).isTransientRefreshFailure());
    EXPECT_FALSE(AuthError::refreshFailed(false, "x").isTransientRefreshFailure());
    EXPECT_FALSE(AuthError::accountSuspended("").isTransientRefreshFailure());
    EXPECT_FALSE(AuthError::unauthorized().isTransientRefreshFailure());
}

// The error stores a deadline, not a finished sentence. Made at `now` with "120", it reads 120
// seconds at `now`, and at `now + 121s`, one second past the deadline, it says registration is
// open again.
TEST(AuthError, RegistrationRetryMessageIsReadAgainstTheCurrentTime) {
    const auto now = std::chrono::system_clock::now();
    auto error = AuthError::registrationRetry(RegistrationRetry::make(429, "120", now));
    EXPECT_EQ(error.errorDescription(now), "Too many registration attempts. Try again in 120 seconds.");
    EXPECT_EQ(error.errorDescription(now + 121s), "You can try registering again now.");
    // Read now, the wall-clock message still counts down from 120.
    EXPECT_NE(std::string(error.what()).find("Try again in"), std::string::npos);
    // This deadline has already passed when the error is made, and `what()`, which takes no date,
    // must notice that by itself.
    auto passed = AuthError::registrationRetry({503, now - 1s});
    EXPECT_STREQ(passed.what(), "You can try registering again now.");
}

TEST(AuthWireRecords, AppleBodiesLeaveAbsentMembersOut) {
    // Collects the member names of an object. A member written as null would still appear here,
    // which is how the test tells it from one left out. The value must be an object, since the
    // result is dereferenced unchecked.
    auto keys = [](const JSONValue& v) {
        std::set<std::string> out;
        for (const auto& [k, m] : *v.objectValue()) {
            out.insert(k);
        }
        return out;
    };
    EXPECT_EQ(keys(JSONValue::encoding(AppleLoginBody{"id", "code", std::nullopt})),
              (std::set<std::string>{"identityToken", "authorizationCode"}));
    EXPECT_EQ(keys(JSONValue::encoding(AppleUserBody{std::nullopt, "a@b"})),
              (std::set<std::string>{"email"}));
    // Puts absent values at two depths, inside the name and beside it, to show that omission also
    // works in nested records.
    AppleBindBody bind{"id", "code", AppleUserBody{AppleUserName{"Ana", std::nullopt}, std::nullopt}};
    auto encoded = JSONValue::encoding(bind);
    // The exact text also fixes the member order, which is alphabetical here even though the
    // identity token is given first.
    EXPECT_EQ(encoded.compactJSONString(),
              R"({"authorizationCode":"code","identityToken":"id","user":{"name":{"firstName":"Ana"}}})");
    // Members that were left out come back as empty optionals, so the round trip restores an equal
    // record.
    EXPECT_EQ(encoded.decode<AppleBindBody>(), bind);

    // An explicit null is read as an absent e-mail. The lifetime of 6,000,000,000 does not fit in
    // 32 bits, so the field has to be wider than that.
    auto challenge = RecordCoding::decodeBytes<AppleLinkChallenge>(
        R"({"linkToken":"lt","email":null,"isPrivateEmail":true,"expiresIn":6000000000})");
    EXPECT_EQ(challenge, (AppleLinkChallenge{"lt", std::nullopt, true, 6'000'000'000}));
    // An incomplete challenge is refused rather than filled up with defaults.
    EXPECT_THROW(RecordCoding::decodeBytes<AppleLinkChallenge>(R"({"linkToken":"lt","expiresIn":1})"),
                 JSONValue::DecodingError);
}

// A missing flag must not pass for false, because the caller could not tell "not available" from
// "not answered". The service reports such an answer as a failed lookup.
TEST(AuthWireRecords, LoginMethodsNeedEveryFlag) {
    auto methods = RecordCoding::decodeBytes<LoginMethods>(
        R"({"exists":true,"password":true,"passkey":false,"magicLink":false,"loginApproval":true})");
    EXPECT_EQ(methods, (LoginMethods{true, true, false, false, true}));
    // Encoding has to write the false flags as well, or decoding its own output would throw.
    EXPECT_EQ(JSONValue::encoding(methods).decode<LoginMethods>(), methods);
    EXPECT_THROW(RecordCoding::decodeBytes<LoginMethods>(
                     R"({"exists":true,"password":true,"passkey":false,"magicLink":false})"),
                 JSONValue::DecodingError);
}
