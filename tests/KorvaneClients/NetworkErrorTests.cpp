/*
 * Turns literal JSON error lists into NetworkError values and checks the kind, text, code and
 * reason taken from them, together with the notifications this posts. Each test makes a TestLoop
 * the main executor and registers its observer before it builds an error. The notices are counted
 * after runUntilIdle, so that those queued on the loop have arrived.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneClients/service/NetworkError.h"
#include "KorvaneCore/client/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The literal must be a JSON array, as the result of arrayValue() is dereferenced unchecked. The
// list is returned by value because the parsed document is a temporary that ends with the return
// statement.
std::vector<JSONValue> errors(const char* json) {
    return *JSONValue::fromJSONData(json).arrayValue();
}

} // namespace

// A numeric code is expected as text, 403 as "403" and 4.5 as "4.5"; without a code the reason
// fills in, as in the content_rejected row. The email reason wins from the second entry, over the
// message "First".
TEST(NetworkErrorTest, ReadsTheFirstErrorOrTheEmailReason) {
    struct Case {
        const char* errors;
        NetworkError::Case kind;
        std::string description;
        std::string code;
        std::optional<std::string> reason;
    } cases[] = {
        {R"([{"message":"Nope","extensions":{"code":403}}])", NetworkError::Case::status, "Nope", "403",
         std::nullopt},
        {R"([{"message":"Nope","extensions":{"code":"FORBIDDEN"}}])", NetworkError::Case::status, "Nope",
         "FORBIDDEN", std::nullopt},
        {R"([{"message":"Odd","extensions":{"code":4.5}}])", NetworkError::Case::status, "Odd", "4.5",
         std::nullopt},
        {R"([{"extensions":{"reason":"content_rejected"}}])", NetworkError::Case::status, "Unknown error",
         "content_rejected", "content_rejected"},
        {R"([{"message":"First"},{"extensions":{"reason":"email_verification_required"}}])",
         NetworkError::Case::emailVerificationRequired, "Confirm your email address to make changes.", "",
         std::nullopt},
        {R"([{"message":"Text extensions","extensions":"reason"},{"message":"Second"}])",
         NetworkError::Case::graphQL, "Text extensions", "", std::nullopt},
        {R"([])", NetworkError::Case::noData, "No data returned", "", std::nullopt},
    };
    TestLoop loop;
    ScopedMainExecutor main(loop);
    int emailNotices = 0;
    auto observer = NotificationCenter::defaultCenter().addObserver(
        "korvane.emailVerificationRequired", [&](const Notification&) { ++emailNotices; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errors);
        NetworkError e{std::optional(errors(c.errors))};
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_EQ(e.errorDescription(), c.description);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.reason(), c.reason);
        EXPECT_EQ(e.isContentRejected(), c.reason == std::optional<std::string>("content_rejected"));
    }
    // A list that is absent gives the same kind as the empty list in the last row.
    EXPECT_EQ(NetworkError(std::nullopt).kind(), NetworkError::Case::noData);
    // The observer has to stay until the loop is idle, or a queued notice would be missed. One row
    // of the seven carries the email reason, hence a count of 1.
    loop.runUntilIdle();
    NotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_EQ(emailNotices, 1);
}

TEST(NetworkErrorTest, ASuspensionAnywhereWinsAndPostsItsMessage) {
    TestLoop loop;
    ScopedMainExecutor main(loop);
    std::vector<std::string> notices;
    auto observer = NotificationCenter::defaultCenter().addObserver(
        "korvane.accountSuspended",
        [&](const Notification& n) { notices.push_back(n.userInfo.at("message")); });

    // The email reason comes first here and would be picked if order decided; the suspension in
    // the second entry has to win.
    auto found = NetworkError::suspension(errors(
        R"([{"extensions":{"reason":"email_verification_required"}},{"extensions":{"reason":"account_suspended"}}])"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind(), NetworkError::Case::accountSuspended);
    EXPECT_EQ(found->errorDescription(), ""); // no message: the empty text
    EXPECT_TRUE(found->isAccountGate());
    EXPECT_FALSE(NetworkError::suspension(errors(R"([{"message":"x"}])")));
    EXPECT_FALSE(NetworkError::suspension(std::nullopt));

    loop.runUntilIdle();
    NotificationCenter::defaultCenter().removeObserver(observer);
    // One notice from three calls: the two without a suspension post nothing. The message key has
    // to be there even when its text is empty, as at() throws on a missing key.
    EXPECT_EQ(notices, std::vector<std::string>{""});
}
