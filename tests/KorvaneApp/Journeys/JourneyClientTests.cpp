/*
 * Tests the journey client against canned GraphQL answers: which operation and variables each call
 * sends, and how the answer is turned into the client's own types. The server picks an answer by
 * operation name from one table, so the result depends on the operation and not on the ids passed
 * in. Tests run a call and then read the last recorded request. The final two check that ids
 * outside the 32-bit range fail before anything is sent, and that mutations move the on-disk cache
 * to a new generation.
 */
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneAppCore/journeys/JourneyIdentifier.h"
#include "KorvaneClients/cache/GraphQLCacheGate.h"
#include "KorvaneClients/service/NetworkService.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace korvane;
using korvane::testing::operationOf;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;
using korvane::testing::variablesOf;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";

// A complete journey in which only the id varies, so a page of two cards can be told apart by id.
// The optional fields are null, which the parser has to accept.
std::string card(int id) {
    return R"({"__typename":"Journey","id":)" + std::to_string(id) +
           R"(,"name":"Alps","description":"","permission":"private","status":"ready",
      "isSecret":false,"isOwner":true,"imageCount":3,"videoCount":1,"dateFrom":null,"dateTo":null,"timezone":null,
      "coverImage":null,"aiCoverImage":null,"previewImages":[],
      "places":{"__typename":"JourneyPlaceConnection","edges":[]}})";
}

// Built once and keyed by operation name. The journeys in the detail and media answers are null on
// purpose, to stand for one that is gone.
const std::map<std::string, std::string>& answers() {
    static const std::map<std::string, std::string> all = {
        {"DesktopJourneys",
         R"({"data":{"me":{"__typename":"User","id":1,"journeys":{"__typename":"JourneyConnection","edges":[)" +
             card(4) + "," + card(5) +
             R"(],"pageInfo":{"__typename":"PageInfo","page":2,"totalCount":26,"totalPages":2,"hasNextPage":false}}}}})"},
        {"DesktopJourneyHero", R"({"data":{"me":{"__typename":"User","id":1,"journey":)" + card(4) + "}}}"},
        {"JourneyDetailQuery", R"({"data":{"me":{"__typename":"User","id":1,"journey":null}}})"},
        {"JourneyMedia", R"({"data":{"me":{"__typename":"User","id":1,"journey":null}}})"},
        {"AddVideosToJourney", R"({"data":{"addVideosToJourney":{"__typename":"JourneyVideosPayload",
            "journey":{"__typename":"Journey","id":4,"videoCount":3},"changedCount":1,"failedVideoIds":[8]}}})"},
        {"RemoveVideosFromJourney",
         R"({"data":{"removeVideosFromJourney":{"__typename":"JourneyVideosPayload",
            "journey":{"__typename":"Journey","id":4,"videoCount":0},"changedCount":2,"failedVideoIds":[]}}})"},
        {"AddImagesToJourneyMutation", R"({"data":{"addImagesToJourney":{"__typename":"JourneyImagesPayload",
            "journey":{"__typename":"Journey","id":4,"name":"Alps","imageCount":9},"failedImageIds":[2]}}})"},
        {"UpdateJourney",
         R"({"data":{"updateJourney":{"__typename":"Journey","id":4,"isSecret":false,"coverImage":null}}})"},
        {"DeleteJourney", R"({"data":{"deleteJourney":true}})"},
        {"CreateJourney",
         R"({"data":{"createJourney":{"__typename":"Journey","id":77,"name":"New","description":"",
            "slug":"new","permission":"private","imageCount":0,"coverImage":null,"previewImages":[],"createdAt":0,"updatedAt":0}}})"},
        {"DesktopLibrary", R"({"data":{"images":{"__typename":"ImageConnection","edges":[
            {"__typename":"Image","id":1,"filename":"a.jpg","thumbnailUrl":"own-1","url":"u","blurhash":"b1","width":40,
             "height":30,"capturedAt":null,"cameraMake":null,"cameraModel":null,"status":"READY","rotation":90,
             "originalRotation":0,"editedImages":[]},
            {"__typename":"Image","id":2,"filename":"b.jpg","thumbnailUrl":"own-2","url":"u","blurhash":"b2","width":40,
             "height":30,"capturedAt":null,"cameraMake":null,"cameraModel":null,"status":"READY","rotation":90,
             "originalRotation":0,"editedImages":[
               {"__typename":"EditedImage","url":"e1","thumbnailUrl":null,"width":20,"height":10,"blurhash":null,"createdAt":5},
               {"__typename":"EditedImage","url":"e2","thumbnailUrl":"edit-2","width":8,"height":6,"blurhash":"eb","createdAt":5}]}],
            "pageInfo":{"__typename":"PageInfo","page":1,"totalCount":2,"totalPages":1,"hasNextPage":false}}}})"},
        {"VideosQuery", R"({"data":{"videos":{"__typename":"VideoConnection","edges":[],
            "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":30,"totalCount":0,"totalPages":0,"hasNextPage":false,
            "hasPreviousPage":false}}}})"},
    };
    return all;
}

