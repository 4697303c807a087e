/*
 * Follows an error from its description to the notice a user sees. describeError turns an
 * exception into text, redactSecrets masks credentials in it, and ErrorCenter keeps a short list
 * of notices with scope, detail and trace identifier, telling observers when the list changes. The
 * tests check the order of those steps through their results: masking comes before repeats are
 * compared, and cuts count whole characters. The last test covers the names under which scopes are
 * stored as text.
 */
#include "Concurrency/CancellationError.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ErrorCenter.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/rest/AuthenticatedRESTError.h"
#include "Networking/URLError.h"
#include "Observation/ObservationTracking.h"
#include "Text/Text.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// Counts user-perceived characters the way the cuts do: whole grapheme clusters.
std::size_t graphemes(std::string_view text) {
    // Each round takes one cluster off the front of the view, which is this function's own copy,
    // so the caller's text is untouched.
    std::size_t count = 0;
    while (!text.empty()) {
        text.remove_prefix(Text::graphemePrefix(text, 1).size());
        ++count;
    }
    return count;
}

// "e" with a combining acute accent: one character of three bytes and two scalar values, so a cut
// by bytes or by scalars lands elsewhere than a cut by characters.
std::string accented(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "e\u0301";
    }
    return text;
}

struct ErrorCenterTest : GuiThreadFixture {
    ErrorCenter center;

    // Copies the texts in the order the center holds them, oldest first, so a test can compare the
    // whole list at once.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& notice : center.notices()) {
            out.push_back(notice.message);
        }
        return out;
    }
    // Whether the change told an observer of the notices.
    bool tells(const std::function<void()>& change) {
        // The flag is shared with the callback because an observation that never fires may outlive
        // this call; a plain local would then leave the callback with a dangling reference.
        auto told = std::make_shared<bool>(false);
        // Reading the notices inside the first closure is what registers the observation. It has
        // to happen before the change, or there would be nothing to tell.
        withObservationTracking([&] { center.notices(); }, [told] { *told = true; });
        change();
        return *told;
    }
};

TEST_F(ErrorCenterTest, TheOldestNoticeStaysWhileNewerOnesRotateBehindIt) {
    for (const char* message : {"1", "2", "3", "4"}) {
        // Three notices fit. The fourth pushes out \"2\", the second oldest, and \"5\" later
        // pushes out \"3\", while \"1\" stays until it is dismissed.
        center.report(nullptr, message, ErrorCenterScope::data);
    }
    EXPECT_EQ(messages(), (std::vector<std::string>{"1", "3", "4"}));
    center.report(nullptr, "5", ErrorCenterScope::data);
    EXPECT_EQ(messages(), (std::vector<std::string>{"1", "4", "5"}));

    // The identifier is copied, since the notice it belongs to is removed by the first dismissal
    // and the second one uses it again.
    const std::string oldest = center.notices().front().id;
    EXPECT_TRUE(tells([&] { center.dismiss(oldest); }));
    EXPECT_EQ(messages(), (std::vector<std::string>{"4", "5"}));
    // Dismissing what is not on show changes nothing but still tells.
    EXPECT_TRUE(tells([&] { center.dismiss(oldest); }));
    EXPECT_EQ(messages(), (std::vector<std::string>{"4", "5"}));
}

TEST_F(ErrorCenterTest, RepeatsAreDroppedPerScopeEvenWhenOnlyASecretDiffered) {
    // The first two texts differ in their token alone. Once masked they are equal, so the second
    // is dropped as a repeat, while the third stays because it has another scope.
    center.report(nullptr, "Request failed: Authorization: Bearer abc.def.ghi", ErrorCenterScope::data);
    center.report(nullptr, "Request failed: Authorization: Bearer zzz.yyy.xxx", ErrorCenterScope::data);
    center.report(nullptr, "Request failed: Authorization: Bearer zzz.yyy.xxx", ErrorCenterScope::uploads);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Request failed: Authorization: Bearer [REDACTED]",
                                                    "Request failed: Authorization: Bearer [REDACTED]"}));
    EXPECT_EQ(center.notices()[0].scope, ErrorCenterScope::data);
    EXPECT_EQ(center.notices()[1].scope, ErrorCenterScope::uploads);
    EXPECT_NE(center.notices()[0].id, center.notices()[1].id);

    // A repeat is dropped whatever its error.
    center.report(std::make_exception_ptr(URLError(URLError::Code::timedOut)),
                  "Request failed: Authorization: Bearer other", ErrorCenterScope::data);
    EXPECT_EQ(center.notices().size(), 2u);
    // The notice already shown is kept as it was: the repeat's error does not fill in the missing
    // detail.
    EXPECT_EQ(center.notices()[0].detail, std::nullopt);
}

