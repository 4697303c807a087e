#include "Concurrency/ManualClock.h"
#include "KorvaneApp/Library/VideosModel.h"
#include "KorvaneKit/service/NetworkService.h"
#include "Text/Locale.h"
#include "testing/client/SignedInServiceTest.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";

bool isOperation(const RecordedRequest& request, std::string_view name) {
    return request.body.find("\"operationName\":\"" + std::string(name) + "\"") != std::string::npos;
}

std::string videoNode(int id, const std::string& title) {
    return R"({"__typename":"Video","id":)" + std::to_string(id) + R"(,"title":")" + title +
           R"(","titleZh":null,"description":"","hashtags":[],"filename":"clip.mp4","sizeBytes":1000,
      "mimeType":"video/mp4","durationSeconds":12.5,"width":1920,"height":1080,"status":"completed",
      "containerFormat":null,"videoCodec":null,"audioCodec":null,"hasAudio":true,"audioLanguage":null,
      "thumbnailUrl":"","blurhash":null,"createdAt":1,"updatedAt":2})";
}

std::string videosPage(const std::vector<std::pair<int, std::string>>& videos, int page, int total,
                       bool hasNext) {
    std::string edges;
    for (const auto& [id, title] : videos)
        edges += (edges.empty() ? "" : ",") + videoNode(id, title);
    return R"({"data":{"videos":{"__typename":"VideoConnection","edges":[)" + edges +
           R"(],"pageInfo":{"__typename":"PageInfo","page":)" + std::to_string(page) +
           R"(,"pageSize":24,"totalCount":)" + std::to_string(total) + R"(,"totalPages":2,"hasNextPage":)" +
           (hasNext ? "true" : "false") + R"(,"hasPreviousPage":false}}}})";
}

struct VideosModelTest : korvane::testing::SignedInServiceTest {
    ManualClock clock{loop.settler()};
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<VideosModel> videos;
    const Text::Locale english = Text::Locale::named("en_US");
    std::function<std::string(int page)> pages = [](int page) {
        return page == 1 ? videosPage({{1, "A"}, {2, "B"}}, 1, 1234, true)
                         : videosPage({{2, "B2"}, {3, "C"}}, 2, 1234, false);
    };

    void SetUp() override {
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        videos = VideosModel::make(network, nullptr, clock);
        server.route(graphQLPath, [this](const RecordedRequest& request) {
            if (isOperation(request, "DeleteVideoMutation"))
                return ScriptedResponse::json(200, R"({"data":{"deleteVideo":true}})");
            if (isOperation(request, "VideoQuery"))
                return ScriptedResponse::json(200, R"({"data":{"video":null}})");
            const auto at = request.body.find("\"page\":");
            return ScriptedResponse::json(200, pages(std::stoi(request.body.substr(at + 7))));
        });
    }
    std::vector<std::string> titles() {
        std::vector<std::string> all;
        for (const auto& video : videos->videos())
            all.push_back(video.title);
        return all;
    }
};

TEST_F(VideosModelTest, PagesMergeByIdentifierAndTheCountIsGrouped) {
    EXPECT_EQ(videos->screenState(english).subtitle, "Loading…");
    loop.run(videos->query()->refetch());
    // Only the pagination goes out: no filter, no order.
    EXPECT_NE(server.requests().back().body.find(R"("variables":{"pagination":{"page":1,"pageSize":24}})"),
              std::string::npos);
    auto state = videos->screenState(english);
    EXPECT_EQ(state.subtitle, "1,234 videos");
    EXPECT_EQ(state.loadMore, VideosScreenState::LoadMore::available);
    ASSERT_TRUE(videos->query()->fetchNextPage());
    ASSERT_TRUE(loop.runUntil([&] { return !videos->query()->isFetching(); }));
    EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B2", "C"}));
    EXPECT_EQ(videos->screenState(english).loadMore, VideosScreenState::LoadMore::hidden);
    const auto first = videos->videos().front();
    EXPECT_EQ(first.description, std::nullopt);
    EXPECT_EQ(first.thumbnailUrl, std::nullopt);
    EXPECT_EQ(first.status, "completed");
    EXPECT_EQ(videoCountText(1, english), "1 video");
    EXPECT_EQ(videoCountText(0, english), "0 videos");
}

TEST_F(VideosModelTest, DeletingForgetsTheChoiceAndReloads) {
    loop.run(videos->query()->refetch());
    videos->setSelectedID(2);
    EXPECT_EQ(videos->selectedVideo()->title, "B");
    pages = [](int) { return videosPage({{1, "A"}}, 1, 1, false); };
    run(videos->deleteVideo(2));
    EXPECT_NE(server.requests()[1].body.find(R"("variables":{"id":2})"), std::string::npos);
    EXPECT_EQ(videos->selectedID(), std::nullopt);
    EXPECT_EQ(titles(), (std::vector<std::string>{"A"}));

    // A video that is gone, and one beyond the service's range (sent as nothing).
    loop.run(*videos->details()->load(9));
    EXPECT_EQ(videos->details()->failure(9), "This video is no longer in your library");
    const std::size_t before = server.requestCount();
    loop.run(*videos->details()->load(2147483648LL));
    EXPECT_TRUE(videos->details()->failure(2147483648LL));
    EXPECT_THROW(run(videos->deleteVideo(2147483648LL)), MediaIdentifierOutOfRange);
    EXPECT_EQ(server.requestCount(), before);
}

} // namespace
