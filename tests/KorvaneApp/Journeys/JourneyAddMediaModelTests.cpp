/*
 * Tests the sheet that adds library photos and videos to a journey: the selection rules, and what
 * stays selected after a partial or failed add. The model works through a real client and network
 * service, while the fixture's server answers with whatever `photos` and `videos` hold at the time
 * of the request. Tests change these strings between calls to `add()` to script the next answer.
 * `add()` gives true while the sheet has to stay open and false once everything was added.
 */
#include "KorvaneApp/Journeys/JourneyAddMediaModel.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneClients/service/NetworkService.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;
using korvane::testing::isOperation;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;
using Ids = std::set<std::int64_t>;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";

// `failed` is put into the answer as it stands, so it must be a JSON array such as "[2]", or "[]"
// when nothing was refused.
std::string photosAnswer(const std::string& failed) {
    return R"({"data":{"addImagesToJourney":{"__typename":"JourneyImagesPayload",
        "journey":{"__typename":"Journey","id":4,"name":"Alps","imageCount":9},"failedImageIds":)" +
           failed + "}}}";
}

// Unlike the photo answer, this one also carries the number of videos that changed.
std::string videosAnswer(int changed, const std::string& failed) {
    return R"({"data":{"addVideosToJourney":{"__typename":"JourneyVideosPayload",
        "journey":{"__typename":"Journey","id":4,"videoCount":3},"changedCount":)" +
           std::to_string(changed) + R"(,"failedVideoIds":)" + failed + "}}}";
}

struct AddMediaTest : korvane::testing::SignedInServiceTest {
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<JourneyClient> client;
    std::shared_ptr<JourneyAddMediaModel> sheet;
    std::string photos = photosAnswer("[]");
    std::optional<std::string> videos = videosAnswer(2, "[]"); // none: the request fails

    void SetUp() override {
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        client = std::make_shared<NetworkJourneyClient>(network);
        // Video 90 is already in the journey when the sheet opens. The journey's own id, 4, is
        // known only to the callback; the model just passes on the two selected sets.
        sheet = JourneyAddMediaModel::make(client, {90}, [client = client](Ids photoIds, Ids videoIds) {
            return addMediaToJourney(client, 4, std::move(photoIds), std::move(videoIds));
        });
        // Reads the members on each request, so an assignment in a test applies from the next one.
        // Anything that is not the photo mutation gets the video answer. The failure comes with
        // status 200 and an `errors` list, the way GraphQL reports it, and its message is what the
        // sheet shows.
        server.route(graphQLPath, [this](const RecordedRequest& request) {
            if (isOperation(request, "AddImagesToJourneyMutation")) {
                return ScriptedResponse::json(200, photos);
            }
            if (videos) {
                return ScriptedResponse::json(200, *videos);
            }
            return ScriptedResponse::json(200, R"({"errors":[{"message":"Video store is down"}]})");
        });
    }
    std::size_t count(std::string_view operation) {
        std::size_t n = 0;
        for (const auto& request : server.requests()) {
            n += isOperation(request, operation);
        }
        return n;
    }
    // Toggles each id, so naming one that is already selected would take it out again.
    void select(Ids photoIds, Ids videoIds) {
        for (const auto id : photoIds) {
            sheet->togglePhoto(id);
        }
        for (const auto id : videoIds) {
            sheet->toggleVideo(id);
        }
    }
};

TEST_F(AddMediaTest, SelectionRulesAndText) {
    EXPECT_EQ(sheet->selectionText(), "Nothing selected");
    // One more than the limit: photos 1 to 200 are taken and 201 is ignored.
    for (std::int64_t id = 1; id <= 201; ++id) {
        sheet->togglePhoto(id);
    }
    EXPECT_EQ(sheet->selectedPhotos().size(), 200u);
    EXPECT_FALSE(sheet->selectedPhotos().contains(201));
    // Dropping photo 1 frees a place, so 201 now fits and the total is 200 again.
    sheet->togglePhoto(1);
    sheet->togglePhoto(201);
    EXPECT_TRUE(sheet->selectedPhotos().contains(201));
    EXPECT_EQ(sheet->selectionText(), "200 photos selected");

    sheet->toggleVideo(90); // the journey has it
    EXPECT_TRUE(sheet->isVideoLocked(90));
    EXPECT_TRUE(sheet->selectedVideos().empty());
    select({}, {5, 6, 7});
    // Photos 2 to 201 are exactly the ones selected at this point, so the loop empties the
    // selection. Photo 9 is then the single one left, which tests the singular form.
    for (std::int64_t id = 2; id <= 201; ++id) {
        sheet->togglePhoto(id);
    }
    sheet->togglePhoto(9);
    EXPECT_EQ(sheet->selectionText(), "1 photo and 3 videos selected");
    EXPECT_EQ(JourneyAddMediaModel::tabFromRawValue(1), JourneyAddMediaModel::Tab::videos);
    EXPECT_EQ(JourneyAddMediaModel::tabFromRawValue(2), std::nullopt);
}

