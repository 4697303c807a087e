/*
 * Drives the journey picker's model against a loopback server and checks both sides: the variables
 * it sends and the values it makes of the answers. One case loads and searches the choices, the
 * other adds photos to a journey and counts the refusals. The fixture answers the journeys query
 * with a fixed list and other operations with a fixed add result, so the expected numbers follow
 * from the JSON here.
 */
#include "KorvaneApp/Library/JourneyPickerModel.h"
#include "KorvaneApp/Library/LibraryActions.h"
#include "KorvaneAppCore/journeys/JourneyIdentifier.h"
#include "KorvaneClients/service/NetworkService.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;
using korvane::testing::isOperation;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;
using korvane::testing::variablesOf;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";

// The thumbnail and blurhash are pasted as raw JSON, so a caller passes either null or a string
// with its own quotes.
std::string picture(int id, const char* thumbnail, const char* blurhash, int rotation) {
    return R"({"__typename":"Image","id":)" + std::to_string(id) + R"(,"thumbnailUrl":)" + thumbnail +
           R"(,"blurhash":)" + blurhash + R"(,"width":1,"height":1,"rotation":)" + std::to_string(rotation) +
           "}";
}

// The cover is a whole JSON value, while previews is the inside of an array and may be empty.
std::string edge(int id, const std::string& cover, const std::string& previews) {
    return R"({"__typename":"Journey","id":)" + std::to_string(id) +
           R"(,"name":"Trip","slug":"trip","description":"","permission":"private","status":"ready","isSecret":true,
      "imageCount":4,"coverImage":)" +
           cover + R"(,"previewImages":[)" + previews + R"(],"createdAt":0,"updatedAt":0})";
}

// Three journeys for three cover cases: a cover without a thumbnail beside a complete preview, no
// cover but a preview, and no picture at all.
const std::string journeysAnswer =
    R"({"data":{"me":{"__typename":"User","id":1,"journeys":{"__typename":"JourneyConnection","edges":[)" +
    edge(1, picture(9, "null", R"("cover-hash")", 90), picture(10, R"("p1")", R"("p-hash")", 180)) + "," +
    edge(2, "null", picture(11, R"("p2")", "null", 270)) + "," + edge(3, "null", "") +
    R"(],"pageInfo":{"__typename":"PageInfo","page":1,"pageSize":100,"totalCount":3,"totalPages":1,
      "hasNextPage":false,"hasPreviousPage":false}}}}})";

struct JourneyPickerTest : korvane::testing::SignedInServiceTest {
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<JourneyPickerModel> picker;
    void SetUp() override {
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        // The picker is made from the network service, so the service has to exist first.
        picker = JourneyPickerModel::make(network);
        server.route(graphQLPath, [](const RecordedRequest& request) {
            if (isOperation(request, "JourneysQuery")) {
                return ScriptedResponse::json(200, journeysAnswer);
            }
            // The refused list holds a repeated 5 and a 99 that the test never requests, to
            // exercise the counting of failures.
            return ScriptedResponse::json(
                200, R"({"data":{"addImagesToJourney":{"__typename":"JourneyImagesPayload",
                "journey":{"__typename":"Journey","id":1,"name":"Trip","imageCount":7},"failedImageIds":[4,5,5,99]}}})");
        });
    }
};

TEST_F(JourneyPickerTest, LoadsChoicesWithTheirCoversAndSendsAnEmptyKeywordAsNull) {
    loop.run(picker->query()->refetch());
    EXPECT_EQ(variablesOf(server.requests().back()),
              R"({"keyword":null,"pagination":{"page":1,"pageSize":100}})");
    // Stops the case here if nothing loaded, because the next line dereferences the data.
    ASSERT_TRUE(picker->query()->data());
    const auto& choices = *picker->query()->data();
    ASSERT_EQ(choices.size(), 3u);
    // The cover's URL is missing: the first preview's stands in, the cover's placeholder and turn stay.
    EXPECT_EQ(choices[0], (JourneyChoice{1, "Trip", 4, "p1", "cover-hash", 90, true}));
    // With no cover, the preview supplies both the URL and the turn of 270; its null blurhash
    // becomes an absent placeholder.
    EXPECT_EQ(choices[1], (JourneyChoice{2, "Trip", 4, "p2", std::nullopt, 270, true}));
    // Without any picture the URL and placeholder are absent and the turn is 0.
    EXPECT_EQ(choices[2], (JourneyChoice{3, "Trip", 4, std::nullopt, std::nullopt, 0, true}));

    // Blanks count as no keyword, which is what the first load already asked for, so the request
    // count stays at 1.
    picker->search("   ");
    EXPECT_EQ(server.requestCount(), 1u);
    picker->search(" alps ");
    // The search's load runs on this test's loop: it must land before the loop goes.
    ASSERT_TRUE(loop.runUntil([&] { return !picker->query()->isFetching(); }));
    // One request from the first load and one from the search; the keyword arrives without its
    // surrounding spaces.
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(variablesOf(server.requests().back()),
              R"({"keyword":"alps","pagination":{"page":1,"pageSize":100}})");
}

TEST_F(JourneyPickerTest, AddsAndCountsOnlyRequestedRefusals) {
    const JourneyChoice trip{1, "Trip", 4, std::nullopt, std::nullopt, 0, false};
    // An empty selection yields no result and leaves the model idle.
    EXPECT_EQ(run(picker->add({}, trip)), std::nullopt);
    EXPECT_FALSE(picker->adding());

    const auto result = run(picker->add({1, 2, 3, 4, 5}, trip));
    ASSERT_TRUE(result);
    // Of the refused 4, 5, 5 and 99, the repeated 5 counts once and 99 was not requested, which
    // leaves 2 failures out of 5 and 3 photos added.
    EXPECT_EQ(*result, (JourneyAddResult{"Trip", 5, 2}));
    EXPECT_EQ(addResultMessage(result->journeyName, result->requested, result->failed),
              "Added 3 of 5 photos to Trip; 2 couldn't be added");
    EXPECT_EQ(variablesOf(server.requests().back()), R"({"imageIds":[1,2,3,4,5],"journeyId":1})");
    EXPECT_FALSE(picker->adding());

    // A photo identifier the mutation cannot carry fails the add without a request.
    const std::size_t before = server.requestCount();
    // 2147483648 is one more than the largest signed 32-bit integer.
    EXPECT_EQ(run(picker->add({2147483648LL}, trip)), std::nullopt);
    // An empty selection also returns nothing, so the error text and the unchanged request count
    // are what identify this failure.
    ASSERT_TRUE(picker->addError());
    EXPECT_NE(picker->addError()->find("outside the 32-bit range"), std::string::npos);
    EXPECT_EQ(server.requestCount(), before);
}

} // namespace
