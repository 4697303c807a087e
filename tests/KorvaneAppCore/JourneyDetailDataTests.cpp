/*
 * Checks the data behind a journey's page: its merged list of photos and videos, the verdict on a
 * change to several items, the count line and the loading of generated creations. The list tests
 * fill a JourneyDetailData by hand or from decoded query answers and then merge pages into it with
 * apply and appendPhotos. The creations tests run real loads against a scripted server, so they
 * must route an answer before loading and can then inspect the requests it received.
 */
#include "KorvaneAppCore/journeys/JourneyChangeOutcome.h"
#include "KorvaneAppCore/journeys/JourneyCountText.h"
#include "KorvaneAppCore/journeys/JourneyCreations.h"
#include "KorvaneAppCore/journeys/JourneyDetailData.h"
#include "KorvaneAppCore/journeys/JourneyIdentifier.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneGraphQL/operations/queries/JourneyDetailQuery.h"
#include "KorvaneGraphQL/operations/queries/JourneyMediaQuery.h"
#include "testing/client/SignedInServiceTest.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;

namespace {

// The fields are positional and the last one is the time taken. It is left empty here and in video
// below, so the items stay in the order they are added and tests can compare by position.
JourneyMediaItem photo(std::int64_t id) {
    return JourneyMediaItem::photo({id, "t", std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt});
}
JourneyMediaItem video(std::int64_t id) {
    return JourneyMediaItem::video(
        {id, "clip", std::nullopt, std::nullopt, 3.5, std::nullopt, std::nullopt, std::nullopt});
}

// Photos and videos may share a number, so an item's id carries its kind. Duplicates are judged by
// that id; with the bare number, video 7 would vanish beside photo 7.
TEST(JourneyMediaItem, PhotosAndVideosOfOneNumberAreTwoItems) {
    EXPECT_EQ(photo(7).id(), "photo-7");
    EXPECT_EQ(video(7).id(), "video-7");
    EXPECT_EQ(photo(7).photoId(), 7);
    EXPECT_EQ(photo(7).videoId(), std::nullopt);
    EXPECT_EQ(video(7).videoId(), 7);

    JourneyDetailData data;
    data.media = {photo(7)};
    // The flag false merges the page into the list, true replaces the list. Here photo-7 is listed
    // already, so of the four items that arrive one is dropped and three are added, four in all.
    data.apply({{video(7), photo(7), photo(8), photo(8)}, true, 10, 2}, false);
    // The repeat already listed goes; repeats within the page stay.
    ASSERT_EQ(data.media.size(), 4u);
    EXPECT_EQ(data.media[1], video(7));
    EXPECT_EQ(data.media[2], photo(8));
    EXPECT_EQ(data.media[3], photo(8));
    EXPECT_TRUE(data.mixesVideos);
    EXPECT_EQ(data.imageCount, 10);
    EXPECT_EQ(data.videoIds(), (std::set<std::int64_t>{7}));
}

TEST(JourneyDetailData, ReplacingAndAppendingPhotos) {
    JourneyDetailData data;
    data.media = {photo(1), photo(2)};
    data.imageCount = 5;
    // Photo 2 is listed already and is skipped. This path brings photos without counts, so
    // imageCount stays at 5 and the list is not marked as mixing in videos.
    data.appendPhotos(std::vector<JourneyMediaItem>{photo(2), photo(3)}, true);
    EXPECT_EQ(data.media, (std::vector<JourneyMediaItem>{photo(1), photo(2), photo(3)}));
    EXPECT_TRUE(data.hasNextPage);
    EXPECT_EQ(data.imageCount, 5);
    EXPECT_FALSE(data.mixesVideos);

    // Replacing with an empty page clears the items, the count and the next-page flag. mixesVideos
    // still turns true: it records that a mixed page was applied, not that the list holds a video.
    data.apply({{}, false, 0, 0}, true);
    EXPECT_TRUE(data.media.empty());
    EXPECT_FALSE(data.hasNextPage);
    EXPECT_EQ(data.imageCount, 0);
    EXPECT_TRUE(data.mixesVideos);
}

// "Sorted by time taken", whatever order the service gives: the earliest first, photos and videos
// together, what does not say when it was taken after the rest; pages merged keep it.
TEST(JourneyDetailData, MediaStandByTheTimeTheyWereTaken) {
    const auto taken = [](std::int64_t id, std::optional<double> at) {
        return JourneyMediaItem::photo({id, "t", std::nullopt, std::nullopt, std::nullopt, 0, at});
    };
    const auto filmed = [](std::int64_t id, std::optional<double> at) {
        return JourneyMediaItem::video(
            {id, "clip", std::nullopt, std::nullopt, 3.5, std::nullopt, std::nullopt, at});
    };
    // Sep 19, Jul 13, Aug 10, Aug 16 of 2024, as a service listed them.
    const double sep19 = 1726704000, jul13 = 1720828800, aug10 = 1723248000, aug16 = 1723766400;
    const auto ids = [](const JourneyDetailData& data) {
        std::vector<std::string> out;
        for (const auto& item : data.media) {
            out.push_back(item.id());
        }
        return out;
    };
    JourneyDetailData data;
    // The items arrive out of order on purpose, with two photos of the same second (2 and 7) and
    // two without a time (3 and 6).
    data.apply({{taken(1, sep19), taken(2, jul13), taken(3, std::nullopt), taken(4, aug10), filmed(5, aug16),
                 taken(6, std::nullopt), taken(7, jul13)},
                true,
                6,
                1},
               true);
    // Equal times keep the order of arrival, so 2 stays before 7, and so do the items without a
    // time at the end. A sort that is not stable could break both.
    EXPECT_EQ(ids(data), (std::vector<std::string>{"photo-2", "photo-7", "photo-4", "video-5", "photo-1",
                                                   "photo-3", "photo-6"}));
    // A later page's earlier photo goes among them, not at the end.
    data.apply({{taken(8, aug10 - 1), taken(9, std::nullopt)}, false, 8, 1}, false);
    // Photo 8 was taken one second before photo 4, so it lands directly in front of it. Photo 9
    // has no time and goes behind 3 and 6, which came earlier.
    EXPECT_EQ(ids(data), (std::vector<std::string>{"photo-2", "photo-7", "photo-8", "photo-4", "video-5",
                                                   "photo-1", "photo-3", "photo-6", "photo-9"}));
    // Appending photos alone sorts too: one second before the earliest item puts photo 10 at the
    // very front.
    data.appendPhotos(std::vector<JourneyMediaItem>{taken(10, jul13 - 1)}, false);
    EXPECT_EQ(data.media.front().id(), "photo-10");
}

TEST(JourneyDetailData, FromTheServicesAnswers) {
    const auto detail =
        KorvaneAPI::JourneyDetailQuery::decodeData(JSONValue::fromJSONData(R"({"me":{"__typename":"User",
      "journey":{"__typename":"Journey","id":42,"name":"Alps","slug":"alps","description":"","permission":"private",
        "status":"somethingNew","isSecret":false,"isOwner":true,"imageCount":2,"videoCount":1,"coverImage":null,
        "images":{"__typename":"ImageConnection","edges":[{"__typename":"Image","id":5,"filename":"a.jpg","url":"u",
          "thumbnailUrl":"t","thumbnailWidth":1,"thumbnailHeight":1,"width":600,"height":400,"blurhash":null,
          "capturedAt":1720828800.5,"rotation":90,"createdAt":0}],
          "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":24,"totalCount":2,"totalPages":2,"hasNextPage":true,
            "hasPreviousPage":false}},
        "createdAt":0,"updatedAt":0}}})"));
    // This answer lists images only, so the data does not mix videos although videoCount is 1. A
    // status that is not known keeps its raw text, the half second of capturedAt survives, and
    // width and height stay unswapped despite the rotation of 90.
    const auto data = JourneyDetailData::fromDetail(*detail.me().journey());
    EXPECT_EQ(data.id, 42);
    EXPECT_EQ(data.status.rawValue(), "somethingNew");
    EXPECT_EQ(data.media, (std::vector<JourneyMediaItem>{
                              JourneyMediaItem::photo({5, "t", std::nullopt, 600, 400, 90, 1720828800.5})}));
    EXPECT_TRUE(data.hasNextPage);
    EXPECT_FALSE(data.mixesVideos);

    const auto media = KorvaneAPI::JourneyMediaQuery::decodeData(
        JSONValue::fromJSONData(R"({"me":{"__typename":"User","id":1,
      "journey":{"__typename":"Journey","id":42,"imageCount":3,"videoCount":1,
        "media":{"__typename":"JourneyMediaConnection","edges":[
          {"__typename":"Video","id":5,"title":"Film","thumbnailUrl":null,"blurhash":null,"durationSeconds":12.5,
           "width":null,"height":null,"recordedAt":1723766400},
          {"__typename":"Image","id":5,"filename":"a.jpg","thumbnailUrl":"t","thumbnailWidth":1,"thumbnailHeight":1,
           "width":null,"height":null,"blurhash":"B","capturedAt":null,"rotation":0}],
          "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":24,"totalCount":2,"totalPages":1,"hasNextPage":false,
            "hasPreviousPage":false}}}}})"));
    // The time taken comes from recordedAt for a video and from capturedAt for a photo, and a null
    // there leaves it empty. Video 5 and photo 5 both stay.
    const auto page = JourneyMediaPage::fromJourney(*media.me().journey());
    ASSERT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.items[0].id(), "video-5");
    EXPECT_EQ(page.items[0].takenAt(), 1723766400);
    EXPECT_EQ(page.items[1].takenAt(), std::nullopt);
    EXPECT_EQ(page.items[1].id(), "photo-5");
    // The count is the journey's own imageCount of 3, not the totalCount of 2 in the page info.
    EXPECT_EQ(page.imageCount, 3);
}