TEST_F(ErrorCenterTest, ACancellationTellsNobody) {
    EXPECT_FALSE(tells([&] {
        center.report(std::make_exception_ptr(CancellationError()), "Loading stopped",
                      ErrorCenterScope::data);
    }));
    EXPECT_TRUE(center.notices().empty());
    // The same observation does fire for an ordinary failure, so the silence above is due to the
    // cancellation.
    EXPECT_TRUE(tells([&] { center.report(nullptr, "Loading failed", ErrorCenterScope::data); }));
}

TEST_F(ErrorCenterTest, MessagesAndDetailsAreCutByUserPerceivedCharacters) {
    // 1500 characters are 4500 bytes and 3000 scalar values. The message must keep 1000
    // characters, which are 3000 bytes, so a cut by another unit would give a different length.
    const std::string longMessage = accented(1500);
    auto failure = std::make_exception_ptr(
        Error(accented(5000), std::make_exception_ptr(URLError(URLError::Code::timedOut))));
    center.report(failure, longMessage, ErrorCenterScope::uploads);
    ASSERT_EQ(center.notices().size(), 1u);
    const auto& notice = center.notices().front();
    EXPECT_EQ(notice.message, accented(1000));
    ASSERT_TRUE(notice.detail);
    // The \"Error: \" prefix counts towards the limit too. The text alone exceeds the limit, so
    // the cut falls inside it and the cause is no longer part of the detail.
    EXPECT_EQ(graphemes(*notice.detail), ErrorCenter::detailLimit);
    EXPECT_TRUE(notice.detail->starts_with("Error: e\u0301e\u0301"));
    EXPECT_TRUE(notice.detail->ends_with("e\u0301")) << "never cut inside a character";

    // A short message keeps every character; a flag of two scalars counts as one.
    center.report(nullptr, std::string(999, 'x') + "\U0001F1EB\U0001F1F7" + "tail", ErrorCenterScope::data);
    // 999 letters and the flag make exactly 1000 characters, so \"tail\" goes. Counting scalar
    // values would have split the flag in half.
    EXPECT_EQ(center.notices().back().message, std::string(999, 'x') + "\U0001F1EB\U0001F1F7");
}

TEST_F(ErrorCenterTest, ANoticeCarriesTheRedactedChainAndTheTraceIdentifier) {
    // The refusal is wrapped in a general error below, so its status and trace identifier have to
    // be found through the chain of causes.
    auto refusal = std::make_exception_ptr(AuthenticatedRESTError::server(
        503, "upstream said password=hunter2", std::nullopt, std::string("trace-77")));
    center.report(std::make_exception_ptr(Error("Couldn't load your journeys", refusal)),
                  describeError(refusal, "Couldn't load your journeys"), ErrorCenterScope::data);
    ASSERT_EQ(center.notices().size(), 1u);
    const auto& notice = center.notices().front();
    // A refusal with words of its own is described by them, redacted like everything else.
    EXPECT_EQ(notice.message, "upstream said password=[REDACTED] (Trace ID: trace-77)");
    // The detail lists the chain from the outermost error inwards, one line per error, with an
    // arrow before each cause. The wrapper's words appear here and not in the message, which
    // describes the refusal.
    EXPECT_EQ(notice.detail, "Error: Couldn't load your journeys\n\u2190 AuthenticatedRESTError [HTTP 503]: "
                             "upstream said password=[REDACTED] (Trace ID: trace-77)");
    // The identifier is also kept as a field of its own, besides its place in the text.
    EXPECT_EQ(notice.traceID, "trace-77");

    // Without an error, no detail and no trace identifier.
    center.report(nullptr, "Saved nothing", ErrorCenterScope::config);
    EXPECT_EQ(center.notices().back().detail, std::nullopt);
    EXPECT_EQ(center.notices().back().traceID, std::nullopt);
}

