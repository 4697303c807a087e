/*
 * Checks how a signed-in user is built from two sources, a decoded GraphQL answer and a sign-in
 * record, and how its plan name and equality behave. The query cases go through real JSON text and
 * the generated decoder, so they cover number and null handling as well as the mapping. Both
 * sources are held to the same rules for an empty name and an empty avatar. A last case checks
 * that an upload error's text reaches the user unchanged.
 */
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/SignIn/SignedInUser.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneCore/auth/UserDTO.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneGraphQL/operations/queries/DesktopCurrentUserQuery.h"

#include <chrono>
#include <gtest/gtest.h>
#include <limits>

using namespace korvane;
using KorvaneAPI::DesktopCurrentUserQuery;

namespace {

// The `me` of a current-user answer with these members replaced (JSON text each).
SignedInUser fromQuery(const std::string& name, const std::string& used, const std::string& memory,
                       const std::string& tier = "\"pro\"", const std::string& avatar = "\"\"") {
    // The arguments are pasted in unescaped, so a string must bring its own quotes: R"("Ann")"
    // puts "Ann" with quotes into the JSON, while null or 1e300 goes in bare.
    const std::string data = R"({"me":{"__typename":"User","id":42,"name":)" + name +
                             R"(,"email":"Ann@Example.com","avatar":)" + avatar +
                             R"(,"slug":"ann","storageUsedBytes":)" + used +
                             R"(,"storageQuotaBytes":1e10,"tier":)" + tier + R"(,"memory":)" + memory + "}}";
    auto json = JSONValue::fromJSONString(data);
    EXPECT_TRUE(json) << data;
    return SignedInUser::fromCurrentUser(DesktopCurrentUserQuery::decodeData(*json).me());
}

} // namespace

TEST(SignedInUser, FromTheCurrentUserQuery) {
    const SignedInUser user = fromQuery(R"("Ann")", "1234.9", "null");
    EXPECT_EQ(user.id, "42");
    EXPECT_EQ(user.name, "Ann");
    EXPECT_EQ(user.email, "Ann@Example.com");
    EXPECT_EQ(user.avatar, std::nullopt);
    EXPECT_EQ(user.slug, "ann");
    EXPECT_EQ(user.tier, "pro");
    // The fraction is dropped, not rounded: 1234.9 gives 1234.
    EXPECT_EQ(user.storageUsedBytes, 1234);
    EXPECT_EQ(user.storageQuotaBytes, 10'000'000'000);
    EXPECT_FALSE(user.memory);
    EXPECT_FALSE(user.memoryGeneratedAt);
    EXPECT_FALSE(user.banner);

    EXPECT_EQ(fromQuery(R"("")", "0", "null").name, "Korvane user");
    // Surrounding spaces in a tier are kept; only an entirely empty tier becomes nullopt, as the
    // next check shows.
    EXPECT_EQ(fromQuery(R"("Ann")", "0", "null", R"(" Pro Max ")", R"("https://a.example/p.png")").tier,
              " Pro Max ");
    EXPECT_EQ(fromQuery(R"("Ann")", "0", "null", R"("")").tier, std::nullopt);
    // Truncation goes toward zero; rounding down would give -8.
    EXPECT_EQ(fromQuery(R"("Ann")", "-7.9", "null").storageUsedBytes, -7);
    // 1e300 is far beyond 64 bits, and converting such a double directly is undefined in C++, so
    // the result has to be clamped to the largest value.
    EXPECT_EQ(fromQuery(R"("Ann")", "1e300", "null").storageUsedBytes,
              std::numeric_limits<std::int64_t>::max());

    // Text and date are decided apart: an empty text with a date gives a date only.
    const SignedInUser emptyMemory =
        fromQuery(R"("Ann")", "0", R"({"__typename":"UserMemory","content":"","generatedAt":0})");
    EXPECT_FALSE(emptyMemory.memory);
    // A generatedAt of 0 is a real date, the clock's epoch, and must not be taken for a missing
    // one.
    EXPECT_EQ(emptyMemory.memoryGeneratedAt, std::chrono::system_clock::time_point{});
    const SignedInUser memory = fromQuery(
        R"("Ann")", "0", R"({"__typename":"UserMemory","content":"Shoots at dawn.","generatedAt":null})");
    EXPECT_EQ(memory.memory, "Shoots at dawn.");
    EXPECT_FALSE(memory.memoryGeneratedAt);
}

TEST(SignedInUser, FromASignInRecordWithoutQuotaOrMemory) {
    UserDTO record;
    record.id = 9;
    record.name = "";
    record.email = "bo@example.com";
    record.avatar = "";
    record.slug = "";
    record.tier = "PLUS";
    record.storageUsedBytes = 77;
    const SignedInUser user = SignedInUser::fromRecord(record);
    // The braces fill the members by position, so a member added or moved in SignedInUser changes
    // what these values mean. The quota, which the record never sets, is expected as 0, and the
    // empty slug as nullopt.
    EXPECT_EQ(user, (SignedInUser{"9", "Korvane user", "bo@example.com", std::nullopt, std::nullopt, "PLUS",
                                  77, 0, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(SignedInUser, PlanNameAndEquality) {
    SignedInUser user;
    user.id = "1";
    EXPECT_EQ(user.planName(), "Free");
    user.tier = "";
    EXPECT_EQ(user.planName(), "Free");
    // Case is normalised in both directions: "PRO" loses its capitals after the first letter and
    // "pro" gains one, so both read "Pro".
    user.tier = "PRO";
    EXPECT_EQ(user.planName(), "Pro");
    user.tier = "pro";
    EXPECT_EQ(user.planName(), "Pro");
    user.tier = "team plus";
    EXPECT_EQ(user.planName(), "Team Plus");

    SignedInUser other = user;
    EXPECT_EQ(other, user);
    other.memoryGeneratedAt = std::chrono::system_clock::time_point{};
    EXPECT_NE(other, user);
    // Starts again from an equal copy; otherwise the date set above would already make the two
    // differ and the banner would go untested.
    other = user;
    other.banner = "https://a.example/b.jpg";
    EXPECT_NE(other, user);
}

TEST(UploadErrorText, IsShownExactlyAsWritten) {
    const auto error = std::make_exception_ptr(UploadErrorText("The server returned an invalid session"));
    // The second argument is a different text, so the check fails if describeError falls back to
    // it or adds it to the message.
    EXPECT_EQ(describeError(error, "Unable to sign in"), "The server returned an invalid session");
    EXPECT_STREQ(UploadErrorText("").what(), "");
}