TEST(JourneyChangeOutcome, VerdictsOnTheRequestedItems) {
    using Ids = std::set<std::int64_t>;
    // Arguments are the requested ids, the service's count of changes if it gave one, and the ids
    // that failed. Id 9 was never requested and is ignored, so 3 is refused and 1 and 2 count as
    // changed.
    const JourneyChangeOutcome partial(Ids{1, 2, 3}, std::nullopt, {3, 9});
    EXPECT_EQ(partial, JourneyChangeOutcome::partial({1, 2}, {3}));
    EXPECT_EQ(partial.changedIds({1, 2, 3}), (Ids{1, 2}));
    EXPECT_EQ(partial.refusedIds({1, 2, 3}), (Ids{3}));
    EXPECT_TRUE(partial.changedAny());

    // Every requested id failed, so nothing changed; the repeated 2 makes no difference.
    const JourneyChangeOutcome refused(Ids{1, 2}, std::nullopt, {1, 2, 2});
    EXPECT_EQ(refused.kind(), JourneyChangeOutcome::Kind::refused);
    EXPECT_FALSE(refused.changedAny());
    EXPECT_EQ(refused.refusedIds({1, 2}), (Ids{1, 2}));
    EXPECT_EQ(refused.changedIds({1, 2}), Ids{});

    // Nothing failed: done, even when the service counts no change.
    const JourneyChangeOutcome done(Ids{1, 2}, 0, {});
    EXPECT_EQ(done, JourneyChangeOutcome::done());
    EXPECT_EQ(done.changedIds({1, 2}), (Ids{1, 2}));
    EXPECT_EQ(done.refusedIds({1, 2}), Ids{});
    // With a failure present, a count of zero decides: without it, ids 1 and 2 with 2 failed would
    // be a partial change, but zero changes means id 1 was not changed either.
    EXPECT_EQ(JourneyChangeOutcome(Ids{1, 2}, 0, {2}).kind(), JourneyChangeOutcome::Kind::refused);
}