TEST_F(AddMediaTest, PartialOutcomesKeepTheRefusedSelected) {
    // Of videos 6 and 7 the service takes 6 and refuses 7.
    videos = videosAnswer(1, "[7]");
    select({3, 1}, {7, 6});
    EXPECT_TRUE(run(sheet->add()));
    // Sent in ascending order.
    EXPECT_NE(server.requests()[0].body.find(R"("imageIds":[1,3])"), std::string::npos);
    // Photos go out first and videos second, as two separate requests.
    EXPECT_NE(server.requests()[1].body.find(R"("videoIds":[6,7])"), std::string::npos);
    EXPECT_EQ(sheet->selectedPhotos(), Ids{});
    EXPECT_EQ(sheet->selectedVideos(), Ids{7});
    EXPECT_EQ(sheet->addedPhotos(), (Ids{1, 3}));
    EXPECT_EQ(sheet->addedVideos(), Ids{6});
    EXPECT_EQ(sheet->message(), "Some couldn't be added to the journey. They're still selected.");
    // An added video is now locked just like one that was in the journey from the start.
    EXPECT_TRUE(sheet->isVideoLocked(6));
    sheet->togglePhoto(1); // added: no longer to be picked
    EXPECT_EQ(sheet->selectedPhotos(), Ids{});

    // Everything refused keeps everything selected.
    photos = photosAnswer("[2]");
    // Video 7 is still selected from the first attempt and photo 2 is picked below. Nothing at all
    // gets through this time, which has its own message.
    videos = videosAnswer(0, "[7]");
    sheet->togglePhoto(2);
    EXPECT_TRUE(run(sheet->add()));
    EXPECT_EQ(sheet->selectedPhotos(), Ids{2});
    EXPECT_EQ(sheet->selectedVideos(), Ids{7});
    EXPECT_EQ(sheet->message(), "These couldn't be added to the journey.");

    // Everything added closes the sheet.
    photos = photosAnswer("[]");
    videos = videosAnswer(1, "[]");
    // Photo 2 and video 7 go through, the selection is empty, and so there is nothing more to add.
    EXPECT_FALSE(run(sheet->add()));
    EXPECT_EQ(sheet->message(), std::nullopt);
    EXPECT_FALSE(sheet->canAdd());
}

TEST_F(AddMediaTest, VideosFailingAfterPhotosWereAddedKeepThePhotosAdded) {
    // With no video answer the second request fails after the photo request has already succeeded.
    videos.reset();
    select({1, 2}, {6});
    EXPECT_TRUE(run(sheet->add()));
    EXPECT_EQ(sheet->message(), "Video store is down");
    EXPECT_EQ(sheet->addedPhotos(), (Ids{1, 2}));
    EXPECT_EQ(sheet->selectedPhotos(), Ids{});
    EXPECT_EQ(sheet->selectedVideos(), Ids{6});
    EXPECT_TRUE(sheet->addedVideos().empty());

    // The retry sends the videos alone: the photos are not added twice.
    videos = videosAnswer(1, "[]");
    // No photos are selected any more, so the photo count stays at one while the video count rises
    // to two.
    EXPECT_FALSE(run(sheet->add()));
    EXPECT_EQ(count("AddImagesToJourneyMutation"), 1u);
    EXPECT_EQ(count("AddVideosToJourney"), 2u);

    // A photo failure adds nothing and keeps the whole selection.
    photos = R"({"errors":[{"message":"Photo store is down"}]})";
    select({8}, {9});
    EXPECT_TRUE(run(sheet->add()));
    EXPECT_EQ(sheet->message(), "Photo store is down");
    EXPECT_EQ(sheet->selectedPhotos(), Ids{8});
    EXPECT_EQ(sheet->selectedVideos(), Ids{9});
}

TEST_F(AddMediaTest, PressingAddTwiceSendsOneAdd) {
    select({1}, {});
    // Starts the first add without waiting for it, then runs the loop just until the model reports
    // that it is busy. The calls below therefore fall in the middle of a running add.
    auto first = spawn(GuiThread::executor(), [this] { return sheet->add(); });
    ASSERT_TRUE(loop.runUntil([&] { return sheet->isAdding(); }));
    EXPECT_FALSE(sheet->canAdd());
    // The second add returns at once with true, meaning the sheet stays open, and sends nothing.
    // The first one still finishes and closes it.
    EXPECT_TRUE(run(sheet->add()));
    sheet->togglePhoto(2); // ignored while adding
    EXPECT_FALSE(loop.run(first));
    EXPECT_EQ(count("AddImagesToJourneyMutation"), 1u);
    EXPECT_EQ(sheet->selectedPhotos(), Ids{});
}

} // namespace
