/*
 * Feeds generated clips and junk bytes to a LocalService and checks what it serves and reports
 * about them over HTTP. A test writes a file into the media folder, hands its path to
 * addLibraryVideo and uses the returned id in GraphQL queries. From there it either fetches the
 * file and poster addresses the answer names, whole or by range, or compares the reported facts
 * with the options the clip was made from. The helpers record a failure and return an empty value
 * when an answer lacks what they need, so the tests assert before relying on it.
 */
#include "Concurrency/TestLoop.h"
#include "Imaging/ImageFile.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Networking/HTTPClient.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalService.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

const char* videoDocument =
    "query VideoQuery($id: Int!) { video(id: $id) { __typename id url thumbnailUrl } }";

// Clips are made in media, while folder belongs to the service, which keeps the two sets of files
// apart. Reverse destruction ends the service before either directory.
struct LocalServiceVideoTest : ::testing::Test {
    TemporaryDirectory folder;
    TemporaryDirectory media;
    std::unique_ptr<LocalService> service;
    std::string token;
    TestLoop loop;
    HTTPClient http;

    void SetUp() override {
        // On a skip, service stays null and gtest does not run the test body.
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        // Seeding is not asked for: the list check further down expects exactly the videos its own
        // test added.
        service = std::make_unique<LocalService>(LocalService::Options{.folder = folder.path()});
        token = service->issueSignIn().first;
    }

    // Sends no Authorization header, so the media addresses have to answer without the bearer.
    // Without a range the header is left out entirely, which asks for the whole file.
    HTTPData get(const std::string& url, std::optional<std::string> range = std::nullopt) {
        HTTPRequest request;
        request.method = "GET";
        request.url = url;
        if (range) {
            request.headers.add("Range", *range);
        }
        return loop.run(http.data(std::move(request)));
    }

    // The `data` of the service's answer to one GraphQL operation.
    OrderedJSON ask(const std::string& operation, const std::string& document,
                    OrderedJSON::Object variables) {
        OrderedJSON::Object body{
            {"operationName", operation}, {"query", document}, {"variables", std::move(variables)}};
        HTTPRequest request;
        request.method = "POST";
        request.url = service->apiURL() + "/api/v2/graphql";
        request.headers.add("Authorization", "Bearer " + token);
        request.headers.add("Content-Type", "application/json");
        request.body = OrderedJSON::text(body, 0);
        const HTTPData answer = loop.run(http.data(std::move(request)));
        const OrderedJSON parsed = OrderedJSON::parse(std::string_view(answer.body));
        // The status is not checked here; an answer without data is what counts as a failure, and
        // its body is printed. ADD_FAILURE does not stop the test, so the caller receives a
        // default OrderedJSON.
        if (!parsed.member("data")) {
            ADD_FAILURE() << answer.body;
        }
        return parsed.member("data") ? *parsed.member("data") : OrderedJSON();
    }

    // The playable file's and the poster's addresses the detail query names.
    std::pair<std::string, std::string> addresses(std::int64_t id) {
        // data has to stay in a local variable, because video and the members read from it point
        // into it.
        const OrderedJSON data = ask("VideoQuery", videoDocument, {{"id", id}});
        const OrderedJSON* video = data.member("video");
        if (!video || !video->member("url") || !video->member("thumbnailUrl")) {
            ADD_FAILURE() << OrderedJSON::text(data, 0);
            return {};
        }
        // An address that is present but not a string, such as null, becomes "" without a failure
        // being recorded here; the check above covers missing fields only.
        const auto text = [](const OrderedJSON* value) {
            return value->stringValue() ? *value->stringValue() : std::string();
        };
        return {text(video->member("url")), text(video->member("thumbnailUrl"))};
    }
};

// Returns an optional, so comparing it with a text fails when the header is missing instead of
// matching an empty value.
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
    // Every later request in this test uses this address, so the test stops here if it is empty.
    ASSERT_FALSE(url.empty());

    const HTTPData whole = get(url);
    EXPECT_EQ(whole.head.status, 200);
    EXPECT_EQ(whole.body, bytes);
    EXPECT_EQ(header(whole, "Accept-Ranges"), "bytes");
    EXPECT_EQ(header(whole, "Content-Type"), "video/mp4");

    const std::string size = std::to_string(bytes.size());
    // first and count pick the expected slice out of bytes; the 416 case leaves them at 0, since
    // its body is not compared.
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
        // A refused range has no slice of the file to compare; its status and Content-Range are
        // checked above.
        if (c.status == 206) {
            EXPECT_EQ(part.body, bytes.substr(c.first, c.count)) << c.range;
        }
    }
    // A header it does not read gets the whole file, as HTTP allows.
    const HTTPData several = get(url, "bytes=0-1,5-6");
    // Two ranges in one header are the form not read. Status 200 instead of 206 tells the client
    // that the body is the complete file and not the parts it asked for.
    EXPECT_EQ(several.head.status, 200);
    EXPECT_EQ(several.body, bytes);

    const HTTPData picture = get(poster);
    EXPECT_EQ(picture.head.status, 200);
    EXPECT_EQ(header(picture, "Content-Type"), "image/jpeg");
    // Decoding the poster shows that it is a real picture, beyond its Content-Type, and that it
    // has the clip's own 320 by 240 frame.
    const auto decoded = ImageFile::orientedThumbnail(picture.body, 1000);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 320);
    EXPECT_EQ(decoded->height, 240);
}