TEST(JourneyCountText, CountLines) {
    EXPECT_EQ(JourneyCountText::text(1, 0), "1 photo");
    // Photos are named even at zero, while videos appear only above zero, so a negative count such
    // as -3 is left out like none.
    EXPECT_EQ(JourneyCountText::text(0, 1), "0 photos \u00B7 1 video");
    EXPECT_EQ(JourneyCountText::text(5, 2), "5 photos \u00B7 2 videos");
    EXPECT_EQ(JourneyCountText::text(12, -3), "12 photos");
}

constexpr const char* graphQLPath = "/api/v2/graphql";

// Holds the awkward values on purpose: null sizes, a null cover picture and a repeated id in
// videoIds.
constexpr const char* creationsAnswer =
    R"({"data":{"me":{"__typename":"User","id":1,"journey":{"__typename":"Journey","id":42,
  "videoGeneration":{"__typename":"VideoGeneration","available":false,"reason":"secret_album"},
  "generatedVideos":[{"__typename":"Video","id":3,"title":"Film","thumbnailUrl":null,"blurhash":null,
    "durationSeconds":30,"width":1920,"height":1080,"createdAt":0}],
  "generatedImages":{"__typename":"AiImageConnection","edges":[{"__typename":"AiImage","id":8,"resultUrl":"https://x/p",
    "resultWidth":null,"resultHeight":null,"resultBlurhash":null,"createdAt":0}],
    "pageInfo":{"__typename":"PageInfo","totalCount":1,"hasNextPage":false}},
  "aiCoverImage":null,"videoIds":[3,3,4]}}}})";

