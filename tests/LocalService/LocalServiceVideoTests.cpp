#include "Concurrency/TestLoop.h"
#include "Imaging/ImageFile.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Networking/HTTPClient.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalService.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

const char* videoDocument =
    "query VideoQuery($id: Int!) { video(id: $id) { __typename id url thumbnailUrl } }";

struct LocalServiceVideoTest : ::testing::Test {
    TemporaryDirectory folder;
    TemporaryDirectory media;
    std::unique_ptr<LocalService> service;
    std::string token;
    TestLoop loop;
    HTTPClient http;

    void SetUp() override {
        if (auto reason = LocalService::unavailableReason())
            GTEST_SKIP() << *reason;
        service = std::make_unique<LocalService>(LocalService::Options{.folder = folder.path()});
        token = service->issueSignIn().first;
    }

    HTTPData get(const std::string& url, std::optional<std::string> range = std::nullopt) {
        HTTPRequest request;
        request.method = "GET";
        request.url = url;
        if (range)
            request.headers.add("Range", *range);
        return loop.run(http.data(std::move(request)));
    }

    // The playable file's and the poster's addresses the detail query names.
    std::pair<std::string, std::string> addresses(std::int64_t id) {
        OrderedJSON::Object body{{"operationName", "VideoQuery"},
                                 {"query", videoDocument},
                                 {"variables", OrderedJSON::Object{{"id", id}}}};
        HTTPRequest request;
        request.method = "POST";
        request.url = service->apiURL() + "/api/v2/graphql";
        request.headers.add("Authorization", "Bearer " + token);
        request.headers.add("Content-Type", "application/json");
        request.body = OrderedJSON::text(body, 0);
        const HTTPData answer = loop.run(http.data(std::move(request)));
        const OrderedJSON parsed = OrderedJSON::parse(std::string_view(answer.body));
        const OrderedJSON* video = parsed.member("data") ? parsed.member("data")->member("video") : nullptr;
        if (!video || !video->member("url") || !video->member("thumbnailUrl")) {
            ADD_FAILURE() << answer.body;
            return {};
        }
        const auto text = [](const OrderedJSON* value) {
            return value->stringValue() ? *value->stringValue() : std::string();
        };
        return {text(video->member("url")), text(video->member("thumbnailUrl"))};
    }
};

std::optional<std::string> header(const HTTPData& data, const std::string& name) {
    return data.head.headers.value(name);
}

} // namespace

// A player reads the file in ranges as it needs them: each range is the file's own bytes there,
// and a range past the end is refused with the file's size.
TEST_F(LocalServiceVideoTest, AVideosFileIsServedWholeOrInTheRangeAsked) {
    const std::string clip = makeClip(media.path(), "Beach.mp4", {.seconds = 1, .width = 320, .height = 240});
    const std::string bytes = readText(clip);
    const std::int64_t id = service->addLibraryVideo(clip);
    const auto [url, poster] = addresses(id);
    ASSERT_FALSE(url.empty());

    const HTTPData whole = get(url);
    EXPECT_EQ(whole.head.status, 200);
    EXPECT_EQ(whole.body, bytes);
    EXPECT_EQ(header(whole, "Accept-Ranges"), "bytes");
    EXPECT_EQ(header(whole, "Content-Type"), "video/mp4");

    const std::string size = std::to_string(bytes.size());
    struct Case {
        std::string range;
        int status;
        std::size_t first, count;
        std::string contentRange;
    };
    const std::size_t n = bytes.size();
    const std::vector<Case> cases = {
        {"bytes=0-99", 206, 0, 100, "bytes 0-99/" + size},
        {"bytes=100-", 206, 100, n - 100, "bytes 100-" + std::to_string(n - 1) + "/" + size},
        {"bytes=-10", 206, n - 10, 10,
         "bytes " + std::to_string(n - 10) + "-" + std::to_string(n - 1) + "/" + size},
        {"bytes=10-" + std::to_string(n * 2), 206, 10, n - 10,
         "bytes 10-" + std::to_string(n - 1) + "/" + size},
        {"bytes=" + size + "-", 416, 0, 0, "bytes */" + size},
    };
    for (const Case& c : cases) {
        const HTTPData part = get(url, c.range);
        EXPECT_EQ(part.head.status, c.status) << c.range;
        EXPECT_EQ(header(part, "Content-Range"), c.contentRange) << c.range;
        if (c.status == 206)
            EXPECT_EQ(part.body, bytes.substr(c.first, c.count)) << c.range;
    }
    // A header it does not read gets the whole file, as HTTP allows.
    const HTTPData several = get(url, "bytes=0-1,5-6");
    EXPECT_EQ(several.head.status, 200);
    EXPECT_EQ(several.body, bytes);

    const HTTPData picture = get(poster);
    EXPECT_EQ(picture.head.status, 200);
    EXPECT_EQ(header(picture, "Content-Type"), "image/jpeg");
    const auto decoded = ImageFile::orientedThumbnail(picture.body, 1000);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 320);
    EXPECT_EQ(decoded->height, 240);
}

// A file the service took in that is no video has no poster, and an unknown video no file.
TEST_F(LocalServiceVideoTest, NoPosterForBytesThatAreNoVideoAndNothingForAnUnknownVideo) {
    const std::string junk = media.path() + "/junk.mp4";
    writeText(junk, std::string(2048, '\x13'));
    const std::int64_t id = service->addLibraryVideo(junk);
    const auto [url, poster] = addresses(id);
    EXPECT_EQ(get(url).body, readText(junk));
    EXPECT_EQ(get(poster).head.status, 404);
    EXPECT_EQ(get(service->apiURL() + "/media/videos/99999/original").head.status, 404);
    EXPECT_EQ(get(service->apiURL() + "/media/videos/99999/thumbnail").head.status, 404);
}