struct JourneyClientTest : korvane::testing::SignedInServiceTest {
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<NetworkJourneyClient> client;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        client = std::make_shared<NetworkJourneyClient>(network);
        // An operation missing from the table gets status 500, so a call that sends something
        // unexpected fails instead of receiving a made-up answer.
        server.route(graphQLPath, [](const RecordedRequest& request) {
            const auto found = answers().find(operationOf(request));
            return found == answers().end() ? ScriptedResponse::json(500, R"({"error":"unknown operation"})")
                                            : ScriptedResponse::json(200, found->second);
        });
    }
    // Returns a copy of the newest request. It needs at least one recorded request, so it belongs
    // after a call that was sent.
    RecordedRequest last() { return server.requests().back(); }
};

TEST_F(JourneyClientTest, JourneysSendAKeywordOnlyWhenTrimmingLeavesOne) {
    // A keyword of nothing but whitespace is left out of the variables entirely instead of being
    // sent blank.
    const auto page = run(client->journeys(2, 24, std::string("  \n")));
    EXPECT_EQ(operationOf(last()), "DesktopJourneys");
    // The comparison is on the exact text. Keys come out in alphabetical order without spaces, and
    // the expected strings here and below have to follow that.
    EXPECT_EQ(variablesOf(last()), R"({"pagination":{"page":2,"pageSize":24}})");
    ASSERT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.items[0].id, 4);
    EXPECT_EQ(page.items[1].id, 5);
    // The paging values come from the answer's `pageInfo`, not from the arguments.
    EXPECT_EQ(page.page, 2);
    EXPECT_EQ(page.totalCount, 26);
    EXPECT_EQ(page.totalPages, 2);
    EXPECT_FALSE(page.hasNextPage);

    run(client->journeys(1, 24, std::nullopt));
    EXPECT_EQ(variablesOf(last()), R"({"pagination":{"page":1,"pageSize":24}})");
    // Whitespace around a real keyword is trimmed, so " alps\t" is sent as "alps".
    run(client->journeys(1, 24, std::string(" alps\t")));
    EXPECT_EQ(variablesOf(last()), R"({"keyword":"alps","pagination":{"page":1,"pageSize":24}})");
}

TEST_F(JourneyClientTest, AGoneJourneyIsNoValueAndNoError) {
    // The answer holds a user whose journey is null. That must come back as no value, so a caller
    // can tell a deleted journey from a failed request.
    EXPECT_EQ(run(client->detail(9, 1, 30)), std::nullopt);
    EXPECT_EQ(variablesOf(last()), R"({"journeyId":9,"pagination":{"page":1,"pageSize":30}})");
    EXPECT_EQ(run(client->media(9, 1, 30)), std::nullopt);
    EXPECT_EQ(operationOf(last()), "JourneyMedia");
    // The same shape with a journey present gives a value, which shows the null handling is not
    // simply discarding everything.
    const auto hero = run(client->hero(4));
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->id, 4);
}