struct JourneyCreationsLoadTest : korvane::testing::SignedInServiceTest {
    std::shared_ptr<NetworkService> network;
    // The base set-up runs first, then each test gets a service with its own memory cache, so an
    // answer fetched in one test cannot serve another.
    void SetUp() override {
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
    }
};

TEST_F(JourneyCreationsLoadTest, LoadsTheFirstPageOfCreations) {
    server.route(graphQLPath, ScriptedResponse::json(200, creationsAnswer));
    const JourneyCreations creations = run(JourneyCreations::load(42, *network));
    // The wire reason "secret_album" becomes secretJourney, so the gate is blocked with a reason
    // instead of hidden.
    EXPECT_EQ(creations.gate, VideoGenerationGate::blocked(VideoGenerationGate::Reason::secretJourney));
    ASSERT_EQ(creations.videos.size(), 1u);
    EXPECT_EQ(creations.videos[0].durationSeconds, 30);
    EXPECT_EQ(creations.pictures, (std::vector<JourneyGeneratedPicture>{{8, "https://x/p", {}, {}, {}}}));
    EXPECT_EQ(creations.coverPictureId, std::nullopt);
    // The ids 3, 3, 4 collapse into a set. Video 4 counts as included although it is not among the
    // generated videos, because the question is answered from these ids.
    EXPECT_EQ(creations.includedVideoIds, (std::set<std::int64_t>{3, 4}));
    EXPECT_TRUE(creations.hasItems());
    EXPECT_TRUE(creations.includesVideo(4));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Compares the literal text of the body, so a change in the order of the variables fails here
    // too, not just a change of page or page size.
    EXPECT_NE(requests[0].body.find(R"("variables":{"journeyId":42,"pagination":{"page":1,"pageSize":24}})"),
              std::string::npos)
        << requests[0].body;

    // The same load again, now answered with no journey. It must give the empty value instead of
    // an error, and must not repeat the creations fetched a moment ago.
    server.route(graphQLPath, ScriptedResponse::json(
                                  200, R"({"data":{"me":{"__typename":"User","id":1,"journey":null}}})"));
    EXPECT_EQ(run(JourneyCreations::load(42, *network)), JourneyCreations::empty());
    EXPECT_EQ(JourneyCreations::empty().gate, VideoGenerationGate::hidden());
    EXPECT_FALSE(JourneyCreations::empty().hasItems());
}

TEST_F(JourneyCreationsLoadTest, AnIdentifierBeyond32BitsIsNeverSent) {
    server.route(graphQLPath, ScriptedResponse::json(200, creationsAnswer));
    // One above the largest 32-bit value, one below the smallest, and 2 to the power of 40, whose
    // low 32 bits are all zero, so cutting it down would ask for journey 0.
    for (std::int64_t id : {std::int64_t{2147483648}, std::int64_t{-2147483649}, std::int64_t{1} << 40}) {
        const std::exception_ptr error = failure(JourneyCreations::load(id, *network));
        // Rethrowing a null pointer is undefined, so the test has to stop here if the load did not
        // fail.
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const JourneyIdentifierOutOfRange& outOfRange) {
            EXPECT_EQ(outOfRange.id(), id);
        }
    }
    // Not journey 2147483647 in its place: nothing went out.
    EXPECT_TRUE(server.requests().empty());
    // Both ends of the 32-bit range are still accepted and come back unchanged.
    EXPECT_EQ(journeyIdentifier32(2147483647), 2147483647);
    EXPECT_EQ(journeyIdentifier32(-2147483648), -2147483648);
}

} // namespace
