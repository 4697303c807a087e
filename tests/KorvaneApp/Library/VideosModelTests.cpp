/*
 * Checks a paged video list, its selection, deletion and per-video details against a scripted
 * GraphQL service, along with the pure functions that turn videos into display texts, routes and
 * column counts. Requests from the model reach one handler in the fixture, which picks an answer
 * by operation name and reads the replaceable `pages` function and `details` map at that moment. A
 * test therefore changes those first, then triggers a load and turns the loop until the answer has
 * landed. Request counts show when something must not be sent. The text and route tests need
 * neither the service nor the loop.
 */
#include "Concurrency/ManualClock.h"
#include "KorvaneApp/Library/VideosModel.h"
#include "KorvaneClients/service/NetworkService.h"
#include "Text/Locale.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>

using namespace korvane;
using korvane::testing::isOperation;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";

// The title goes into the JSON unescaped, so it must hold no quote or backslash. `description` and
// `thumbnailUrl` are empty strings rather than null on purpose: the paging test expects both to be
// read as absent.
std::string videoNode(int id, const std::string& title) {
    return R"({"__typename":"Video","id":)" + std::to_string(id) + R"(,"title":")" + title +
           R"(","titleZh":null,"description":"","hashtags":[],"filename":"clip.mp4","sizeBytes":1000,
      "mimeType":"video/mp4","durationSeconds":12.5,"width":1920,"height":1080,"status":"completed",
      "containerFormat":null,"videoCodec":null,"audioCodec":null,"hasAudio":true,"audioLanguage":null,
      "thumbnailUrl":"","blurhash":null,"createdAt":1,"updatedAt":2})";
}

// `total` is independent of the number of edges, so two videos can stand in a library of 1,234.
// `totalPages` stays 2 and `hasPreviousPage` stays false on each page; `hasNext` is what tells the
// pages apart.
std::string videosPage(const std::vector<std::pair<int, std::string>>& videos, int page, int total,
                       bool hasNext) {
    std::string edges;
    for (const auto& [id, title] : videos) {
        // The comma is chosen while `edges` is still without the new node, so the first video gets
        // none and later ones are separated by one.
        edges += (edges.empty() ? "" : ",") + videoNode(id, title);
    }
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
    // Video 2 is on both pages under different titles, which makes merging by id visible. The
    // handler calls this through the fixture, so assigning a new function changes the answer to
    // the next request.
    std::function<std::string(int page)> pages = [](int page) {
        return page == 1 ? videosPage({{1, "A"}, {2, "B"}}, 1, 1234, true)
                         : videosPage({{2, "B2"}, {3, "C"}}, 2, 1234, false);
    };
    // The detail the service answers for a video, as JSON; none answers null.
    std::map<int, std::string> details;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        videos = VideosModel::make(network, nullptr, clock);
        // Deletes succeed whatever the id, and the handler does not change the list itself: a test
        // must swap `pages` to make a video disappear. A request that is neither a delete nor a
        // detail is answered as a list page.
        server.route(graphQLPath, [this](const RecordedRequest& request) {
            if (isOperation(request, "DeleteVideoMutation")) {
                return ScriptedResponse::json(200, R"({"data":{"deleteVideo":true}})");
            }
            if (isOperation(request, "VideoQuery")) {
                // Skipping the five characters of the key and colon leaves the number at the
                // front, and `stoi` stops at the first character that is no digit: `"id":9}` gives
                // 9.
                const auto at = request.body.find("\"id\":");
                const auto found = details.find(std::stoi(request.body.substr(at + 5)));
                return ScriptedResponse::json(
                    200, R"({"data":{"video":)" + (found == details.end() ? "null" : found->second) + "}}");
            }
            // The closing quote in the search text keeps it from matching `"pageSize":`. The seven
            // characters skipped are the key with its quotes and colon.
            const auto at = request.body.find("\"page\":");
            return ScriptedResponse::json(200, pages(std::stoi(request.body.substr(at + 7))));
        });
    }
    std::vector<std::string> titles() {
        std::vector<std::string> all;
        for (const auto& video : videos->videos()) {
            all.push_back(video.title);
        }
        return all;
    }
};