TEST_F(JourneyClientTest, ChangeAnswersCarryWhatTheServiceReported) {
    // The answer's parts are the count of changes, the refused ids and the journey's new total.
    // Here the service changed one video, refused 8 and now counts 3.
    EXPECT_EQ(run(client->addVideos(4, {7, 8})), (JourneyChangeAnswer{1, {8}, 3}));
    EXPECT_EQ(variablesOf(last()), R"({"journeyId":4,"videoIds":[7,8]})");
    // The remaining total of 0 is a real value and must not be mistaken for a missing one.
    EXPECT_EQ(run(client->removeVideos(4, {7, 9})), (JourneyChangeAnswer{2, {}, 0}));
    EXPECT_EQ(operationOf(last()), "RemoveVideosFromJourney");
    // Photo additions have no count of changes.
    EXPECT_EQ(run(client->addPhotos(4, {1, 2})), (JourneyChangeAnswer{std::nullopt, {2}, 9}));
    EXPECT_EQ(variablesOf(last()), R"({"imageIds":[1,2],"journeyId":4})");

    // The creation's message id and the journey's id travel together inside one `input` object.
    run(client->useCreationAsCover(4, 31));
    EXPECT_EQ(variablesOf(last()), R"({"input":{"aiCoverMessageId":31,"id":4}})");
    run(client->deleteJourney(4));
    EXPECT_EQ(variablesOf(last()), R"({"id":4})");
    KorvaneAPI::CreateJourneyInput create{.name = std::string("New"), .tagIds = std::vector<std::int32_t>{}};
    // The call returns just the new journey's id, 77 in the canned answer.
    EXPECT_EQ(run(client->createJourney(create)), 77);
    EXPECT_EQ(operationOf(last()), "CreateJourney");
}

TEST_F(JourneyClientTest, LibraryPagesOfferEditedPicturesAndFinishedVideos) {
    // Photo 1 has no edits, photo 2 has two with the same creation time, so the pair covers both
    // ways a library picture is chosen.
    const auto photos = run(client->libraryPhotos(1, 30));
    EXPECT_EQ(variablesOf(last()), R"({"pagination":{"page":1,"pageSize":30}})");
    ASSERT_EQ(photos.items.size(), 2u);
    // Without an edit all values are the image's own, including its rotation of 90. Photo 2 takes
    // the size 20 by 10 from its first edit and turns to 0, while the blurhash, null in that edit,
    // falls back to the photo's b2 just as the thumbnail does.
    EXPECT_EQ(photos.items[0], (JourneyMediaPhoto{1, "own-1", "b1", 40, 30, 90, std::nullopt}));
    // Of two edits made at the same time the first is shown; its missing thumbnail falls back to
    // the photo's own, its size and an upright turn stay.
    EXPECT_EQ(photos.items[1], (JourneyMediaPhoto{2, "own-2", "b2", 20, 10, 0, std::nullopt}));

    // The caller passes only the page. The client adds the filter for completed videos itself, so
    // unfinished ones are never offered.
    run(client->libraryVideos(1, 30));
    EXPECT_EQ(variablesOf(last()),
              R"({"filter":{"status":["completed"]},"orderBy":null,"pagination":{"page":1,"pageSize":30}})");
}