// A file the service took in that is no video has no poster, and an unknown video no file.
TEST_F(LocalServiceVideoTest, NoPosterForBytesThatAreNoVideoAndNothingForAnUnknownVideo) {
    const std::string junk = media.path() + "/junk.mp4";
    // 2048 equal bytes under an .mp4 name: the extension suggests a video, but the content has no
    // container structure to read.
    writeText(junk, std::string(2048, '\x13'));
    const std::int64_t id = service->addLibraryVideo(junk);
    const auto [url, poster] = addresses(id);
    // The file is still served unchanged; it is the fetch of the poster that answers 404.
    EXPECT_EQ(get(url).body, readText(junk));
    EXPECT_EQ(get(poster).head.status, 404);
    // These addresses are built by hand, since no query can name a file for an id the service does
    // not hold.
    EXPECT_EQ(get(service->apiURL() + "/media/videos/99999/original").head.status, 404);
    EXPECT_EQ(get(service->apiURL() + "/media/videos/99999/thumbnail").head.status, 404);
}

namespace {

// Carries the same operation name as videoDocument but selects other fields, so the answer has to
// follow the document's selection and not the name.
const char* factsDocument =
    "query VideoQuery($id: Int!) { video(id: $id) { __typename id sizeBytes durationSeconds width height "
    "containerFormat videoCodec audioCodec bitrateBps frameRate hasAudio audioLanguage recordedAt } }";
const char* listDocument =
    "query VideosQuery($pagination: InputPagination!) { videos(pagination: $pagination) { __typename "
    "edges { __typename id durationSeconds width height } } }";

// Accepts a null node, so lookups can be chained without checks. A null node, a missing key and a
// value that is no number all give nullopt, which fails a comparison with an expected number.
std::optional<double> numberOf(const OrderedJSON* node, std::string_view key) {
    const OrderedJSON* value = node ? node->member(key) : nullptr;
    return value ? value->numberValue() : std::nullopt;
}
std::optional<std::string> textOf(const OrderedJSON* node, std::string_view key) {
    const OrderedJSON* value = node ? node->member(key) : nullptr;
    return value && value->stringValue() ? std::optional(*value->stringValue()) : std::nullopt;
}
// True only when the key is present and holds null. A missing key gives false, so a field the
// service left out does not pass as null.
bool isNull(const OrderedJSON* node, std::string_view key) {
    const OrderedJSON* value = node ? node->member(key) : nullptr;
    return value && value->isNull();
}

} // namespace