TEST_F(VideosModelTest, PagesMergeByIdentifierAndTheCountIsGrouped) {
    // Nothing has been requested yet, so this is the subtitle of a list without an answer, not of
    // an empty one.
    EXPECT_EQ(videos->screenState(english).subtitle, "Loading…");
    loop.run(videos->query()->refetch());
    // Only the pagination goes out: no filter, no order.
    EXPECT_NE(server.requests().back().body.find(R"("variables":{"pagination":{"page":1,"pageSize":24}})"),
              std::string::npos);
    auto state = videos->screenState(english);
    // The number is the service's total, not the two videos loaded so far.
    EXPECT_EQ(state.subtitle, "1,234 videos");
    EXPECT_EQ(state.loadMore, VideosScreenState::LoadMore::available);
    ASSERT_TRUE(videos->query()->fetchNextPage());
    // The next page arrives through the loop, so the list may be read only once the query has
    // stopped fetching.
    ASSERT_TRUE(loop.runUntil([&] { return !videos->query()->isFetching(); }));
    // Page one gives 1 and 2, page two gives 2 and 3. Video 2 keeps its place, appears once and
    // takes the later title, "B2".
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
    // Swapped before the delete, because the reload that follows it must already find the shorter
    // list.
    pages = [](int) { return videosPage({{1, "A"}}, 1, 1, false); };
    run(videos->deleteVideo(2));
    // The first list load took index 0, so index 1 is the first request after it.
    EXPECT_NE(server.requests()[1].body.find(R"("variables":{"id":2})"), std::string::npos);
    EXPECT_EQ(videos->selectedID(), std::nullopt);
    EXPECT_EQ(titles(), (std::vector<std::string>{"A"}));

    // A video that is gone, and one beyond the service's range (sent as nothing).
    loop.run(*videos->details()->load(9));
    // `details` is empty here, so the service answers null for video 9. That answer is kept as a
    // failure under its id.
    EXPECT_EQ(videos->details()->failure(9), "This video is no longer in your library");
    // Counted after the load of video 9, so that the two calls with an id out of range must add
    // nothing.
    const std::size_t before = server.requestCount();
    // 2147483648 is one more than the largest signed 32-bit integer. Loading it records a failure
    // for that id, while deleting it throws; neither reaches the service.
    loop.run(*videos->details()->load(2147483648LL));
    EXPECT_TRUE(videos->details()->failure(2147483648LL));
    EXPECT_THROW(run(videos->deleteVideo(2147483648LL)), MediaIdentifierOutOfRange);
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(VideosModelTest, AnAccountChangeAndFinishedUploadsReloadOnlyWhileShown) {
    loop.run(videos->query()->refetch());
    videos->setSelectedID(1);
    loop.run(*videos->details()->load(9));
    ASSERT_TRUE(videos->details()->failure(9));
    const auto asked = server.requestCount();

    // Hidden: back to the start, and nothing loads until the screen shows again.
    videos->reset();
    // Turning the loop until it is idle gives an unwanted reload the chance to send its request;
    // without this the count below could pass too early.
    loop.runUntilIdle();
    EXPECT_EQ(videos->query()->pages(), std::nullopt);
    EXPECT_EQ(videos->query()->status(), QueryStatus::pending);
    EXPECT_EQ(videos->selectedID(), std::nullopt);
    EXPECT_EQ(videos->details()->failure(9), std::nullopt);
    EXPECT_EQ(server.requestCount(), asked);

    videos->active = true;
    videos->reset();
    ASSERT_TRUE(loop.runUntil([&] { return videos->query()->status() == QueryStatus::success; }));
    // Exactly one request: the list is loaded again, but the detail of video 9, forgotten by the
    // earlier reset, is not.
    EXPECT_EQ(server.requestCount(), asked + 1);

    // Finished uploads make the list stale; shown, it reloads at once.
    pages = [](int) { return videosPage({{5, "New"}}, 1, 1, false); };
    videos->active = false;
    videos->noteVideosLanded();
    loop.runUntilIdle();
    // While hidden, the landed uploads only leave the list stale. The reload comes from
    // `refetchIfStale` below, which needs no further word about the uploads.
    EXPECT_EQ(server.requestCount(), asked + 1);
    videos->query()->refetchIfStale();
    ASSERT_TRUE(loop.runUntil([&] { return !videos->query()->isFetching(); }));
    EXPECT_EQ(titles(), (std::vector<std::string>{"New"}));
    videos->active = true;
    pages = [](int) { return videosPage({{6, "Newer"}}, 1, 1, false); };
    videos->noteVideosLanded();
    // Waits for the titles themselves rather than for the end of fetching, which would also hold
    // if no reload had begun.
    ASSERT_TRUE(loop.runUntil([&] { return titles() == std::vector<std::string>{"Newer"}; }));
}

TEST(VideoTexts, TitlesFilesFormatsPicturesAndRates) {
    const Text::Locale english = Text::Locale::named("en_US");
    VideoSummary video;
    // A title of blanks counts as none and gives way to the filename; a real title is trimmed.
    video.title = "  ";
    video.filename = "clip.mov";
    EXPECT_EQ(video.displayTitle(), "clip.mov");
    video.title = " Trip ";
    EXPECT_EQ(video.displayTitle(), "Trip");
    EXPECT_EQ(video.fileSummary(english), "clip.mov");
    // Units are steps of 1024: 1536 / 1024 is 1.5 KB. A size of zero is left out, as the line
    // before shows.
    video.sizeBytes = 1536;
    EXPECT_EQ(video.fileSummary(english), "clip.mov \u00B7 1.5 KB");
    video.filename.clear();
    video.sizeBytes = 0;
    // With nothing to join, this summary is an empty string, whereas the detail's summaries below
    // answer `nullopt`.
    EXPECT_EQ(video.fileSummary(english), "");

    VideoDetail detail;
    EXPECT_EQ(detail.formatSummary(), std::nullopt);
    detail.containerFormat = "MOV";
    // The codec equals the container apart from case, so it is not repeated: "MOV", not "MOV ·
    // MOV".
    detail.videoCodec = "mov";
    EXPECT_EQ(detail.formatSummary(), "MOV");
    detail.containerFormat = " mp4\t";
    detail.videoCodec = "h264";
    detail.audioCodec = "aac";
    EXPECT_EQ(detail.formatSummary(), "MP4 \u00B7 H264"); // no sound: no sound codec
    detail.hasAudio = true;
    EXPECT_EQ(detail.formatSummary(), "MP4 \u00B7 H264 \u00B7 AAC");
    // The codecs by their names where the media libraries know the tags.
    detail.videoCodec = "avc1";
    detail.audioCodec = "mp4a";
    // A known name replaces its tag as written, without upper-casing. Without one the tag itself
    // is shown, as "H264" above.
    detail.videoCodecName = "H.264";
    detail.audioCodecName = "AAC";
    EXPECT_EQ(detail.formatSummary(), "MP4 \u00B7 H.264 \u00B7 AAC");
    detail.hasAudio = false;
    EXPECT_EQ(detail.formatSummary(), "MP4 \u00B7 H.264");
    detail.hasAudio = true;

    EXPECT_EQ(detail.pictureSummary(), std::nullopt);
    // One side of zero drops the whole size, even with a height of 1080, and leaves the frame rate
    // alone.
    detail.video.width = 0;
    detail.video.height = 1080;
    detail.frameRate = 30;
    EXPECT_EQ(detail.pictureSummary(), "30 fps");
    detail.video.width = 1920;
    detail.frameRate = 29.97;
    EXPECT_EQ(detail.pictureSummary(), "1920 \u00D7 1080 \u00B7 29.97 fps");

    // Rates are rounded to two decimals and lose trailing zeros: 23.976 becomes 23.98, and 25.5
    // stays as it is. Zero, negative, NaN and missing rates have no text.
    const std::vector<std::pair<std::optional<double>, std::optional<std::string>>> rates = {
        {29.97, "29.97 fps"},  {30, "30 fps"},
        {23.976, "23.98 fps"}, {25.5, "25.5 fps"},
        {59.94, "59.94 fps"},  {24, "24 fps"},
        {0, std::nullopt},     {std::nan(""), std::nullopt},
        {-5, std::nullopt},    {std::nullopt, std::nullopt},
    };
    for (const auto& [rate, text] : rates) {
        EXPECT_EQ(frameRateText(rate), text) << rate.value_or(-1);
    }

    // The unit is chosen before rounding: 999,999 is below a million, so it reads "1000 kbps" and
    // not "1 Mbps". Halves go up, from 1.25 to 1.3 Mbps and from 0.5 to 1 kbps. Infinity has no
    // text, like zero.
    const std::vector<std::pair<std::optional<double>, std::optional<std::string>>> bitrates = {
        {999'999, "1000 kbps"},   {1'000'000, "1 Mbps"},   {1'250'000, "1.3 Mbps"},
        {12'000'000, "12 Mbps"},  {8'500'000, "8.5 Mbps"}, {640'000, "640 kbps"},
        {500, "1 kbps"},          {0, std::nullopt},       {std::nullopt, std::nullopt},
        {HUGE_VAL, std::nullopt},
    };
    for (const auto& [bps, text] : bitrates) {
        detail.bitrateBps = bps;
        EXPECT_EQ(detail.bitrateText(), text) << bps.value_or(-1);
    }
}

TEST(VideoRoutes, RoutesAndColumns) {
    std::vector<VideoSummary> loaded(2);
    loaded[0].id = 42;
    loaded[1].id = 7;
    using Kind = VideoRouteTarget::Kind;
    // Three outcomes are kept apart: `nullopt` for no route or one that is not a video's, a
    // default target for a video route whose text is no positive 64-bit id, and otherwise the id
    // with whether it is among the loaded videos. 9223372036854775807 is the largest id that fits;
    // one more is refused. Outer spaces and tabs and a single plus sign are accepted.
    const std::vector<std::pair<std::optional<ScreenRoute>, std::optional<VideoRouteTarget>>> cases = {
        {std::nullopt, std::nullopt},
        {ScreenRoute::photo("42"), std::nullopt},
        {ScreenRoute::journey("42"), std::nullopt},
        {ScreenRoute::video(" 42\t"), VideoRouteTarget{Kind::loaded, 42}},
        {ScreenRoute::video("+7"), VideoRouteTarget{Kind::loaded, 7}},
        {ScreenRoute::video("43"), VideoRouteTarget{Kind::notLoaded, 43}},
        {ScreenRoute::video("9223372036854775807"), VideoRouteTarget{Kind::notLoaded, 9223372036854775807}},
        {ScreenRoute::video("9223372036854775808"), VideoRouteTarget{}},
        {ScreenRoute::video("abc"), VideoRouteTarget{}},
        {ScreenRoute::video("0"), VideoRouteTarget{}},
        {ScreenRoute::video("-3"), VideoRouteTarget{}},
        {ScreenRoute::video("42\n"), VideoRouteTarget{}}, // line breaks are not trimmed
        {ScreenRoute::video("4 2"), VideoRouteTarget{}},
        {ScreenRoute::video("++4"), VideoRouteTarget{}},
        {ScreenRoute::video(""), VideoRouteTarget{}},
    };
    for (const auto& [route, target] : cases) {
        EXPECT_EQ(resolveVideoRoute(route, loaded), target) << (route ? route->id : "none");
    }

    // The spacing is added to the width before dividing by 274 and rounding: 396 + 14 is 410, just
    // under 1.5, so one column; 800 + 14 is 814, about 2.97, so three. Zero and negative widths
    // still give one.
    const std::vector<std::tuple<double, double, int>> columns = {
        {0, 14, 1},   {-10, 14, 1}, {500, 14, 2}, {300, 14, 1},
        {800, 14, 3}, {396, 14, 1}, {397, 14, 2}, // 411 / 274 is 1.5: halves go up
    };
    for (const auto& [width, spacing, count] : columns) {
        EXPECT_EQ(videoGridColumns(width, spacing), count) << width;
    }
}

} // namespace

// A detail names its codecs as people know them, from the tags the uploads sent (or FFmpeg's own
// names); a tag nobody knows stays as it came, upper-cased; the sound's only with sound.
TEST_F(VideosModelTest, ADetailNamesItsCodecsFromTheirTags) {
    // Both tags go into the JSON as given, blanks included, so a case can send " h264 " and see
    // what becomes of it.
    const auto detail = [](const char* video, const char* audio, bool sound) {
        return R"({"__typename":"Video","id":4,"title":"T","titleZh":null,"description":null,
            "descriptionZh":null,"hashtags":[],"links":[],"subtitles":[],"audioTracks":[],
            "filename":"clip.mp4","sizeBytes":1000,"mimeType":"video/mp4","durationSeconds":2,"width":320,
            "height":240,"status":"completed","thumbnailUrl":null,"blurhash":null,"createdAt":1,"updatedAt":1,
            "containerFormat":"mp4","videoCodec":")" +
               std::string(video) + R"(","audioCodec":")" + audio + R"(","hasAudio":)" +
               (sound ? "true" : "false") +
               R"(,"audioLanguage":null,"url":null,"recordedAt":null,"journeys":[],"bitrateBps":null,
            "frameRate":25,"transcript":null})";
    };
    struct Case {
        const char* video;
        const char* audio;
        bool sound;
        const char* format;
    };
    // " h264 " reads "H.264" here, while the bare detail in the text test showed "H264": the names
    // are filled in by the time a detail is loaded, not by `formatSummary`.
    for (const Case& c : {Case{"avc1", "mp4a", true, "MP4 \u00B7 H.264 \u00B7 AAC"},
                          Case{"hvc1", "mp4a", false, "MP4 \u00B7 HEVC"},
                          Case{" h264 ", "aac", true, "MP4 \u00B7 H.264 \u00B7 AAC"},
                          Case{"xyz9", "qqqq", true, "MP4 \u00B7 XYZ9 \u00B7 QQQQ"}}) {
        details[4] = detail(c.video, c.audio, c.sound);
        // Drops the detail of the previous case, which has the same id, so that the load has to
        // bring the new answer. In the first round there is nothing to drop.
        videos->details()->remove(4);
        loop.run(*videos->details()->load(4));
        ASSERT_TRUE(videos->details()->detail(4)) << c.video;
        EXPECT_EQ(videos->details()->detail(4)->formatSummary(), c.format) << c.video;
        EXPECT_EQ(videos->details()->detail(4)->videoCodec, c.video) << "the tag stays as it came";
    }
}