TEST_F(JourneyClientTest, IdentifiersBeyondTheServiceRangeFailWithoutARequest) {
    // The service's ids are signed 32-bit. This is 2^31, one above the largest value 2147483647,
    // and `-beyond - 1` is -2147483649, one below the smallest, so both edges are tested.
    const std::int64_t beyond = 2147483648LL;
    // Each entry runs one call and hands back its exception, or null if there was none. The media
    // ids here are valid, so the journey id alone is what fails.
    const std::vector<std::function<std::exception_ptr()>> journeyCalls = {
        [&] { return failure(client->detail(beyond, 1, 30)); },
        [&] { return failure(client->media(beyond, 1, 30)); },
        [&] { return failure(client->hero(beyond)); },
        [&] { return failure(client->addPhotos(beyond, {1})); },
        [&] { return failure(client->addVideos(-beyond - 1, {1})); },
        [&] { return failure(client->removeVideos(beyond, {1})); },
        [&] { return failure(client->useCreationAsCover(beyond, 1)); },
        [&] { return failure(client->deleteJourney(beyond)); },
        [&] { return failure(client->creations(beyond)); },
    };
    for (std::size_t i = 0; i < journeyCalls.size(); ++i) {
        const auto error = journeyCalls[i]();
        // Checked first because rethrowing a null exception pointer is undefined; the index tells
        // which call did not fail.
        ASSERT_TRUE(error) << i;
        EXPECT_THROW(std::rethrow_exception(error), JourneyIdentifierOutOfRange) << i;
    }
    // The reverse: journey 4 is valid and the media id is out of range. The error type differs, so
    // a caller can tell which of the two was wrong.
    const std::vector<std::function<std::exception_ptr()>> mediaCalls = {
        [&] {
            // One bad id refuses the whole list; the valid 1 beside it is not sent on its own.
            return failure(client->addPhotos(4, {1, beyond}));
        },
        [&] { return failure(client->addVideos(4, {beyond})); },
        [&] { return failure(client->removeVideos(4, {-beyond - 1})); },
        [&] { return failure(client->useCreationAsCover(4, beyond)); },
    };
    for (std::size_t i = 0; i < mediaCalls.size(); ++i) {
        const auto error = mediaCalls[i]();
        ASSERT_TRUE(error) << i;
        EXPECT_THROW(std::rethrow_exception(error), MediaIdentifierOutOfRange) << i;
    }
    // Covers both groups at once: the range check comes before the request, so the server saw none
    // of the thirteen calls.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(JourneyClientTest, EveryMutationClearsTheNormalizedCache) {
    // The cache on disk, as the signed-in application keeps it.
    korvane::testing::TemporaryDirectory folder;
    // Replaces the in-memory service from SetUp. The client made there still holds the old
    // service, so a new client is created below once the cache is open.
    network = run(NetworkService::make(NetworkService::CacheLocation::disk(folder.path())));
    network->declareAccount("1");
    // The cache opens asynchronously after the account is declared. Waiting until it is ready
    // keeps that start-up from being confused with the effect of a mutation on the generation.
    ASSERT_TRUE(loop.runUntil([&] { return network->cacheGate()->isReady(); }));
    client = std::make_shared<NetworkJourneyClient>(network);
    // The entries use the fixture's `client` when they are called, so they run against the
    // disk-backed one. The name is there to identify a failing mutation.
    const std::vector<std::pair<std::string, std::function<void()>>> mutations = {
        {"addVideos", [&] { run(client->addVideos(4, {7})); }},
        {"removeVideos", [&] { run(client->removeVideos(4, {7})); }},
        {"addPhotos", [&] { run(client->addPhotos(4, {1})); }},
        {"useCreationAsCover", [&] { run(client->useCreationAsCover(4, 3)); }},
        {"deleteJourney", [&] { run(client->deleteJourney(4)); }},
        {"createJourney",
         [&] {
             run(client->createJourney({.name = std::string("N"), .tagIds = std::vector<std::int32_t>{}}));
         }},
        {"updateJourney", [&] { run(client->updateJourney({.id = 4})); }},
    };
    // Each mutation resets the cache's generation: nothing answered before it is read again.
    for (const auto& [name, mutate] : mutations) {
        // Read anew before each mutation, so each one must raise the generation by itself and
        // cannot pass on the strength of an earlier one.
        const std::uint64_t before = network->cacheGate()->generation();
        mutate();
        EXPECT_GT(network->cacheGate()->generation(), before) << name;
    }
    // Every mutation started a wipe of the cache's files on the pool; the folder goes only once
    // the last of them has let go of the gate and its database.
    const std::weak_ptr<GraphQLCacheGate> gate = network->cacheGate();
    // `client` and `network` are fixture members and would outlive the local `folder`. The client
    // shares ownership of the service, so both have to be released before the gate can go; the
    // weak pointer watches for that without keeping it alive.
    client.reset();
    network.reset();
    EXPECT_TRUE(loop.runUntil([&] { return gate.expired(); }));
}

} // namespace