// The service holds the file it received and tells what it reads in it: the length, the picture's
// size (turned as a viewer shows it), the frame rate, the codecs and the size, in the detail and
// in the list; bytes that are no video tell nothing beyond their size.
TEST_F(LocalServiceVideoTest, AReceivedVideoIsAnsweredWithTheFactsOfItsFile) {
    // width and height are what the service should report, which for a turned clip differs from
    // the size in clip. audioCodec also stands for the expected hasAudio: nullopt means a clip
    // without sound.
    struct Case {
        const char* name;
        ClipOptions clip;
        int width, height;
        std::optional<const char*> audioCodec;
    };
    // The second clip is stored as 160 by 96 with a 90 degree turn, so a viewer shows it as 96 by
    // 160. It has neither sound nor a creation time, which covers the null answers for both.
    const std::vector<Case> cases = {
        {"Beach.mp4",
         {.seconds = 2,
          .width = 320,
          .height = 240,
          .framesPerSecond = 25,
          .creationTime = "2024-05-01T10:00:00Z"},
         320,
         240,
         "mp4a"},
        {"Turned.mp4",
         {.seconds = 1,
          .width = 160,
          .height = 96,
          .framesPerSecond = 30,
          .sound = false,
          .rotateDegrees = 90},
         96,
         160,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // The clips have different names because they share the media folder, and both stay in the
        // service for the list query after the loop.
        const std::string clip = makeClip(media.path(), c.name, c.clip);
        const std::int64_t id = service->addLibraryVideo(clip);
        const OrderedJSON data = ask("VideoQuery", factsDocument, {{"id", id}});
        const OrderedJSON* video = data.member("video");
        ASSERT_NE(video, nullptr) << c.name;
        EXPECT_EQ(numberOf(video, "sizeBytes"), static_cast<double>(std::filesystem::file_size(clip)))
            << c.name;
        const auto duration = numberOf(video, "durationSeconds");
        ASSERT_TRUE(duration) << c.name;
        // Allows a tenth of a second either way, so the 2 second clip passes from 1.9 to 2.1; a
        // clip's tracks need not end exactly at the length asked for.
        EXPECT_NEAR(*duration, c.clip.seconds, 0.1) << c.name;
        EXPECT_EQ(numberOf(video, "width"), c.width) << c.name;
        EXPECT_EQ(numberOf(video, "height"), c.height) << c.name;
        const auto rate = numberOf(video, "frameRate");
        ASSERT_TRUE(rate) << c.name;
        EXPECT_NEAR(*rate, c.clip.framesPerSecond, 0.01) << c.name;
        EXPECT_EQ(textOf(video, "containerFormat"), "mp4") << c.name;
        // The answer carries the container's tag, avc1, and not a display name such as H.264.
        EXPECT_EQ(textOf(video, "videoCodec"), "avc1") << c.name;
        const OrderedJSON* hasAudio = video->member("hasAudio");
        ASSERT_NE(hasAudio, nullptr) << c.name;
        // boolValue() is compared as an optional, so a hasAudio that is no boolean fails even when
        // false is expected.
        EXPECT_EQ(hasAudio->boolValue(), c.audioCodec.has_value()) << c.name;
        if (c.audioCodec) {
            EXPECT_EQ(textOf(video, "audioCodec"), *c.audioCodec) << c.name;
        } else {
            EXPECT_TRUE(isNull(video, "audioCodec")) << c.name;
        }
        // A missing bitrate counts as 0 and fails. The exact figure depends on the encoder, so it
        // is only required to be positive.
        EXPECT_GT(numberOf(video, "bitrateBps").value_or(0), 0) << c.name;
        if (c.clip.creationTime) {
            // Seconds since 1970 in UTC: midnight on 1 May 2024 is 1714521600, and ten hours add
            // 36000.
            EXPECT_EQ(numberOf(video, "recordedAt"), 1714557600.0) << c.name;
        } else {
            EXPECT_TRUE(isNull(video, "recordedAt")) << c.name;
        }
    }

    // The list's cards carry the length and the size too.
    const OrderedJSON list = ask("VideosQuery", listDocument,
                                 {{"pagination", OrderedJSON::Object{{"page", 1}, {"pageSize", 24}}}});
    const OrderedJSON* videos = list.member("videos");
    const OrderedJSON* edges = videos ? videos->member("edges") : nullptr;
    ASSERT_TRUE(edges && edges->arrayValue()) << OrderedJSON::text(list, 0);
    // Must run before the junk file is added below, which would raise the count and has no length
    // or size to pass the loop. Both clips fit on the one page of 24.
    ASSERT_EQ(edges->arrayValue()->size(), cases.size());
    for (const OrderedJSON& edge : *edges->arrayValue()) {
        // The shorter clip lasts 1 second, so 0.5 leaves room for rounding while a missing length,
        // counted as 0, fails.
        EXPECT_GT(numberOf(&edge, "durationSeconds").value_or(0), 0.5);
        EXPECT_GT(numberOf(&edge, "width").value_or(0), 0);
        EXPECT_GT(numberOf(&edge, "height").value_or(0), 0);
    }

    const std::string junk = media.path() + "/junk.mp4";
    writeText(junk, std::string(2048, '\x13'));
    const OrderedJSON none = ask("VideoQuery", factsDocument, {{"id", service->addLibraryVideo(junk)}});
    const OrderedJSON* unread = none.member("video");
    ASSERT_NE(unread, nullptr);
    // The size comes from the file itself, so it is known even where nothing inside can be read.
    EXPECT_EQ(numberOf(unread, "sizeBytes"), 2048.0);
    // Each of these must be present and null, which keeps "unknown" apart from a zero or an empty
    // text.
    for (const char* key : {"durationSeconds", "width", "height", "frameRate", "containerFormat",
                            "videoCodec", "audioCodec", "bitrateBps", "recordedAt"}) {
        EXPECT_TRUE(isNull(unread, key)) << key;
    }
    // hasAudio is kept out of the loop because it answers false, not null, for unreadable bytes.
    ASSERT_NE(unread->member("hasAudio"), nullptr);
    EXPECT_EQ(unread->member("hasAudio")->boolValue(), false);
}