TEST(RedactSecrets, MasksHeadersKeyValuesAndQuotedJSONKeys) {
    // Masking replaces the value and leaves the rest as written: key, letter case, spacing and the
    // Bearer scheme. A value ends at a space, comma or semicolon, so \"and more\" survives. In
    // JSON the quotes stay and neighbouring keys such as user are not touched.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"authorization: Bearer abc123, next", "authorization: Bearer [REDACTED], next"},
        {"AUTHORIZATION=bearer   x.y.z", "AUTHORIZATION=bearer   [REDACTED]"},
        {"password=hunter2 and more", "password=[REDACTED] and more"},
        {"refreshToken: r1;accessToken=a2,Token:t3",
         "refreshToken: [REDACTED];accessToken=[REDACTED],Token:[REDACTED]"},
        {"PassWord = s3cret", "PassWord = [REDACTED]"},
        // Quoted JSON keys, which the two rules above miss.
        {R"(server said {"password":"x","user":"ana"})",
         R"(server said {"password":"[REDACTED]","user":"ana"})"},
        {R"({"refreshToken": "eyJ.abc", "ok": true})", R"({"refreshToken": "[REDACTED]", "ok": true})"},
        {"nothing secret here", "nothing secret here"},
    };
    for (const auto& [text, redacted] : cases) {
        EXPECT_EQ(redactSecrets(text), redacted) << text;
    }
}

TEST_F(ErrorCenterTest, JSONQuotedSecretsNeverReachANoticeOrADescription) {
    // The secrets sit in the service's own words here and in the caller's message further down, so
    // both ways into a notice are covered.
    auto refusal = std::make_exception_ptr(AuthenticatedRESTError::server(
        400, R"(Invalid body {"refreshToken": "eyJhbGciOi.payload", "password":"hunter2"})", std::nullopt,
        std::nullopt));
    const std::string described = describeError(refusal, "fallback");
    EXPECT_EQ(described, R"(Invalid body {"refreshToken": "[REDACTED]", "password":"[REDACTED]"})");
    center.report(refusal, R"(Upload failed: {"password":"hunter2"})", ErrorCenterScope::uploads);
    ASSERT_EQ(center.notices().size(), 1u);
    EXPECT_EQ(center.notices()[0].message, R"(Upload failed: {"password":"[REDACTED]"})");
    ASSERT_TRUE(center.notices()[0].detail);
    // The detail is searched for the secret values instead of being compared whole, so its exact
    // wording is free to change.
    EXPECT_EQ(center.notices()[0].detail->find("hunter2"), std::string::npos);
    EXPECT_EQ(center.notices()[0].detail->find("eyJhbGciOi"), std::string::npos);
}

TEST(DescribeError, UsesTheServiceWordsThenTheErrorsOwnThenTheFallback) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string fallback;
        std::string text;
    };
    // An ended session has a fixed sentence, and a standard exception gives its own text. An empty
    // text, a thrown value that is no exception class and a null pointer all lead to the fallback.
    // The fallback is masked as well, as the token in the third row shows.
    const Case cases[] = {
        {"ended session", std::make_exception_ptr(AuthError::unauthorized()), "f",
         "Your Korvane session has ended. Sign in again."},
        {"own words", std::make_exception_ptr(std::runtime_error("Disk full")), "f", "Disk full"},
        {"no words", std::make_exception_ptr(AuthError::serverError("")), "Couldn't save: token=abc",
         "Couldn't save: token=[REDACTED]"},
        {"not an exception class", std::make_exception_ptr(42), "Something failed", "Something failed"},
        {"no error", nullptr, "Nothing to say", "Nothing to say"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describeError(c.error, c.fallback), c.text) << c.name;
    }
    // Descriptions have the same limit as messages: 1200 characters come back as 1000.
    EXPECT_EQ(describeError(std::make_exception_ptr(std::runtime_error(accented(1200))), "f"),
              accented(1000));
}

TEST(ErrorCenterScope, RawValuesMatchExactly) {
    EXPECT_EQ(rawValue(ErrorCenterScope::localCatalog), "local-catalog");
    // Going over the full list of cases means a scope added to it is checked for the way there and
    // back without a change here.
    for (ErrorCenterScope scope : errorCenterScopeAllCases) {
        EXPECT_EQ(errorCenterScopeFromRawValue(rawValue(scope)), scope);
    }
    // The enumerator's spelling is not its raw value, and the match is case-sensitive, so both of
    // these give no scope.
    EXPECT_EQ(errorCenterScopeFromRawValue("localCatalog"), std::nullopt);
    EXPECT_EQ(errorCenterScopeFromRawValue("Uploads"), std::nullopt);
}

} // namespace
